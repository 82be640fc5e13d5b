#include "signin/server_sync.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <map>
#include <set>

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

// The request kinds the synchroniser makes.
enum Kind { kUser, kTotal, kGroups, kContacts };

bool IsTransportCode(std::string_view reply) {
  return reply.substr(0, reply.find('|')).size() == 4;
}

// What a page read fast says about the gateway. `size` is the page size asked for, `page` the
// page number; `narrowTo` is the last page of 20 that the list's pages of this size still serve.
struct Judgement {
  enum { Good, Narrow, Bad } verdict = Bad;
  long long narrowTo = 0;
};

Judgement Judge(const std::string& reply, long long page, long long size) {
  const long long perPage = size / kSyncPageSize;
  // A reply of a large page that cannot be read is most likely longer than a body line may be.
  if (size > kSyncPageSize && reply == transport::kUnparsable)
    return {Judgement::Narrow, (page - 1) * perPage};
  const std::vector<std::string> fields = SplitFields(reply);
  if (!Succeeded(fields)) return {};
  const std::optional<long long> total = ListTotal(reply);
  if (!total) return {};
  if (size == kSyncPageSize) return {Judgement::Good};
  const long long records = static_cast<long long>(fields.size()) - 2;
  const long long before = (page - 1) * size;
  if (records > size) return {};
  if (records == size || before + records >= *total) return {Judgement::Good};
  // Fewer records than asked while the total says more: a gateway that caps its pages or cuts
  // them to fit its line. What arrived is good as far as its pages of 20 reach (a page cut
  // short ends where it was cut; a capped first page is numbered alike in every size).
  return {Judgement::Narrow, (page - 1) * perPage + records / kSyncPageSize};
}

// The last page of 20 that the plain sequence may read of a list with `total` records.
long long LastPlannedPage(long long total, long long limit) {
  return std::min(PageCount(std::max(total, 0LL)), limit / kSyncPageSize + 1);
}

}  // namespace

// One list being read: the groups, or the contacts of one group.
struct SyncList {
  int kind = kGroups;
  std::string groupId;
  std::array<long long, 3> rank{};  // where it stands in the worker's order
  long long fastSize = kSyncPageSize;
  long long fastUntil = std::numeric_limits<long long>::max();  // pages of 20 served fast
  long long heldPage = 0;  // the page of fastSize held in `held` (0: none)
  std::vector<std::string> held;
};

struct SyncPage {
  bool succeeded = false;
  std::vector<std::string> records;  // the record fields, not yet split
};

// The fetchers: threads that make the synchroniser's requests ahead of it, each on a lane of
// the gateway client, in the worker's order (the lowest rank first; the one the worker waits
// for before all). After a page they plan what follows it (the rest of its list, the first
// page of each group a groups page names). A failed request halts them: nothing new starts.
class SyncFetcher {
 public:
  using Request = std::function<std::string(int, const std::string&, long long, long long)>;
  struct Key {
    int kind;
    std::string groupId;
    long long size, page;
    auto operator<=>(const Key&) const = default;
  };
  using Rank = std::array<long long, 3>;

  SyncFetcher(TFrameTcpSmsGw& gateway, int connections, long long fastSize, Request request,
              const std::atomic<bool>& stop, std::atomic<long long>& total)
      : gateway_(gateway),
        fastSize_(fastSize),
        request_(std::move(request)),
        stop_(stop),
        total_(total) {
    for (int i = 0; i < connections; ++i) threads_.emplace_back([this] { Run(); });
  }
  ~SyncFetcher() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void Submit(const Key& key, const Rank& rank) {
    std::lock_guard lock(mutex_);
    SubmitLocked(key, rank);
    changed_.notify_all();
  }

  // The reply of `key` once fetched (asked for first when it was not planned); nullopt when
  // the fetchers halted before it or a stop was requested.
  std::optional<std::string> Take(const Key& key) {
    std::unique_lock lock(mutex_);
    auto it = jobs_.find(key);
    if (it == jobs_.end()) {
      SubmitLocked(key, {-1, 0, 0});
      it = jobs_.find(key);
      if (it == jobs_.end()) return std::nullopt;
    } else if (it->second.state == State::Queued) {
      queue_.erase({it->second.rank, key});
      it->second.rank = {-1, 0, 0};
      queue_.insert({it->second.rank, key});
    }
    changed_.notify_all();
    while (!stop_) {
      it = jobs_.find(key);
      if (it == jobs_.end()) return std::nullopt;
      if (it->second.state == State::Done) {
        std::string reply = std::move(it->second.reply);
        jobs_.erase(it);
        --done_;
        changed_.notify_all();
        return reply;
      }
      if (halted_ && it->second.state == State::Queued) return std::nullopt;
      changed_.wait_for(lock, kWaitSlice);  // also sees a stop requested meanwhile
    }
    return std::nullopt;
  }

  // The worker is done with a list: what was fetched or planned of it goes.
  void Forget(int kind, const std::string& groupId) {
    std::lock_guard lock(mutex_);
    forgotten_.insert({kind, groupId});
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      if (it->first.kind != kind || it->first.groupId != groupId ||
          it->second.state == State::Running) {
        ++it;
        continue;
      }
      if (it->second.state == State::Done) --done_;
      queue_.erase({it->second.rank, it->first});
      it = jobs_.erase(it);
    }
    changed_.notify_all();
  }

  // Nothing new starts; returns once no request of a fetcher is under way.
  void HaltAndWait() {
    std::unique_lock lock(mutex_);
    halted_ = true;
    changed_.notify_all();
    while (running_ > 0) changed_.wait_for(lock, kWaitSlice);
  }

 private:
  enum class State { Queued, Running, Done };
  struct Job {
    State state = State::Queued;
    Rank rank{};
    std::string reply;
  };
  // Replies fetched and not yet taken; past this only the one the worker waits for starts (the
  // worker takes them in order and drops the lists it is done with, so this bounds memory).
  static constexpr std::size_t kMaxAhead = 256;

  void SubmitLocked(const Key& key, const Rank& rank) {
    if (jobs_.count(key) || forgotten_.count({key.kind, key.groupId})) return;
    if (jobs_.size() > 4 * kSyncContactLimit / kSyncPageSize) return;  // a plan gone wild
    jobs_[key] = Job{State::Queued, rank, {}};
    queue_.insert({rank, key});
  }

  // Drops the queued jobs of `list`'s list that `which` picks.
  template <typename Which>
  void CancelQueued(const Key& list, Which which) {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      if (it->first.kind == list.kind && it->first.groupId == list.groupId &&
          it->second.state == State::Queued && which(it->first)) {
        queue_.erase({it->second.rank, it->first});
        it = jobs_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void Run() {
    TFrameTcpSmsGw::Lane lane(gateway_);
    std::unique_lock lock(mutex_);
    for (;;) {
      const auto startable = [this] {
        if (halted_ || stop_ || queue_.empty()) return false;
        return done_ < kMaxAhead || queue_.begin()->first[0] < 0;
      };
      while (!closing_ && !startable()) changed_.wait_for(lock, kWaitSlice);
      if (closing_) return;
      const auto [rank, key] = *queue_.begin();
      queue_.erase(queue_.begin());
      jobs_[key].state = State::Running;
      ++running_;
      lock.unlock();
      std::string reply;
      try {
        reply = request_(key.kind, key.groupId, key.size, key.page);
      } catch (...) {
        reply = transport::kUnparsable;  // a reply that did not inflate: taken as a failure
      }
      lock.lock();
      --running_;
      Planned(key, rank, reply);
      auto it = jobs_.find(key);
      if (it != jobs_.end()) {
        it->second.state = State::Done;
        it->second.reply = std::move(reply);
        ++done_;
      }
      // The total is read here, not by the worker; a list the worker is done with is dropped.
      if (it != jobs_.end() && (key.kind == kTotal || forgotten_.count({key.kind, key.groupId}))) {
        --done_;
        jobs_.erase(it);
      }
      changed_.notify_all();
    }
  }

  // What follows a reply: the same rules as the worker's (Judge), so that what is fetched is
  // what the worker will ask for.
  void Planned(const Key& key, const Rank& rank, const std::string& reply) {
    if (IsTransportCode(reply) && reply != transport::kUnparsable) {
      halted_ = true;
      return;
    }
    if (key.kind == kUser) return;
    if (key.kind == kTotal) {
      if (const auto total = ListTotal(reply)) total_ = std::min(*total, kSyncContactLimit);
      return;
    }
    const Judgement judged = Judge(reply, key.page, key.size);
    if (judged.verdict == Judgement::Bad) {
      halted_ = true;
      return;
    }
    const long long limit = key.kind == kGroups ? kSyncGroupLimit : kSyncContactLimit;
    const long long perPage = key.size / kSyncPageSize;
    const std::vector<std::string> fields = SplitFields(reply);
    const bool empty = fields.size() <= 2;
    const std::optional<long long> total = ListTotal(reply);
    const ListId id{key.kind, key.groupId};
    if (key.page == 1 && judged.verdict == Judgement::Narrow && judged.narrowTo == 0 &&
        key.size > kSyncPageSize) {
      // Nothing usable in the large first page: the list in pages of 20, the first of them
      // first (it gives the total when this one could not).
      SubmitLocked({key.kind, key.groupId, kSyncPageSize, 1}, rank);
    } else if (key.page == 1) {
      Plan& plan = plans_[id];
      plan.last = LastPlannedPage(*total, limit);
      plan.fastSize = key.size;
      plan.fastTo = judged.verdict == Judgement::Narrow ? judged.narrowTo
                                                        : std::numeric_limits<long long>::max();
      plan.planned = std::min(perPage, plan.fastTo);
      if (!empty) Extend(key, rank, plan.planned + kPlanAhead * perPage);
    } else if (const auto it = plans_.find(id); it != plans_.end()) {
      Plan& plan = it->second;
      if (judged.verdict == Judgement::Narrow) {
        // A page further on came short: the rest of its list in pages of 20, not in this size;
        // after an empty one only the page of 20 that shows where the list ends.
        CancelQueued(key, [&](const Key& k) { return k.size == key.size && k.page > key.page; });
        plan.fastTo = std::min(plan.fastTo, judged.narrowTo);
        plan.planned = std::min(plan.planned, judged.narrowTo);
        Extend(key, rank, judged.narrowTo + (empty ? 1 : kPlanAhead));
      } else if (!empty) {
        Extend(key, rank, key.page * perPage + kPlanAhead * perPage);
      }
    }
    // An empty page ends its list where it starts: nothing planned after that is asked for.
    if (empty && Succeeded(fields)) {
      const long long endsAt = (key.page - 1) * perPage + 1;
      CancelQueued(
          key, [&](const Key& k) { return (k.page - 1) * (k.size / kSyncPageSize) + 1 > endsAt; });
    }
    // A groups page names the groups whose contacts come next: their first pages, in order.
    if (key.kind == kGroups && fields.size() > 2) {
      for (std::size_t i = 2; i < fields.size(); ++i) {
        const std::vector<std::string> group = SplitColumns(fields[i]);
        if (group.size() != kGroupColumns) continue;
        const long long index = static_cast<long long>(i) - 2;
        Rank r{(key.page - 1) * perPage + index / kSyncPageSize + 1, index % kSyncPageSize + 1, 1};
        SubmitLocked({kContacts, group[0], fastSize_, 1}, r);
      }
    }
  }

  // Plans the list of `list` up to page `reach` of 20 (never past its last page): in its fast
  // size as far as that serves, in pages of 20 beyond.
  void Extend(const Key& list, const Rank& rank, long long reach) {
    Plan& plan = plans_[{list.kind, list.groupId}];
    const long long perPage = plan.fastSize / kSyncPageSize;
    const long long to = std::min(plan.last, reach);
    for (long long v = plan.planned + 1; v <= to; ++v) {
      Rank r = rank;
      r[2] = v;
      if (v <= plan.fastTo) {
        if ((v - 1) % perPage == 0)
          SubmitLocked({list.kind, list.groupId, plan.fastSize, (v - 1) / perPage + 1}, r);
      } else {
        SubmitLocked({list.kind, list.groupId, kSyncPageSize, v}, r);
      }
    }
    plan.planned = std::max(plan.planned, to);
  }

  using ListId = std::pair<int, std::string>;
  // How a list is read, as its first page showed: its last page of 20, the size of its fast
  // pages and the last page of 20 they serve, and how far its pages are asked for.
  struct Plan {
    long long last = 0, fastSize = kSyncPageSize, fastTo = 0, planned = 0;
  };
  // How far ahead of the pages that arrived a list is asked for (in pages of its size): enough
  // to keep the connections busy, few enough that a list that ends before its total says costs
  // little.
  static constexpr long long kPlanAhead = 4;
  TFrameTcpSmsGw& gateway_;
  const long long fastSize_;
  const Request request_;
  const std::atomic<bool>& stop_;
  std::atomic<long long>& total_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Key, Job> jobs_;
  std::set<std::pair<Rank, Key>> queue_;
  std::set<ListId> forgotten_;
  std::map<ListId, Plan> plans_;
  std::size_t done_ = 0;
  int running_ = 0;
  bool halted_ = false, closing_ = false;
  std::vector<std::thread> threads_;
};

int SyncConnectionsSetting(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > kSyncConnectionsMax)
    return kSyncConnectionsDefault;
  return value;
}

namespace {
std::string Grouped(long long n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}
}  // namespace

std::string LoadingText(const SyncProgress& progress) {
  std::string text = Text("正在加载数据...");
  if (progress.stored <= 0 && !progress.total) return text;
  text += ' ';
  text += Grouped(progress.stored);
  if (progress.total) {
    text += " / ";
    text += Grouped(std::max(*progress.total, progress.stored));
  }
  return text;
}

std::optional<int> LoadingPermille(const SyncProgress& progress) {
  if (!progress.total || *progress.total <= 0) return std::nullopt;
  const long long stored = std::clamp(progress.stored, 0LL, *progress.total);
  return static_cast<int>(stored * 1000 / *progress.total);
}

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
  if (askAgain_ && IsTransportCode(reply)) {
    // The first request of the sequence after the fast reading ended: a gateway that serves one
    // connection at a time may still be closing the fetchers' last one. A moment, then once more.
    {
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_.load(); });
    }
    if (!Going()) return std::nullopt;
    reply = request();
  }
  askAgain_ = false;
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
  // Every fetcher out of its request and joined before the gateway is released.
  fetcher_.reset();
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

SyncProgress TB::Progress() const {
  SyncProgress p;
  p.stored = stored_.load();
  if (const long long total = total_.load(); total >= 0) p.total = total;
  return p;
}

std::string TB::Send(int kind, const std::string& groupId, long long size, long long page) {
  const std::string pageText = std::to_string(page), sizeText = std::to_string(size);
  switch (kind) {
    case kUser:
      return gateway_.FetchUserInfo(account_.isdn);
    case kTotal:
      return gateway_.ListContacts("1", "1", "", account_.isdn, "");
    case kGroups:
      return gateway_.ListGroups(pageText, sizeText, account_.isdn, "");
    default:
      return gateway_.ListContacts(pageText, sizeText, groupId, account_.isdn, "");
  }
}

std::optional<std::string> TB::Fetched(const SyncList& list, long long size, long long page) {
  if (!fetcher_ || !Going()) return std::nullopt;
  return fetcher_->Take({list.kind, list.groupId, size, page});
}

void TB::FallBack() {
  // The plain sequence from here on: one request at a time, so the fetchers' last ones end
  // first.
  if (fetcher_) fetcher_->HaltAndWait();
  fetcher_.reset();
  fellBack_ = true;
  askAgain_ = true;
}

std::optional<SyncPage> TB::AskPage(const SyncList& list, long long page) {
  const auto reply = Ask([&] { return Send(list.kind, list.groupId, kSyncPageSize, page); });
  if (!reply) return std::nullopt;
  const std::vector<std::string> fields = SplitFields(*reply);
  SyncPage result;
  result.succeeded = Succeeded(fields);
  if (result.succeeded)
    result.records.assign(fields.begin() + std::min<std::size_t>(2, fields.size()), fields.end());
  return result;
}

std::optional<std::string> TB::CountReply(SyncList& list) {
  if (fetcher_) {
    std::optional<std::string> reply = Fetched(list, list.fastSize, 1);
    if (reply) {
      Judgement judged = Judge(*reply, 1, list.fastSize);
      if (judged.verdict == Judgement::Narrow && !ListTotal(*reply)) {
        // The first large page could not be read: the list in pages of 20.
        list.fastSize = kSyncPageSize;
        reply = Fetched(list, list.fastSize, 1);
        if (reply) judged = Judge(*reply, 1, list.fastSize);
      }
      if (reply && judged.verdict != Judgement::Bad) {
        if (judged.verdict == Judgement::Narrow) list.fastUntil = judged.narrowTo;
        const std::vector<std::string> fields = SplitFields(*reply);
        list.held.assign(fields.begin() + std::min<std::size_t>(2, fields.size()), fields.end());
        list.heldPage = 1;
        return reply;
      }
    }
    if (!Going()) return std::nullopt;
    FallBack();
  }
  return Ask([&] {
    return list.kind == kGroups ? gateway_.ListGroups("1", "1", account_.isdn, "")
                                : gateway_.ListContacts("1", "1", list.groupId, account_.isdn, "");
  });
}

std::optional<SyncPage> TB::PageOf(SyncList& list, long long page) {
  if (!fetcher_) return AskPage(list, page);
  const long long perPage = list.fastSize / kSyncPageSize;
  if (page <= list.fastUntil) {
    const long long big = (page - 1) / perPage + 1;
    if (list.heldPage != big) {
      const std::optional<std::string> reply = Fetched(list, list.fastSize, big);
      const Judgement judged =
          reply ? Judge(*reply, big, list.fastSize) : Judgement{Judgement::Bad, 0};
      if (judged.verdict == Judgement::Bad) {
        if (!Going()) return std::nullopt;
        FallBack();
        return AskPage(list, page);
      }
      if (judged.verdict == Judgement::Narrow) list.fastUntil = judged.narrowTo;
      const std::vector<std::string> fields = SplitFields(*reply);
      list.held.assign(fields.begin() + std::min<std::size_t>(2, fields.size()), fields.end());
      list.heldPage = big;
    }
    if (page <= list.fastUntil) {
      // The page of 20 inside the large one.
      const std::size_t from = static_cast<std::size_t>(((page - 1) % perPage) * kSyncPageSize);
      SyncPage slice;
      slice.succeeded = true;
      if (from < list.held.size())
        slice.records.assign(
            list.held.begin() + from,
            list.held.begin() +
                std::min(list.held.size(), from + static_cast<std::size_t>(kSyncPageSize)));
      return slice;
    }
  }
  // Past what the large pages serve: the list's pages of 20.
  const std::optional<std::string> reply = Fetched(list, kSyncPageSize, page);
  if (!reply || Judge(*reply, page, kSyncPageSize).verdict != Judgement::Good) {
    if (!Going()) return std::nullopt;
    FallBack();
    return AskPage(list, page);
  }
  const std::vector<std::string> fields = SplitFields(*reply);
  SyncPage result;
  result.succeeded = true;
  result.records.assign(fields.begin() + std::min<std::size_t>(2, fields.size()), fields.end());
  return result;
}

bool TB::Synchronise() {
  if (options_.connections > 1) {
    const long long fastSize =
        std::max(kSyncPageSize, options_.pageSize / kSyncPageSize * kSyncPageSize);
    fetcher_ = std::make_unique<SyncFetcher>(
        gateway_, std::min(options_.connections, kSyncConnectionsMax), fastSize,
        [this](int kind, const std::string& groupId, long long size, long long page) {
          return Send(kind, groupId, size, page);
        },
        stop_, total_);
    // The user record, the total that the progress shows, and the first page of groups.
    fetcher_->Submit({kUser, "", 0, 0}, {0, 0, 0});
    fetcher_->Submit({kTotal, "", 1, 1}, {0, 0, 1});
    fetcher_->Submit({kGroups, "", fastSize, 1}, {0, 0, 2});
  }
  std::optional<std::string> user;
  if (fetcher_) {
    SyncList userList;
    userList.kind = kUser;
    user = Fetched(userList, 0, 0);
    // A transport failure says nothing about the record: asked again, one at a time.
    if (!user || IsTransportCode(*user)) {
      if (!Going()) return false;
      FallBack();
      user.reset();
    }
  }
  if (!user) user = Ask([&] { return gateway_.FetchUserInfo(account_.isdn); });
  if (!user) return false;
  const std::vector<std::string> userFields = SplitFields(*user);
  if (!Succeeded(userFields) || userFields.size() < 3) return false;
  bool complete = true;  // cleared when the user record could not be stored; the copy goes on
  if (!StoreUser(SplitColumns(userFields[2]), complete)) return false;

  SyncList list;
  list.kind = kGroups;
  if (fetcher_)
    list.fastSize = std::max(kSyncPageSize, options_.pageSize / kSyncPageSize * kSyncPageSize);
  const auto groups = CountReply(list);
  if (!groups) return false;
  const std::vector<std::string> groupFields = SplitFields(*groups);
  if (!Succeeded(groupFields)) return false;
  const std::optional<long long> total = ListTotal(*groups);
  // No group record: the subscriber has none, unless the total says otherwise.
  if (groupFields.size() < 3) return complete && total == 0;
  if (!total) return false;
  return SynchroniseGroups(list, *total) && complete;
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

bool TB::SynchroniseGroups(SyncList& source, long long total) {
  bool complete = true;
  PagedList list(total, kSyncGroupLimit);
  while (const std::optional<long long> page = list.NextPage()) {
    const std::optional<SyncPage> reply = PageOf(source, *page);
    if (!reply) return false;
    std::vector<std::vector<std::string>> groups;
    for (const std::string& record : reply->records) groups.push_back(SplitColumns(record));
    std::size_t taken = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      const std::vector<std::string>& group = groups[i];
      // A malformed group is skipped with its contacts; a group id seen before is stored once.
      if (group.size() != kGroupColumns) {
        complete = false;
        continue;
      }
      if (!groupIds_.insert(StoredId(group[0])).second) continue;
      ++taken;
      if (!SynchroniseGroup(group, *page, static_cast<long long>(i) + 1, complete)) return false;
    }
    list.Took(reply->succeeded, groups.size(), taken);
  }
  return complete && list.Complete();
}

bool TB::SynchroniseGroup(const std::vector<std::string>& g, long long groupsPage, long long index,
                          bool& complete) {
  std::string stored;
  if (!WithStore([&] { store_.InsertGroup(g[0], g[1], g[2], g[3], g[4], stored); })) return false;
  if (stored != kResultSuccess) complete = false;
  SyncList source;
  source.kind = kContacts;
  source.groupId = g[0];
  source.rank = {groupsPage, index, 1};
  if (fetcher_)
    source.fastSize = std::max(kSyncPageSize, options_.pageSize / kSyncPageSize * kSyncPageSize);
  struct Forget {
    TB& self;
    const SyncList& list;
    ~Forget() {
      if (self.fetcher_) self.fetcher_->Forget(list.kind, list.groupId);
    }
  } forget{*this, source};
  const long long room = kSyncContactLimit - static_cast<long long>(recordSns_.size());
  if (room <= 0) {
    complete = false;
    return true;
  }
  const auto count = CountReply(source);
  if (!count) return false;
  const std::optional<long long> total = ListTotal(*count);
  if (!total) {  // the group's contacts are skipped, the next group follows
    complete = false;
    return true;
  }

  PagedList list(*total, room);
  while (const std::optional<long long> page = list.NextPage()) {
    const std::optional<SyncPage> reply = PageOf(source, *page);
    if (!reply) return false;
    std::size_t records = 0;
    std::vector<std::vector<std::string>> contacts;
    for (const std::string& record : reply->records) {
      std::vector<std::string> contact = SplitColumns(record);
      ++records;
      if (contact.size() != kContactColumns) {
        complete = false;
        continue;
      }
      // A contact is stored once, whichever page or group brings it again.
      if (recordSns_.insert(StoredId(contact[0])).second) contacts.push_back(std::move(contact));
    }
    if (!contacts.empty()) {
      if (!WithStore([&] { store_.InsertContacts(contacts, stored); })) return false;
      if (stored != kResultSuccess)
        complete = false;
      else
        stored_ += static_cast<long long>(contacts.size());
    }
    list.Took(reply->succeeded, records, contacts.size());
  }
  if (!list.Complete()) complete = false;
  return true;
}

}  // namespace vedra
