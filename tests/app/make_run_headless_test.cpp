// `make run` on a machine without a display: scripts/run.sh, with DISPLAY and
// WAYLAND_DISPLAY unset, shows the studio on a virtual screen and writes pictures of
// the desk (stopped, playing) of the window's size; `moriva` itself says in one line
// that there is no display and ends with status 1. Needs Xvfb and xdotool (skipped
// with a message without them, except in CI, where they must be there).

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class MakeRunHeadlessTest : public QObject {
  Q_OBJECT

 private:
  QString build_ = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../..");

  static QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    return env;
  }

 private slots:
  void studioWithoutDisplaySaysSoInOneLine() {
    QProcess moriva;
    moriva.setProcessEnvironment(WithoutDisplay());
    moriva.start(build_ + "/bin/moriva", {"--audio=sim"});
    QVERIFY(moriva.waitForFinished(10000));
    QCOMPARE(moriva.exitStatus(), QProcess::NormalExit);
    QCOMPARE(moriva.exitCode(), 1);
    const QString err = QString::fromUtf8(moriva.readAllStandardError()).trimmed();
    QVERIFY2(err.contains("no display") && !err.contains('\n'), qPrintable(err));
    QVERIFY(!err.contains("plugin"));
  }

  void makeRunWithoutDisplayWritesPicturesOfTheDesk() {
    const bool ci = qEnvironmentVariable("CI") == "true";
    for (const char* tool : {"Xvfb", "xdotool"})
      if (QStandardPaths::findExecutable(tool).isEmpty()) {
        if (ci) QFAIL(qPrintable(QString("%1 is missing in CI").arg(tool)));
        QSKIP("Xvfb or xdotool is missing (scripts/deps.sh installs them)");
      }
    const QString shots = build_ + "/screenshots";
    for (const char* name : {"stopped.png", "playing.png"}) QFile::remove(shots + "/" + name);
    QProcess run;
    QProcessEnvironment env = WithoutDisplay();
    env.insert("PLAY_SECONDS", "2");
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QString(MORIVA_SOURCE_DIR) + "/scripts/run.sh", {build_});
    QVERIFY(run.waitForFinished(120000));
    const QString out = QString::fromUtf8(run.readAll());
    QVERIFY2(run.exitCode() == 0, qPrintable(out));
    QVERIFY2(out.startsWith("No display here"), qPrintable(out));
    QVERIFY2(out.contains(shots), qPrintable(out));
    QVERIFY2(out.contains("desktop"), qPrintable(out));
    for (const char* name : {"stopped.png", "playing.png"}) {
      QImage picture(shots + "/" + name);
      QVERIFY2(!picture.isNull(), name);
      // The window: 680 wide, the desk with the waveform (665) and the menu bar.
      QCOMPARE(picture.width(), 680);
      QVERIFY2(picture.height() > 665 && picture.height() < 665 + 60, name);
      // Not an empty picture: the black displays and the light form are both there.
      bool dark = false, light = false;
      for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7) {
          int g = qGray(picture.pixel(x, y));
          dark = dark || g < 30;
          light = light || g > 200;
        }
      QVERIFY2(dark && light, name);
    }
    // Playing differs from stopped (the status panel, the time).
    QVERIFY(QImage(shots + "/stopped.png") != QImage(shots + "/playing.png"));
  }
};

QTEST_GUILESS_MAIN(MakeRunHeadlessTest)
#include "make_run_headless_test.moc"
