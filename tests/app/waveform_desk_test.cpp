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

#include "phrase/ui/waveform_ctrl.h"
#include "support/desk_fixture.h"

using app::CNarra_BoothView;
using phrase::CWaveformCtrl;
namespace id = app::id;

namespace {

using desk_test::Phrases;
using desk_test::WriteWav;

// One desk over a book folder; a prompt nothing scripted fails the test.
struct Desk : desk_test::Desk {
  Desk(const std::string& root, const std::string& folder)
      : desk_test::Desk(root, folder, Options()) {}
  static desk_test::DeskOptions Options() {
    desk_test::DeskOptions o;
    o.failOnUnexpectedPrompt = true;
    return o;
  }
  CWaveformCtrl& wave() { return *static_cast<CWaveformCtrl*>(view().control(id::kWaveform)); }
  QScrollBar& bar() { return *static_cast<QScrollBar*>(view().control(id::kWaveScroll)); }
  QString nowText() { return text(id::kNowTime); }
  void click(int x) {
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(x, 60), wave().mapToGlobal(QPointF(x, 60)), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                    Qt::NoModifier);
      QApplication::sendEvent(&wave(), &e);
    }
  }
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
