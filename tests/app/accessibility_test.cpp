// What a screen reader gets of the desk, on the offscreen platform with the simulated
// devices (manual clock): every control's name and description, the keyboard focus
// row by row, the announcement of each command's result on the desk's status-bar
// object, the running time told at most once a second, and the waveform's value with
// its selection. (The offscreen platform has no accessibility bridge, so the events
// themselves are counted by the controls here; scripts/a11y-check.py receives them
// on a real bus.)
//
// The book: five phrases found by silence (0.4 s separation), 10 s long.
//   phrase 0: 0..0.4 s (lead-in)  1: 0.4..2.4 s  2: 2.4..4.9 s  3: 4.9..7.5 s  4: 7.5..10 s

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/announcer.h"
#include "app/display_label.h"
#include "phrase/ui/waveform_ctrl.h"
#include "support/desk_fixture.h"

using app::CNarra_BoothView;
namespace id = app::id;

namespace {

using desk_test::Phrases;
using desk_test::WriteWav;

// One desk over a book folder, as it edits: its own tmp folder, a short checkpoint.
struct Desk : desk_test::Desk {
  Desk(const std::string& root, const std::string& folder)
      : desk_test::Desk(root, folder, desk_test::Editing()) {}
};

QString Described(QWidget* w) {
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
  return i ? i->text(QAccessible::Description) : QString();
}
QString Named(QWidget* w) {
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
  return i ? i->text(QAccessible::Name) : QString();
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private:
  std::string root_, book_;
  std::unique_ptr<QTemporaryDir> dir_;

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    root_ = dir_->path().toStdString();
    book_ = root_ + "/book";
    std::filesystem::create_directories(book_);
    WriteWav(book_ + "/a.wav", Phrases({4, 20, 5, 20, 6, 20, 6, 19}, {6000, 9000, 12000, 15000}));
  }
  void cleanup() { dir_.reset(); }

  void everyControlIsNamedAndDescribed() {
    Desk desk(root_, book_);
    struct Case {
      int id;
      const char* name;
      const char* description;
    };
    const Case cases[] = {
        {id::kPlay, "PLAY", "再生 (D)"},
        {id::kRec, "REC", "録音 (F)"},
        {id::kStop, "STOP", "停止 (H)"},
        {id::kIn, "IN", "現在のフレーズをINにする・INを解除する (Q)"},
        {id::kDisplaySwitch, "表示切替", "標準表示と縮小表示の切替 (F5)"},
        {id::kOpen, "決定(E)", "選択したファイルを開く (Enter, Alt+E)"},
        {id::kNowTime, "現在時間", "現在の位置 時:分:秒。クリックで校正メモ (F7)"},
        {id::kStatusPanel, "状態表示", "録音卓の状態と、それを終える・変えるキー"},
    };
    for (const Case& c : cases) {
      QCOMPARE(Named(desk.c(c.id)), QString::fromUtf8(c.name));
      QCOMPARE(Described(desk.c(c.id)), QString::fromUtf8(c.description));
    }
    // Every control a narrator works or reads says what it does.
    for (int i :
         {id::kRev,         id::kFwd,        id::kPause,       id::kHead,           id::kTail,
          id::kUndo,        id::kOut,        id::kBack,        id::kNext,           id::kMark,
          id::kNew,         id::kDelete,     id::kSplit,       id::kJoin,           id::kSelect,
          id::kFileList,    id::kPlayVolume, id::kMicVolume,   id::kFolder,         id::kFileName,
          id::kTotalTime,   id::kNowNo,      id::kInNo,        id::kOutNo,          id::kMicText,
          id::kPlayText,    id::kSpeedText,  id::kSectionText, id::kMarkSearchText, id::kInputMeter,
          id::kOutputMeter, id::kWaveform,   id::kWaveScroll}) {
      QVERIFY2(!Named(desk.c(i)).isEmpty(), qPrintable(QString::number(i)));
      QVERIFY2(!Described(desk.c(i)).isEmpty(), qPrintable(QString::number(i)));
    }
    // A display reads its text as its value, not as its description.
    desk.open();
    QAccessibleInterface* now = QAccessible::queryAccessibleInterface(desk.c(id::kNowTime));
    QCOMPARE(now->text(QAccessible::Value), QString("0:00:00/"));
    QCOMPARE(now->textInterface()->text(0, -1), QString("0:00:00/"));
  }

  void focusFollowsTheRows() {
    Desk desk(root_, book_);
    const int rows[] = {
        id::kWaveform, id::kRev,    id::kFwd,   id::kPlay,          id::kRec,        id::kPause,
        id::kStop,     id::kHead,   id::kTail,  id::kUndo,          id::kIn,         id::kOut,
        id::kBack,     id::kNext,   id::kMark,  id::kDisplaySwitch, id::kFileList,   id::kOpen,
        id::kNew,      id::kDelete, id::kSplit, id::kJoin,          id::kPlayVolume, id::kMicVolume,
        id::kFolder,   id::kSelect};
    // The chain from the waveform, keeping the controls of the rows (the view itself
    // and hidden ones sit between them).
    std::vector<int> chain;
    QWidget* w = desk.c(id::kWaveform);
    for (int step = 0; step < 200 && chain.size() < std::size(rows); ++step) {
      for (int i : rows)
        if (desk.c(i) == w && std::find(chain.begin(), chain.end(), i) == chain.end())
          chain.push_back(i);
      w = w->nextInFocusChain();
    }
    QCOMPARE(chain, std::vector<int>(std::begin(rows), std::end(rows)));
    QCOMPARE(desk.c(id::kWaveform)->focusPolicy(), Qt::StrongFocus);
  }

  void commandsAreAnnounced() {
    Desk desk(root_, book_);
    desk.open();
    app::CAnnouncer* a = app::CAnnouncer::Of(&desk.view());
    QVERIFY(a);
    QCOMPARE(Named(a), QString::fromUtf8("操作結果"));
    QCOMPARE(QAccessible::queryAccessibleInterface(a)->role(), QAccessible::StatusBar);
    struct Step {
      int tenths;
      int key;
      const char* said;
    };
    const Step steps[] = {
        {10, Qt::Key_Q, "IN 1"},
        {10, Qt::Key_Q, "IN 解除"},
        {60, Qt::Key_W, "OUT 3"},
        {60, Qt::Key_W, "OUT 3 末尾まで"},
        {60, Qt::Key_W, "OUT 解除"},
        {30, Qt::Key_T, "MARK 2"},
        {30, Qt::Key_T, "MARK 解除 2"},
        {-1, Qt::Key_C, "先頭 0:00:00"},
        {-1, Qt::Key_V, "末尾 0:00:10"},
        // The same result twice is announced twice.
        {-1, Qt::Key_V, "末尾 0:00:10"},
    };
    for (const Step& s : steps) {
      if (s.tenths >= 0) desk.at(s.tenths);
      const int count = a->count();
      desk.key(s.key);
      QCOMPARE(a->count(), count + 1);
      QCOMPARE(a->lastText(), QString::fromUtf8(s.said));
      QCOMPARE(Named(a), QString::fromUtf8(s.said));
      QCOMPARE(QAccessible::queryAccessibleInterface(a)->textInterface()->text(0, -1),
               QString::fromUtf8(s.said));
    }

    // PLAY and STOP, with the position where it stopped.
    desk.key(Qt::Key_C);
    desk.key(Qt::Key_D);
    QCOMPARE(a->lastText(), QString::fromUtf8("再生開始"));
    for (int i = 0; i < 25; ++i) {
      desk.audio.deliver(1);
      QCoreApplication::processEvents();
    }
    desk.key(Qt::Key_H);
    QVERIFY2(a->lastText().startsWith(QString::fromUtf8("停止 0:00:0")), qPrintable(a->lastText()));
    QCOMPARE(desk.prompts(), std::vector<std::string>{});
  }

  void theRunningTimeIsToldOnceASecond() {
    Desk desk(root_, book_);
    auto* now = static_cast<app::CDisplayLabel*>(desk.c(id::kNowTime));
    auto* total = static_cast<app::CDisplayLabel*>(desk.c(id::kTotalTime));
    // A burst of changes: the first is told at once, the last when the second is over;
    // a display without an interval tells every change.
    const int before = now->eventsSent(), totalBefore = total->eventsSent();
    for (int s = 1; s <= 5; ++s) {
      now->setDisplayText(QString("0:00:0%1/").arg(s));
      total->setDisplayText(QString("0:00:0%1").arg(s));
    }
    QCOMPARE(now->eventsSent(), before + 1);
    QCOMPARE(now->announcedText(), QString("0:00:01/"));
    QCOMPARE(total->eventsSent(), totalBefore + 5);
    QTRY_COMPARE_WITH_TIMEOUT(now->eventsSent(), before + 2, 3000);
    QCOMPARE(now->announcedText(), QString("0:00:05/"));
    // The screen reader read the newest text all along.
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(now);
    QCOMPARE(i->text(QAccessible::Value), QString("0:00:05/"));
    // Changing back to what was told last, within the interval, tells nothing more.
    now->setDisplayText(QString("0:00:06/"));
    now->setDisplayText(QString("0:00:05/"));
    QTest::qWait(1200);
    QCOMPARE(now->eventsSent(), before + 2);
  }

  void theWaveformReadsTimeAndSelection() {
    Desk desk(root_, book_);
    desk.open();
    phrase::CWaveformCtrl* w = desk.view().waveform();
    QVERIFY(w->HasWaveform());
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    desk.at(23);
    QCOMPARE(i->text(QAccessible::Value), QString("0:00:02.3"));
    const int events = w->ValueEventsSent();
    w->SetSelection(35, 10);
    QCOMPARE(i->text(QAccessible::Value),
             QString::fromUtf8("0:00:02.3 選択 0:00:01.0～0:00:03.5 (2.5秒)"));
    QCOMPARE(w->ValueEventsSent(), events + 1);
    w->ClearSelection();
    QCOMPARE(i->text(QAccessible::Value), QString("0:00:02.3"));
    QCOMPARE(w->ValueEventsSent(), events + 2);
    w->ClearSelection();  // nothing changed: nothing told
    QCOMPARE(w->ValueEventsSent(), events + 2);
    // Following playback tells at most once a second, and the last place after it.
    const int following = w->ValueEventsSent();
    for (int c = 24; c < 30; ++c) w->SetCursor(c, 0);
    QVERIFY(w->ValueEventsSent() <= following + 1);
    QTRY_COMPARE_WITH_TIMEOUT(i->text(QAccessible::Value), QString("0:00:02.9"), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(w->ValueEventsSent() >= following + 1, 3000);
  }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
