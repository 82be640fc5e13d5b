#pragma once
// A store in a program folder of its own holding a subscriber's contacts in groups of 100 ("g0",
// "g1", … named 组0, 组1, …), each name a common surname and one or two given-name characters,
// each number eleven digits from 13; written in one transaction. For the benchmarks of the
// contacts tree and the contact list.
#include <memory>
#include <random>
#include <string>

#include "bench_folder.h"
#include "localdata/local_store.h"
#include "platform/codec.h"

namespace vedra::bench {

class NamedContactsStore {
 public:
  static constexpr int kPerGroup = 100;

  // `remark` (UTF-8) and `sex` go into every contact; `seed` picks names and numbers.
  NamedContactsStore(const char* owner, int contacts, unsigned seed, const char* remark,
                     const char* sex)
      : store_(std::make_unique<TFrameLocalDataSmsGw>(folder_.home())) {
    const char* const surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                    "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
    const char* const given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                 "勇", "艳", "杰", "涛", "明", "超", "兰", "霞", "平", "刚"};
    std::mt19937 random(seed);
    std::string reply;
    for (int g = 0; g < contacts / kPerGroup; ++g)
      store_->InsertGroup("g" + std::to_string(g), owner, ToGbk("组") + std::to_string(g), "", "0",
                          reply);
    TFrameLocalDataSmsGw::Records records;
    for (int k = 0; k < contacts; ++k) {
      std::string name = ToGbk(surnames[random() % 20]) + ToGbk(given[random() % 20]);
      if (random() % 3) name += ToGbk(given[random() % 20]);
      records.push_back({std::to_string(k), "g" + std::to_string(k / kPerGroup), owner,
                         std::to_string(13000000000LL + random() % 1000000000LL), name,
                         ToGbk(remark), "2026-12-13 10:00:00", sex, "", "", "", "", "", ""});
    }
    store_->InsertContacts(records, reply);
  }
  ~NamedContactsStore() { store_.reset(); }  // closed before the folder goes

  TFrameLocalDataSmsGw& store() { return *store_; }

  // A contact's remark changes, as a drop or an import changes the contacts table before a
  // rebuild.
  void Touch(int round) {
    std::string reply;
    store_->UpdateContact("7", "", "", "", "", std::to_string(round), "", "", "", "", "", "", "",
                          "", reply);
  }

 private:
  BenchFolder folder_;  // made before the store, removed after it
  std::unique_ptr<TFrameLocalDataSmsGw> store_;
};

}  // namespace vedra::bench
