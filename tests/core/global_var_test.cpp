#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/global_var.h"
#include "app/mydmloader.h"

using vedra::TGlobalVar;

TEST(GlobalVar, KeysMatchWithoutLetterCase) {
  TGlobalVar t;
  const std::pair<const char*, const char*> pairs[] = {
      {"Reglogin", "RegLogin"}, {"Contactisdn", "contactisdn"}, {"upgradeURL", "upgradeurl"}};
  for (auto [written, read] : pairs) {
    t.setvalue(written, "v");
    EXPECT_EQ(t.getvalue(read), "v") << written;
    t.setvalue(read, "w");  // writing under another spelling replaces, never duplicates
    EXPECT_EQ(t.getvalue(written), "w") << written;
  }
}

TEST(GlobalVar, EmptyValueClearsLikeNeverSet) {
  TGlobalVar t;
  EXPECT_EQ(t.getvalue("isdn"), "");
  t.setvalue("isdn", "13800138000");
  t.setvalue("ISDN", "");
  EXPECT_EQ(t.getvalue("isdn"), "");
  EXPECT_TRUE(t.equals("isdn", ""));
  t.setvalue("Closeflag", "closeflag");
  EXPECT_TRUE(t.equals("closeflag", "closeflag"));
  EXPECT_FALSE(t.equals("closeflag", "Closeflag"));  // values compare exactly
}

// The worker reads while the main thread replaces values of other lengths (their buffers are
// freed and taken anew) and adds and removes keys (the table is rebalanced). Without the table's
// lock the reader copies from freed memory or walks a tree in mid-change: AddressSanitizer (dev
// preset) or ThreadSanitizer (tsan preset) reports it, or a value read is one never written.
TEST(GlobalVar, ReadFromWorkerWhileMainThreadWrites) {
  TGlobalVar t;
  t.setvalue("isdn", "13800138000");
  const std::string shortValue(3, 's'), longValue(200, 'L');
  t.setvalue("serial", shortValue);
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!done) {
      if (t.getvalue("isdn") != "13800138000") ++wrong;
      const std::string serial = t.getvalue("serial");
      if (serial != shortValue && serial != longValue) ++wrong;
    }
  });
  for (int i = 0; i < 20000; ++i) {
    t.setvalue("serial", i % 2 ? longValue : shortValue);
    const std::string key = "k" + std::to_string(i % 64);
    t.setvalue(key, i % 128 < 64 ? "v" : "");
  }
  done = true;
  reader.join();
  EXPECT_EQ(wrong, 0);
}

TEST(Mydmloader, EntryPointsFollowTheInstalledTable) {
  EXPECT_EQ(vedra::Mydmloader::g("isdn"), "");  // no table: empty, never a crash
  TGlobalVar t;
  vedra::Mydmloader::Install(&t);
  vedra::Mydmloader::setvalue("SvrURL", "127.0.0.1");
  EXPECT_EQ(vedra::Mydmloader::g("svrurl"), "127.0.0.1");
  EXPECT_EQ(vedra::Mydmloader::GlobalVar(), &t);

  vedra::TNamedObjectList objects;
  objects.Add("FrameTcpSmsGw", std::make_unique<int>(7));
  vedra::Mydmloader::Install(&objects);
  EXPECT_EQ(*vedra::Mydmloader::m<int>("FrameTcpSmsGw"), 7);
  EXPECT_EQ(vedra::Mydmloader::m<double>("FrameTcpSmsGw"), nullptr);  // wrong type: refused
  EXPECT_EQ(vedra::Mydmloader::m("frametcpsmsgw"), nullptr);          // names are exact
  vedra::Mydmloader::Install(static_cast<TGlobalVar*>(nullptr));
  vedra::Mydmloader::Install(static_cast<vedra::TNamedObjectList*>(nullptr));
}

TEST(NamedObjects, DestroyAllReleasesNewestFirst) {
  std::vector<std::string> order;
  struct Probe {
    std::vector<std::string>* log;
    std::string name;
    ~Probe() { log->push_back(name); }
  };
  vedra::TNamedObjectList list;
  list.Add("a", std::make_unique<Probe>(Probe{&order, "a"}));
  list.Add("b", std::make_unique<Probe>(Probe{&order, "b"}));
  order.clear();  // the temporaries above
  list.DestroyAll();
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(list.size(), 0u);
}
