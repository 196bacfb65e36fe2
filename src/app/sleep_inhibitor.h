#pragma once
// SleepInhibitor: keeps the computer from going to standby while the studio runs,
// through a logind inhibitor lock (org.freedesktop.login1.Manager.Inhibit: what
// "sleep", who "Moriva", mode "block", why the message the desktop shows to a user who
// asks for standby). The lock is the file descriptor logind hands back; it is held
// until Release() or destruction. When no logind answers (no system bus, a container,
// a refusal) the program carries on without one, silently.
//
// One object in main(), made after the application object and alive for the whole
// run. GUI thread only.

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace app {

class SleepInhibitor final : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kWhy =
      "システムをスタンバイ状態にする場合はMorivaを終了して下さい。";

  // bus: where logind is asked (the system bus; tests give a private one).
  explicit SleepInhibitor(QDBusConnection bus = QDBusConnection::systemBus(),
                          QObject* parent = nullptr);
  ~SleepInhibitor() override;

  // Asks logind for the lock without waiting; holds() turns true when it is given.
  void Acquire();
  // Gives the lock back.
  void Release();
  bool holds() const { return fd_ >= 0; }
  // Why there is no lock ("" while held or not asked yet).
  QString errorString() const { return error_; }

 signals:
  // logind answered: held tells whether the lock is now held.
  void answered(bool held);

 private:
  QDBusConnection bus_;
  int fd_ = -1;
  QObject* watcher_ = nullptr;  // the call under way
  QString error_;
};

}  // namespace app
