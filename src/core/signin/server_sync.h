#pragma once
// The server synchroniser `TB`: after a login that found no current local copy, it copies the
// user record, the groups and the contacts from the gateway into the local store on a thread of
// its own, then tells the main window "loginSuccessServer" and waits until it was handled.
//
// Threading contract (the main thread owns the object):
//  - Start() once. From then on the worker alone uses the local store, until the store is
//    released: the worker releases it just before its final notification, or when it stops.
//  - Every gateway request of the worker ends with an icon notification ("iconColor" or
//    "iconBlack") that waits for the main thread, like the final "loginSuccessServer" does.
//    So the main thread must never block on the worker without handling the notifications
//    queued for it, except where said below.
//  - RequestStop() (any thread, never blocks): the worker stops before its next request or
//    store write and sends no final notification.
//  - WaitUntilStoreReleased(): returns once the worker will not touch the store again. After
//    RequestStop() it waits at most for the one store write under way, which never waits for
//    the main thread: safe on the main thread. Without RequestStop() it waits for the whole
//    synchronisation: not on the main thread.
//  - WaitUntilGatewayReleased(limit): whether, within `limit`, the worker is in no gateway
//    request and will make none again (it is in its final notification, or has ended). The
//    gateway client must outlive that point. On the main thread: call it in a loop after
//    RequestStop(), handling the queued notifications between calls (the request in flight may
//    be waiting for its icon notification).
//  - The destructor requests a stop and joins. It must not run while the worker may be blocked
//    in a notification that only this thread can handle: destroy the object after the window's
//    notification sink is gone (queued notifications dropped, which lets the worker go), or
//    once Finished() is true.
//  - With Options::connections above 1 the worker has fetchers: threads that make its requests,
//    each on a lane of the gateway client (a connection of its own per request, see
//    tcp_sms_gw.h), a few at a time. They never touch the store; everything said above of "the
//    worker's requests" holds for theirs too (each ends with an icon notification that waits
//    for the main thread; none starts after RequestStop(); the gateway is released only once
//    every fetcher is out of its request and joined). Progress() may be read from any thread.
//
// The order of the copy. Whatever the connections, the store receives what the plain sequence
// gives it, in its order: the user record, then each group followed by its contacts, page by
// page, each record checked, each id stored once, every list ending where the plain sequence
// ends it (PagedList). The fetchers only bring the replies sooner: while the gateway copes they
// read every list in pages of Options::pageSize (a multiple of 20) and the worker cuts each into
// the pages of 20 the sequence reads; a list's first page also gives its total. The contact
// pages of every group are asked for as soon as the groups are known, ahead of the worker.
// The gateway shows it does not cope when a request fails (no connection, a transport code, a
// result other than success) or a page brings fewer records than asked while its total says
// there are more: a first page of at least 20 records is then taken as far as its pages of 20
// reach and the rest of that list is read in pages of 20; anything else ends the fast reading
// for good, and the worker goes on from where it is with the plain sequence (pages of 20, one
// request at a time, each a new one; fetched replies not yet used are dropped).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace vedra {

class TFrameTcpSmsGw;
class TFrameLocalDataSmsGw;
class SyncFetcher;
struct SyncList;
struct SyncPage;

// The signed-in account as the login left it ("isdn", "user_pwd", "user_flag").
struct SyncAccount {
  std::string isdn, password, flag;
};

// The total of a list reply: column 3 of its head record (a negative one counts as 0); nullopt
// when the reply is not a success or the total is missing or not a number.
std::optional<long long> ListTotal(std::string_view reply);

// How many pages of 20 a list with `total` records is read in: 1 up to 19 records, else
// total / 20 + 1 (the last page may come back empty).
long long PageCount(long long total);

// What one synchronisation copies at most, whatever the gateway's totals say: the server keeps
// at most 100 groups, and no subscriber keeps anywhere near this many contacts.
inline constexpr long long kSyncGroupLimit = 1000;
inline constexpr long long kSyncContactLimit = 200000;
inline constexpr long long kSyncPageSize = 20;
// The connections a copy uses unless cdata.cfg ([VedraSvr] SyncConnections) says otherwise, and
// the most it may say. The larger page size keeps a page of contacts well inside the 10,238
// characters of a reply's body line (a server that cuts a page to fit makes it short: see the
// order of the copy above).
inline constexpr int kSyncConnectionsDefault = 4;
inline constexpr int kSyncConnectionsMax = 8;
inline constexpr int kSyncFastPageSize = 100;

// The connections setting as cdata.cfg gives it: a whole number from 1 to kSyncConnectionsMax;
// anything else (missing, not a number, out of range) is the default.
int SyncConnectionsSetting(std::string_view text);

// How far a copy is: contacts stored, and the gateway's total of the subscriber's contacts once
// known.
struct SyncProgress {
  long long stored = 0;
  std::optional<long long> total;
};

// The loading panel's label (GBK): "正在加载数据..." and, once contacts arrive or the total is
// known, "3,200 / 10,000" (or "3,200" without a total). A total below what is stored (a total
// that lied) shows what is stored.
std::string LoadingText(const SyncProgress& progress);

// How far the loading panel's bar is filled, in thousandths of the total (what is stored against
// it, never more than 1000); nullopt while the total is unknown or zero, when the bar runs
// without a figure.
std::optional<int> LoadingPermille(const SyncProgress& progress);

// The reading of one paged list: the groups, or the contacts of one group. The total that the
// count request (page 1, size 1) named is only a claim. It plans the pages (PageCount), never
// more than `limit` records can fill, but the list ends at the first page that fails, that
// brings no record, or whose records are all malformed or seen before (a gateway that answers
// every page alike). So the requests of a list are bounded by what its pages really bring.
class PagedList {
 public:
  PagedList(long long claimed, long long limit);
  // The page to ask for next (counted from 1), or nullopt once the list has ended.
  std::optional<long long> NextPage() const;
  // What the page just asked for brought: whether its reply was a success, how many records it
  // carried, and how many of them were taken (well-formed and not seen before).
  void Took(bool succeeded, std::size_t records, std::size_t taken);
  // Whether the list was read to its end without a fault and brought at least the claimed
  // number of records. False also when the last planned page came back full (the claim was
  // short of the list) or when the limit cut the plan.
  bool Complete() const;
  long long Taken() const { return taken_; }

 private:
  long long claimed_, limit_, lastPage_, next_ = 1, taken_ = 0;
  bool ended_ = false, incomplete_ = false;
};

class TB {
 public:
  struct Options {
    std::chrono::milliseconds startDelay{500};
    // The final notification; by default 1049 "loginSuccessServer" to the main window, waited for.
    std::function<void()> notifyFinished;
    // Consecutive transport failures (no connection, no reply, ...) after which the gateway is
    // taken as gone and the synchronisation ends.
    int transportFailureLimit = 3;
    // Requests in flight at once, each on a connection of its own (kSyncConnectionsMax at most);
    // 1: the plain sequence, one request after the other in pages of 20.
    int connections = 1;
    // The page size asked for while the gateway copes (rounded down to a multiple of 20).
    int pageSize = kSyncFastPageSize;
  };

  TB(TFrameTcpSmsGw& gateway, TFrameLocalDataSmsGw& store, SyncAccount account, Options options);
  TB(TFrameTcpSmsGw& gateway, TFrameLocalDataSmsGw& store, SyncAccount account);
  ~TB();
  TB(const TB&) = delete;
  TB& operator=(const TB&) = delete;

  // Starts the worker; throws std::system_error when no thread can be started.
  void Start();
  void RequestStop();
  void WaitUntilStoreReleased();
  bool WaitUntilGatewayReleased(std::chrono::milliseconds limit);
  bool GatewayReleased();
  // The worker has ended (its notification handled or dropped, or it stopped).
  bool Finished() const { return finished_.load(); }
  // Whether the local copy holds everything the gateway listed: user record, every group and
  // every contact, each once. Set before the final notification, so its handler may read it.
  // An incomplete copy is kept; the next login compares the server's total with it again.
  bool CopyComplete() const { return complete_.load(); }
  // How far the copy is (any thread).
  SyncProgress Progress() const;
  // Whether the copy went on with the plain sequence after the gateway showed it did not cope
  // with the fast reading (for tests and benchmarks; read once Finished()).
  bool FellBack() const { return fellBack_.load(); }

 private:
  void Run();
  // Whether the copy is complete (see CopyComplete); false also when the worker stopped.
  bool Synchronise();
  // False when the copy ends here (too few columns, or the store released); `complete` is
  // cleared when the store refused the record.
  bool StoreUser(const std::vector<std::string>& columns, bool& complete);
  bool SynchroniseGroups(SyncList& list, long long total);
  // False when the worker must not go on; `complete` is cleared when the group's contacts did
  // not all arrive.
  bool SynchroniseGroup(const std::vector<std::string>& group, long long groupsPage,
                        long long index, bool& complete);
  // The reply that gives a list's total: the count request (page 1 of size 1) in the plain
  // sequence, the list's first page while reading fast. nullopt: the worker must not go on.
  std::optional<std::string> CountReply(SyncList& list);
  // Page `page` (of 20) of a list. nullopt: the worker must not go on.
  std::optional<SyncPage> PageOf(SyncList& list, long long page);
  std::optional<SyncPage> AskPage(const SyncList& list, long long page);
  // The reply of a fetcher's request, or nullopt when the fast reading has ended (then the
  // worker goes on with the plain sequence) or the worker must stop.
  std::optional<std::string> Fetched(const SyncList& list, long long size, long long page);
  void FallBack();
  std::string Send(int kind, const std::string& groupId, long long size, long long page);
  // The reply of one request, or nullopt when the worker must not go on.
  template <typename Request>
  std::optional<std::string> Ask(Request request);
  // Runs `work` on the store unless it was released; false when it was.
  template <typename Work>
  bool WithStore(Work work);
  bool Going() const;
  void ReleaseServices();

  TFrameTcpSmsGw& gateway_;
  TFrameLocalDataSmsGw& store_;
  const SyncAccount account_;
  Options options_;

  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> complete_{false};
  std::atomic<bool> fellBack_{false};
  std::atomic<long long> stored_{0};
  std::atomic<long long> total_{-1};      // the gateway's total of contacts; -1 while unknown
  std::unique_ptr<SyncFetcher> fetcher_;  // worker only; null in the plain sequence
  int transportFailures_ = 0;             // worker only
  bool gaveUp_ = false;                   // worker only
  bool askAgain_ = false;                 // worker only: the next request is the sequence's first
  // The group ids and record_sn stored, as the store keeps them (their first 20 bytes), so that
  // none is stored twice (worker only).
  std::unordered_set<std::string> groupIds_, recordSns_;

  std::mutex mutex_;  // held by the worker for each store write
  std::condition_variable changed_;
  bool storeReleased_ = false;
  bool gatewayReleased_ = false;
  std::thread worker_;
};

}  // namespace vedra
