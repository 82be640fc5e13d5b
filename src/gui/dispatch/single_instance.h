#pragma once
// One client per program folder. The running client listens on a local socket; a second start
// hands its request (bring the window forward, or open a function) to it and ends.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/instance_channel.h"
#include "dispatch/web_trigger.h"

class QLocalServer;
class QLocalSocket;

namespace vedra {

class TFrmMainVedra;

// Serves the requests of later starts. Each connection gets one answer line for one request
// line; a connection that sends garbage, too much or nothing for a while is answered with an
// error or dropped.
class SingleInstanceServer : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<TriggerAnswer(const TriggerRequest&)>;

  SingleInstanceServer(QString socketPath, Handler handler, QObject* parent = nullptr);
  ~SingleInstanceServer() override;

  // Listens, replacing a socket file left by a client that died (the caller holds the lock, so
  // no live client can be behind it). False, with `why`, when that fails.
  bool Listen(QString* why = nullptr);
  // Stops listening and removes the socket file: from now on a start finds no client here.
  void Close();
  bool isListening() const;

 private:
  void Accept();
  void Read(QLocalSocket* socket);
  void Answer(QLocalSocket* socket, const TriggerAnswer& answer);

  QString path_;
  Handler handler_;
  QLocalServer* server_;
};

// What the running main window says to a request.
TriggerAnswer AnswerTrigger(TFrmMainVedra& window, const TriggerRequest& request);

// The decision taken before the application starts: run the client (holding the lock until it
// listens), or end with `exitCode` after the request went to the running client or failed (the
// reason was printed to stderr).
struct StartDecision {
  bool run = false;
  int exitCode = 0;
  std::optional<InstanceEndpoint> endpoint;  // none: run without single instance
  std::unique_ptr<InstanceLock> lock;
};
StartDecision DecideStart(const std::vector<std::string>& args, const std::string& programFolder);

}  // namespace vedra
