#include "signin/server_sync.h"

#include <algorithm>
#include <charconv>

#include "app/notifications.h"
#include "gateway/reply_format.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "localdata/split.h"
#include "platform/codec.h"

namespace vedra {
namespace {

constexpr const char* kPageSize = "20";
constexpr std::size_t kUserColumns = 14, kGroupColumns = 5, kContactColumns = 14;

// The store keeps the first 20 bytes of `group_id` and `record_sn`: ids alike in those are one
// record there, so they are told apart by those bytes alone (which also bounds what is kept).
std::string StoredId(const std::string& id) { return std::string(GbkCut(id, 20)); }

bool Succeeded(const std::vector<std::string>& fields) {
  return !fields.empty() && fields[0] == kResultSuccess;
}

// The records of a list reply (fields 2 on), split into columns.
std::vector<std::vector<std::string>> Records(const std::vector<std::string>& fields) {
  std::vector<std::vector<std::string>> records;
  for (std::size_t i = 2; i < fields.size(); ++i) records.push_back(SplitColumns(fields[i]));
  return records;
}

}  // namespace

std::optional<long long> ListTotal(std::string_view reply) {
  const std::vector<std::string> fields = SplitFields(reply);
  if (!Succeeded(fields) || fields.size() < 2) return std::nullopt;
  const std::vector<std::string> head = SplitColumns(fields[1]);
  if (head.size() < 4) return std::nullopt;
  long long total = 0;
  const std::string& text = head[3];
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), total);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return total < 0 ? 0 : total;
}

long long PageCount(long long total) { return total > 19 ? total / 20 + 1 : 1; }

PagedList::PagedList(long long claimed, long long limit)
    : claimed_(std::max(claimed, 0LL)),
      limit_(std::max(limit, 0LL)),
      lastPage_(limit_ > 0 ? std::min(PageCount(claimed_), limit_ / kSyncPageSize + 1) : 0) {
  if (lastPage_ == 0) ended_ = incomplete_ = true;
}

std::optional<long long> PagedList::NextPage() const {
  if (ended_ || next_ > lastPage_) return std::nullopt;
  return next_;
}

void PagedList::Took(bool succeeded, std::size_t records, std::size_t taken) {
  if (ended_) return;
  // A page that failed, or one that brought nothing new: the pages after it are no more to be
  // trusted than the total that planned them.
  if (!succeeded || (records > 0 && taken == 0)) {
    ended_ = incomplete_ = true;
    return;
  }
  taken_ += static_cast<long long>(taken);
  if (records == 0) {  // past the last record
    ended_ = true;
    return;
  }
  if (next_ >= lastPage_) {
    // The last planned page holds fewer records than a page when the claim was the list's
    // length; a full one, or a plan the limit cut, leaves records unread.
    ended_ = true;
    incomplete_ =
        records >= static_cast<std::size_t>(kSyncPageSize) || lastPage_ < PageCount(claimed_);
    return;
  }
  if (taken_ >= limit_) {
    ended_ = incomplete_ = true;
    return;
  }
  ++next_;
}

bool PagedList::Complete() const { return ended_ && !incomplete_ && taken_ >= claimed_; }

TB::TB(TFrameTcpSmsGw& gateway, TFrameLocalDataSmsGw& store, SyncAccount account, Options options)
    : gateway_(gateway), store_(store), account_(std::move(account)), options_(std::move(options)) {
  if (!options_.notifyFinished)
    options_.notifyFinished = [] { Notify(notify::kState, notify::kLoginSuccessServer); };
}

TB::TB(TFrameTcpSmsGw& gateway, TFrameLocalDataSmsGw& store, SyncAccount account)
    : TB(gateway, store, std::move(account), Options{}) {}

TB::~TB() {
  RequestStop();
  if (worker_.joinable()) worker_.join();
}

void TB::Start() {
  worker_ = std::thread([this] { Run(); });
}

void TB::RequestStop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
}

void TB::WaitUntilStoreReleased() {
  std::unique_lock lock(mutex_);
  // Holding the lock, no store write is under way; with a stop requested none will follow.
  changed_.wait(lock, [this] { return storeReleased_ || stop_; });
  storeReleased_ = true;
}

bool TB::WaitUntilGatewayReleased(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return gatewayReleased_; });
}

bool TB::GatewayReleased() {
  std::lock_guard lock(mutex_);
  return gatewayReleased_;
}

void TB::ReleaseServices() {
  {
    std::lock_guard lock(mutex_);
    storeReleased_ = true;
    gatewayReleased_ = true;
  }
  changed_.notify_all();
}

bool TB::Going() const { return !stop_ && !gaveUp_; }

template <typename Work>
bool TB::WithStore(Work work) {
  std::lock_guard lock(mutex_);
  if (storeReleased_ || stop_) return false;
  work();
  return true;
}

template <typename Request>
std::optional<std::string> TB::Ask(Request request) {
  if (!Going()) return std::nullopt;
  std::string reply = request();
  // A transport code is four characters, a server's result code eight. A gateway that has gone
  // away would otherwise cost the client's full time limit for every group and page left.
  const std::string_view code = std::string_view(reply).substr(0, reply.find('|'));
  if (code.size() == 4) {
    if (++transportFailures_ >= options_.transportFailureLimit) gaveUp_ = true;
  } else {
    transportFailures_ = 0;
  }
  return reply;
}

void TB::Run() {
  {
    // The pause lets the main window show its loading state; a stop ends it at once.
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, options_.startDelay, [this] { return stop_.load(); });
  }
  bool complete = false;
  try {
    complete = Synchronise();
  } catch (...) {
    // Whatever failed, the window still hears the end below: it must not stay on the panel.
  }
  complete_ = complete && !stop_ && !gaveUp_;
  ReleaseServices();
  // The window's handling may start the local tree builder on the store: released above.
  if (!stop_) {
    try {
      options_.notifyFinished();
    } catch (...) {
    }
  }
  finished_ = true;
}

bool TB::Synchronise() {
  const auto user = Ask([&] { return gateway_.FetchUserInfo(account_.isdn); });
  if (!user) return false;
  const std::vector<std::string> userFields = SplitFields(*user);
  if (!Succeeded(userFields) || userFields.size() < 3) return false;
  bool complete = true;  // cleared when the user record could not be stored; the copy goes on
  if (!StoreUser(SplitColumns(userFields[2]), complete)) return false;

  const auto groups = Ask([&] { return gateway_.ListGroups("1", "1", account_.isdn, ""); });
  if (!groups) return false;
  const std::vector<std::string> groupFields = SplitFields(*groups);
  if (!Succeeded(groupFields)) return false;
  const std::optional<long long> total = ListTotal(*groups);
  // No group record: the subscriber has none, unless the total says otherwise.
  if (groupFields.size() < 3) return complete && total == 0;
  if (!total) return false;
  return SynchroniseGroups(*total) && complete;
}

bool TB::StoreUser(const std::vector<std::string>& c, bool& complete) {
  if (c.size() < kUserColumns) {
    complete = false;
    return false;
  }
  std::string stored;
  if (!WithStore([&] {
        store_.InsertUser(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
                          c[12], c[13], account_.password, account_.flag, "", "", "", "", "", "",
                          "", "", stored);
      }))
    return false;
  if (stored != kResultSuccess) complete = false;
  return true;
}

bool TB::SynchroniseGroups(long long total) {
  bool complete = true;
  PagedList list(total, kSyncGroupLimit);
  while (const std::optional<long long> page = list.NextPage()) {
    const auto reply = Ask(
        [&] { return gateway_.ListGroups(std::to_string(*page), kPageSize, account_.isdn, ""); });
    if (!reply) return false;
    const std::vector<std::string> fields = SplitFields(*reply);
    const bool succeeded = Succeeded(fields);
    std::vector<std::vector<std::string>> groups;
    if (succeeded) groups = Records(fields);
    std::size_t taken = 0;
    for (const std::vector<std::string>& group : groups) {
      // A malformed group is skipped with its contacts; a group id seen before is stored once.
      if (group.size() != kGroupColumns) {
        complete = false;
        continue;
      }
      if (!groupIds_.insert(StoredId(group[0])).second) continue;
      ++taken;
      if (!SynchroniseGroup(group, complete)) return false;
    }
    list.Took(succeeded, groups.size(), taken);
  }
  return complete && list.Complete();
}

bool TB::SynchroniseGroup(const std::vector<std::string>& g, bool& complete) {
  std::string stored;
  if (!WithStore([&] { store_.InsertGroup(g[0], g[1], g[2], g[3], g[4], stored); })) return false;
  if (stored != kResultSuccess) complete = false;
  const long long room = kSyncContactLimit - static_cast<long long>(recordSns_.size());
  if (room <= 0) {
    complete = false;
    return true;
  }
  const std::string& groupId = g[0];
  const auto count =
      Ask([&] { return gateway_.ListContacts("1", "1", groupId, account_.isdn, ""); });
  if (!count) return false;
  const std::optional<long long> total = ListTotal(*count);
  if (!total) {  // the group's contacts are skipped, the next group follows
    complete = false;
    return true;
  }

  PagedList list(*total, room);
  while (const std::optional<long long> page = list.NextPage()) {
    const auto reply = Ask([&] {
      return gateway_.ListContacts(std::to_string(*page), kPageSize, groupId, account_.isdn, "");
    });
    if (!reply) return false;
    const std::vector<std::string> fields = SplitFields(*reply);
    const bool succeeded = Succeeded(fields);
    std::size_t records = 0;
    std::vector<std::vector<std::string>> contacts;
    if (succeeded) {
      for (std::vector<std::string>& contact : Records(fields)) {
        ++records;
        if (contact.size() != kContactColumns) {
          complete = false;
          continue;
        }
        // A contact is stored once, whichever page or group brings it again.
        if (recordSns_.insert(StoredId(contact[0])).second) contacts.push_back(std::move(contact));
      }
    }
    if (!contacts.empty()) {
      if (!WithStore([&] { store_.InsertContacts(contacts, stored); })) return false;
      if (stored != kResultSuccess) complete = false;
    }
    list.Took(succeeded, records, contacts.size());
  }
  if (!list.Complete()) complete = false;
  return true;
}

}  // namespace vedra
