#include "desktop/raise_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTimer>
#include <string_view>

namespace desktop {
namespace {

// Requests being read at once; more connections are refused until these end.
constexpr int kMaxOpenConnections = 4;
constexpr char kAnswer[] = "ok\n";

// True when the process at the other end of the connected local socket `fd` runs as this
// user (the kernel's record of the peer, taken when it connected).
bool PeerIsThisUser(qintptr fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         size == sizeof peer && peer.uid == ::getuid();
}

}  // namespace

QString RaiseSocketPath(const std::string& lock_path) {
  if (lock_path.empty()) return {};
  constexpr std::string_view kLockSuffix = ".lock";
  std::string base = lock_path;
  if (base.size() > kLockSuffix.size() &&
      base.compare(base.size() - kLockSuffix.size(), kLockSuffix.size(), kLockSuffix) == 0) {
    base.resize(base.size() - kLockSuffix.size());
  }
  return QString::fromStdString(base + ".socket");
}

RaiseServer::RaiseServer(const QString& socket_path, Handler on_request, QObject* parent)
    : QObject(parent), on_request_(std::move(on_request)) {
  if (socket_path.isEmpty()) return;
  // Made in a private folder and moved into place with owner-only access, so no other user
  // can connect at any moment.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(socket_path);
  if (!server_.listen(socket_path)) {
    problem_ = socket_path + QStringLiteral(": ") + server_.errorString();
    return;
  }
  connect(&server_, &QLocalServer::newConnection, this, &RaiseServer::Accept);
}

RaiseServer::~RaiseServer() {
  // The sockets still open are children of the server; their ends must not reach this object.
  disconnect(&server_, nullptr, this, nullptr);
  for (QLocalSocket* socket : server_.findChildren<QLocalSocket*>()) socket->disconnect(this);
}

void RaiseServer::Accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (open_connections_ >= kMaxOpenConnections || !PeerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++open_connections_;
    connect(socket, &QObject::destroyed, this, [this] { --open_connections_; });
    // Qt keeps no more than one request line of what arrives; the rest waits in the kernel.
    socket->setReadBufferSize(kMaxRaiseMessageLength);
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    deadline->start(kRaiseWaitMs);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(*socket); });
    if (socket->bytesAvailable() > 0) Read(*socket);
  }
}

void RaiseServer::Read(QLocalSocket& socket) {
  if (!socket.canReadLine()) {
    if (socket.bytesAvailable() >= static_cast<qint64>(kMaxRaiseMessageLength)) {
      socket.abort();
      socket.deleteLater();
    }
    return;
  }
  const QByteArray line = socket.readLine(kMaxRaiseMessageLength + 1);
  const std::optional<RaiseRequest> request =
      line.endsWith('\n') ? DecodeRaiseRequest(std::string_view(line.constData(), line.size() - 1))
                          : std::nullopt;
  if (!request) {
    socket.abort();
    socket.deleteLater();
    return;
  }
  socket.disconnect(this);
  on_request_(*request);
  socket.write(kAnswer);
  socket.disconnectFromServer();
}

bool AskRunningCopyToRaise(const QString& socket_path, const RaiseRequest& request, int wait_ms) {
  if (socket_path.isEmpty()) return false;
  const QDeadlineTimer deadline(wait_ms);
  QLocalSocket socket;
  socket.connectToServer(socket_path);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return false;
  socket.write(QByteArray::fromStdString(EncodeRaiseRequest(request)));
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
  }
  const qint64 answer_size = sizeof kAnswer - 1;
  while (socket.bytesAvailable() < answer_size) {
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return false;
  }
  return socket.read(answer_size) == kAnswer;
}

}  // namespace desktop
