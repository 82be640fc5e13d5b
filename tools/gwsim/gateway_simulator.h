#pragma once
// vedra-gwsim: a gateway server for tests and demos. It speaks the server side of the gateway
// request protocol and of the file transfer protocol on two loopback ports, keeps its data in
// SQLite and can be told to misbehave in the ways a real network does.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "list_faults.h"

namespace vedra::gwsim {

// Misbehaviour of the server, applied to every reply until switched back to None. The request
// is still decoded, recorded and carried out; only the reply is spoiled.
enum class Fault {
  None,
  Delay,                   // the reply after value ms (default 3000); file transfer too
  CloseWithoutReply,       // close the connection after reading the request; file transfer too
  GarbageBody,             // the body line "abc" CR LF
  HeaderWithoutBlankLine,  // a header block of exactly 10240 bytes without an empty line, then
                           // the real body line
  OversizeBody,            // the real reply, its body line padded to value characters (default
                           // 16384) before CR LF
  BodyOfLength,            // the real reply, its body line padded to exactly value characters
                           // before CR LF (10238 is the longest a client accepts)
  BadInflate,              // valid Base64 that is no zlib stream
  CompressionBomb,         // a body line within the limit that inflates to value bytes
                           // (default 7 MiB): a head record of that many "0"
  StallAfterFirstByte,     // the first byte of the reply, then nothing until the client closes
                           // or value ms have passed (0: until the simulator stops)
  FtpOversizeDownload,     // downloads announce and send value bytes (default 200000) of "A"
};

// How the gateway port serves connections that come while one is being served.
enum class SerialConnections {
  Off,     // each connection on a thread of its own, all at once
  Wait,    // one at a time: the next is accepted when the current one has ended, and waits in
           // the listen queue until then (its connect succeeds; its reply comes late)
  Refuse,  // one at a time: a connection that comes while one is served is closed at once,
           // with a reset and no reply
};

struct Options {
  std::string dbPath = ":memory:";
  std::string seed;  // "demo", "bulk:G:C", or several joined with ","
  std::string bindHost = "127.0.0.1";
  int gatewayPort = 0;  // 0: any free port
  int ftpPort = 0;
  bool log = false;        // one line per request on stderr
  std::string requestLog;  // a file that gets one JSON line per request (appended); empty: none
  std::string ftpFolder;   // where uploaded files live; empty: a temporary folder, removed at end
  // The most records a page of ListGroups or ListContacts carries (0: as many as asked). A
  // larger size is served as this size: the page number counts pages of this size, the head
  // record names it, and the total still counts the whole list.
  int maxPageSize = 0;
  SerialConnections serialConnections = SerialConnections::Off;  // the gateway port only
};

struct ReceivedRequest {
  unsigned command = 0;
  unsigned long serial = 0;
  std::vector<std::string> fields;  // the data fields, after signature|number|timestamp; n "|"
                                    // give n+1 fields, so "1.02|" gives "1.02" and ""
  std::string number;
  std::string timestamp;
  bool signatureOk = false;
  std::string requestLine;   // the bytes received, up to and including CR LF CR LF
  std::string plainPayload;  // the inflated payload: signature|number|timestamp|data
  std::string resultCode;    // the code the server answered ("00000096" for an undecodable one)
};

struct FtpTransfer {
  char direction = 0;          // '0' upload, '1' download
  std::string header;          // the 138 header bytes as received
  std::string remoteName;      // header bytes 4 to 43, trimmed
  std::string sizeField;       // header bytes 44 to 51, trimmed
  long startOffset = -1;       // upload: the offset the server answered
  std::string received;        // upload: the file bytes received after the offset
  bool endMarkerSeen = false;  // upload: "**TEOF**" arrived after the data
  std::string answer;          // upload: the final answer; download: status and descriptor
};

class SimulatorImpl;

class Simulator {
 public:
  explicit Simulator(Options options);
  ~Simulator();  // stops
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Opens the database, applies the seed, binds both ports and serves in background threads.
  // False (with the reason in LastError) when any of it fails. After Stop, Start serves the
  // same data again on new ports (unless the options fix them).
  bool Start();
  void Stop();
  int GatewayPort() const;
  int FtpPort() const;
  std::string LastError() const;

  void SetFault(Fault fault, int value = 0);  // thread-safe
  // The paged lists' misbehaviour (list_faults.h), beside the fault above; thread-safe.
  void SetListFault(ListFault fault);

  // What arrived, oldest first (the latest 10000 of each); ClearRequests empties both.
  std::vector<ReceivedRequest> Requests() const;
  void ClearRequests();
  std::vector<FtpTransfer> Transfers() const;

  // Direct data access for tests, after Start (before it they throw std::logic_error). Text is
  // GBK bytes, as on the wire. The tables:
  //   subscribers (user_isdn, password, removed, and the other 13 columns of the user record)
  //   contact_groups (group_id, owner_isdn, group_name, record_time; mem_num is counted)
  //   contacts (the 14 columns of the contact record)
  //   messages (msg_id, owner_isdn, folder 'inbox'|'sent'|'scheduled'|'drafts', peer_isdn,
  //             content, msg_time, month YYYYMM, state; state "4" is deleted)
  //   phrase_classes (class_id, owner_isdn, class_name), phrases (phrase_id, class_id,
  //             owner_isdn, content), versions (version: what CheckVersion offers)
  //   signup_refusals (user_isdn, result_code: what SignUp answers for that number, e.g.
  //             "00000026", "00001013", "00000096")
  // Rules worth knowing: operations after sign-in act for the number that signed the request,
  // and a field naming the subscriber must be that number ("00000096" otherwise); a record of
  // another subscriber is "not found" ("00000002"); an unacceptable value is "00000003". The
  // latest Login decides which adapter address holds a number. SignUp sets the password to the
  // number's last six digits. --seed demo: 13800138000, password 123456.
  void AddSubscriber(const std::string& number, const std::string& password);
  void RemoveSubscriber(const std::string& number);  // marks it removed
  // Runs SQL (one or more statements); the rows of the last one that returns rows, each column
  // as text ("" for NULL). Throws std::runtime_error on an error.
  std::vector<std::vector<std::string>> Sql(const std::string& sql);

  // The folder of the file transfer server; a file "NAME" there is what a download of NAME
  // gets, and an upload that has not finished keeps its bytes in ".partial/NAME" (its length is
  // the start offset the next upload of NAME is answered with). An upload's final answer is
  // "00000000" when the file is stored, "00000096" for a name that is empty, hidden or holds a
  // path separator, "00000003" for a size that is no number or over 131072, "00000004" when the
  // end marker did not follow the data. A download of a missing file gets status "00".
  std::string FtpFolder() const;

 private:
  std::unique_ptr<SimulatorImpl> impl_;
};

}  // namespace vedra::gwsim
