// The desk's recording transport on the offscreen platform with the simulated devices
// (manual clock, the microphone playing a generated speech file): a recording from the
// stopped desk through standby to the file update, the limited overwrite that ends by
// itself with its post-roll, a take replacing IN..OUT and an insert driven from the
// keys, the direct start with D held, the record-start checks, and undo after two
// changes. Each case checks the book file, the mark file and the desk against each
// other.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/status_panel.h"
#include "support/desk_fixture.h"

using app::CNarra_BoothView;
using app::StatusPanel;
namespace id = app::id;

namespace {

constexpr uint32_t kBlock = 4410;

using desk_test::Phrases;
using desk_test::ReadAll;
using desk_test::WriteWav;

using desk_test::DataOf;

// The phrase table of a mark file (the lines after the "phrase information" line).
std::vector<uint32_t> MarkFileTable(const std::string& path) {
  std::istringstream in(ReadAll(path));
  std::vector<uint32_t> table;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("phrase information", 0) == 0)
      inTable = true;
    else if (inTable && !line.empty())
      table.push_back(uint32_t(std::stoul(line)));
  }
  return table;
}

// One desk over a book folder with its file open; the microphone plays mic.wav once,
// then silence.
struct Desk : desk_test::Desk {
  Desk(const std::string& root, const std::string& folder, const std::string& mic)
      : desk_test::Desk(root, folder, Options(mic)) {}
  static desk_test::DeskOptions Options(const std::string& mic) {
    desk_test::DeskOptions o;
    o.audio = desk_test::MicFile(mic);
    // The last test recording failed: recording is allowed with neutral correction.
    o.testRecFlag = 2;
    o.checkpointMs = 10;
    o.open = desk_test::DeskOptions::Open::Selected;
    return o;
  }
  // Press and release, each to the focus widget of its moment.
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    send(QEvent::KeyPress, k, m);
    send(QEvent::KeyRelease, k, m);
  }
  // The desk takes keys again once the undo checkpoint has gone.
  bool checkpointOver() {
    return QTest::qWaitFor([&] { return frame->isEnabled() && !view().checkpointShown(); }, 3000);
  }
  std::vector<uint32_t> table() {
    std::vector<uint32_t> t;
    engine.phrase.Get_Phrase_List(t);
    return t;
  }
  void moveTo(uint32_t point) { view().OnWaveformClick(int(point / kBlock)); }
  std::string mark() const { return book.substr(0, book.size() - 4) + ".mrk"; }
  // The book, the mark file and the desk agree.
  void checkAgree() {
    const std::string data = DataOf(book);
    QCOMPARE(uint32_t(data.size()), view().m_EndPoint);
    QCOMPARE(MarkFileTable(mark()), table());
    uint16_t no = 0xFFFF;
    int32_t carries = 0;
    QCOMPARE(engine.phrase.Get_PhraseNo(view().m_NowPoint, no, carries), base::kRcOk);
    QCOMPARE(view().m_NowPhraseNo, no);
    QCOMPARE(text(id::kNowNo), QString::number(no));
    QCOMPARE(view().m_TotalSec, int(data.size() / 44100));
  }
};

// The book: 10 s, four phrases of tone between silences.
const std::initializer_list<int> kBook = {5, 10, 10, 15, 10, 20, 6, 14, 10};
// The narrator: 1 s of speech, 0.6 s pause, 1 s of speech, then silence.
const std::initializer_list<int> kSpeech = {1, 10, 6, 10, 40};

}  // namespace

class TransportTest : public QObject {
  Q_OBJECT

 private:
  std::string root_, folder_, mic_;
  std::unique_ptr<QTemporaryDir> dir_;

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    root_ = dir_->path().toStdString();
    folder_ = root_ + "/book";
    mic_ = root_ + "/mic.wav";
    std::filesystem::create_directories(folder_);
    WriteWav(folder_ + "/a.wav", Phrases(kBook));
    WriteWav(mic_, Phrases(kSpeech, 80));
  }
  void cleanup() { dir_.reset(); }

  // F from the stopped desk: standby (meters live, nothing written), F again: the
  // recording runs past the end of the book, H: the file update.
  void recordingThroughStandbyEndsWithTheFileUpdate() {
    Desk desk(root_, folder_, mic_);
    CNarra_BoothView& v = desk.view();
    const std::string before = DataOf(desk.book);
    const size_t phrasesBefore = desk.table().size();
    desk.key(Qt::Key_V);  // TAIL: the recording continues the book
    desk.key(Qt::Key_F);
    QCOMPARE(v.m_Flag_Rec, 1);
    QCOMPARE(v.m_Flag_Pause, 1);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kRecPaused));
    QVERIFY(!v.enabled(id::kPlay));
    desk.deliver(8);
    QVERIFY2(v.m_InputLevel > -40, qPrintable(QString::number(v.m_InputLevel)));
    QCOMPARE(DataOf(desk.book), before);  // standby writes nothing
    QCOMPARE(v.m_EndPoint, uint32_t(before.size()));

    desk.key(Qt::Key_F);
    QCOMPARE(v.m_Flag_Pause, 0);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kRecording));
    desk.deliver(31);  // the first buffer after a start is never stored
    QCOMPARE(v.m_EndPoint, uint32_t(before.size()) + 30 * kBlock);
    QCOMPARE(desk.text(id::kTotalTime), QString("0:00:13"));
    QCOMPARE(desk.text(id::kNowTime), QString("0:00:13/"));
    QVERIFY(v.m_NowPhraseNo >= phrasesBefore);  // speech after silence: new phrases counted
    // G pauses (nothing written), G resumes (the first buffer after it is dropped).
    desk.key(Qt::Key_G);
    QCOMPARE(v.m_Flag_Pause, 1);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kRecPaused));
    desk.deliver(5);
    QCOMPARE(v.m_EndPoint, uint32_t(before.size()) + 30 * kBlock);
    desk.key(Qt::Key_G);
    QCOMPARE(v.m_Flag_Pause, 0);
    desk.deliver(6);
    QCOMPARE(v.m_EndPoint, uint32_t(before.size()) + 35 * kBlock);

    desk.key(Qt::Key_H);
    QCOMPARE(v.m_Flag_Stop, 1);
    QCOMPARE(v.m_Flag_Rec, 0);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kStopped));
    QCOMPARE(v.m_InputLevel, -100);
    // The checkpoint is shown with the desk disabled, then the desk is back.
    QVERIFY(v.checkpointShown());
    QVERIFY(!desk.frame->isEnabled());
    desk.key(Qt::Key_D);  // the desk takes no key meanwhile
    QCOMPARE(v.m_Flag_Run, 0);
    QVERIFY(desk.checkpointOver());
    const std::string after = DataOf(desk.book);
    QCOMPARE(after.size(), before.size() + 35 * kBlock);
    QCOMPARE(after.substr(0, before.size()), before);
    QVERIFY(after.substr(before.size()) != std::string(after.size() - before.size(), '\0'));
    QVERIFY(desk.table().size() >= phrasesBefore + 2);
    desk.checkAgree();
    QVERIFY(v.enabled(id::kUndo));
    QVERIFY(std::filesystem::exists(desk.book + ".bak"));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // Closing the studio while the undo checkpoint shows ends cleanly, with the take kept.
  void closingDuringTheCheckpoint() {
    std::string book;
    std::string recorded;
    {
      Desk desk(root_, folder_, mic_);
      desk.view().m_CheckpointMs = 60000;
      desk.key(Qt::Key_F);
      desk.key(Qt::Key_F);
      desk.deliver(6);
      desk.key(Qt::Key_H);
      QVERIFY(desk.view().checkpointShown());
      book = desk.book;
      recorded = DataOf(book);
    }
    QCOMPARE(DataOf(book), recorded);
  }

  // IN at phrase 1, OUT at phrase 2 pressed twice (red): the pre-roll counts down,
  // the take fills IN..OUT, stops by itself and plays the OUT phrase.
  void limitedOverwriteEndsByItselfWithItsPostRoll() {
    Desk desk(root_, folder_, mic_);
    CNarra_BoothView& v = desk.view();
    const std::string before = DataOf(desk.book);
    const std::vector<uint32_t> t = desk.table();
    QVERIFY(t.size() >= 4);
    const uint32_t in = t[1], out = t[2], outLength = t[3] - t[2];
    desk.moveTo(in);
    desk.key(Qt::Key_Q);
    desk.moveTo(out);
    desk.key(Qt::Key_W);
    desk.key(Qt::Key_W);
    QCOMPARE(v.m_OutToEnd, 1);
    QCOMPARE(v.GetRecMode(), 8);
    desk.key(Qt::Key_F);
    desk.key(Qt::Key_F);
    QCOMPARE(v.m_Flag_Rec, 1);
    QCOMPARE(v.m_InputLevel, -100);  // the pre-roll comes first
    QVERIFY(desk.deliverUntil([&] { return desk.run().m_State == base::kStateCapture; }));
    QCOMPARE(desk.engine.manager.BeepLog().size(), size_t(3));
    QVERIFY(desk.deliverUntil([&] { return desk.run().m_State == base::kStateLimitedPostRoll; }));
    desk.audio.clearPlayed();
    QVERIFY(desk.deliverUntil([&] { return v.m_Flag_Stop == 1; }));
    QVERIFY(desk.checkpointOver());
    // What played after the take: the OUT phrase without its last 0.1 s.
    const std::vector<uint8_t> played = desk.audio.played();
    QCOMPARE(played.size(), size_t(outLength - kBlock));
    QVERIFY(std::memcmp(played.data(), before.data() + out, played.size()) == 0);
    // The book: same length, only IN..OUT changed.
    const std::string after = DataOf(desk.book);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.substr(0, in), before.substr(0, in));
    QCOMPARE(after.substr(out), before.substr(out));
    QVERIFY(after.substr(in, out - in) != before.substr(in, out - in));
    QCOMPARE(v.m_InPhraseNo, uint16_t(0xFFFF));
    QCOMPARE(v.m_OutPhraseNo, uint16_t(0xFFFF));
    QCOMPARE(desk.text(id::kInNo), QString("-"));
    QCOMPARE(desk.text(id::kOutNo), QString("-"));
    desk.checkAgree();
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // A take of any length replaces IN..OUT (mode 9) or goes in before IN (mode 13).
  void takesFromTheKeys_data() {
    QTest::addColumn<int>("inPhrase");
    QTest::addColumn<int>("outPhrase");
    QTest::addColumn<int>("mode");
    QTest::newRow("replace IN..OUT") << 1 << 3 << 9;
    QTest::newRow("insert before IN") << 2 << 2 << 13;
  }
  void takesFromTheKeys() {
    QFETCH(int, inPhrase);
    QFETCH(int, outPhrase);
    QFETCH(int, mode);
    Desk desk(root_, folder_, mic_);
    CNarra_BoothView& v = desk.view();
    const std::string before = DataOf(desk.book);
    const std::vector<uint32_t> t = desk.table();
    const uint32_t in = t[size_t(inPhrase)], out = t[size_t(outPhrase)];
    desk.moveTo(in);
    desk.key(Qt::Key_Q);
    desk.moveTo(out);
    desk.key(Qt::Key_W);
    QCOMPARE(v.GetRecMode(), mode);
    desk.key(Qt::Key_F);
    desk.key(Qt::Key_F);
    QVERIFY(desk.deliverUntil([&] { return desk.run().m_State == base::kStateCapture; }));
    desk.deliver(26);  // 25 buffers stored
    desk.key(Qt::Key_H);
    QCOMPARE(v.m_Flag_Stop, 1);
    QVERIFY(desk.checkpointOver());
    const std::string after = DataOf(desk.book);
    const uint32_t take = uint32_t(after.size() + (out - in) - before.size());
    QCOMPARE(take, 25 * kBlock);
    QCOMPARE(after.substr(0, in), before.substr(0, in));
    QCOMPARE(after.substr(in + take), before.substr(out));
    QCOMPARE(v.m_InPhraseNo, uint16_t(0xFFFF));
    QCOMPARE(desk.text(id::kOutNo), QString("-"));
    desk.checkAgree();
    // The audio behind the take moved with its phrases.
    const std::vector<uint32_t> now = desk.table();
    QCOMPARE(now.back(), t.back() + take - (out - in));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // F with D held records at once from the position; with only IN set it does nothing.
  void directStartWithDHeld() {
    Desk desk(root_, folder_, mic_);
    CNarra_BoothView& v = desk.view();
    const std::string before = DataOf(desk.book);
    desk.moveTo(3 * 44100);
    desk.send(QEvent::KeyPress, Qt::Key_D);  // D held: PLAY starts
    QCOMPARE(v.m_Flag_Run, 1);
    desk.key(Qt::Key_F);  // STOP, then the recording at once
    desk.send(QEvent::KeyRelease, Qt::Key_D);
    QCOMPARE(v.m_Flag_Rec, 1);
    QCOMPARE(v.m_Flag_Pause, 0);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kRecording));
    QCOMPARE(desk.run().m_Mode, int32_t(base::kModeOverwrite));
    QCOMPARE(QApplication::focusWidget(), v.control(id::kRec));
    const uint32_t start = v.m_NowPoint - v.m_NowPoint % kBlock;
    desk.deliver(11);
    desk.key(Qt::Key_H);
    QVERIFY(desk.checkpointOver());
    const std::string after = DataOf(desk.book);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.substr(0, start), before.substr(0, start));
    QCOMPARE(after.substr(start + 10 * kBlock), before.substr(start + 10 * kBlock));
    QVERIFY(after.substr(start, 10 * kBlock) != before.substr(start, 10 * kBlock));
    desk.checkAgree();

    // Only IN set (mode 10): D+F starts nothing.
    desk.key(Qt::Key_Q);
    desk.send(QEvent::KeyPress, Qt::Key_D);
    desk.key(Qt::Key_F);
    desk.send(QEvent::KeyRelease, Qt::Key_D);
    QCOMPARE(v.m_Flag_Rec, 0);
    desk.key(Qt::Key_H);
    QCOMPARE(v.m_Flag_Stop, 1);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // The calibration state and OUT before the phrase decide whether REC may start.
  void recordStartChecks_data() {
    QTest::addColumn<int>("testRecFlag");
    QTest::addColumn<bool>("noiseMeasured");
    QTest::addColumn<QString>("question");
    QTest::newRow("nothing calibrated")
        << 0 << false << QString::fromUtf8("騒音測定を実行する必要があります");
    QTest::newRow("test recording passed, no noise since start-up")
        << 1 << false << QString::fromUtf8("騒音測定を実行する必要があります");
    QTest::newRow("noise measured, no test recording")
        << 0 << true << QString::fromUtf8("テスト録音を実行する必要があります");
  }
  void recordStartChecks() {
    QFETCH(int, testRecFlag);
    QFETCH(bool, noiseMeasured);
    QFETCH(QString, question);
    Desk desk(root_, folder_, mic_);
    CNarra_BoothView& v = desk.view();
    v.m_TestRecFlag = testRecFlag;
    v.m_NoiseMeasured = noiseMeasured;
    desk.prompter.expect(question.toStdString(), platform::Answer::No);
    desk.key(Qt::Key_F);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(v.m_Flag_Rec, 0);
    QCOMPARE(v.m_Flag_Stop, 1);
    QCOMPARE(desk.run().m_State, int32_t(base::kStateIdle));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  void outBeforeThePhraseRefusesTheRecording() {
    Desk desk(root_, folder_, mic_);
    CNarra_BoothView& v = desk.view();
    const std::vector<uint32_t> t = desk.table();
    desk.moveTo(t[1]);
    desk.key(Qt::Key_W);  // OUT only: mode 12 from the position
    desk.moveTo(t[2]);
    QCOMPARE(v.GetRecMode(), 12);
    desk.prompter.expect("OUTフレーズより現在フレーズの方が大きいため録音出来ません。",
                         platform::Answer::Ok);
    desk.key(Qt::Key_F);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(v.m_Flag_Rec, 0);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // Two recordings, then UNDO: the book is back as after the first; a second undo is
  // refused.
  void undoAfterTwoChanges() {
    Desk desk(root_, folder_, mic_);
    CNarra_BoothView& v = desk.view();
    QVERIFY(!v.enabled(id::kUndo));
    auto record = [&](uint32_t at) {
      desk.moveTo(at);
      desk.key(Qt::Key_F);
      desk.key(Qt::Key_F);
      desk.deliver(9);
      desk.key(Qt::Key_H);
      QVERIFY(desk.checkpointOver());
    };
    record(1 * 44100);
    const std::string afterFirst = DataOf(desk.book);
    const std::string markFirst = ReadAll(desk.mark());
    record(6 * 44100);
    QVERIFY(DataOf(desk.book) != afterFirst);
    QVERIFY(v.enabled(id::kUndo));

    desk.prompter.expect("録音前の状態に戻します。", platform::Answer::Yes);
    desk.key(Qt::Key_U);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(DataOf(desk.book), afterFirst);
    QCOMPARE(ReadAll(desk.mark()), markFirst);
    QCOMPARE(v.m_Undo_Kind, 0);
    QCOMPARE(v.m_NowPoint, 0u);
    QVERIFY(!v.enabled(id::kUndo));
    desk.checkAgree();
    // U with UNDO disabled does nothing; the command itself refuses.
    desk.key(Qt::Key_U);
    QCOMPARE(desk.prompter.prompts().size(), size_t(1));
    desk.prompter.expect("復元可能なファイルが存在しません。\nUNDOを中止します。",
                         platform::Answer::Ok);
    v.OnUndoButton();
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(DataOf(desk.book), afterFirst);
    // Not stopped: refused with its own message.
    desk.key(Qt::Key_D);
    desk.prompter.expect("停止中でないため、ファイルの復元は実行できません。",
                         platform::Answer::Ok);
    v.OnUndoButton();
    QCOMPARE(desk.prompter.pending(), size_t(0));
    desk.key(Qt::Key_H);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // Declining the undo question leaves the book and the desk as they were.
  void declinedUndoKeepsTheBook() {
    Desk desk(root_, folder_, mic_);
    CNarra_BoothView& v = desk.view();
    desk.moveTo(2 * 44100);
    desk.key(Qt::Key_F);
    desk.key(Qt::Key_F);
    desk.deliver(6);
    desk.key(Qt::Key_H);
    QVERIFY(desk.checkpointOver());
    const std::string recorded = DataOf(desk.book);
    desk.prompter.expect("録音前の状態に戻します。", platform::Answer::No);
    desk.key(Qt::Key_U);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(DataOf(desk.book), recorded);
    QVERIFY(v.enabled(id::kUndo));
    // The desk still plays the book.
    desk.key(Qt::Key_D);
    QCOMPARE(v.m_Flag_Run, 1);
    desk.deliver(5);
    desk.key(Qt::Key_H);
    QCOMPARE(v.m_Flag_Stop, 1);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // A playback that ran to the end of the book by itself, then another from a second
  // before the end: the second plays its second too (ten buffers), as the first did.
  void playsToTheEndTwice() {
    Desk desk(root_, folder_, mic_);
    CNarra_BoothView& v = desk.view();
    for (int run = 1; run <= 2; ++run) {
      desk.moveTo(v.m_EndPoint - 44100);
      desk.key(Qt::Key_D);
      QCOMPARE(v.m_Flag_Run, 1);
      int delivered = 0;
      while (v.m_Flag_Stop != 1 && delivered < 100) {
        desk.deliver(1);
        ++delivered;
      }
      QVERIFY2(delivered >= 10,
               qPrintable(QString("run %1 ended after %2 buffers").arg(run).arg(delivered)));
      QCOMPARE(v.m_NowPoint, v.m_EndPoint);
    }
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }
};

QTEST_MAIN(TransportTest)
#include "transport_test.moc"
