#pragma once
// What the import and export tests share: a subscriber on the simulator, a local store in a
// temporary program folder, files written into that folder, and rows from readable literals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "contacts/transfer/import_rows.h"
#include "gateway_fixture.h"
#include "gateway_simulator.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "platform/codec.h"
#include "temp_folder.h"

namespace transfertest {

inline constexpr const char* kSubscriber = "13912345678";

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The path of a committed import fixture (tests/fixtures/import): beside this source when the
// compiler names it in a way that still leads there, else found from the test program upwards
// (the build folder is in the tree).
inline std::string ImportFixturePath(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path relative = fs::path("tests") / "fixtures" / "import" / name;
  const fs::path here = fs::path(__FILE__).parent_path().parent_path().parent_path() / relative;
  if (fs::exists(here)) return here.string();
  std::error_code ec;
  for (fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
       !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
    if (fs::exists(dir / relative)) return (dir / relative).string();
  ADD_FAILURE() << "fixture not found: " << name;
  return name;
}

// A row from UTF-8 literals, missing fields empty.
inline vedra::transfer::ImportRow Row(std::initializer_list<const char*> utf8) {
  vedra::transfer::ImportRow row;
  std::size_t i = 0;
  for (const char* f : utf8) row[i++] = vedra::ToGbk(f);
  return row;
}

// A row as UTF-8, for readable failure messages.
inline std::vector<std::string> Utf8(const vedra::transfer::ImportRow& row) {
  std::vector<std::string> out;
  for (const std::string& f : row) out.push_back(vedra::FromGbk(f));
  return out;
}

class TransferFixture : public gwtest::GatewayFixture {
 protected:
  void SetUp() override {
    GatewayFixture::SetUp();
    sim = std::make_unique<vedra::gwsim::Simulator>(vedra::gwsim::Options());
    ASSERT_TRUE(sim->Start()) << sim->LastError();
    sim->AddSubscriber(kSubscriber, "345678");
    globals.setvalue(vedra::gv::kIsdn, kSubscriber);
    gw = Client(std::to_string(sim->GatewayPort()));
    gw->SetClock({});  // the simulator checks the signature against the real time
    std::filesystem::create_directories(folder.path() / "datas");
    store = std::make_unique<vedra::TFrameLocalDataSmsGw>(folder.folder());
  }
  void TearDown() override {
    sim.reset();
    GatewayFixture::TearDown();
  }

  std::string Path(const std::string& name) const { return (folder.path() / name).string(); }

  // The subscriber's local contacts as (group name, phone, name) in UTF-8, by the store's order.
  std::vector<std::vector<std::string>> LocalContacts() {
    std::string reply;
    store->QueryContact(kSubscriber, "", "", "", reply);
    std::vector<std::vector<std::string>> out;
    const auto contacts = vedra::QueryRecords(reply).value();
    for (const auto& c : contacts) {
      store->QueryGroup(kSubscriber, c[1], "", reply);
      const auto groups = vedra::QueryRecords(reply).value();
      out.push_back(
          {groups.empty() ? "?" : vedra::FromGbk(groups[0][2]), c[3], vedra::FromGbk(c[4])});
    }
    return out;
  }

  TempFolder folder;
  std::unique_ptr<vedra::gwsim::Simulator> sim;
  std::unique_ptr<vedra::TFrameTcpSmsGw> gw;
  std::unique_ptr<vedra::TFrameLocalDataSmsGw> store;
};

}  // namespace transfertest
