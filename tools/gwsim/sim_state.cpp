/*
 * Guards the simulator's shared mutable state with one mutex. Fault settings are copied in and
 * out, and received requests and FTP transfers are kept in bounded deques that readers receive as
 * vector copies.
 */
#include "sim_state.h"

#include <cstdio>
#include <ctime>

namespace vedra::gwsim {

FaultSetting SimState::fault() const {
  std::lock_guard lock(mutex_);
  return fault_;
}

void SimState::SetFault(FaultSetting setting) {
  std::lock_guard lock(mutex_);
  fault_ = setting;
}

ListFault SimState::listFault() const {
  std::lock_guard lock(mutex_);
  return listFault_;
}

void SimState::SetListFault(ListFault fault) {
  std::lock_guard lock(mutex_);
  listFault_ = std::move(fault);
}

namespace {
// A simulator that runs for days keeps only the latest records.
constexpr std::size_t kRecordLimit = 10000;

template <typename T>
void Keep(std::deque<T>& records, T record) {
  // At the limit the oldest record leaves first, so a deque never exceeds kRecordLimit.
  if (records.size() >= kRecordLimit) records.pop_front();
  records.push_back(std::move(record));
}
}  // namespace

void SimState::Record(ReceivedRequest request) {
  // The log line is written before mutex_ is taken; RequestLog serializes its own writes.
  if (requestLog) requestLog->Append(request);
  std::lock_guard lock(mutex_);
  Keep(requests_, std::move(request));
}

void SimState::Record(FtpTransfer transfer) {
  std::lock_guard lock(mutex_);
  Keep(transfers_, std::move(transfer));
}

std::vector<ReceivedRequest> SimState::Requests() const {
  std::lock_guard lock(mutex_);
  return {requests_.begin(), requests_.end()};
}

void SimState::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  transfers_.clear();
}

std::vector<FtpTransfer> SimState::Transfers() const {
  std::lock_guard lock(mutex_);
  return {transfers_.begin(), transfers_.end()};
}

void SimState::Log(const std::string& line) const {
  if (!log) return;
  std::lock_guard lock(mutex_);
  // Holding mutex_ keeps lines from several threads whole, but also blocks Record meanwhile.
  std::fprintf(stderr, "vedra-gwsim: %s\n", line.c_str());
  std::fflush(stderr);
}

std::string LocalTimestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char out[16];
  // Fourteen digits plus the terminator fit in 16 bytes. localtime_r avoids localtime's shared
  // buffer.
  std::strftime(out, sizeof out, "%Y%m%d%H%M%S", &local);
  return out;
}

}  // namespace vedra::gwsim
