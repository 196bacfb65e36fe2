// The main view on the offscreen platform with the simulated devices (manual clock):
// the rectangles of every control in both waveform states, the window sizes, the
// enable rules of the no-file, stopped, playback-only and playing desk, the key map,
// the wind timer at either end, a playback driven by device notifications, the fatal
// exit, the menu and accessibility.

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/desk_fixture.h"

using app::CNarra_BoothView;
namespace id = app::id;

namespace {

using desk_test::Desk;
using desk_test::Phrases;
using desk_test::WriteWav;

// One expected control rectangle in view pixels, as it stands with the waveform area shown. The
// same table also serves as the list of control ids in the accessibility test, so a control added
// to it must have an accessible name as well.
struct Rect {
  int id, x, y, w, h;
};

// The rectangles of the desk with the waveform area shown.
const Rect kLayout[] = {
    {1048, 12, 6, 282, 24},    {1056, 12, 30, 172, 50},   {1039, 12, 30, 282, 53},
    {1053, 200, 33, 89, 15},   {1054, 200, 48, 89, 15},   {1055, 200, 65, 89, 15},
    {1050, 12, 83, 282, 72},   {1031, 19, 107, 161, 41},  {1032, 182, 116, 103, 33},
    {1051, 70, 89, 51, 15},    {1052, 201, 89, 51, 15},   {1035, 296, 6, 366, 77},
    {1037, 324, 24, 324, 17},  {1047, 324, 50, 324, 12},  {1040, 296, 83, 366, 72},
    {1041, 326, 87, 51, 15},   {1038, 303, 107, 96, 41},  {1042, 431, 86, 26, 15},
    {1027, 411, 116, 65, 33},  {1043, 509, 87, 30, 12},   {1028, 492, 116, 65, 33},
    {1046, 579, 116, 74, 17},  {1045, 581, 135, 74, 17},  {1122, 12, 153, 652, 175},
    {1117, 17, 170, 30, 152},  {1115, 49, 170, 606, 131}, {1116, 49, 303, 606, 15},
    {1014, 13, 338, 39, 26},   {1015, 53, 338, 39, 26},   {1012, 93, 338, 39, 26},
    {1011, 133, 338, 39, 26},  {1010, 173, 338, 39, 26},  {1013, 213, 338, 39, 26},
    {1016, 253, 338, 39, 26},  {1017, 293, 338, 39, 26},  {1113, 333, 338, 39, 26},
    {1005, 387, 338, 39, 26},  {1006, 429, 338, 39, 26},  {1007, 482, 338, 39, 26},
    {1008, 524, 338, 39, 26},  {1009, 574, 338, 39, 26},  {1018, 623, 338, 39, 26},
    {1060, 13, 366, 39, 14},   {1061, 52, 366, 39, 14},   {1062, 93, 366, 39, 14},
    {1063, 132, 366, 39, 14},  {1064, 173, 366, 39, 14},  {1065, 213, 366, 39, 14},
    {1066, 254, 366, 39, 14},  {1067, 294, 366, 39, 14},  {1114, 334, 366, 39, 14},
    {1068, 387, 366, 39, 14},  {1069, 429, 366, 39, 14},  {1070, 482, 366, 39, 14},
    {1071, 524, 366, 39, 14},  {1072, 574, 366, 39, 14},  {1073, 623, 366, 39, 14},
    {1077, 12, 387, 511, 210}, {1021, 23, 404, 387, 165}, {1001, 425, 404, 82, 29},
    {1002, 425, 438, 82, 29},  {1003, 425, 472, 82, 29},  {1004, 425, 506, 82, 29},
    {1019, 425, 540, 82, 29},  {1029, 536, 389, 60, 209}, {1030, 600, 389, 60, 209},
    {1025, 546, 410, 46, 164}, {1026, 609, 410, 46, 164}, {1074, 189, 579, 39, 14},
    {1075, 546, 579, 39, 14},  {1076, 609, 579, 39, 14},  {1020, 333, 579, 74, 15},
    {1078, 12, 596, 649, 54},  {1049, 23, 612, 560, 27},  {1000, 586, 612, 63, 27},
};

// Controls that must be disabled while no file is open. Only the no-file test uses this list, and
// it checks 1001 and 1003 on their own.
const std::vector<int> kDeskButtons = {1004, 1005, 1006, 1007, 1008, 1009, 1020, 1010,
                                       1011, 1012, 1013, 1014, 1015, 1016, 1017, 1113};

}  // namespace

// Each test slot builds its own desk over a temporary book folder, drives it by commands, keys or
// direct handler calls, and then compares the view's flags with what the controls show. Playback
// moves only when the test delivers device notifications. Tests that open a file write the book
// before they build the desk. The prompter records the questions asked, so many cases end by
// checking that none was unexpected.
class NarraBoothViewTest : public QObject {
  Q_OBJECT

 private:
  std::string root_;
  std::string book_;
  // Owns the folder on disk: resetting the pointer deletes it with everything the test wrote.
  // root_ and book_ are only paths into it.
  std::unique_ptr<QTemporaryDir> dir_;

  // Every file gets the same sound, lengths in tenths of a second that alternate silence and tone.
  // They add up to 100, so each file lasts 10 s, which is where the 0:00:10 totals and the two 5 s
  // wind ticks come from.
  void makeBook(const std::vector<std::string>& names) {
    for (const std::string& n : names)
      WriteWav(book_ + "/" + n, Phrases({5, 10, 10, 15, 10, 20, 6, 14, 10}));
  }

 private slots:
  // Qt Test calls this before every test slot and before every data row, so files and settings
  // paths of one case can't reach the next.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    root_ = dir_->path().toStdString();
    book_ = root_ + "/book";
    std::filesystem::create_directories(book_);
  }
  // The desks are locals of the test slots, so they are already destroyed when the folder is
  // deleted here, even after a failed check returned early.
  void cleanup() { dir_.reset(); }

  void layoutInBothWaveformStates() {
    for (int wave : {1, 0}) {
      Desk desk(root_, book_);
      // 32810 toggles the waveform area, so it is sent only when the state differs; the test then
      // holds whichever state a desk starts in.
      if (desk.view().m_WaveView != wave) desk.view().OnCommand(32810);
      QCOMPARE(desk.view().m_WaveView, wave);
      for (const Rect& r : kLayout) {
        QWidget* w = desk.c(r.id);
        // The pointer is checked first because the geometry check below dereferences it; a missing
        // control is reported by its id instead of crashing the run.
        QVERIFY2(w, qPrintable(QString("control %1 missing").arg(r.id)));
        // Hiding the waveform closes a gap of 180 pixels: whatever starts at y 338 or lower moves
        // up, so 1014 goes from 338 to 158 and 1078 from 596 to 416. The waveform controls start
        // above 338 and keep their rectangles while hidden.
        const int y = wave == 0 && r.y >= 338 ? r.y - 180 : r.y;
        QVERIFY2(w->geometry() == QRect(r.x, y, r.w, r.h),
                 qPrintable(QString("control %1 at %2,%3 %4x%5 (waveform %6)")
                                .arg(r.id)
                                .arg(w->x())
                                .arg(w->y())
                                .arg(w->width())
                                .arg(w->height())
                                .arg(wave)));
      }
      // isVisible() is true only when the parents are shown too, so this also needs the desk's
      // window to be on screen.
      for (int i : {1115, 1116, 1117, 1122}) QCOMPARE(desk.c(i)->isVisible(), wave == 1);
    }
  }

  void windowSizes() {
    struct Case {
      // All cases run on one desk, so the order is part of the test: the second to third step
      // changes size and waveform together. In both sizes the waveform accounts for 180 pixels:
      // 665 - 485 and 390 - 210.
      int size, wave, height;
    } cases[] = {{0, 1, 665}, {0, 0, 485}, {1, 1, 390}, {1, 0, 210}};
    Desk desk(root_, book_);
    for (const Case& k : cases) {
      if (desk.view().m_WaveView != k.wave) desk.view().OnCommand(32810);
      desk.view().OnCommand(k.size == 1 ? 32796 : 32795);
      QCOMPARE(desk.view().height(), k.height);
      QCOMPARE(desk.view().width(), 680);
      // The frame adds just the menu bar to the view's height; the width is the same for both.
      QCOMPARE(desk.frame->height(), k.height + desk.view().m_MenuHeight);
      QCOMPARE(desk.frame->width(), 680);
    }
    // F5 flips the size.
    desk.view().OnCommand(32795);
    // The last case left size 1, so the command before this line puts the desk back to 0; the two
    // presses then go to 1 and back.
    desk.key(Qt::Key_F5);
    QCOMPARE(desk.view().m_WindowSize, 1);
    desk.key(Qt::Key_F5);
    QCOMPARE(desk.view().m_WindowSize, 0);
  }

  void noFileDesk() {
    Desk desk(root_, book_);  // an empty folder
    QVERIFY(!desk.on(1001));
    QVERIFY(!desk.on(1003));
    for (int b : kDeskButtons) QVERIFY2(!desk.on(b), qPrintable(QString::number(b)));
    // The cast is unchecked, so only ids of labels may be passed.
    auto text = [&](int i) { return static_cast<QLabel*>(desk.c(i))->text(); };
    // The slash belongs to the current-time label; the total time follows in 1032 without one.
    QCOMPARE(text(1031), QString("-:--:--/"));
    QCOMPARE(text(1032), QString("-:--:--"));
    for (int i : {1038, 1027, 1028}) QCOMPARE(text(i), QString("-"));
    QCOMPARE(text(1055), QString::fromUtf8("スピード  x1.00"));
    QCOMPARE(text(1045), QString::fromUtf8("区切り 0.4秒"));
  }

  void stoppedAndPlaybackOnlyDesks() {
    makeBook({"a.wav"});
    // 44.1 kHz stereo: the format message, then playback only.
    WriteWav(book_ + "/b.wav", std::vector<int16_t>(44100 * 2 * 2, 0), 2, 44100);
    Desk desk(root_, book_);
    desk.openSelected();
    QCOMPARE(desk.view().m_FileName, std::string("a.wav"));
    for (int b : {1001, 1002, 1003, 1004, 1019, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012,
                  1013, 1014, 1015, 1016, 1017})
      QVERIFY2(desk.on(b), qPrintable(QString::number(b)));
    QVERIFY(!desk.on(1113));  // no undo checkpoint
    QCOMPARE(static_cast<QLabel*>(desk.c(1031))->text(), QString("0:00:00/"));
    // The file's 441000 bytes at 44100 bytes per second give 10 s.
    QCOMPARE(static_cast<QLabel*>(desk.c(1032))->text(), QString("0:00:10"));
    QCOMPARE(static_cast<QLabel*>(desk.c(1038))->text(), QString("0"));

    auto* list = static_cast<QListWidget*>(desk.c(1021));
    list->setCurrentRow(1);
    // The answer must be queued before the file is opened, because the message comes up inside
    // that call. pending() at 0 afterwards proves it was asked, and unexpected() at 0 proves
    // nothing else was.
    desk.prompter.expect("フォーマット形式が違う", platform::Answer::Ok);
    desk.openSelected();
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(desk.view().m_FormatOk, 0);
    for (int b : {1005, 1006, 1009, 1011, 1113, 1007, 1008, 1004})
      QVERIFY2(!desk.on(b), qPrintable(QString::number(b)));
    // PLAY is still enabled, which separates a playback-only file from no file at all.
    QVERIFY(desk.on(1012));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  void playbackRunsOnDeviceNotificationsToTheEnd() {
    makeBook({"a.wav"});
    Desk desk(root_, book_);
    desk.openSelected();
    desk.key(Qt::Key_Space);
    QCOMPARE(desk.view().m_Flag_Run, 1);
    for (int b : {1000, 1001, 1002, 1003, 1004, 1007, 1008, 1016, 1017, 1019, 1113})
      QVERIFY2(!desk.on(b), qPrintable(QString::number(b)));
    // The menu rules of a busy desk: speed stays, separation and folder go.
    QVERIFY(desk.view().CommandEnabled(32777));
    QVERIFY(!desk.view().CommandEnabled(32784));
    QVERIFY(!desk.view().CommandEnabled(32772));
    desk.deliverAtOnce(25);
    QVERIFY(desk.view().m_NowPoint > 0);
    QVERIFY(desk.view().m_NowSec >= 1);
    // One notification at a time, with the run flag read after each, so the loop ends as soon as
    // playback does. The limit of 400 turns a playback that never ends into a failed check below
    // instead of a hang.
    for (int i = 0; i < 400 && desk.view().m_Flag_Run; ++i) desk.deliverAtOnce(1);
    QCOMPARE(desk.view().m_Flag_Run, 0);
    QCOMPARE(desk.view().m_Flag_Stop, 1);
    QVERIFY(desk.on(1001));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  void keyMap() {
    // The second name starts with n on purpose: a list view's type-ahead search would jump to it
    // on the N key. The later steps rely on a.wav being row 0 and n.wav row 1.
    makeBook({"a.wav", "n.wav"});
    Desk desk(root_, book_);
    desk.openSelected();
    CNarra_BoothView& v = desk.view();
    // A repeated key other than Tab, the arrows, E and R is swallowed: D does not play.
    desk.key(Qt::Key_D, Qt::NoModifier, true);
    QCOMPARE(v.m_Flag_Run, 0);
    desk.key(Qt::Key_D);
    QCOMPARE(v.m_Flag_Run, 1);
    QCOMPARE(QApplication::focusWidget(), desk.c(1012));
    // Shift+A with HEAD disabled (playing) rewinds.
    desk.deliverAtOnce(30);
    // The notifications before this moved the position off 0, so the rewind has a stretch to cover
    // and does not end at once.
    desk.key(Qt::Key_A, Qt::ShiftModifier);
    QCOMPARE(v.m_Flag_Rew, 1);
    QCOMPARE(v.m_Flag_Run, 0);
    // Space while winding stops it.
    desk.key(Qt::Key_Space);
    QCOMPARE(v.m_Flag_Rew, 0);
    QCOMPARE(v.m_Flag_Stop, 1);
    QVERIFY(!v.windTimerActive());
    // Shift+S with TAIL enabled goes to the end instead of winding.
    desk.key(Qt::Key_S, Qt::ShiftModifier);
    QCOMPARE(v.m_Flag_Ff, 0);
    // The end is reached with no tick and no notification in between, so this was a jump and not a
    // wind.
    QCOMPARE(v.m_NowPoint, v.m_EndPoint);
    // Shift+A with HEAD enabled: back to 0.
    desk.key(Qt::Key_A, Qt::ShiftModifier);
    QCOMPARE(v.m_NowPoint, 0u);
    QCOMPARE(v.m_Flag_Rew, 0);
    // G does nothing on a stopped desk.
    desk.key(Qt::Key_G);
    QCOMPARE(v.m_Flag_Pause, 0);
    // N in the file list is consumed: the list's own search does not select n.wav.
    auto* list = static_cast<QListWidget*>(desk.c(1021));
    list->setFocus();
    list->setCurrentRow(0);
    desk.key(Qt::Key_N, Qt::NoModifier, false, list);
    QCOMPARE(list->currentRow(), 0);
    // F2 lists again and puts the focus on the list; F3 and F4 go to the trackbars.
    desk.key(Qt::Key_F3);
    QCOMPARE(QApplication::focusWidget(), desk.c(1025));
    desk.key(Qt::Key_F4);
    QCOMPARE(QApplication::focusWidget(), desk.c(1026));
    // F3 and F4 took the focus away first, so finding it on the list now is the work of F2.
    desk.key(Qt::Key_F2);
    QCOMPARE(QApplication::focusWidget(), desk.c(1021));
    // Enter in the list opens the selected file.
    list->setCurrentRow(1);
    desk.key(Qt::Key_Return, Qt::NoModifier, false, list);
    QCOMPARE(v.m_FileName, std::string("n.wav"));
    // Pause and resume with G while playing.
    desk.key(Qt::Key_Space);
    desk.key(Qt::Key_G);
    QCOMPARE(v.m_Flag_Pause, 1);
    // The same key pauses and resumes, so the second press must bring the flag back to 0.
    desk.key(Qt::Key_G);
    QCOMPARE(v.m_Flag_Pause, 0);
    desk.key(Qt::Key_H);
    QCOMPARE(v.m_Flag_Stop, 1);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  void windTimerStopsExactlyAtEitherEnd() {
    makeBook({"a.wav"});
    Desk desk(root_, book_);
    desk.openSelected();
    CNarra_BoothView& v = desk.view();
    // FWD at 10x: 5 s per tick; the book is 10 s long.
    v.OnFwdButton();
    QVERIFY(v.windTimerActive());
    QCOMPARE(v.m_WindStep, 5);
    // The test calls the tick handler itself instead of waiting for the timer, so the number of
    // steps is exact.
    v.OnWindTick();
    QCOMPARE(v.m_NowSec, 5);
    // Positions are in bytes, 44100 to the second, so 5 s is 220500.
    QCOMPARE(v.m_NowPoint, 5u * 44100);
    v.OnWindTick();
    // The second step lands exactly on the end, 5 + 5 = 10 s, and reaching it is enough to stop
    // the wind; no further tick is needed.
    QCOMPARE(v.m_NowPoint, v.m_EndPoint);
    QCOMPARE(v.m_NowSec, v.m_TotalSec);
    QCOMPARE(v.m_Flag_Stop, 1);
    QVERIFY(!v.windTimerActive());
    // REV three presses: 10x, 120x, 600x; one tick of 600x passes the start.
    v.OnRevButton();
    v.OnRevButton();
    v.OnRevButton();
    QCOMPARE(v.m_WindStep, -300);
    // From 10 s a step of -300 would give -290 s. The position is unsigned, so the handler has to
    // clamp at 0 before storing it.
    v.OnWindTick();
    QCOMPARE(v.m_NowPoint, 0u);
    QCOMPARE(v.m_NowSec, 0);
    QCOMPARE(v.m_Flag_Stop, 1);
    QVERIFY(!v.windTimerActive());
    // A fourth press of FWD after three is 10x again.
    for (int i = 0; i < 4; ++i) v.OnFwdButton();
    // The step runs through 5, 60 and 300 s and then returns to 5. The presses start from position
    // 0, where the REV case left the desk.
    QCOMPARE(v.m_WindStep, 5);
    // The wind is still running here; stopping it leaves no active timer when the desk goes out of
    // scope.
    v.OnStopButton();
  }

  void fatalErrorEndsThroughTheOrderlyShutDown() {
    makeBook({"a.wav"});
    Desk desk(root_, book_);
    // The fault has to be armed before the open, since opening the file is what opens the playback
    // device.
    desk.audio.failNext(platform::SimFault::OpenPlayback, -1);
    // Any prompt gets Ok here, so the wording is checked afterwards from the recorded prompts.
    desk.prompter.answerAll(platform::Answer::Ok);
    QVERIFY(!desk.view().OpenSelectedFile());
    bool fatal = false;
    // Other prompts may come as well; one with both the fatal text and the stop icon is enough.
    for (const platform::Prompt& p : desk.prompter.prompts())
      fatal = fatal || (p.text.find("致命的なエラーが発生したため") != std::string::npos &&
                        p.icon == platform::Icon::Stop);
    QVERIFY(fatal);
    // Runs the events still queued, so that a close posted to the event loop has taken effect
    // before the window is checked.
    QCoreApplication::processEvents();
    QVERIFY(!desk.frame->isVisible());
    // The shut-down saved the settings.
    QVERIFY(desk.settings.query("SOFTWARE\\ORV\\Moriva\\V01", "WindowSize").has_value());
  }

  void menuHasEveryCommand() {
    Desk desk(root_, book_);
    const int ids[] = {32774, 32772, 32771, 32773, 32798, 57665, 32795, 32796, 32810, 32813, 32814,
                       32775, 32776, 32777, 32778, 32779, 32780, 32781, 32782, 32783, 32784, 32785,
                       32786, 32787, 32802, 32794, 32807, 32800, 32799, 32788, 32789, 32809, 32818,
                       32821, 32803, 32791, 32792, 32797, 32804, 32805, 32806, 32811, 32790, 57664};
    // A command without a menu action gives a null pointer, and the message names its id.
    for (int i : ids) QVERIFY2(desk.frame->action(i), qPrintable(QString::number(i)));
    QCOMPARE(desk.frame->action(32781)->text(), QString::fromUtf8("x2.00 (ライン出力)"));
    QCOMPARE(desk.frame->accelerator(32789)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_X));
    QCOMPARE(desk.frame->menuBar()->actions().size(), 8);
    // Opening a menu runs its update handlers: the check marks follow the state.
    desk.frame->UpdateMenu(qobject_cast<QMenu*>(desk.frame->action(32776)->parent()));
    QVERIFY(desk.frame->action(32776)->isChecked());
    QVERIFY(!desk.frame->action(32775)->isChecked());
    // A speed change on a stopped desk goes to the engine and the label.
    desk.view().OnCommand(32778);
    QCOMPARE(desk.view().m_Speed, 4);
    // The view, the engine and the label each hold the speed, so all three are compared: type 4 is
    // shown as x1.50.
    QCOMPARE(desk.engine.manager.SpeedType(), 4);
    QCOMPARE(static_cast<QLabel*>(desk.c(1055))->text(), QString::fromUtf8("スピード  x1.50"));
  }

  void accessibleNamesAndValues() {
    makeBook({"a.wav"});
    Desk desk(root_, book_);
    desk.openSelected();
    for (const Rect& r : kLayout) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(desk.c(r.id));
      // The && order matters: the interface is null for a widget that doesn't exist, and must not
      // be asked for its name then.
      QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(QString::number(r.id)));
    }
    QAccessibleInterface* now = QAccessible::queryAccessibleInterface(desk.c(1031));
    // By default a QLabel offers its text as its accessible name. Here the name is a fixed caption
    // and the changing time is the value, so a screen reader can tell them apart.
    QCOMPARE(now->text(QAccessible::Name), QString::fromUtf8("現在時間"));
    QCOMPARE(now->text(QAccessible::Value), QString("0:00:00/"));
    desk.view().OnTailButton();
    // Read through the interface fetched before the jump, so the value must follow the label and
    // not be a copy from that moment.
    QCOMPARE(now->text(QAccessible::Value), QString("0:00:10/"));
    QCOMPARE(QAccessible::queryAccessibleInterface(desk.c(1012))->text(QAccessible::Name),
             QString("PLAY"));
    QCOMPARE(QAccessible::queryAccessibleInterface(desk.c(1018))->text(QAccessible::Name),
             QString::fromUtf8("表示切替"));
  }

  void volumeTrackbarsOverTheMixer() {
    // The desk is built without starting, because the stored volume and the mixer fault must be in
    // place before StartUp() reads the settings and sets the devices.
    Desk desk(root_, book_, desk_test::NotStarted());
    desk.settings.set("SOFTWARE\\ORV\\Moriva\\V01", "PlayVolume", platform::RegValue::Dword(32760));
    desk.audio.failNext(platform::SimFault::MixerWriteVolume, -1);
    desk.view().StartUp();
    // A failed volume write disables both trackbars, although only the playback volume was stored,
    // and both labels show a dash for the number.
    QVERIFY(!desk.on(1025));
    QVERIFY(!desk.on(1026));
    QCOMPARE(static_cast<QLabel*>(desk.c(1054))->text(), QString::fromUtf8("再生Vol   －"));
    QCOMPARE(static_cast<QLabel*>(desk.c(1053))->text(), QString::fromUtf8("マイクVol －"));
  }

  // A first start (no volumes stored) keeps the devices' volumes; stored volumes are
  // set on the devices.
  void volumesOfAFirstStartAreTheDevicesOwn_data() {
    // One column and two rows: the test below runs once for each, with a new folder each time.
    QTest::addColumn<bool>("stored");
    QTest::newRow("first start") << false;
    QTest::newRow("stored volumes") << true;
  }
  void volumesOfAFirstStartAreTheDevicesOwn() {
    QFETCH(bool, stored);
    Desk desk(root_, book_, desk_test::NotStarted());
    auto& mixer = desk.audio.simMixer();
    // The device values differ from the stored ones (50000 against 1000, 30000 against 2000), so
    // the result shows which side won.
    mixer.setValue(platform::SimMixer::kWaveOutVolume, 50000);
    mixer.setValue(platform::SimMixer::kMicVolume, 30000);
    if (stored) {
      desk.settings.set("SOFTWARE\\ORV\\Moriva\\V01", "PlayVolume",
                        platform::RegValue::Dword(1000));
      desk.settings.set("SOFTWARE\\ORV\\Moriva\\V01", "MicVolume", platform::RegValue::Dword(2000));
    }
    desk.view().StartUp();
    const uint32_t play = stored ? 1000 : 50000, mic = stored ? 2000 : 30000;
    // The mixer is read back as well as the view, since a first start must not write some default
    // over the user's own volume.
    QCOMPARE(mixer.value(platform::SimMixer::kWaveOutVolume), play);
    QCOMPARE(mixer.value(platform::SimMixer::kMicVolume), mic);
    QCOMPARE(desk.view().m_PlayVolume, int(play));
    QCOMPARE(desk.view().m_MicVolume, int(mic));
    // The trackbar runs opposite to the volume: 50000 puts it at 15535 and a stored 1000 at 64535.
    QCOMPARE(static_cast<QSlider*>(desk.c(1025))->value(), int(65535 - play));
    QCOMPARE(static_cast<QSlider*>(desk.c(1026))->value(), int(65535 - mic));
  }

  void volumeTrackbarTopIsLoudest() {
    Desk desk(root_, book_);
    auto* s = static_cast<QSlider*>(desk.c(1025));
    QVERIFY(s->isEnabled());
    // setValue() emits valueChanged just as a drag does, so the view's handler runs. Trackbar
    // 58983 means volume 65535 - 58983 = 6552; position 0 would be the full 65535.
    s->setValue(65535 - 6552);
    QCOMPARE(desk.view().m_PlayVolume, 6552);
    QCOMPARE(static_cast<QLabel*>(desk.c(1054))->text(), QString::fromUtf8("再生Vol    2"));
  }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because a Q_OBJECT class is defined in a .cpp file; without it the link fails.
QTEST_MAIN(NarraBoothViewTest)
#include "narra_booth_view_test.moc"
