#pragma once
// A demo database in memory and a way to run one operation on it as a signed request would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "op_support.h"
#include "operations.h"
#include "platform/codec.h"
#include "request_codec.h"
#include "seed.h"
#include "sim_schema.h"

namespace gwtest {

inline constexpr const char* kNow = "20240105093000";  // the demo's inbox is in 202401
inline constexpr const char* kDemo = "13800138000";

// The command code of the operation of that name.
inline unsigned Op(const std::string& name) {
  for (const auto& op : vedra::gwsim::Operations())
    if (name == op.name) return op.code;
  ADD_FAILURE() << "no operation " << name;
  return 0;
}

struct Step {
  const char* what;
  const char* operation;
  std::string number;
  std::string data;  // UTF-8
  const char* code;
};

class OpsTest : public ::testing::Test {
 protected:
  vedra::gwsim::Db db{":memory:"};

  void SetUp() override {
    vedra::gwsim::CreateSchema(db);
    vedra::gwsim::ApplySeed(db, "demo", kNow);
  }

  // data is UTF-8 here and goes to the server as GBK, like the client sends it.
  // Runs the steps in order, each on the data the ones before left.
  void RunSteps(const std::vector<Step>& steps) {
    for (const Step& s : steps) EXPECT_EQ(Code(s.operation, s.number, s.data), s.code) << s.what;
  }

  vedra::gwsim::Reply Run(const std::string& operation, const std::string& number,
                          const std::string& data) {
    return RunGbk(operation, number, vedra::ToGbk(data));
  }
  vedra::gwsim::Reply RunGbk(const std::string& operation, const std::string& number,
                             const std::string& gbkData) {
    vedra::gwsim::DecodedRequest r;
    r.command = Op(operation);
    r.number = number;
    r.timestamp = kNow;
    r.data = gbkData;
    r.fields = vedra::gwsim::SplitKeepEmpty(r.data, '|');
    r.signatureOk = true;
    return vedra::gwsim::Execute(db, r, kNow, nullptr);
  }
  std::string Code(const std::string& operation, const std::string& number,
                   const std::string& data) {
    return Run(operation, number, data).code;
  }
  // The reply as a client sees it, in UTF-8: "code|head|record|...|".
  std::string Text(const std::string& operation, const std::string& number,
                   const std::string& data) {
    return vedra::FromGbk(TextGbk(operation, number, vedra::ToGbk(data)));
  }
  // The same in GBK, for GBK data.
  std::string TextGbk(const std::string& operation, const std::string& number,
                      const std::string& gbkData) {
    auto r = RunGbk(operation, number, gbkData);
    std::string text = vedra::gwsim::ReplyText(r, "n", "t", r.records.size());
    std::string out = r.code + "|";
    auto pieces = vedra::gwsim::SplitKeepEmpty(text, '|');
    for (std::size_t i = 3; i < pieces.size(); ++i) out += pieces[i] + "|";
    return out;
  }
  long long Count(const std::string& sql, std::initializer_list<std::string_view> params = {}) {
    return db.Count(sql, params);
  }
  std::string GroupId(const std::string& utf8Name, const std::string& owner = kDemo) {
    return db.Value("SELECT group_id FROM contact_groups WHERE owner_isdn = ? AND group_name = ?",
                    {owner, vedra::ToGbk(utf8Name)});
  }
};

}  // namespace gwtest
