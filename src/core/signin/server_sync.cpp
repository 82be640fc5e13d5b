#include "signin/server_sync.h"

#include <charconv>

#include "app/notifications.h"
#include "gateway/reply_format.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "localdata/split.h"

namespace vedra {
namespace {

constexpr const char* kPageSize = "20";
constexpr std::size_t kUserColumns = 14, kGroupColumns = 5, kContactColumns = 14;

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
  try {
    Synchronise();
  } catch (...) {
    // Whatever failed, the window still hears the end below: it must not stay on the panel.
  }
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

void TB::Synchronise() {
  const auto user = Ask([&] { return gateway_.FetchUserInfo(account_.isdn); });
  if (!user) return;
  const std::vector<std::string> userFields = SplitFields(*user);
  if (!Succeeded(userFields) || userFields.size() < 3) return;
  if (!StoreUser(SplitColumns(userFields[2]))) return;

  const auto groups = Ask([&] { return gateway_.ListGroups("1", "1", account_.isdn, ""); });
  if (!groups) return;
  const std::vector<std::string> groupFields = SplitFields(*groups);
  if (!Succeeded(groupFields) || groupFields.size() < 3) return;
  const std::optional<long long> total = ListTotal(*groups);
  if (!total) return;
  SynchroniseGroups(*total);
}

bool TB::StoreUser(const std::vector<std::string>& c) {
  if (c.size() < kUserColumns) return false;
  std::string reply;
  return WithStore([&] {
    store_.InsertUser(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
                      c[12], c[13], account_.password, account_.flag, "", "", "", "", "", "", "",
                      "", reply);
  });
}

bool TB::SynchroniseGroups(long long total) {
  const long long pages = PageCount(total);
  for (long long page = 1; page <= pages; ++page) {
    const auto reply = Ask(
        [&] { return gateway_.ListGroups(std::to_string(page), kPageSize, account_.isdn, ""); });
    if (!reply) return false;
    const std::vector<std::string> fields = SplitFields(*reply);
    if (!Succeeded(fields)) continue;  // a page that failed is skipped
    // Past the last record: a total larger than the list must not cost a request per page.
    if (fields.size() < 3) break;
    for (const std::vector<std::string>& group : Records(fields)) {
      if (group.size() != kGroupColumns) continue;  // with its contacts
      if (!SynchroniseGroup(group)) return false;
    }
  }
  return true;
}

bool TB::SynchroniseGroup(const std::vector<std::string>& g) {
  std::string reply;
  if (!WithStore([&] { store_.InsertGroup(g[0], g[1], g[2], g[3], g[4], reply); })) return false;
  const std::string& groupId = g[0];
  const auto count =
      Ask([&] { return gateway_.ListContacts("1", "1", groupId, account_.isdn, ""); });
  if (!count) return false;
  const std::optional<long long> total = ListTotal(*count);
  if (!total) return true;  // the group's contacts are skipped, the next group follows

  const long long pages = PageCount(*total);
  for (long long page = 1; page <= pages; ++page) {
    const auto list = Ask([&] {
      return gateway_.ListContacts(std::to_string(page), kPageSize, groupId, account_.isdn, "");
    });
    if (!list) return false;
    const std::vector<std::string> fields = SplitFields(*list);
    if (!Succeeded(fields)) continue;
    if (fields.size() < 3) break;
    std::vector<std::vector<std::string>> contacts;
    for (std::vector<std::string>& contact : Records(fields))
      if (contact.size() == kContactColumns) contacts.push_back(std::move(contact));
    if (!WithStore([&] { store_.InsertContacts(contacts, reply); })) return false;
  }
  return true;
}

}  // namespace vedra
