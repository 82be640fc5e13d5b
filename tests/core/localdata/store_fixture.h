#pragma once
// A store in a fresh program folder, spoken to in UTF-8 (the store itself holds GBK).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../temp_folder.h"
#include "localdata/local_store.h"
#include "localdata/split.h"
#include "platform/codec.h"

class LocalStoreTest : public ::testing::Test {
 protected:
  LocalStoreTest() {
    std::filesystem::create_directories(home.path() / "datas");
    Reopen();
  }

  void Reopen() {
    store.reset();
    store = std::make_unique<vedra::TFrameLocalDataSmsGw>(home.folder());
  }

  std::filesystem::path File(const char* name) const { return home.path() / "datas" / name; }

  // Runs one operation; arguments and reply in UTF-8.
  std::string Op(std::uint32_t code, const std::string& args) {
    std::string reply;
    store->ExecuteLocalOp(code, vedra::ToGbk(args), reply);
    return vedra::FromGbk(reply);
  }

  // Runs one operation on GBK arguments; the reply as the store gives it.
  std::string Raw(std::uint32_t code, const std::string& gbkArgs) {
    std::string reply;
    store->ExecuteLocalOp(code, gbkArgs, reply);
    return reply;
  }

  void AddGroup(const std::string& id, const std::string& owner, const std::string& name) {
    ASSERT_EQ(Op(vedra::localop::kInsertGroup, id + "|" + owner + "|" + name + "|t|0"), "00000000");
  }
  void AddContact(const std::string& sn, const std::string& group, const std::string& owner,
                  const std::string& member, const std::string& name = "n",
                  const std::string& remark = "r") {
    ASSERT_EQ(
        Op(vedra::localop::kInsertContact, sn + "|" + group + "|" + owner + "|" + member + "|" +
                                               name + "|" + remark + "|t|1|e|ha|hp|ca|cp|cf"),
        "00000000");
  }

  // The records of a query reply, each split into its columns (an empty last column kept).
  static std::vector<std::vector<std::string>> Records(const std::string& reply) {
    std::vector<std::string> fields = vedra::SplitFields(reply);
    std::vector<std::vector<std::string>> records;
    for (std::size_t i = 2; i < fields.size(); ++i)
      records.push_back(vedra::SplitByDelimiter(fields[i] + "#", "#"));
    return records;
  }
  // Column `column` of every record the query answers, in the reply's order.
  std::vector<std::string> Column(std::uint32_t code, const std::string& args, std::size_t column) {
    std::vector<std::string> values;
    for (const auto& r : Records(Op(code, args))) values.push_back(r.at(column));
    return values;
  }
  // Every contact of every owner as "sn:group:member", placeholder left out.
  std::vector<std::string> AllContacts() {
    std::vector<std::string> out;
    for (const auto& r : Records(Op(vedra::localop::kQueryContact, "|||")))
      if (r[0] != "-") out.push_back(r[0] + ":" + r[1] + ":" + r[3]);
    return out;
  }
  std::vector<std::string> AllGroups() {
    std::vector<std::string> out;
    for (const auto& r : Records(Op(vedra::localop::kQueryGroup, "||")))
      if (r[0] != "-") out.push_back(r[0] + ":" + r[1] + ":" + r[2]);
    return out;
  }
  // Everything the store holds, for "nothing changed".
  std::string Snapshot() {
    return Op(vedra::localop::kQueryUser, "|||") + Op(vedra::localop::kQueryGroup, "||") +
           Op(vedra::localop::kQueryContact, "|||");
  }

  TempFolder home;
  std::unique_ptr<vedra::TFrameLocalDataSmsGw> store;
};

using Strings = std::vector<std::string>;
