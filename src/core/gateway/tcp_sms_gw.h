#pragma once
// The gateway client: one request and one reply over a TCP connection of its own per call. Each
// operation joins its fields with "|", and SendRequest signs, compresses and encodes them into
// the request line, reads the reply's body line and turns it into a reply string. Failures of
// the exchange itself are the four-character transport codes below; nothing is thrown.
//
// The rule for requests made on the interface thread: no request spins the event loop. While a
// request waits (for the request lock, the connection, the first byte, the rest of the reply) it
// runs only the hook set with SetProcessMessagesHook, which lets the window paint and does
// nothing else: no timers, socket notifiers, queued calls, input or dialogs run in the middle of
// a request, so nothing can close the program, destroy this client or the local store, or start
// another command while a request is under way. A termination or a close that arrives during a
// request is handled after it, when the caller is back in the main loop. Every wait is bounded:
// the connection 3 s ("0002"), the first byte 2 s ("0003"), the rest of the reply its time
// limit ("0006"), so no request holds its caller longer than their sum.
//
// The request lock: one exchange at a time on the shared socket, held from connect to close. No
// notification is sent under it (notifications wait for the interface thread), so a worker's
// request never holds it while waiting for the interface thread; the interface thread, waiting
// for it behind a worker's request, keeps painting through its hook. The hook runs under the
// lock only for a request of its own thread and, by the rule above, never starts another
// request. Any thread may make requests; the object must outlive every request in flight.
//
// Lanes: a thread that holds a Lane of this client makes its requests on the lane's own socket,
// without the request lock, beside the requests of other threads (the synchroniser's fetchers,
// a few at a time). What the client guarantees to every request, on a lane or not:
//  - its exchange has a socket to itself from connect to close; no two exchanges share one;
//  - the serial is drawn under the serial lock once the connection is made (a request that
//    cannot connect draws none), so every request carries a serial of its own, one more than
//    the one drawn before it; with lanes, serials grow in the order the connections were made,
//    not in the order the requests were started or their replies arrive;
//  - the envelope is built exactly as without lanes (the same payload, request line and
//    reading of the reply), and the icon notification follows every request as before, outside
//    every lock.
// Requests without a lane still wait for one another (the request lock), but not for lanes.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "gateway/wsockets.h"

namespace vedra {

class TGlobalVar;

namespace transport {
inline constexpr const char* kEmptyPayload = "0001";
inline constexpr const char* kNoConnection = "0002";
inline constexpr const char* kNoReply = "0003";     // no byte of the reply within 2 seconds
inline constexpr const char* kUnparsable = "0004";  // body line unparsable or data not inflatable
inline constexpr const char* kSendFailed = "0005";
inline constexpr const char* kConnectionLost = "0006";  // ended, failed or ran out of time
}  // namespace transport

inline constexpr const char* kResultSuccess = "00000000";

// The ten contact fields from `member_isdn` on, in the order the server takes them.
struct ContactDetails {
  std::string member_isdn, member_name, remark, sex, email, home_addr, home_phone, corp_addr,
      corp_phone, corp_fax;
};

class TFrameTcpSmsGw {
 public:
  // The local time now; replaceable so that tests can fix the request timestamp.
  using LocalClock = std::function<std::tm()>;

  // Uses `globals` for "SvrURL", "SvrPort", "isdn" and "serial", or the process's table when
  // null. Sets "serial" to "0".
  explicit TFrameTcpSmsGw(TGlobalVar* globals = nullptr);
  TFrameTcpSmsGw(const TFrameTcpSmsGw&) = delete;
  TFrameTcpSmsGw& operator=(const TFrameTcpSmsGw&) = delete;

  // The settings below are made once, before the client is shared between threads.
  void SetClock(LocalClock clock);
  // Run when a request is made on the thread that set the hook (the interface thread): once
  // before the request, then every kWaitSlice while it waits. It lets the window paint and must
  // run nothing else (see the rule above): never the event loop.
  void SetProcessMessagesHook(std::function<void()> hook);
  // How long the rest of a reply may take once its first byte has arrived (30 s by default).
  void SetReplyTimeLimit(std::chrono::milliseconds limit);

  // MD5 (lower-case hex) of the salt, "isdn", "|", the timestamp, "|", data. The timestamp
  // ("YYYYMMDDHHMMSS", local time) goes to *timestamp when given.
  std::string SignRequest(std::string_view data, std::string* timestamp = nullptr) const;
  // Base64 (one line) of the zlib stream of "signature|isdn|timestamp|data".
  std::string BuildPayload(std::string_view data) const;
  // The first network adapter's hardware address, "00-1A-2B-3C-4D-5E"; empty when none.
  static std::string GetLoginMac();
  // The clock's "YYYYMM", as the month-bound operations send it.
  std::string CurrentMonth() const;

  // The operations. Each returns the reply string (or a transport code).
  std::string FetchUserInfo(std::string_view isdn);
  std::string SignUp(std::string_view number);
  std::string RequestPassword(std::string_view number);
  std::string ChangePassword(std::string_view isdn, std::string_view oldPassword,
                             std::string_view newPassword);
  std::string Login(std::string_view number, std::string_view password, std::string_view loginmac);
  std::string Heartbeat(std::string_view isdn, std::string_view loginmac);
  std::string Logout(std::string_view isdn, std::string_view loginmac);
  std::string SetVersion(std::string_view version);
  std::string ClearSentMonth(std::string_view isdn, std::string_view yyyymm);
  std::string ClearScheduledMonth(std::string_view isdn, std::string_view yyyymm);
  std::string ClearDraftsMonth(std::string_view isdn, std::string_view yyyymm);
  std::string ListInbox(std::string_view page, std::string_view size, std::string_view isdn,
                        std::string_view yyyymm);
  std::string SetInboxState(std::string_view messageId, std::string_view yyyymm,
                            std::string_view state);
  // An empty group_id means all groups, an empty member_isdn any contact.
  std::string ListContacts(std::string_view page, std::string_view size, std::string_view group_id,
                           std::string_view isdn, std::string_view member_isdn);
  std::string AddGroup(std::string_view isdn, std::string_view group_name);
  std::string RenameGroup(std::string_view group_id, std::string_view group_name);
  // Mode "1": with its contacts (target sent empty); mode "0": contacts move to the target.
  std::string RemoveGroup(std::string_view group_id, std::string_view isdn, std::string_view mode,
                          std::string_view targetGroupId);
  std::string AddContact(std::string_view group_id, std::string_view isdn,
                         const ContactDetails& contact);
  std::string EditContact(std::string_view record_sn, std::string_view group_id,
                          const ContactDetails& contact);
  std::string RemoveContact(std::string_view record_sn);
  std::string AddContactWithGroup(std::string_view group_name, std::string_view isdn,
                                  const ContactDetails& contact);
  // An empty group_name means all groups.
  std::string ListGroups(std::string_view page, std::string_view size, std::string_view isdn,
                         std::string_view group_name);
  std::string RemoveAllGroups(std::string_view isdn);
  std::string ListPhraseClasses(std::string_view isdn);
  std::string ListPhrases(std::string_view page, std::string_view size, std::string_view classId,
                          std::string_view isdn);
  std::string RemovePhrase(std::string_view phraseId);
  std::string CheckVersion(std::string_view appver);

  // While it lives, the requests this thread makes on `gateway` go over a socket of the lane's
  // own, beside other threads' requests (see "Lanes" above). Made and destroyed on the thread
  // that uses it; one lane per thread at a time; the client must outlive it. Meant for worker
  // threads: the interface thread keeps the request lock.
  class Lane {
   public:
    explicit Lane(TFrameTcpSmsGw& gateway);
    ~Lane();
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

   private:
    friend class TFrameTcpSmsGw;
    TFrameTcpSmsGw& gateway_;
    TWTCPClient socket_;
    Lane* previous_;
  };

 private:
  struct Exchanged;

  std::string SendRequest(std::uint32_t command, std::string_view data);
  // Takes the request lock, running `whileWaiting` (when set) every slice until it is free.
  void LockRequests(const std::function<void()>* whileWaiting);
  void UnlockRequests();
  // Connect to close, under the request lock; `whileWaiting` runs while it waits.
  Exchanged Exchange(TWTCPClient& socket, std::uint32_t command, const std::string& payload,
                     const std::function<void()>& whileWaiting);
  // The socket of this thread's lane on this client, or null.
  TWTCPClient* LaneSocket() const;
  std::string NextSerial();
  std::string Global(const char* name) const;
  void SetGlobal(const char* name, std::string_view value);
  std::tm Now() const;

  TGlobalVar* globals_;
  LocalClock clock_;
  std::function<void()> processMessages_;
  std::thread::id uiThread_;
  std::chrono::milliseconds replyTimeLimit_{30000};
  // The request lock: a flag under a mutex, so that a waiter can run its hook between waits.
  std::mutex requestLock_;
  std::condition_variable requestReleased_;
  bool requestBusy_ = false;
  std::mutex serialLock_;  // drawing "serial": read, add 1, write back
  TWTCPClient client_;
};

}  // namespace vedra
