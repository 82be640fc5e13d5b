/*
 * Fills the simulator's database with test data for the demo subscriber, all inside one
 * transaction per ApplySeed call. ApplySeed splits the comma list and dispatches each entry.
 * "demo" writes fixed groups, contacts, messages, stock phrases and a version row. "bulk:G:C"
 * writes G numbered groups of C generated contacts. Contact numbers come from fixed arithmetic on
 * a running index, so every run yields the same numbers and the demo messages can name their peers
 * by a seeded contact's index.
 */
#include "seed.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "platform/codec.h"
#include "request_codec.h"

namespace vedra::gwsim {
namespace {
struct DemoContact {
  const char* name;
  const char* sex;
  const char* remark;
  const char* email;
};

struct DemoGroup {
  const char* name;
  std::vector<DemoContact> contacts;
};

// Built on first call. The order of groups and contacts fixes each contact's DemoMobile index: the
// first group takes 0 to 5, the second 6 to 15, the third 16 to 23, the fourth 24 to 31 and the
// last 32 to 36.
const std::vector<DemoGroup>& DemoGroups() {
  static const std::vector<DemoGroup> groups = {
      {"家人",
       {{"王建国", "1", "爸爸", ""},
        {"李秀兰", "2", "妈妈", ""},
        {"王小红", "2", "姐姐", "xiaohong.wang@example.com"},
        {"王磊", "1", "弟弟", ""},
        {"张淑芬", "2", "外婆", ""},
        {"王志强", "1", "叔叔", ""}}},
      {"同事",
       {{"刘洋", "1", "项目经理", "liuyang@example.com"},
        {"陈静", "2", "财务部", "chenjing@example.com"},
        {"杨帆", "1", "技术部", ""},
        {"赵磊", "1", "技术部", ""},
        {"黄丽娟", "2", "人事部", "huanglj@example.com"},
        {"吴敏", "2", "市场部", ""},
        {"徐明辉", "1", "部门主管", ""},
        {"张三", "1", "", ""},
        {"马晓燕", "2", "前台", ""},
        {"朱文博", "1", "", ""}}},
      {"同学",
       {{"胡军", "1", "大学室友", ""},
        {"郭婷婷", "2", "高中同学", ""},
        {"何平", "1", "", ""},
        {"高远", "1", "班长", "gaoyuan@example.com"},
        {"林芳", "2", "", ""},
        {"罗斌", "1", "", ""},
        {"梁宇", "1", "研究生同学", ""},
        {"宋佳", "2", "", ""}}},
      {"朋友",
       {{"郑凯", "1", "羽毛球", ""},
        {"谢雨欣", "2", "", "yuxin.xie@example.com"},
        {"韩冰", "2", "", ""},
        {"唐鹏", "1", "邻居", ""},
        {"冯雪", "2", "", ""},
        {"于海洋", "1", "", ""},
        {"董倩", "2", "瑜伽班", ""},
        {"萧然", "1", "", ""}}},
      {"客户",
       {{"程建华", "1", "华信贸易", "cheng@example.com"},
        {"曹丽", "2", "远航物流", ""},
        {"袁志刚", "1", "", ""},
        {"邓慧", "2", "", ""},
        {"许文涛", "1", "", ""}}},
  };
  return groups;
}

// Mobile numbers that look real: a common prefix and eight digits from a fixed sequence, so that
// every run seeds the same numbers.
std::string DemoMobile(unsigned index) {
  static const char* const kPrefixes[] = {"138", "139", "135", "136", "137", "150", "151",
                                          "158", "159", "186", "187", "188", "130", "131",
                                          "132", "155", "156", "133", "153", "180", "189"};
  // Example for index 0: x = 2654435761 + 97531 = 2654533292. Its last eight digits, 54533292,
  // follow prefix "138", giving "13854533292". The 21 prefixes repeat every 21 indices, and %08llu
  // keeps eleven digits in all.
  unsigned long long x = 2654435761ULL * (index + 1) + 97531;
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08llu", x % 100000000ULL);
  return kPrefixes[index % std::size(kPrefixes)] + std::string(digits);
}

// Expects YYYYMM. A January wraps to month 12 of the year before, so "YYYY01" becomes the previous
// year followed by "12".
std::string PreviousMonth(const std::string& month) {
  int y = std::stoi(month.substr(0, 4)), m = std::stoi(month.substr(4, 2));
  if (--m == 0) m = 12, --y;
  char out[32];
  std::snprintf(out, sizeof out, "%04d%02d", y, m);
  return out;
}

// The month column is the first six characters of time (YYYYMM). The messages_owner index pairs it
// with owner and folder. folder must be one that the schema's CHECK accepts, or the insert throws.
void AddMessage(Db& db, const std::string& owner, const char* folder, const std::string& peer,
                const char* content, const std::string& time) {
  db.Query(
      "INSERT INTO messages (owner_isdn, folder, peer_isdn, content, msg_time, month) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {owner, folder, peer, Text(content), time, time.substr(0, 6)});
}

// INSERT OR IGNORE on the primary key user_isdn leaves an existing subscriber, password included,
// untouched.
void EnsureSubscriber(Db& db, const std::string& number, const std::string& now) {
  db.Query(
      "INSERT OR IGNORE INTO subscribers (user_isdn, password, user_name, email, link_phone, "
      "record_time, signature) VALUES (?, ?, ?, 'demo@example.com', '01062345678', ?, ?)",
      {number, kDemoPassword, Text("王小明"), now, Text("祝您工作顺利！")});
}

// Runs only when the demo subscriber is absent, so a kept database is not seeded twice. Since
// SeedBulk creates that same subscriber, a "demo" entry listed after a bulk one finds the row and
// adds nothing.
void SeedDemo(Db& db, const std::string& now) {
  const std::string owner = kDemoNumber;
  if (db.Count("SELECT count(*) FROM subscribers WHERE user_isdn = ?", {owner}) > 0) return;
  EnsureSubscriber(db, owner, now);
  unsigned index = 0;
  for (const DemoGroup& g : DemoGroups()) {
    db.Query("INSERT INTO contact_groups (owner_isdn, group_name, record_time) VALUES (?, ?, ?)",
             {owner, Text(g.name), now});
    std::string groupId = std::to_string(db.LastInsertId());
    for (const DemoContact& c : g.contacts) {
      db.Query(
          "INSERT INTO contacts (group_id, owner_isdn, member_isdn, member_name, remark, sex, "
          "email, record_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          {groupId, owner, DemoMobile(index++), Text(c.name), Text(c.remark), c.sex, c.email, now});
    }
  }

  const std::string month = now.substr(0, 6);
  // Day 15 at 20:00:00 of the month before, so one inbox message lies outside the current month.
  const std::string earlier = PreviousMonth(month) + "15200000";
  // Peers are seeded contacts' numbers. Index 6 is the first contact of the second group. Indices
  // 1 and 2 are the second and third of the first group. Indices 16, 24 and 32 are the first of
  // the third, fourth and fifth groups. Day 28, used below, exists in every month.
  AddMessage(db, owner, "inbox", DemoMobile(6), "明天上午十点的例会改到三楼会议室。",
             month + "01093000");
  AddMessage(db, owner, "inbox", "10086", "尊敬的客户，您本月的短信套餐已使用80%。",
             month + "01120000");
  AddMessage(db, owner, "inbox", DemoMobile(1), "周末回家吃饭吗？妈妈做了你爱吃的红烧肉。",
             month + "02183000");
  AddMessage(db, owner, "inbox", DemoMobile(16), "好久不见，下周聚一聚？", month + "03201500");
  AddMessage(db, owner, "inbox", DemoMobile(24), "祝你生日快乐，天天开心！", earlier);
  AddMessage(db, owner, "sent", DemoMobile(6), "收到，我会准时参加。", month + "01093500");
  AddMessage(db, owner, "sent", DemoMobile(1), "回，周六中午到家。", month + "02184000");
  AddMessage(db, owner, "drafts", DemoMobile(32), "程总您好，合同已快递寄出，请查收。",
             month + "03100000");
  AddMessage(db, owner, "scheduled", DemoMobile(2), "姐，生日快乐！", month + "28080000");

  const std::pair<const char*, std::vector<const char*>> classes[] = {
      {"节日祝福", {"新春快乐，万事如意！", "中秋节快乐，阖家团圆！", "祝您国庆节快乐！"}},
      {"日常问候", {"早上好，祝你今天心情愉快！", "天冷了，注意添衣保暖。", "晚安，好梦！"}},
      {"工作用语", {"收到，马上处理。", "我正在开会，稍后回电。", "资料已发到您的邮箱，请查收。"}},
  };
  for (const auto& [name, phrases] : classes) {
    db.Query("INSERT INTO phrase_classes (owner_isdn, class_name) VALUES (?, ?)",
             {owner, Text(name)});
    std::string classId = std::to_string(db.LastInsertId());
    for (const char* p : phrases)
      db.Query("INSERT INTO phrases (class_id, owner_isdn, content) VALUES (?, ?, ?)",
               {classId, owner, Text(p)});
  }
  db.Query("INSERT OR IGNORE INTO versions (version) VALUES ('1.00')");
}

// Numbers are "137" + group * 100000 + contact in eight digits, so they stay unique up to these.
int ParseCount(const std::string& text, int max) {
  // Rejects text that from_chars cannot read whole: "12" gives 12, while "", "12x", "-1" and
  // values above max throw. With at most 999 groups and 99999 contacts, g * 100000 + c stays below
  // 10^8, so SeedBulk's indices stay distinct.
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > max)
    throw std::invalid_argument("bad count in seed: " + text);
  return value;
}

// Bulk contacts look like real ones (varied names, scattered numbers) so that their replies
// compress as real replies do.
std::string BulkName(unsigned long long h) {
  static const std::string surnames = Text(
      "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾萧田董袁潘于蒋蔡余杜叶程苏魏"
      "吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦方白邹孟熊秦邱江尹薛段雷侯龙史陶黎贺顾毛郝龚邵万钱严武"
      "戴孔汤");
  static const std::string given = Text(
      "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂华建国志红玉萍燕文辉鹏飞玲丹宇浩凯晨欣怡涵梓"
      "轩雨婷佳琪思远博");
  // Every character of these is two bytes in GBK.
  auto pick = [](const std::string& chars, unsigned long long k) {
    // k modulo the number of characters, times two, is the byte offset of one whole character.
    return chars.substr(k % (chars.size() / 2) * 2, 2);
  };
  // Surname and first given character come from different bit ranges of h. Bits from 24 on add a
  // second given character in two of every three residues.
  std::string name = pick(surnames, h) + pick(given, h >> 12);
  if ((h >> 24) % 3 != 0) name += pick(given, h >> 32);
  return name;
}

// Skips each group name the owner already has, so repeating a bulk seed adds only missing groups.
// A group that exists keeps whatever contacts it holds.
void SeedBulk(Db& db, int groups, int contacts, const std::string& now) {
  const std::string owner = kDemoNumber;
  EnsureSubscriber(db, owner, now);
  for (int g = 1; g <= groups; ++g) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%03d", Text("批量组").c_str(), g);
    if (db.Count("SELECT count(*) FROM contact_groups WHERE owner_isdn = ? AND group_name = ?",
                 {owner, name}) > 0)
      continue;
    db.Query("INSERT INTO contact_groups (owner_isdn, group_name, record_time) VALUES (?, ?, ?)",
             {owner, name, now});
    std::string groupId = std::to_string(db.LastInsertId());
    for (int c = 1; c <= contacts; ++c) {
      // An affine map with a multiplier prime to 10^8 is one-to-one: distinct numbers.
      unsigned long long index = g * 100000ULL + c;
      char number[16];
      // Example g=1, c=1: index 100001, times 7777777 plus 12345 is 777785490122. Its last eight
      // digits give "13785490122".
      std::snprintf(number, sizeof number, "137%08llu",
                    (index * 7777777ULL + 12345) % 100000000ULL);
      // A second product of the index supplies the name's bits (shifted by 8) and the sex: bit 60
      // set gives "1", clear gives "2".
      unsigned long long h = index * 11400714819323198485ULL;
      db.Query(
          "INSERT INTO contacts (group_id, owner_isdn, member_isdn, member_name, sex, "
          "record_time) VALUES (?, ?, ?, ?, ?, ?)",
          {groupId, owner, number, BulkName(h >> 8), (h >> 60) % 2 ? "1" : "2", now});
    }
  }
}
}  // namespace

// Empty seeds opens no transaction. Empty entries are skipped, so "demo,,bulk:1:5" works. Any
// throw, including a bad later entry, leaves the Transaction uncommitted, and its destructor rolls
// back every earlier seed too.
void ApplySeed(Db& db, const std::string& seeds, const std::string& now) {
  if (seeds.empty()) return;
  Transaction transaction(db);
  for (const std::string& seed : SplitKeepEmpty(seeds, ',')) {
    if (seed == "demo") {
      SeedDemo(db, now);
    } else if (seed.starts_with("bulk:")) {
      auto parts = SplitKeepEmpty(seed, ':');
      if (parts.size() != 3) throw std::invalid_argument("seed bulk wants bulk:GROUPS:CONTACTS");
      SeedBulk(db, ParseCount(parts[1], 999), ParseCount(parts[2], 99999), now);
    } else if (!seed.empty()) {
      throw std::invalid_argument("unknown seed: " + seed);
    }
  }
  transaction.Commit();
}

}  // namespace vedra::gwsim
