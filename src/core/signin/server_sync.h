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
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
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

 private:
  void Run();
  // Whether the copy is complete (see CopyComplete); false also when the worker stopped.
  bool Synchronise();
  // False when the copy ends here (too few columns, or the store released); `complete` is
  // cleared when the store refused the record.
  bool StoreUser(const std::vector<std::string>& columns, bool& complete);
  bool SynchroniseGroups(long long total);
  // False when the worker must not go on; `complete` is cleared when the group's contacts did
  // not all arrive.
  bool SynchroniseGroup(const std::vector<std::string>& group, bool& complete);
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
  int transportFailures_ = 0;  // worker only
  bool gaveUp_ = false;        // worker only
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
