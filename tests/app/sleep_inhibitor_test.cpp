// SleepInhibitor: asks logind for a "sleep" block lock with the program's name and
// message, holds the descriptor it gets until Release(), and carries on without one
// when nobody answers. logind is stood in for by an object on a private bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "app/sleep_inhibitor.h"

using app::SleepInhibitor;

// Logind's manager, as much of it as the program calls.
class FakeLogind final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  QStringList lastCall;
  int readEnd = -1;  // sees end-of-file once every copy of the lock is closed
  ~FakeLogind() override {
    if (readEnd >= 0) ::close(readEnd);
  }

 public slots:
  Q_SCRIPTABLE QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who,
                                               const QString& why, const QString& mode) {
    lastCall = {what, who, why, mode};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    readEnd = fds[0];
    QDBusUnixFileDescriptor lock(fds[1]);  // keeps a copy of its own
    ::close(fds[1]);
    return lock;
  }
};

namespace {

// Whether the lock's pipe was closed by every holder.
bool Released(int readEnd) {
  pollfd p{readEnd, POLLIN, 0};
  if (::poll(&p, 1, 0) != 1) return false;
  char c;
  return ::read(readEnd, &c, 1) == 0;
}

}  // namespace

class SleepInhibitorTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    if (!daemon_.waitForStarted(5000)) QSKIP("dbus-daemon is not installed");
    QVERIFY(daemon_.waitForReadyRead(5000));
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    QVERIFY(!address_.isEmpty());
  }

  void cleanupTestCase() {
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }

  void holdsTheLockLogindGives() {
    QDBusConnection service = QDBusConnection::connectToBus(address_, "logind");
    QVERIFY(service.isConnected());
    FakeLogind logind;
    QVERIFY(service.registerObject("/org/freedesktop/login1", &logind,
                                   QDBusConnection::ExportScriptableSlots));
    QVERIFY(service.registerService("org.freedesktop.login1"));
    QDBusConnection client = QDBusConnection::connectToBus(address_, "client");
    {
      SleepInhibitor inhibitor(client);
      QSignalSpy answered(&inhibitor, &SleepInhibitor::answered);
      inhibitor.Acquire();
      QVERIFY(!inhibitor.holds());  // the call does not block start-up
      QVERIFY(answered.wait(5000));
      QCOMPARE(answered.at(0).at(0).toBool(), true);
      QVERIFY(inhibitor.holds());
      QCOMPARE(
          logind.lastCall,
          QStringList({"sleep", "Moriva",
                       "システムをスタンバイ状態にする場合はMorivaを終了して下さい。", "block"}));
      QCoreApplication::processEvents();  // the reply's own copy goes away
      QVERIFY(!Released(logind.readEnd));
      inhibitor.Release();
      QVERIFY(!inhibitor.holds());
      // The bus may still hold a copy in a message being freed: wait for it.
      QTRY_VERIFY_WITH_TIMEOUT(Released(logind.readEnd), 5000);
      ::close(logind.readEnd);
      logind.readEnd = -1;
      inhibitor.Acquire();  // again; the destructor gives it back
      QVERIFY(answered.wait(5000));
      QVERIFY(inhibitor.holds());
    }
    QTRY_VERIFY_WITH_TIMEOUT(Released(logind.readEnd), 5000);
    service.unregisterService("org.freedesktop.login1");
    QDBusConnection::disconnectFromBus("logind");
    QDBusConnection::disconnectFromBus("client");
  }

  void carriesOnWithoutLogind() {
    QDBusConnection client = QDBusConnection::connectToBus(address_, "alone");
    SleepInhibitor inhibitor(client);
    QSignalSpy answered(&inhibitor, &SleepInhibitor::answered);
    inhibitor.Acquire();
    QVERIFY(answered.wait(5000));
    QCOMPARE(answered.at(0).at(0).toBool(), false);
    QVERIFY(!inhibitor.holds());
    QVERIFY(!inhibitor.errorString().isEmpty());
    QDBusConnection::disconnectFromBus("alone");
  }

  void carriesOnWithoutABus() {
    SleepInhibitor inhibitor(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "none"));
    QSignalSpy answered(&inhibitor, &SleepInhibitor::answered);
    inhibitor.Acquire();
    QCOMPARE(answered.size(), 1);
    QVERIFY(!inhibitor.holds());
  }

 private:
  QProcess daemon_;
  QString address_;
};

QTEST_GUILESS_MAIN(SleepInhibitorTest)
#include "sleep_inhibitor_test.moc"
