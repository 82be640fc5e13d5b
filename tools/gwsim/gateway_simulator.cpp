/*
 * Simulator is a thin front over SimulatorImpl, which owns the options, the SimState shared by
 * both services and the two TcpServers. Start fills the state once (request log, database, seed),
 * picks the file transfer folder and then binds the gateway and file transfer servers. Their
 * handlers hold the state by reference. Stop stops both servers and removes a temporary folder but
 * keeps the database, so a later Start serves the same data. The direct data methods take the
 * state's dbMutex, the lock the gateway handler holds around Execute.
 */
#include "gateway_simulator.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "ftp_service.h"
#include "gateway_service.h"
#include "seed.h"
#include "sim_schema.h"
#include "sim_state.h"
#include "tcp_server.h"

namespace fs = std::filesystem;

namespace vedra::gwsim {

// started makes a repeated Start a no-op; ownsFtpFolder marks a folder made by mkdtemp, which Stop
// deletes.
class SimulatorImpl {
 public:
  explicit SimulatorImpl(Options o) : options(std::move(o)) {}
  Options options;
  SimState state;
  std::unique_ptr<TcpServer> gateway, ftp;
  bool started = false;
  bool ownsFtpFolder = false;
  std::string error;
};

Simulator::Simulator(Options options)
    : impl_(std::make_unique<SimulatorImpl>(std::move(options))) {}

Simulator::~Simulator() { Stop(); }

bool Simulator::Start() {
  SimulatorImpl& s = *impl_;
  if (s.started) return true;
  s.state.log = s.options.log;
  s.state.maxPageSize = s.options.maxPageSize;
  // Opened only once: a restart keeps the already open log. On failure, Open has put the reason in
  // error.
  if (!s.options.requestLog.empty() && !s.state.requestLog) {
    s.state.requestLog = RequestLog::Open(s.options.requestLog, s.error);
    if (!s.state.requestLog) return false;
  }
  // A restart keeps the data of the first start.
  if (!s.state.db) {
    // The database is stored only after the schema and the seed both succeeded, so a failure
    // leaves state.db empty and the next Start tries again from scratch.
    try {
      auto db = std::make_unique<Db>(s.options.dbPath);
      CreateSchema(*db);
      ApplySeed(*db, s.options.seed, LocalTimestamp());
      s.state.db = std::move(db);
    } catch (const std::exception& e) {
      s.error = e.what();
      return false;
    }
  }

  if (s.options.ftpFolder.empty()) {
    // mkdtemp rewrites the XXXXXX in place, so pattern becomes the created folder's path. Stop
    // removed the previous folder, so each restart gets a new, empty one.
    std::string pattern = (fs::temp_directory_path() / "vedra-gwsim-ftp-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      s.error = "cannot create a folder for file transfers";
      return false;
    }
    s.state.ftpFolder = pattern;
    s.ownsFtpFolder = true;
  } else {
    std::error_code ec;
    fs::create_directories(s.options.ftpFolder, ec);
    s.state.ftpFolder = s.options.ftpFolder;
  }

  SimState& state = s.state;
  // Each Start builds new servers; assigning them destroys the previous ones, whose ports were
  // reported until now.
  s.gateway = std::make_unique<TcpServer>();
  s.gateway->SetSerial(s.options.serialConnections);
  s.ftp = std::make_unique<TcpServer>();
  // The handlers capture state by reference. It lives beside the servers in SimulatorImpl, and the
  // destructor's Stop stops the servers before impl_ is destroyed.
  auto gateway = [&state](Connection& c) { ServeGateway(c, state); };
  auto ftp = [&state](Connection& c) { ServeFtp(c, state); };
  // If the gateway fails to bind, the second Start is never tried. If only the file transfer port
  // fails, Stop stops the gateway again and removes a temporary folder. In both cases error holds
  // the failing server's reason and started stays false.
  if (!s.gateway->Start(s.options.bindHost, s.options.gatewayPort, gateway, s.error) ||
      !s.ftp->Start(s.options.bindHost, s.options.ftpPort, ftp, s.error)) {
    Stop();
    return false;
  }
  s.started = true;
  return true;
}

void Simulator::Stop() {
  SimulatorImpl& s = *impl_;
  // The servers stay until the next start, so that their ports can still be asked for.
  if (s.gateway) s.gateway->Stop();
  if (s.ftp) s.ftp->Stop();
  if (s.ownsFtpFolder) {
    std::error_code ec;
    fs::remove_all(s.state.ftpFolder, ec);
    s.ownsFtpFolder = false;
  }
  s.started = false;
}

// 0 before the first Start; after Stop, still the last bound port.
int Simulator::GatewayPort() const { return impl_->gateway ? impl_->gateway->Port() : 0; }
int Simulator::FtpPort() const { return impl_->ftp ? impl_->ftp->Port() : 0; }
std::string Simulator::LastError() const { return impl_->error; }

void Simulator::SetFault(Fault fault, int value) { impl_->state.SetFault({fault, value}); }
void Simulator::SetListFault(ListFault fault) { impl_->state.SetListFault(std::move(fault)); }

std::vector<ReceivedRequest> Simulator::Requests() const { return impl_->state.Requests(); }
void Simulator::ClearRequests() { impl_->state.ClearRequests(); }
std::vector<FtpTransfer> Simulator::Transfers() const { return impl_->state.Transfers(); }

namespace {
// Throws only before the first successful Start, because Stop keeps the database.
Db& Started(SimState& state) {
  if (!state.db) throw std::logic_error("the simulator has not been started");
  return *state.db;
}
}  // namespace

// Upsert: an existing number gets the new password and loses its removed mark.
void Simulator::AddSubscriber(const std::string& number, const std::string& password) {
  std::lock_guard lock(impl_->state.dbMutex);
  Started(impl_->state)
      .Query(
          "INSERT INTO subscribers (user_isdn, password, record_time) VALUES (?, ?, ?) "
          "ON CONFLICT (user_isdn) DO UPDATE SET password = excluded.password, removed = 0",
          {number, password, LocalTimestamp()});
}

void Simulator::RemoveSubscriber(const std::string& number) {
  std::lock_guard lock(impl_->state.dbMutex);
  // Only sets the flag; the row and its data stay.
  Started(impl_->state).Query("UPDATE subscribers SET removed = 1 WHERE user_isdn = ?", {number});
}

std::vector<std::vector<std::string>> Simulator::Sql(const std::string& sql) {
  std::lock_guard lock(impl_->state.dbMutex);
  return Started(impl_->state).Script(sql);
}

std::string Simulator::FtpFolder() const { return impl_->state.ftpFolder; }

}  // namespace vedra::gwsim
