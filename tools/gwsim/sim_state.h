#pragma once
// What the connection threads of one simulator share: the database, the fault switch, the
// record of requests and transfers, and the log.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gateway_simulator.h"
#include "list_faults.h"
#include "request_log.h"
#include "sim_db.h"

namespace vedra::gwsim {

struct FaultSetting {
  Fault fault = Fault::None;
  int value = 0;
};

class SimState {
 public:
  // The database; hold dbMutex while using it.
  std::mutex dbMutex;
  std::unique_ptr<Db> db;
  std::string ftpFolder;
  bool log = false;
  int maxPageSize = 0;  // Options::maxPageSize; set before serving starts
  // Set before serving starts; every recorded request is appended to it.
  std::unique_ptr<RequestLog> requestLog;

  FaultSetting fault() const;
  void SetFault(FaultSetting setting);
  ListFault listFault() const;
  void SetListFault(ListFault fault);

  void Record(ReceivedRequest request);
  void Record(FtpTransfer transfer);
  std::vector<ReceivedRequest> Requests() const;
  void ClearRequests();
  std::vector<FtpTransfer> Transfers() const;

  // One line on stderr when logging is on; text is UTF-8.
  void Log(const std::string& line) const;

 private:
  mutable std::mutex mutex_;
  FaultSetting fault_;
  ListFault listFault_;
  // The newest kRecordLimit of each; a deque, since the oldest leaves at every new one.
  std::deque<ReceivedRequest> requests_;
  std::deque<FtpTransfer> transfers_;
};

// The local time as YYYYMMDDHHMMSS.
std::string LocalTimestamp();

}  // namespace vedra::gwsim
