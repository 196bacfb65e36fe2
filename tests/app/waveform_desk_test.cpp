// The waveform in the desk (offscreen, simulated devices): loaded with its phrase table
// when a file is opened, a click and an arrow step moving the desk's position, no
// mouse while the desk runs, the cursor following the position, the scroll bar sized
// from the waveform's width and scrolling it, and the three view toggles.

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/key_filter.h"
#include "app/main_frame.h"
#include "app/narra_booth_view.h"
#include "audio/audio_engine.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "phrase/ui/waveform_ctrl.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/posix/memory_registry.h"
#include "platform/sim/recording_progress.h"
#include "platform/sim/scripted_prompter.h"
#include "platform/sim/sim_audio_system.h"

using app::CNarra_BoothView;
using phrase::CWaveformCtrl;
namespace id = app::id;

namespace {

void Put16(std::string& s, uint16_t v) { s.append({char(v & 0xFF), char(v >> 8)}); }
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

void WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
  std::string s = "RIFF";
  const uint32_t data = uint32_t(samples.size() * 2);
  Put32(s, 36 + data);
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);
  Put16(s, 1);
  Put32(s, 22050);
  Put32(s, 44100);
  Put16(s, 2);
  Put16(s, 16);
  s += "data";
  Put32(s, data);
  s.append(reinterpret_cast<const char*>(samples.data()), data);
  std::ofstream(path, std::ios::binary) << s;
}

// Silence and tone by turns, in tenths of a second: silence, tone, silence, ...
std::vector<int16_t> Phrases(std::initializer_list<int> tenths) {
  std::vector<int16_t> out;
  bool tone = false;
  for (int t : tenths) {
    size_t n = size_t(t) * 2205;
    for (size_t i = 0; i < n; ++i) out.push_back(tone ? int16_t(i % 50 < 25 ? 12000 : -12000) : 0);
    tone = !tone;
  }
  return out;
}

// One desk: the services, the engine and the frame, over a book folder.
struct Desk {
  Desk(const std::string& root, const std::string& folder)
      : shell(platform::FileShell::Folders{root + "/documents", root + "/data", root + "/tmp",
                                           root + "/program", root + "/trash"}),
        log(shell, text),
        prompter([](const platform::Prompt& p) {
          QFAIL(qPrintable(QString::fromStdString("unexpected prompt: " + p.text)));
        }),
        reporter(log, prompter),
        audio(platform::SimAudioSystem::Options{}),
        engine(reporter, shell, progress, audio, settings) {
    for (const char* d : {"/documents", "/data", "/program", "/share/moriva"})
      std::filesystem::create_directories(root + d);
    std::filesystem::copy_file(
        QCoreApplication::applicationDirPath().toStdString() + "/../../share/moriva/beep.data",
        root + "/share/moriva/beep.data", std::filesystem::copy_options::overwrite_existing);
    settings.set("SOFTWARE\\ORV\\Moriva\\V01", "Folder", platform::RegValue::Sz(folder));
    frame = std::make_unique<app::CMainFrame>(
        app::ViewServices{engine, reporter, shell, settings, audio}, true);
    keys = std::make_unique<app::CKeyFilter>(*frame);
    qApp->installEventFilter(keys.get());
    view().StartUp();
    frame->show();
    QApplication::setActiveWindow(frame.get());
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
  }
  ~Desk() {
    qApp->removeEventFilter(keys.get());
    frame->close();
  }
  CNarra_BoothView& view() { return frame->view(); }
  CWaveformCtrl& wave() { return *static_cast<CWaveformCtrl*>(view().control(id::kWaveform)); }
  QScrollBar& bar() { return *static_cast<QScrollBar*>(view().control(id::kWaveScroll)); }
  QString nowText() { return static_cast<QLabel*>(view().control(id::kNowTime))->text(); }
  void click(int x) {
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(x, 60), wave().mapToGlobal(QPointF(x, 60)), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                    Qt::NoModifier);
      QApplication::sendEvent(&wave(), &e);
    }
  }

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

QColor Px(CWaveformCtrl& w, int x, int y) {
  w.repaint();
  return QColor(w.grab().toImage().pixel(x, y));
}

class WaveformDeskTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::string root_, book_;

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    root_ = dir_->path().toStdString();
    book_ = root_ + "/book";
    std::filesystem::create_directories(book_);
  }
  void cleanup() { dir_.reset(); }

  void openClickStepAndFollow() {
    WriteWav(book_ + "/a.wav", Phrases({5, 10, 10, 15, 10, 20, 6, 14, 10}));
    Desk desk(root_, book_);
    QVERIFY(!desk.wave().HasWaveform());
    QVERIFY(desk.view().OpenSelectedFile());
    CWaveformCtrl& w = desk.wave();
    QVERIFY(w.HasWaveform());
    QCOMPARE(w.GetColumns(), 100);
    QCOMPARE(desk.bar().maximum(), 0);  // narrower than the view
    // The phrase table is drawn: a boundary line in the strip at every phrase start.
    std::vector<uint32_t> phrases;
    QCOMPARE(desk.engine.phrase.Get_Phrase_List(phrases), base::kRcOk);
    QVERIFY(phrases.size() > 2);
    QCOMPARE(w.GetCursor(), 0);  // the red cursor covers the boundary at 0
    for (uint32_t p : phrases)
      if (p > 0) QCOMPARE(Px(w, int(p / 4410), w.height() - 8), QColor(1, 1, 1));

    // A click moves the desk's position to the column (tenths of a second).
    desk.click(35);
    QCOMPARE(desk.view().m_NowPoint, uint32_t(35 * 4410));
    QCOMPARE(desk.view().m_NowSec, 3);
    QCOMPARE(desk.nowText(), QString("0:00:03/"));
    // An arrow step does too.
    QVERIFY(desk.view().StepWaveform(true, false));
    QCOMPARE(desk.view().m_NowPoint, uint32_t(36 * 4410));
    QCOMPARE(w.GetCursor(), 36);
    // While the desk plays, the waveform takes no clicks.
    desk.view().LockForPlay();
    desk.click(80);
    QCOMPARE(desk.view().m_NowPoint, uint32_t(36 * 4410));
    desk.view().UnlockAfterStop();
    desk.click(80);
    QCOMPARE(desk.view().m_NowPoint, uint32_t(80 * 4410));
    // The cursor follows the position the desk shows.
    desk.view().m_NowPoint = 52 * 4410;
    desk.view().m_NowSec = 5;
    desk.view().ShowTime(0, 0);
    QCOMPARE(w.GetCursor(), 52);
    QCOMPARE(Px(w, 52, 60), QColor(255, 0, 0));
  }

  void scrollBarAndToggles() {
    // 200 s: 2000 columns, wider than the view.
    WriteWav(book_ + "/long.wav", Phrases({5, 300, 10, 600, 10, 1000, 75}));
    Desk desk(root_, book_);
    QVERIFY(desk.view().OpenSelectedFile());
    CWaveformCtrl& w = desk.wave();
    QCOMPARE(w.GetColumns(), 2000);
    QCOMPARE(desk.bar().maximum(), 2001 - w.width() + 1);
    desk.bar().setValue(700);
    QCOMPARE(w.GetScroll(), 700);
    // A placed position far right brings the view along, and the bar with it.
    desk.view().m_NowPoint = 1900 * 4410;
    desk.view().m_NowSec = 190;
    desk.view().ShowTime(0, 1);
    QCOMPARE(w.GetScroll(), 1900 - w.width() + 1);
    QCOMPARE(desk.bar().value(), w.GetScroll());

    // The phrase strip off: loaded again with cursor and view kept, no strip.
    const int bottomWithStrip = w.GetScaleBottom();
    desk.view().OnCommand(32813);
    QCOMPARE(desk.view().m_PhraseView, 0);
    QVERIFY(w.HasWaveform());
    QCOMPARE(w.GetCursor(), 1900);
    QCOMPARE(w.GetScroll(), 1900 - w.width() + 1);
    QCOMPARE(w.GetScaleBottom(), bottomWithStrip + 14);
    desk.view().OnCommand(32813);
    // The waveform area off drops the data; on again, the cursor is at the position.
    desk.view().OnCommand(32810);
    QCOMPARE(desk.view().m_WaveView, 0);
    QVERIFY(!w.HasWaveform());
    QCOMPARE(desk.bar().maximum(), 0);
    desk.view().OnCommand(32810);
    QVERIFY(w.HasWaveform());
    QCOMPARE(w.GetCursor(), 1900);
    QVERIFY(w.isVisible());
  }

  void reloadAfterTheBookIsReplaced() {
    WriteWav(book_ + "/a.wav", Phrases({5, 1000, 10, 1000, 10}));
    Desk desk(root_, book_);
    QVERIFY(desk.view().OpenSelectedFile());
    CWaveformCtrl& w = desk.wave();
    QCOMPARE(w.GetColumns(), 2025);
    desk.bar().setValue(900);
    // An update shortened the book; the desk has taken the new length when the
    // reload runs, after the handler.
    WriteWav(book_ + "/a.wav", Phrases({5, 1000, 10, 500}));
    desk.view().BookReplaced(book_ + "/a.wav", 0, 0xFFFFFFFF);
    desk.view().BookReplaced(book_ + "/a.wav", 0, 0xFFFFFFFF);
    QCOMPARE(w.GetColumns(), 2025);
    desk.view().m_EndPoint = 1515 * 4410;
    desk.view().m_NowPoint = 1200 * 4410;
    QCoreApplication::processEvents();
    QCOMPARE(w.GetColumns(), 1515);
    QCOMPARE(desk.bar().maximum(), 1516 - w.width() + 1);
    QCOMPARE(w.GetScroll(), 900);  // the view stays where it was: the cursor is in it
    QCOMPARE(w.GetCursor(), 1200);
    // A handler that reloads by itself is not followed by a second load.
    desk.view().BookReplaced(book_ + "/a.wav", 0, 0xFFFFFFFF);
    desk.view().m_NowPoint = 100 * 4410;
    desk.view().ReloadWaveform(true);
    QCoreApplication::processEvents();
    QCOMPARE(w.GetCursor(), 1200);
  }
};

}  // namespace

QTEST_MAIN(WaveformDeskTest)
#include "waveform_desk_test.moc"
