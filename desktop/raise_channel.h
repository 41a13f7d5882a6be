#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "desktop/raise_request.h"

class QLocalSocket;

namespace desktop {

// How long a second start waits for the running copy's answer, and how long the running copy
// waits for a request once connected, in milliseconds.
constexpr int kRaiseWaitMs = 2000;

// The socket the running copy listens on: beside its single-instance lock file
// ("<folder>/burnbox.lock" gives "<folder>/burnbox.socket"). Empty for an empty lock path.
QString RaiseSocketPath(const std::string& lock_path);

// The running copy's end of the channel: a local socket, accessible to this user only, on
// which a second start asks for the window to come to the front. Connections of other users
// are dropped; each connection may send one request line of at most kMaxRaiseMessageLength
// bytes within kRaiseWaitMs, and anything else ends it unanswered. A valid request is
// answered "ok" after `on_request` has run.
class RaiseServer : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(const RaiseRequest&)>;

  // Listens at `socket_path` (nothing for an empty path). The caller holds the single-instance
  // lock, so a file left there belongs to a copy that ended, and is replaced.
  RaiseServer(const QString& socket_path, Handler on_request, QObject* parent = nullptr);
  ~RaiseServer() override;

  bool listening() const { return server_.isListening(); }
  // Why the server does not listen (empty when it does, or was given no path).
  const QString& problem() const { return problem_; }

 private:
  void Accept();
  void Read(QLocalSocket& socket);

  QLocalServer server_;
  Handler on_request_;
  QString problem_;
  int open_connections_ = 0;
};

// The second start's end: asks the copy listening at `socket_path` to bring its window to the
// front with `request`'s token, waiting at most `wait_ms` in all. False when no copy answered
// (no socket, a file left by a copy that ended, no answer in time).
bool AskRunningCopyToRaise(const QString& socket_path, const RaiseRequest& request,
                           int wait_ms = kRaiseWaitMs);

}  // namespace desktop
