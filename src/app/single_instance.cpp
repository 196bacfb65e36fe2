/*
 * Uses a lock file to decide which copy runs, and a local socket to pass arguments to it.
 * Acquire() must succeed before the server exists; a copy that fails because another one runs
 * calls Send() instead. On the running side OnConnection() prepares each socket, OnReadable()
 * collects bytes until Parse() finds a whole message, and activated() then delivers the list. Both
 * sides must agree on the magic, the length field and the stream version.
 */
#include "app/single_instance.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace app {

namespace {

// A message is "MorivaHandOver1", a 32-bit length (big-endian) and that many bytes of a
// QDataStream-written QStringList; the answer is "OK\n". Larger messages are refused.
constexpr char kMagic[] = "MorivaHandOver1";
// Leaves out the terminating zero, which is not sent.
constexpr qsizetype kMagicSize = sizeof kMagic - 1;
constexpr quint32 kMaxPayload = 64 * 1024;
constexpr int kMaxArgs = 16;
constexpr char kAnswer[] = "OK\n";
constexpr int kClientTimeoutMs = 5000;
constexpr int kStreamVersion = QDataStream::Qt_6_0;

QString DefaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// The argument list of a complete message in buffer; nothing while it is incomplete;
// error when it is not a message at all.
std::optional<QStringList> Parse(const QByteArray& buffer, bool& error) {
  error = false;
  if (buffer.size() < kMagicSize + 4) {
    // Too short to judge fully, but a wrong start is refused at once: "Mor" may still grow into a
    // message, "Mox" cannot.
    error = !QByteArray(kMagic).startsWith(buffer.left(kMagicSize));
    return std::nullopt;
  }
  if (buffer.left(kMagicSize) != kMagic) {
    error = true;
    return std::nullopt;
  }
  QDataStream head(buffer.mid(kMagicSize, 4));
  quint32 length = 0;
  head >> length;
  // Checked before waiting for the payload, so a huge announced length never makes the buffer grow
  // to match it.
  if (length > kMaxPayload) {
    error = true;
    return std::nullopt;
  }
  // A payload of 100 bytes needs 119 in all: 15 of magic, 4 of length and the payload. Until then
  // the caller keeps collecting.
  if (buffer.size() < kMagicSize + 4 + static_cast<qsizetype>(length)) return std::nullopt;
  QDataStream in(buffer.mid(kMagicSize + 4, length));
  in.setVersion(kStreamVersion);
  QStringList args;
  in >> args;
  // The list must fill the payload exactly; leftover bytes make the message invalid.
  if (in.status() != QDataStream::Ok || !in.atEnd() || args.size() > kMaxArgs) {
    error = true;
    return std::nullopt;
  }
  return args;
}

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(folder.isEmpty() ? DefaultFolder() : std::move(folder)) {}

SingleInstance::~SingleInstance() {
  // The socket goes before the lock. Once the lock is free a new copy may create its own socket at
  // the same path, which closing ours later could remove.
  if (server_) server_->close();
  if (lock_) lock_->unlock();
}

QString SingleInstance::lockPath() const { return folder_ + QStringLiteral("/moriva.lock"); }
QString SingleInstance::serverPath() const { return folder_ + QStringLiteral("/moriva.socket"); }

bool SingleInstance::Acquire() {
  another_ = false;
  error_.clear();
  if (folder_.isEmpty() || !QDir(folder_).exists()) {
    error_ = QStringLiteral("実行時フォルダがありません: ") + folder_;
    return false;
  }
  lock_ = std::make_unique<QLockFile>(lockPath());
  // A lock is stale only when its process is gone, never because it is old.
  lock_->setStaleLockTime(0);
  // Does not wait: a held lock is reported immediately, and only LockFailedError means that
  // another copy has it.
  if (!lock_->tryLock(0)) {
    if (lock_->error() == QLockFile::LockFailedError) {
      another_ = true;
    } else {
      error_ = QStringLiteral("ロックファイルを作成できません: ") + lockPath();
    }
    lock_.reset();
    return false;
  }
  // The lock is ours: a socket still there was left by a copy that crashed.
  QLocalServer::removeServer(serverPath());
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
  // A failure to listen still returns true, since the lock alone makes this the only copy; only
  // the hand-over is lost, and error_ says why.
  if (!server_->listen(serverPath())) error_ = server_->errorString();
  return true;
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
    // Drops a client that never completes its message. The socket is the timer's context, so the
    // callback is not run once the socket is deleted.
    QTimer::singleShot(kClientTimeoutMs, socket, [socket] { socket->abort(); });
    // Bytes that arrived before readyRead was connected would otherwise sit unread until more
    // came.
    if (socket->bytesAvailable() > 0) OnReadable(socket);
  }
}

void SingleInstance::OnReadable(QLocalSocket* socket) {
  QByteArray buffer = socket->property("buffer").toByteArray();
  buffer += socket->readAll();
  bool error = false;
  std::optional<QStringList> args = Parse(buffer, error);
  if (error) {
    socket->abort();
    return;
  }
  if (!args) {
    // The partial message is kept on the socket itself, so each connection has its own and it
    // vanishes with the socket.
    socket->setProperty("buffer", buffer);
    return;
  }
  socket->setProperty("buffer", QByteArray());
  // The answer is sent before activated() is emitted, so the second copy does not wait for
  // whatever the slots do.
  socket->write(kAnswer);
  socket->flush();
  socket->disconnectFromServer();
  emit activated(*args);
}

// All the waits share one time budget: with 3000 ms, a connection that took 1000 leaves 2000 for
// writing and for the answer.
bool SingleInstance::Send(const QStringList& args, int timeoutMs) {
  QByteArray payload;
  {
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << args;
  }
  QByteArray message(kMagic, kMagicSize);
  {
    QByteArray length;
    QDataStream out(&length, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, giving the four length bytes Parse() reads.
    out << static_cast<quint32>(payload.size());
    message += length;
  }
  message += payload;

  QElapsedTimer clock;
  clock.start();
  auto left = [&] { return std::max<qint64>(0, timeoutMs - clock.elapsed()); };
  QLocalSocket socket;
  // The running copy may still be starting up and not listen yet: try again a while.
  for (;;) {
    socket.connectToServer(serverPath());
    if (socket.waitForConnected(static_cast<int>(left()))) break;
    if (left() == 0) return false;
    QThread::msleep(50);
  }
  socket.write(message);
  if (!socket.waitForBytesWritten(static_cast<int>(left()))) return false;
  QByteArray answer;
  // The answer can arrive in pieces, so reading goes on until its three bytes are there or a wait
  // fails.
  while (answer.size() < static_cast<qsizetype>(sizeof kAnswer - 1)) {
    if (!socket.waitForReadyRead(static_cast<int>(left()))) break;
    answer += socket.readAll();
  }
  answer += socket.readAll();
  return answer.startsWith(kAnswer);
}

void SingleInstance::Raise(QWidget* mainWindow) {
  if (!mainWindow) return;
  if (mainWindow->isMinimized()) mainWindow->showNormal();
  mainWindow->show();
  mainWindow->raise();
  mainWindow->activateWindow();
  // Done last, so that an open modal dialog ends up above the main window, which it blocks.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != mainWindow) {
    modal->raise();
    modal->activateWindow();
  }
}

}  // namespace app
