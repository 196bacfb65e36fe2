#pragma once
// SingleInstance: makes sure only one copy of the studio runs for a user, and hands a
// second start's arguments (a WAV path and a byte position) to the copy that runs.
//
// The first copy holds a QLockFile ("moriva.lock") and listens on a local socket
// ("moriva.socket") in the user's private runtime folder ($XDG_RUNTIME_DIR, mode
// 0700), so no other user can take the name or talk to it. A lock left behind by a
// copy that crashed is taken over (QLockFile finds that its process is gone), and the
// socket it left is removed. A later copy finds the lock held: Acquire() is false and
// Send() delivers its arguments; the running copy answers and emits activated(args),
// on which the main window raises itself (or its open modal dialog, Raise()) and opens
// the file at the position. Paths in the arguments must be absolute: the running copy
// has its own working folder.
//
// One object in main(), alive for the whole run; the lock and the socket go with it.
// GUI thread only (activated() is emitted there).

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace app {

class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  // folder: where the lock and the socket live ("" = the user's runtime folder).
  explicit SingleInstance(QString folder = {}, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this is the only copy: the lock is held (and the hand-over socket
  // listens, unless listenError() says otherwise). False when another copy runs
  // (anotherRunning()) or the lock cannot be made at all (errorString()).
  bool Acquire();
  bool anotherRunning() const { return another_; }
  // Why the lock could not be made, or why the socket does not listen ("" = fine).
  QString errorString() const { return error_; }

  // Second copy: hands args to the running copy and waits (at most timeoutMs) for its
  // answer. False when no copy answered.
  bool Send(const QStringList& args, int timeoutMs = 3000);

  // Restores the window when minimised and brings it, or the modal dialog open over
  // it, to the front.
  static void Raise(QWidget* mainWindow);

  QString lockPath() const;
  QString serverPath() const;

 signals:
  // The running copy was started again with these arguments.
  void activated(const QStringList& args);

 private:
  void OnConnection();
  void OnReadable(QLocalSocket* socket);

  QString folder_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
  bool another_ = false;
  QString error_;
};

}  // namespace app
