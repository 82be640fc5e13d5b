/*
 * Serves the local socket that later starts talk to, and decides at start-up whether this process
 * runs or hands its request on. Each accepted socket belongs to the server and is deleted once it
 * disconnects. It keeps its state in dynamic properties: "buffer" holds the bytes read so far,
 * "held" their count, and "answered" is set once an answer is on its way. Read collects bytes up
 * to kTriggerLineLimit, parses the first line, runs handler_ and writes one answer line through
 * Answer. AnswerTrigger is the main window's handler, and DecideStart turns argument parsing and
 * the claim result into run, exit code and lock.
 */
#include "dispatch/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cstdio>

#include "gbk.h"
#include "main_window.h"

namespace vedra {
namespace {

// A start that connects and then says nothing is let go after this.
constexpr int kIdleMs = 5000;

void PrintReason(const std::string& reason) { std::fprintf(stderr, "vedra: %s\n", reason.c_str()); }

}  // namespace

SingleInstanceServer::SingleInstanceServer(QString socketPath, Handler handler, QObject* parent)
    : QObject(parent),
      path_(std::move(socketPath)),
      handler_(std::move(handler)),
      server_(new QLocalServer(this)) {
  // Restricts the socket so that only the same user can connect.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstanceServer::Accept);
}

SingleInstanceServer::~SingleInstanceServer() { Close(); }

bool SingleInstanceServer::Listen(QString* why) {
  QLocalServer::removeServer(path_);
  if (server_->listen(path_)) return true;
  if (why) *why = server_->errorString();
  return false;
}

void SingleInstanceServer::Close() {
  if (server_->isListening()) server_->close();
}

bool SingleInstanceServer::isListening() const { return server_->isListening(); }

void SingleInstanceServer::Accept() {
  // Drains every connection that is waiting, as one signal can stand for several.
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Parenting to the server makes the sockets go with it.
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
    // The timer is a child of the socket, so it dies with the socket; on timeout a silent client
    // is aborted.
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    idle->start(kIdleMs);
    // Bytes that arrived before readyRead was connected would otherwise wait for the next signal.
    if (socket->bytesAvailable() > 0) Read(socket);
  }
}

void SingleInstanceServer::Read(QLocalSocket* socket) {
  // Set before the handler runs, so a readyRead that arrives during the handler's own event loop
  // only drains.
  if (socket->property("answered").toBool()) {
    socket->readAll();  // one request per connection; the rest is dropped
    return;
  }
  // Only up to the line limit is ever held; a longer line is refused without reading it all.
  const qint64 wanted =
      static_cast<qint64>(kTriggerLineLimit) - socket->property("held").toLongLong();
  // With 100 bytes held, at most kTriggerLineLimit − 100 more are read, so the buffer never
  // exceeds the limit.
  QByteArray held = socket->property("buffer").toByteArray() + socket->read(wanted);
  socket->setProperty("buffer", held);
  socket->setProperty("held", static_cast<qint64>(held.size()));
  // Only the first line counts; anything after the newline is ignored.
  const qsizetype end = held.indexOf('\n');
  if (end < 0) {
    // A full buffer without a newline can never complete a line.
    if (held.size() >= static_cast<qsizetype>(kTriggerLineLimit))
      Answer(socket, {TriggerAnswer::Kind::Error, "request too long"});
    return;
  }
  std::optional<TriggerRequest> request = ParseTriggerRequest(held.left(end).toStdString());
  if (!request) {
    Answer(socket, {TriggerAnswer::Kind::Error, "malformed request"});
    return;
  }
  socket->setProperty("answered", true);
  // A request being served is never cut off: the caller would take it for a client going away
  // and send it again.
  if (auto* idle = socket->findChild<QTimer*>()) idle->stop();
  // The handler runs module code, which may run an event loop of its own or end the program.
  QPointer<QLocalSocket> alive(socket);
  // With no handler set, the answer is a default TriggerAnswer.
  TriggerAnswer answer = handler_ ? handler_(*request) : TriggerAnswer{};
  if (alive) Answer(alive, answer);
}

void SingleInstanceServer::Answer(QLocalSocket* socket, const TriggerAnswer& answer) {
  // Also set here so that the error paths, which skip the flag in Read, drain any later bytes too.
  socket->setProperty("answered", true);
  socket->write(QByteArray::fromStdString(FormatTriggerAnswer(answer) + "\n"));
  socket->flush();
  // Disconnecting fires disconnected, whose deleteLater removes the socket.
  socket->disconnectFromServer();
}

TriggerAnswer AnswerTrigger(TFrmMainVedra& window, const TriggerRequest& request) {
  // After shutdown no request is served; the caller gets a Closing answer.
  if (window.controller().ShutdownDone()) return {TriggerAnswer::Kind::Closing, {}};
  // showNormal also undoes a minimised state before the window is raised.
  if (std::holds_alternative<BringForwardRequest>(request)) {
    window.showNormal();
    window.raise();
    window.activateWindow();
    return {};
  }
  // Any request that is not a bring-forward is read as an OpenFunctionRequest; std::get throws if
  // it holds another kind.
  const auto& open = std::get<OpenFunctionRequest>(request);
  const QString module = QString::fromStdString(open.module);
  const QString function = QString::fromStdString(open.function);
  const DispatchResult result = window.Dispatch(module, function);
  if (Succeeded(result)) return {};
  // The failure text uses the GBK forms of the names.
  return {TriggerAnswer::Kind::Error, DescribeFailure(result, G(module), G(function))};
}

StartDecision DecideStart(const std::vector<std::string>& args, const std::string& programFolder) {
  StartDecision decision;
  auto parsed = ParseTriggerArguments(args);
  // Bad arguments end the start with exit code 2 before any endpoint is sought.
  if (const auto* error = std::get_if<TriggerError>(&parsed)) {
    PrintReason(error->message);
    decision.exitCode = 2;
    return decision;
  }
  const TriggerRequest request = std::get<TriggerRequest>(parsed);
  const bool opening = std::holds_alternative<OpenFunctionRequest>(request);
  std::string why;
  decision.endpoint = InstanceEndpointFor(programFolder, why);
  if (!decision.endpoint) {
    // An open request has nowhere to go without an endpoint, so it ends with 1; a bring-forward
    // start runs as a client of its own.
    if (opening) {
      PrintReason("cannot reach a running Vedra: " + why);
      decision.exitCode = 1;
      return decision;
    }
    // The client still runs; only a second start cannot find it.
    PrintReason("warning: " + why + "; a second start will not find this one");
    decision.run = true;
    return decision;
  }
  if (!decision.endpoint->note.empty()) PrintReason("warning: " + decision.endpoint->note);
  InstanceClaim claim = ClaimInstance(*decision.endpoint, request);
  switch (claim.kind) {
    // Only the primary start keeps the lock, and holds it while it runs.
    case InstanceClaim::Kind::Primary:
      decision.run = true;
      decision.lock = std::move(claim.lock);
      return decision;
    case InstanceClaim::Kind::Forwarded:
      decision.exitCode = 0;
      return decision;
    case InstanceClaim::Kind::Failed:
      PrintReason(claim.message);
      decision.exitCode = claim.exitCode;
      return decision;
  }
  // Reached only for a kind outside the switch: the defaults mean no run and exit code 0.
  return decision;
}

}  // namespace vedra
