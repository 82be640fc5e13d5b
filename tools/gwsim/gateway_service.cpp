/*
 * Serves one gateway request per connection: it reads up to the blank line, decodes the request
 * and runs it against the shared database under the state's mutex. It then records and logs the
 * request, and finally lets the fault plan decide whether, when and how the reply bytes go out. A
 * request that was read is recorded and carried out before any reply fault acts, so a test still
 * sees it when the client got nothing. List faults act twice: on the request fields before
 * Execute, and on the reply afterwards.
 */
#include "gateway_service.h"

#include <cstdio>

#include "list_faults.h"
#include "operations.h"
#include "platform/codec.h"
#include "reply_faults.h"
#include "request_codec.h"

namespace vedra::gwsim {
namespace {
// Requests are a few hundred bytes; a client never sends anything near this.
constexpr std::size_t kRequestLimit = 1 << 20;

// Falls back to "unknown" for a command with no known operation, so the log line is still written.
std::string CommandName(unsigned command) {
  const Operation* op = FindOperation(command);
  return op ? op->name : "unknown";
}
}  // namespace

void ServeGateway(Connection& connection, SimState& state) {
  std::string bytes;
  // When ReadUntil fails, the connection ends with no record and no reply.
  if (!connection.ReadUntil(bytes, "\r\n\r\n", kRequestLimit)) return;

  ReceivedRequest record;
  record.requestLine = bytes;
  auto decoded = DecodeRequest(bytes);
  // An undecodable request keeps this code, both in its record and in its reply.
  Reply reply = CodeOnly("00000096");
  std::string timestamp = LocalTimestamp();
  bool dropReply = false;  // a list fault that answers a page with no reply at all
  if (decoded) {
    record.command = decoded->command;
    record.serial = decoded->serial;
    record.fields = decoded->fields;
    record.number = decoded->number;
    record.timestamp = decoded->timestamp;
    record.signatureOk = decoded->signatureOk;
    record.plainPayload = decoded->plain;
    auto note = [&state](const std::string& line) { state.Log(FromGbk(line)); };
    const ListFault listFault = state.listFault();
    // Both calls change decoded->fields after record.fields was copied, so the record keeps the
    // fields as the client sent them.
    ApplyListFaultToRequest(listFault, decoded->command, decoded->fields);
    CapPageSize(state.maxPageSize, decoded->command, decoded->fields);
    {
      // The same lock guards the Simulator's direct data methods, so those never interleave with a
      // request.
      std::lock_guard lock(state.dbMutex);
      reply = Execute(*state.db, *decoded, timestamp, note);
    }
    dropReply = ApplyListFaultToReply(listFault, record.command, record.fields, reply);
  }
  record.resultCode = reply.code;
  state.Record(record);

  char command[16];
  std::snprintf(command, sizeof command, "%08X", record.command);
  state.Log(decoded ? std::string(command) + " " + CommandName(record.command) +
                          " serial=" + std::to_string(record.serial) +
                          " number=" + FromGbk(record.number) + " -> " + reply.code
                    : "undecodable request -> " + reply.code);

  // The delay comes first; a false from Sleep means the server is stopping, and no reply is sent.
  const Delivery d = PlanDelivery(state.fault(), reply, record.number, timestamp);
  if (d.delayMs > 0 && !connection.stop().Sleep(d.delayMs)) return;
  if (d.closeWithoutReply || dropReply) return;
  // Sends one byte, then holds the connection until the peer closes or stallMs pass.
  if (d.stallAfterFirstByte) {
    if (connection.WriteAll(d.bytes.substr(0, 1))) connection.WaitForPeerClose(d.stallMs);
    return;
  }
  connection.WriteAll(d.bytes);
}

}  // namespace vedra::gwsim
