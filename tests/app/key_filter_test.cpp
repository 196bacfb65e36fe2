// CKeyFilter: the desk's keys reach the view while the main window is free, and
// none does while a progress window has disabled it (the key is then Qt's, which
// gives it to no disabled window).

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "app/key_filter.h"
#include "app/main_frame.h"
#include "app/narra_booth_view.h"
#include "app/progress_dialog.h"
#include "audio/audio_engine.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/posix/memory_registry.h"
#include "platform/sim/recording_progress.h"
#include "platform/sim/scripted_prompter.h"
#include "platform/sim/sim_audio_system.h"

namespace {

// A started desk over an empty book folder, with the key filter installed.
struct Desk {
  explicit Desk(const std::string& root)
      : shell(platform::FileShell::Folders{root + "/documents", root + "/data", root + "/tmp",
                                           root + "/program", root + "/trash"}),
        log(shell, text),
        reporter(log, prompter),
        audio(platform::SimAudioSystem::Options{}),
        engine(reporter, shell, progress, audio, settings) {
    for (const char* d : {"/documents", "/data", "/program", "/book", "/share/moriva"})
      std::filesystem::create_directories(root + d);
    // The beep sample of the build, where the engine looks for it beside the program.
    std::filesystem::copy_file(
        QCoreApplication::applicationDirPath().toStdString() + "/../../share/moriva/beep.data",
        root + "/share/moriva/beep.data", std::filesystem::copy_options::overwrite_existing);
    settings.set("SOFTWARE\\ORV\\Moriva\\V01", "Folder", platform::RegValue::Sz(root + "/book"));
    frame = std::make_unique<app::CMainFrame>(
        app::ViewServices{engine, reporter, shell, settings, audio}, true);
    keys = std::make_unique<app::CKeyFilter>(*frame);
    qApp->installEventFilter(keys.get());
    frame->view().StartUp();
    frame->show();
    QApplication::setActiveWindow(frame.get());
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
  }
  ~Desk() {
    qApp->removeEventFilter(keys.get());
    frame->close();
  }
  // Sends a press of key to the view, where the keyboard is while the frame has no
  // focus widget; true when the desk consumed it (the view's own filters never saw it).
  bool pressConsumed(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    struct Spy final : QObject {
      bool seen = false;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) seen = true;
        return false;
      }
    } spy;
    frame->view().installEventFilter(&spy);
    QKeyEvent press(QEvent::KeyPress, key, m);
    QApplication::sendEvent(&frame->view(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, m);
    QApplication::sendEvent(&frame->view(), &release);
    frame->view().removeEventFilter(&spy);
    return !spy.seen;
  }
  int size() { return frame->view().m_WindowSize; }

  platform::FileShell shell;
  platform::IconvText text;
  base::c_error_log log;
  platform::ScriptedPrompter prompter;
  base::c_reporter reporter;
  platform::RecordingProgress progress;
  platform::MemoryRegistry settings;
  platform::SimAudioSystem audio;
  audio::c_audio_engine engine;
  std::unique_ptr<app::CMainFrame> frame;
  std::unique_ptr<app::CKeyFilter> keys;
};

}  // namespace

class KeyFilterTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;

 private slots:
  void init() { dir_ = std::make_unique<QTemporaryDir>(); }
  void cleanup() { dir_.reset(); }

  void noDeskKeyWhileAProgressWindowRuns() {
    Desk desk(dir_->path().toStdString());
    QApplication::focusWidget()->clearFocus();
    QVERIFY(desk.pressConsumed(Qt::Key_F5));  // the key map works on the free window
    QCOMPARE(desk.size(), 1);
    {
      app::ProgressDialog progress(desk.frame.get());
      QVERIFY(progress.create());
      QVERIFY(!desk.frame->isEnabled());
      // Shift+D splits a phrase without a button to check: no desk key may run here.
      for (int key : {int(Qt::Key_F5), int(Qt::Key_D), int(Qt::Key_Space)})
        QVERIFY2(!desk.pressConsumed(key, key == Qt::Key_D ? Qt::ShiftModifier : Qt::NoModifier),
                 qPrintable(QString::number(key, 16)));
      progress.stepTo(1);
      QVERIFY(!desk.pressConsumed(Qt::Key_F5));
      QCOMPARE(desk.size(), 1);
      progress.close();
    }
    QVERIFY(desk.frame->isEnabled());
    QVERIFY(desk.pressConsumed(Qt::Key_F5));
    QCOMPARE(desk.size(), 0);
  }
};

QTEST_MAIN(KeyFilterTest)
#include "key_filter_test.moc"
