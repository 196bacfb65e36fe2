// The phrase commands of the desk on the offscreen platform with the simulated devices
// (manual clock): IN and OUT with OUT's three states, BACK and NEXT each playing one
// phrase, MARK and the MARK search, clearing the marks, the cut with and without OUT
// and the recall after it, the split with Shift+D, and the menu rules of the phrase
// menu while stopped and while playing.
//
// The book of every case: five phrases found by silence (0.4 s separation), each
// tone of its own loudness so that what was played shows which phrase it came from.
//   phrase 0: 0 ..17640 (lead-in silence)   phrase 1: 17640..105840 (tone 0.5-1.5 s)
//   phrase 2: 105840..216090 (2.5-4.0 s)    phrase 3: 216090..330750 (5.0-7.0 s)
//   phrase 4: 330750..441000 (7.6-9.0 s)

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/desk_fixture.h"

using app::CNarra_BoothView;
namespace id = app::id;

namespace {

constexpr uint16_t kNone = 0xFFFF;
const std::vector<uint32_t> kTable = {0, 17640, 105840, 216090, 330750};
constexpr uint32_t kLength = 441000;

using desk_test::Phrases;
using desk_test::WriteWav;

// The data chunk of a 44-byte-header WAV file.
std::vector<uint8_t> DataOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return all.size() < 44 ? std::vector<uint8_t>{}
                         : std::vector<uint8_t>(all.begin() + 44, all.end());
}

QString Text(QWidget* w) { return static_cast<QLabel*>(w)->text(); }
QColor Back(QWidget* w) { return w->palette().color(QPalette::Window); }
const QColor kRed(0xFF, 0x40, 0x40), kGreen(0x40, 0xFF, 0x40), kBlack(0, 0, 0);

// One desk over a book folder, as it edits: its own tmp folder, a short checkpoint.
struct Desk : desk_test::Desk {
  Desk(const std::string& root, const std::string& folder)
      : desk_test::Desk(root, folder, desk_test::Editing()) {}
};

using Texts = std::vector<std::string>;

}  // namespace

class PhraseCommandsTest : public QObject {
  Q_OBJECT

 private:
  std::string root_, book_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::vector<uint8_t> original_;

  std::string bookPath() const { return book_ + "/a.wav"; }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    root_ = dir_->path().toStdString();
    book_ = root_ + "/book";
    std::filesystem::create_directories(book_);
    WriteWav(bookPath(), Phrases({5, 10, 10, 15, 10, 20, 6, 14, 10}, {4000, 8000, 12000, 16000}));
    WriteWav(book_ + "/empty.wav", {});
    original_ = DataOf(bookPath());
  }
  void cleanup() { dir_.reset(); }

  void theBookHasFivePhrases() {
    Desk desk(root_, book_);
    desk.open();
    QCOMPARE(desk.info().phrase_point, kTable);
    QCOMPARE(desk.view().m_EndPoint, kLength);
  }

  void inAndOutStates() {
    Desk desk(root_, book_);
    desk.open();
    CNarra_BoothView& v = desk.view();
    QWidget* inNo = desk.c(id::kInNo);
    QWidget* outNo = desk.c(id::kOutNo);

    // OUT three times with IN before OUT: set, flagged (red), unset.
    desk.at(10);
    desk.key(Qt::Key_Q);
    QCOMPARE(Text(inNo), QString("1"));
    QCOMPARE(QApplication::focusWidget(), desk.c(id::kIn));
    desk.at(60);
    struct Step {
      uint16_t out;
      int toEnd;
      const char* shown;
      bool red;
    };
    const Step steps[] = {
        {3, 0, "3", false}, {3, 1, "3", true}, {kNone, 0, "-", false}, {3, 0, "3", false}};
    for (const Step& s : steps) {
      desk.key(Qt::Key_W);
      QCOMPARE(v.m_OutPhraseNo, s.out);
      QCOMPARE(v.m_OutToEnd, s.toEnd);
      QCOMPARE(Text(outNo), QString(s.shown));
      QCOMPARE(Back(outNo) == kRed, s.red);
      // The phrase manager follows while the desk is stopped.
      QCOMPARE(desk.info().in_phrase_no, uint16_t(1));
      QCOMPARE(desk.info().out_phrase_no, s.out);
    }
    // IN pressed again clears IN; with IN equal to OUT the flagged state is skipped.
    desk.key(Qt::Key_Q);
    QCOMPARE(v.m_InPhraseNo, kNone);
    QCOMPARE(Text(inNo), QString("-"));
    desk.key(Qt::Key_W);  // flagged: OUT 3 and no IN
    QCOMPARE(v.m_OutToEnd, 1);
    desk.key(Qt::Key_W);  // cleared
    desk.key(Qt::Key_Q);
    desk.key(Qt::Key_W);
    QCOMPARE(v.m_InPhraseNo, uint16_t(3));
    QCOMPARE(v.m_OutPhraseNo, uint16_t(3));
    desk.key(Qt::Key_W);
    QCOMPARE(v.m_OutPhraseNo, kNone);
    QCOMPARE(v.m_OutToEnd, 0);
    QCOMPARE(Back(outNo) == kRed, false);
    QCOMPARE(desk.prompts(), Texts{});

    // The refusals change nothing: OUT before IN, IN after OUT.
    desk.at(30);  // phrase 2, IN stays 3
    desk.prompter.expect("INフレーズより小さいフレーズは設定出来ません。", platform::Answer::Ok);
    desk.key(Qt::Key_W);
    QCOMPARE(v.m_OutPhraseNo, kNone);
    desk.key(Qt::Key_Q);  // IN off
    desk.key(Qt::Key_W);  // OUT 2
    desk.at(80);
    desk.prompter.expect("OUTフレーズより大きいフレーズは設定出来ません。", platform::Answer::Ok);
    desk.key(Qt::Key_Q);
    QCOMPARE(v.m_InPhraseNo, kNone);
    QCOMPARE(v.m_OutPhraseNo, uint16_t(2));
    QCOMPARE(desk.prompter.pending(), size_t(0));

    // While a run goes the manager hears of IN and OUT only when it ends.
    desk.at(0);
    desk.key(Qt::Key_W);  // flagged
    desk.key(Qt::Key_W);  // unset
    desk.key(Qt::Key_Space);
    QCOMPARE(v.m_Flag_Run, 1);
    desk.key(Qt::Key_Q);
    QCOMPARE(v.m_InPhraseNo, uint16_t(0));
    QCOMPARE(desk.info().in_phrase_no, kNone);
    desk.key(Qt::Key_H);
    QCOMPARE(v.m_Flag_Stop, 1);
    QCOMPARE(desk.info().in_phrase_no, v.m_InPhraseNo);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  void noAudioRefusesInOutAndMark() {
    Desk desk(root_, book_);
    desk.open(1);  // empty.wav
    QCOMPARE(desk.view().m_NowPhraseNo, kNone);
    struct Case {
      int key;
      const char* text;
    } cases[] = {
        {Qt::Key_Q, "音声データが無いため、INフレーズは設定出来ません。"},
        {Qt::Key_W, "音声データが無いため、OUTフレーズは設定出来ません。"},
        {Qt::Key_M, "音声データが無いため、MARKは設定出来ません。"},
    };
    for (const Case& k : cases) {
      desk.prompter.expect(k.text, platform::Answer::Ok);
      desk.key(k.key);
      QCOMPARE(desk.prompter.pending(), size_t(0));
    }
    QCOMPARE(desk.view().m_InPhraseNo, kNone);
    QCOMPARE(desk.view().m_OutPhraseNo, kNone);
    QVERIFY(desk.info().mark_point.empty());
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  void backAndNextPlayOnePhraseEach() {
    Desk desk(root_, book_);
    desk.open();
    CNarra_BoothView& v = desk.view();
    desk.at(60);  // phrase 3
    struct Case {
      int key;
      uint16_t phrase;
    } cases[] = {{Qt::Key_R, 4}, {Qt::Key_E, 3}, {Qt::Key_E, 2}, {Qt::Key_E, 1}};
    for (const Case& k : cases) {
      desk.audio.clearPlayed();
      desk.key(k.key);
      QCOMPARE(v.m_NowPhraseNo, k.phrase);
      QCOMPARE(Text(desk.c(id::kNowNo)), QString::number(k.phrase));
      QCOMPARE(v.m_NowPoint, kTable[k.phrase]);
      QCOMPARE(v.m_Flag_Run, 1);
      // The desk is locked while the phrase plays.
      for (int b : {id::kPlay, id::kRec, id::kPause, id::kHead, id::kUndo, id::kOpen})
        QVERIFY2(!desk.on(b), qPrintable(QString::number(b)));
      desk.playToEnd();
      QCOMPARE(v.m_Flag_Stop, 1);
      QVERIFY(desk.on(id::kPlay));
      // Exactly the book's bytes from the phrase start, all of its tone and nothing
      // of the next phrase.
      const std::vector<uint8_t> played = desk.audio.played();
      const uint32_t start = kTable[k.phrase];
      const uint32_t next = k.phrase + 1u < kTable.size() ? kTable[k.phrase + 1] : kLength;
      const uint32_t toneEnd = std::array<uint32_t, 5>{0, 66150, 176400, 308700, 396900}[k.phrase];
      QVERIFY2(played.size() >= toneEnd - start && played.size() <= next - start,
               qPrintable(QString("phrase %1 played %2 bytes").arg(k.phrase).arg(played.size())));
      QVERIFY(std::equal(played.begin(), played.end(), original_.begin() + start));
    }
    // BACK from phrase 1 reaches phrase 0 (the lead-in); BACK there and NEXT on the
    // last phrase play nothing.
    desk.key(Qt::Key_E);
    desk.playToEnd();
    QCOMPARE(v.m_NowPhraseNo, uint16_t(0));
    desk.audio.clearPlayed();
    desk.key(Qt::Key_E);
    QCOMPARE(v.m_Flag_Run, 0);
    QCOMPARE(v.m_NowPhraseNo, uint16_t(0));
    desk.at(80);
    desk.key(Qt::Key_R);
    QCOMPARE(v.m_Flag_Run, 0);
    QCOMPARE(v.m_NowPhraseNo, uint16_t(4));
    QVERIFY(desk.audio.played().empty());
    // NEXT while a phrase plays moves on and plays the next one.
    desk.at(10);
    desk.key(Qt::Key_R);
    desk.audio.deliver(2);
    QCoreApplication::processEvents();
    desk.key(Qt::Key_R);
    QCOMPARE(v.m_NowPhraseNo, uint16_t(3));
    QCOMPARE(v.m_Flag_Run, 1);
    desk.playToEnd();
    QCOMPARE(v.m_Flag_Stop, 1);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  void markAndMarkSearch() {
    Desk desk(root_, book_);
    desk.open();
    CNarra_BoothView& v = desk.view();
    QWidget* nowNo = desk.c(id::kNowNo);
    // MARK on phrases 1 and 3: a mark at the position, the phrase number on green.
    for (int tenths : {10, 60}) {
      desk.at(tenths);
      QCOMPARE(v.m_NowPhraseMark, 0);
      desk.key(Qt::Key_M);
      QCOMPARE(v.m_NowPhraseMark, 1);
      QCOMPARE(Back(nowNo), kGreen);
    }
    QCOMPARE(desk.info().mark_point, (std::vector<uint32_t>{44100, 264600}));

    // MARK search on: NEXT steps over the unmarked phrase 2; with no marked phrase
    // ahead it does nothing and plays nothing.
    desk.at(0);
    QCOMPARE(Back(nowNo), kBlack);
    desk.view().OnCommand(32794);
    QVERIFY(desk.view().CommandChecked(32794));
    QCOMPARE(Text(desk.c(id::kMarkSearchText)), QString("MARK"));
    for (uint16_t expected : {uint16_t(1), uint16_t(3)}) {
      desk.key(Qt::Key_R);
      QCOMPARE(v.m_NowPhraseNo, expected);
      QCOMPARE(v.m_NowPhraseMark, 1);
      QCOMPARE(v.m_Flag_Run, 1);
      desk.playToEnd();
    }
    desk.at(60);
    desk.key(Qt::Key_R);
    QCOMPARE(v.m_Flag_Run, 0);
    QCOMPARE(v.m_NowPhraseNo, uint16_t(3));
    desk.view().OnCommand(32794);
    QCOMPARE(Text(desk.c(id::kMarkSearchText)), QString());

    // Shift+E and the menu's previous / next MARK search once and leave it off.
    struct Case {
      bool key;
      int command;
      uint16_t from, to;
    } cases[] = {{true, 0, 3, 1}, {false, 32799, 1, 3}, {false, 32800, 3, 1}};
    for (const Case& k : cases) {
      desk.at(k.from == 3 ? 60 : 10);
      if (k.key)
        desk.key(Qt::Key_E, Qt::ShiftModifier);
      else
        desk.view().OnCommand(k.command);
      QCOMPARE(v.m_NowPhraseNo, k.to);
      QVERIFY(!static_cast<QCheckBox*>(desk.c(id::kMarkSearch))->isChecked());
      QCOMPARE(Text(desk.c(id::kMarkSearchText)), QString());
      desk.playToEnd();
    }
    // Plain E from phrase 3 is the next phrase back, marked or not.
    desk.at(60);
    desk.key(Qt::Key_E);
    QCOMPARE(v.m_NowPhraseNo, uint16_t(2));
    desk.playToEnd();

    // MARK on a phrase with two marks removes both.
    QCOMPARE(desk.engine.phrase.Set_Mark(88200, 1), base::kRcOk);
    desk.at(10);
    QCOMPARE(v.m_NowPhraseMark, 1);
    desk.key(Qt::Key_M);
    QCOMPARE(v.m_NowPhraseMark, 0);
    QCOMPARE(desk.info().mark_point, (std::vector<uint32_t>{264600}));

    // Clear all: No keeps the marks, Yes clears them.
    desk.at(60);
    desk.prompter.expect("マーク情報を全てクリアしてもよろしいですか？", platform::Answer::No);
    desk.view().OnCommand(32807);
    QCOMPARE(desk.info().mark_point.size(), size_t(1));
    QCOMPARE(Back(nowNo), kGreen);
    desk.prompter.expect("マーク情報を全てクリアしてもよろしいですか？", platform::Answer::Yes);
    desk.view().OnCommand(32807);
    QVERIFY(desk.info().mark_point.empty());
    QCOMPARE(v.m_NowPhraseMark, 0);
    QCOMPARE(Back(nowNo), kBlack);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  void markDuringARecordingGoesToTheTake() {
    Desk desk(root_, book_);
    desk.open();
    CNarra_BoothView& v = desk.view();
    // F with D held: recording from the position at once (phrase 3, not marked),
    // with the correction off (no calibration asked for).
    v.m_TestRecFlag = 2;
    desk.at(60);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &v;
    QKeyEvent dDown(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QString());
    QApplication::sendEvent(target, &dDown);
    desk.key(Qt::Key_F);
    QKeyEvent dUp(QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier, QString());
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &v, &dUp);
    QCOMPARE(v.m_Flag_Rec, 1);
    for (int i = 0; i < 10; ++i) {
      desk.audio.deliver(1);
      QCoreApplication::processEvents();
    }
    QVERIFY(v.m_NowPoint > 264600);
    desk.key(Qt::Key_M);
    QCOMPARE(v.m_NowPhraseMark, 1);
    QCOMPARE(Back(desk.c(id::kNowNo)), kGreen);
    QCOMPARE(desk.info().rec_mark_point.size(), size_t(1));
    QVERIFY(desk.info().mark_point.empty());  // the book's own marks are not touched
    desk.key(Qt::Key_H);
    desk.checkpointGone();
    QCOMPARE(v.m_Flag_Stop, 1);
    // The take's mark is the book's now, within the recorded stretch.
    QCOMPARE(desk.info().mark_point.size(), size_t(1));
    QVERIFY(desk.info().mark_point[0] > 264600);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  void cutRefusalsAndDecline() {
    Desk desk(root_, book_);
    desk.open();
    desk.prompter.expect("INフレーズを設定して下さい。", platform::Answer::Ok);
    desk.accelerator(Qt::Key_X);
    desk.at(30);
    desk.key(Qt::Key_Q);
    desk.key(Qt::Key_W);
    desk.prompter.expect("INとOUTが同フレーズなので切り取り出来ません。", platform::Answer::Ok);
    desk.accelerator(Qt::Key_X);
    desk.key(Qt::Key_W);  // OUT off
    desk.prompter.expect("2～ファイル末尾を切り取ります、よろしいですか？", platform::Answer::No);
    desk.accelerator(Qt::Key_X);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
    QCOMPARE(DataOf(bookPath()), original_);
    QCOMPARE(desk.view().m_InPhraseNo, uint16_t(2));
    QVERIFY(!desk.on(id::kUndo));
  }

  void cutWithOutUnsetEndsAtTheNewEnd() {
    Desk desk(root_, book_);
    desk.open();
    CNarra_BoothView& v = desk.view();
    desk.at(30);
    desk.key(Qt::Key_Q);
    desk.prompter.expect("2～ファイル末尾を切り取ります、よろしいですか？", platform::Answer::Yes);
    desk.accelerator(Qt::Key_X);
    desk.checkpointGone();
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
    // The book holds phrases 0 and 1; the desk stands at its new end.
    const std::vector<uint8_t> kept(original_.begin(), original_.begin() + kTable[2]);
    QCOMPARE(DataOf(bookPath()), kept);
    QCOMPARE(v.m_EndPoint, kTable[2]);
    QCOMPARE(v.m_NowPoint, v.m_EndPoint);
    QCOMPARE(desk.info().phrase_point, (std::vector<uint32_t>{0, 17640}));
    QCOMPARE(v.m_NowPhraseNo, uint16_t(1));
    QCOMPARE(Text(desk.c(id::kTotalTime)), QString("0:00:02"));
    QCOMPARE(Text(desk.c(id::kNowTime)), QString("0:00:02/"));
    QCOMPARE(v.m_InPhraseNo, kNone);
    QCOMPARE(v.m_OutPhraseNo, kNone);
    QCOMPARE(Text(desk.c(id::kInNo)), QString("-"));
    QCOMPARE(Text(desk.c(id::kOutNo)), QString("-"));
    // The cut can be undone.
    QCOMPARE(v.m_Undo_Kind, 2);
    QVERIFY(desk.on(id::kUndo));
    QCOMPARE(DataOf(bookPath() + ".bak"), original_);
    // The mark file beside it holds the new table.
    std::ifstream mrk(book_ + "/a.mrk");
    const std::string marks((std::istreambuf_iterator<char>(mrk)),
                            std::istreambuf_iterator<char>());
    QVERIFY2(marks.find("17640") != std::string::npos && marks.find("105840") == std::string::npos,
             marks.c_str());
  }

  void cutWithOutSetAndRecall() {
    Desk desk(root_, book_);
    desk.open();
    CNarra_BoothView& v = desk.view();
    desk.at(10);
    desk.key(Qt::Key_Q);
    desk.at(60);
    desk.key(Qt::Key_W);
    desk.key(Qt::Key_W);  // flagged: a cut takes the range all the same
    desk.prompter.expect("1～2フレーズを切り取ります、よろしいですか？", platform::Answer::Yes);
    desk.view().OnCommand(32789);
    desk.checkpointGone();
    QCOMPARE(desk.prompter.pending(), size_t(0));
    // Phrases 1 and 2 are gone; the desk stands on the phrase that followed them.
    std::vector<uint8_t> kept(original_.begin(), original_.begin() + kTable[1]);
    kept.insert(kept.end(), original_.begin() + kTable[3], original_.end());
    QCOMPARE(DataOf(bookPath()), kept);
    const uint32_t removed = kTable[3] - kTable[1];
    QCOMPARE(desk.info().phrase_point, (std::vector<uint32_t>{0, 17640, kTable[4] - removed}));
    QCOMPARE(v.m_NowPoint, uint32_t(17640));
    QCOMPARE(v.m_NowPhraseNo, uint16_t(1));
    QCOMPARE(v.m_OutToEnd, 0);
    QCOMPARE(Back(desk.c(id::kOutNo)) == kRed, false);

    // Shift+Z recalls the range of the cut: IN is the phrase that followed it.
    desk.at(0);
    desk.accelerator(Qt::Key_Z);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
    QCOMPARE(v.m_InPhraseNo, uint16_t(1));
    QCOMPARE(Text(desk.c(id::kInNo)), QString("1"));
    QCOMPARE(v.m_NowPoint, uint32_t(17640));
    QCOMPARE(v.m_NowPhraseNo, uint16_t(1));
    QCOMPARE(desk.info().in_phrase_no, v.m_InPhraseNo);
    QCOMPARE(desk.info().out_phrase_no, v.m_OutPhraseNo);
  }

  void recallRefusedWhenTheLastEditIsGone() {
    Desk desk(root_, book_);
    desk.open();
    desk.at(30);
    desk.key(Qt::Key_Q);
    desk.prompter.expect("ファイル末尾を切り取ります", platform::Answer::Yes);
    desk.accelerator(Qt::Key_X);
    desk.checkpointGone();
    // The last edit began at phrase 2, which the cut removed.
    desk.prompter.expect("前回編集時のIN・OUTフレーズを呼び出せません。", platform::Answer::Ok);
    desk.accelerator(Qt::Key_Z);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
    QCOMPARE(desk.view().m_InPhraseNo, kNone);
  }

  void splitWithShiftD() {
    Desk desk(root_, book_);
    desk.open();
    CNarra_BoothView& v = desk.view();
    // At 0 and at the end Shift+D asks nothing and splits nothing.
    for (int tenths : {0, 100}) {
      desk.at(tenths);
      QVERIFY(!v.CommandEnabled(32809));
      desk.key(Qt::Key_D, Qt::ShiftModifier);
      QCOMPARE(desk.prompts(), Texts{});
      QCOMPARE(desk.info().phrase_point, kTable);
      QCOMPARE(v.m_Flag_Run, 0);
    }
    // At a phrase start: the question, then the refusal.
    desk.at(24);
    QVERIFY(v.CommandEnabled(32809));
    desk.prompter.expect("2フレーズを分割しますか？", platform::Answer::Yes);
    desk.prompter.expect("フレーズ先頭のため分割できません。", platform::Answer::Ok);
    desk.key(Qt::Key_D, Qt::ShiftModifier);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(desk.info().phrase_point, kTable);
    QCOMPARE(v.m_InPhraseNo, kNone);
    // Declined: nothing changes.
    desk.at(10);
    desk.prompter.expect("1フレーズを分割しますか？", platform::Answer::No);
    desk.key(Qt::Key_D, Qt::ShiftModifier);
    QCOMPARE(desk.info().phrase_point, kTable);

    // In the middle of phrase 1: the second half is phrase 2, IN on it, OUT after it.
    desk.prompter.expect("1フレーズを分割しますか？", platform::Answer::Yes);
    desk.key(Qt::Key_D, Qt::ShiftModifier);
    QCOMPARE(desk.info().phrase_point,
             (std::vector<uint32_t>{0, 17640, 44100, 105840, 216090, 330750}));
    QCOMPARE(v.m_NowPhraseNo, uint16_t(2));
    QCOMPARE(Text(desk.c(id::kNowNo)), QString("2"));
    QCOMPARE(v.m_InPhraseNo, uint16_t(2));
    QCOMPARE(v.m_OutPhraseNo, uint16_t(3));
    QCOMPARE(Text(desk.c(id::kInNo)), QString("2"));
    QCOMPARE(Text(desk.c(id::kOutNo)), QString("3"));
    QCOMPARE(desk.info().in_phrase_no, uint16_t(2));
    QCOMPARE(desk.info().out_phrase_no, uint16_t(3));
    // With IN and OUT set the split is off until they are cleared.
    desk.at(30);
    QVERIFY(!v.CommandEnabled(32809));
    desk.prompter.clear();
    desk.key(Qt::Key_D, Qt::ShiftModifier);
    QCOMPARE(desk.prompts(), Texts{});

    // In the last phrase: OUT stays unset.
    desk.key(Qt::Key_Q);  // IN off
    desk.key(Qt::Key_W);  // OUT flagged
    desk.key(Qt::Key_W);  // OUT off
    QCOMPARE(v.m_OutPhraseNo, kNone);
    desk.at(80);
    desk.prompter.expect("5フレーズを分割しますか？", platform::Answer::Yes);
    desk.key(Qt::Key_D, Qt::ShiftModifier);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(desk.info().phrase_point.back(), uint32_t(352800));
    QCOMPARE(v.m_NowPhraseNo, uint16_t(6));
    QCOMPARE(v.m_InPhraseNo, uint16_t(6));
    QCOMPARE(v.m_OutPhraseNo, kNone);
    QCOMPARE(Text(desk.c(id::kOutNo)), QString("-"));
    // The book file itself is untouched and no undo checkpoint was taken.
    QCOMPARE(DataOf(bookPath()), original_);
    QVERIFY(!desk.on(id::kUndo));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  void menuRulesWhileStoppedAndPlaying() {
    Desk desk(root_, book_);
    CNarra_BoothView& v = desk.view();
    const int all[] = {32794, 32800, 32799, 32807, 32788, 32789, 32809};
    // No file.
    for (int c : all) QVERIFY2(!v.CommandEnabled(c), qPrintable(QString::number(c)));
    desk.open();
    desk.at(10);
    struct Row {
      const char* state;
      bool on[7];
    };
    auto check = [&](const Row& r) {
      for (int i = 0; i < 7; ++i)
        QVERIFY2(v.CommandEnabled(all[i]) == r.on[i],
                 qPrintable(QString("%1: %2").arg(r.state).arg(all[i])));
    };
    check({"stopped", {true, true, true, true, true, true, true}});
    desk.key(Qt::Key_Q);
    check({"stopped with IN", {true, true, true, true, true, true, false}});
    desk.key(Qt::Key_Q);
    desk.key(Qt::Key_Space);
    check({"playing", {true, false, false, false, false, false, false}});
    desk.key(Qt::Key_G);
    check({"paused", {true, false, false, false, false, false, false}});
    desk.key(Qt::Key_H);
    desk.at(10);
    desk.key(Qt::Key_R);  // a phrase playing: BACK and NEXT stay
    check({"phrase playing", {true, true, true, false, false, false, false}});
    desk.playToEnd();
    check({"stopped after the phrase", {true, true, true, true, true, true, true}});
    // The menu shows the rules when it opens.
    QAction* cut = desk.frame->action(32789);
    desk.frame->UpdateMenu(qobject_cast<QMenu*>(cut->parent()));
    QVERIFY(cut->isEnabled());
  }
};

QTEST_MAIN(PhraseCommandsTest)
#include "phrase_commands_test.moc"
