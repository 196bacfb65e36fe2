// SingleInstance: one copy per folder; a second start (this test program run again as
// a child process) finds the lock held and hands its arguments to the running copy,
// which answers and emits activated(); a lock left by a copy that crashed is taken
// over; a client that sends rubbish is dropped.
#include <QApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "app/single_instance.h"

using app::SingleInstance;

namespace {

constexpr char kChildEnv[] = "MORIVA_SINGLE_INSTANCE_CHILD";  // "send" or "crash"
constexpr char kFolderEnv[] = "MORIVA_SINGLE_INSTANCE_FOLDER";

// The second start: exit 0 when the running copy took the arguments, 3 when this copy
// got the lock itself, 4 when nobody answered. "crash" takes the lock and dies
// without giving it back.
int ChildMain(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString mode = qEnvironmentVariable(kChildEnv);
  SingleInstance instance(qEnvironmentVariable(kFolderEnv));
  const bool first = instance.Acquire();
  if (mode == "crash") {
    std::fflush(stdout);
    ::_exit(first ? 9 : 5);
  }
  if (first) return 3;
  return instance.Send(QCoreApplication::arguments().mid(1)) ? 0 : 4;
}

struct Child {
  QProcess process;
  Child(const QString& folder, const char* mode, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildEnv, mode);
    env.insert(kFolderEnv, folder);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), args);
  }
};

QString TestRoot() {
  const QString root = qEnvironmentVariable("MORIVA_TEST_TMP");
  return root.isEmpty() ? QDir::tempPath() : root;
}

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QDir().mkpath(TestRoot());
    dir_ = std::make_unique<QTemporaryDir>(TestRoot() + "/si-XXXXXX");
    QVERIFY(dir_->isValid());
  }

  void oneCopyPerFolder() {
    auto first = std::make_unique<SingleInstance>(dir_->path());
    QVERIFY(first->Acquire());
    QVERIFY(!first->anotherRunning());
    QCOMPARE(first->errorString(), QString());
    SingleInstance second(dir_->path());
    QVERIFY(!second.Acquire());
    QVERIFY(second.anotherRunning());
    first.reset();  // the running copy ends: the next start is the only copy
    SingleInstance third(dir_->path());
    QVERIFY(third.Acquire());
  }

  void missingFolderIsAnErrorNotAnotherCopy() {
    SingleInstance instance(dir_->path() + "/missing");
    QVERIFY(!instance.Acquire());
    QVERIFY(!instance.anotherRunning());
    QVERIFY(!instance.errorString().isEmpty());
  }

  void secondStartHandsOverItsArguments() {
    SingleInstance running(dir_->path());
    QVERIFY(running.Acquire());
    QSignalSpy activated(&running, &SingleInstance::activated);
    const QStringList args{"/home/ナレーター/本 第1章/001.wav", "441000"};
    Child second(dir_->path(), "send", args);
    QVERIFY(activated.wait(10000));
    QCOMPARE(activated.at(0).at(0).toStringList(), args);
    QVERIFY(second.process.waitForFinished(10000));
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process.exitCode(), 0);
    // A start without arguments raises the window all the same.
    Child third(dir_->path(), "send", {});
    QVERIFY(activated.wait(10000));
    QCOMPARE(activated.at(1).at(0).toStringList(), QStringList());
    QVERIFY(third.process.waitForFinished(10000));
    QCOMPARE(third.process.exitCode(), 0);
  }

  void lockOfACrashedCopyIsTakenOver() {
    Child crashed(dir_->path(), "crash", {});
    QVERIFY(crashed.process.waitForFinished(10000));
    QCOMPARE(crashed.process.exitCode(), 9);  // it had the lock
    QVERIFY(QFile::exists(dir_->path() + "/moriva.lock"));
    SingleInstance next(dir_->path());
    QVERIFY(next.Acquire());
    QCOMPARE(next.errorString(), QString());  // and listens where the crashed copy did
    QSignalSpy activated(&next, &SingleInstance::activated);
    Child second(dir_->path(), "send", {"/tmp/a.wav", "0"});
    QVERIFY(activated.wait(10000));
    QVERIFY(second.process.waitForFinished(10000));
    QCOMPARE(second.process.exitCode(), 0);
  }

  void rubbishIsDropped() {
    SingleInstance running(dir_->path());
    QVERIFY(running.Acquire());
    QSignalSpy activated(&running, &SingleInstance::activated);
    QLocalSocket client;
    client.connectToServer(running.serverPath());
    QTRY_COMPARE(client.state(), QLocalSocket::ConnectedState);
    client.write("GET / HTTP/1.0\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(activated.size(), 0);
    // A length beyond the limit is refused before anything is read.
    QLocalSocket big;
    big.connectToServer(running.serverPath());
    QTRY_COMPARE(big.state(), QLocalSocket::ConnectedState);
    big.write(QByteArray("MorivaHandOver1") + QByteArray::fromHex("7fffffff"));
    QTRY_COMPARE_WITH_TIMEOUT(big.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(activated.size(), 0);
  }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};

int main(int argc, char** argv) {
  if (std::getenv(kChildEnv)) return ChildMain(argc, argv);
  QApplication app(argc, argv);
  SingleInstanceTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "single_instance_test.moc"
