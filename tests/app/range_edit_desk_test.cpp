// The range edits on the waveform selection in the desk (offscreen, simulated devices
// with the manual clock): the texts of the questions and of the refusals, delete with
// the Del key (the phrases and marks follow, the position at the old start, the
// selection gone), the volume through dialog 183 (the single-precision arithmetic:
// x0.9 on 10 gives 8), silencing with the filter's stored room noise repeated in every
// 0.1 s chunk, a zero-length selection, the menu rule; undo after each edit gives the
// book back byte for byte. And the two level meters fed by playback and recording.
//
// The book of the edit cases: five phrases found by silence (0.4 s separation).
//   phrase 0: 0..17640 (lead-in silence)  phrase 1: 17640..105840 (tone 0.5-1.5 s)
//   phrase 2: 105840..216090 (2.5-4.0 s)  phrase 3: 216090..330750 (5.0-7.0 s)
//   phrase 4: 330750..441000 (7.6-9.0 s)

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "correction/ui/level_meter.h"
#include "correction/ui/volume_dialog.h"
#include "phrase/ui/waveform_ctrl.h"
#include "support/desk_fixture.h"

using app::CNarra_BoothView;
using phrase::CWaveformCtrl;
namespace id = app::id;

namespace {

constexpr uint16_t kNone = 0xFFFF;
const std::vector<uint32_t> kTable = {0, 17640, 105840, 216090, 330750};

using desk_test::Phrases;
using desk_test::ReadAll;
using desk_test::WriteWav;

// The samples of a 44-byte-header WAV file.
std::vector<int16_t> SamplesOf(const std::string& path) {
  const std::string all = ReadAll(path);
  std::vector<int16_t> out(all.size() < 44 ? 0 : (all.size() - 44) / 2);
  if (!out.empty()) std::memcpy(out.data(), all.data() + 44, out.size() * 2);
  return out;
}

// One desk over a book folder with its first file open; the microphone plays mic
// (when given) once.
struct Desk : desk_test::Desk {
  Desk(const std::string& root, const std::string& folder, const std::string& mic = {})
      : desk_test::Desk(root, folder, Options(mic)) {}
  static desk_test::DeskOptions Options(const std::string& mic) {
    desk_test::DeskOptions o = desk_test::Editing();
    o.audio = desk_test::MicFile(mic);
    o.failOnUnexpectedPrompt = true;
    o.testRecFlag = 2;  // recording allowed with neutral correction
    o.open = desk_test::DeskOptions::Open::FirstRow;
    return o;
  }
  CWaveformCtrl& wave() { return *view().waveform(); }
  correction::LevelMeter& meter(int i) { return *view().levelMeter(i); }
  // A click on the waveform at a column (the view is not scrolled), with Shift or not.
  void click(int column, bool shift) {
    const Qt::KeyboardModifiers m = shift ? Qt::ShiftModifier : Qt::NoModifier;
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(column, 60), wave().mapToGlobal(QPointF(column, 60)),
                    Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, m);
      QApplication::sendEvent(&wave(), &e);
    }
  }
  // Clicks at from, Shift+clicks at to.
  void select(int from, int to) {
    click(from, false);
    click(to, true);
  }
  void selection(uint32_t& start, uint32_t& end, uint32_t& moving) {
    QCOMPARE(wave().GetSelection(start, end, moving), 1);
  }
  // UNDO, answered Yes: the book is restored and opened again.
  void undo() {
    prompter.expect("フレーズカット前の状態に戻します。", platform::Answer::Yes);
    view().OnUndoButton();
    QCOMPARE(prompter.pending(), size_t(0));
  }
  // Dialog 183 as the next modal window: keeps its selection text in volumeText,
  // picks a row and presses OK (row -1: Cancel).
  void answerVolume(int row) {
    volumeText = "(not shown)";
    QTimer::singleShot(0, [this, row] {
      auto* d = qobject_cast<correction::CVolumeDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      volumeText = static_cast<QLabel*>(d->control(1128))->text().toStdString();
      if (row < 0) {
        d->cancelButton()->click();
        return;
      }
      d->list()->setCurrentRow(row);
      d->okButton()->click();
    });
  }

  std::string volumeText;
};

// A book of constant-magnitude samples (+v, -v by turns), seconds long.
std::vector<int16_t> Flat(int v, int seconds) {
  std::vector<int16_t> out(size_t(seconds) * 22050);
  for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(i % 2 ? -v : v);
  return out;
}

}  // namespace

class RangeEditDeskTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::string root_, folder_;

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    root_ = dir_->path().toStdString();
    folder_ = root_ + "/book";
    std::filesystem::create_directories(folder_);
  }
  void cleanup() { dir_.reset(); }

  void rangeTexts() {
    struct Case {
      uint32_t start, end;
      const char* text;
    };
    const Case cases[] = {
        {10 * 4410, 25 * 4410, "選択範囲 1.5秒（0:00:01.0～0:00:02.5）"},
        {10 * 4410, 10 * 4410, "選択範囲 0.0秒（0:00:01.0～0:00:01.0）"},
        {0, 37234 * 4410, "選択範囲 3723.4秒（0:00:00.0～1:02:03.4）"},
        {5999 * 4410, 6000 * 4410, "選択範囲 0.1秒（0:09:59.9～0:10:00.0）"},
    };
    for (const Case& c : cases)
      QCOMPARE(QString::fromStdString(CNarra_BoothView::RangeText(c.start, c.end)),
               QString::fromUtf8(c.text));
  }

  void refusalsAndTheMenuRule() {
    WriteWav(folder_ + "/a.wav",
             Phrases({5, 10, 10, 15, 10, 20, 6, 14, 10}, {4000, 8000, 12000, 16000}));
    Desk desk(root_, folder_);
    CNarra_BoothView& v = desk.view();
    const std::string before = ReadAll(desk.book);
    // No selection: each command says so and nothing else happens.
    const char* noDelete =
        "波形上で削除範囲が指定されていません。\nShiftキー＋クリックで範囲を選択してください。";
    const char* noAdjust =
        "波形上で音圧の調整範囲が指定されていません。\nShiftキー＋クリックで範囲を選択してください"
        "。";
    for (auto [command, text] :
         {std::pair{32818, noDelete}, std::pair{32816, noDelete}, std::pair{32821, noAdjust},
          std::pair{32823, noAdjust}, std::pair{32822, noAdjust}, std::pair{32824, noAdjust}}) {
      desk.prompter.expect(text, platform::Answer::Ok);
      v.OnCommand(command);
      QCOMPARE(desk.prompter.pending(), size_t(0));
    }
    // Declined: nothing changes.
    desk.select(10, 25);
    desk.prompter.expect("選択範囲 1.5秒（0:00:01.0～0:00:02.5）を削除します。よろしいですか？",
                         platform::Answer::No);
    v.OnCommand(32818);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(ReadAll(desk.book), before);
    QVERIFY(!std::filesystem::exists(desk.book + ".bak"));
    desk.answerVolume(-1);
    v.OnCommand(32821);
    QCOMPARE(QString::fromStdString(desk.volumeText),
             QString::fromUtf8("選択範囲 1.5秒（0:00:01.0～0:00:02.5）の音圧を調整します。"));
    QCOMPARE(ReadAll(desk.book), before);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));

    // The menu rule: a file, stopped, editable.
    for (int c : {32818, 32821, 32822}) QVERIFY(v.CommandEnabled(c));
    v.m_Flag_Stop = 0;
    QVERIFY(!v.CommandEnabled(32818));
    v.OnCommand(32818);  // and the handler does nothing either (no question)
    v.m_Flag_Stop = 1;
    v.m_PlayOnly = 1;
    QVERIFY(!v.CommandEnabled(32821));
    v.m_PlayOnly = 0;
    v.m_EditLock = 1;
    QVERIFY(!v.CommandEnabled(32822));
    v.m_EditLock = 0;
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  void deleteShiftsPhrasesAndMarksAndUndoes() {
    WriteWav(folder_ + "/a.wav",
             Phrases({5, 10, 10, 15, 10, 20, 6, 14, 10}, {4000, 8000, 12000, 16000}));
    Desk desk(root_, folder_);
    CNarra_BoothView& v = desk.view();
    QCOMPARE(desk.engine.phrase.Info().phrase_point, kTable);
    // Marks at 2.0 s (inside the range to go) and at 5.5 s.
    const std::vector<uint32_t> marks = {20 * 4410, 55 * 4410};
    for (uint32_t mark : marks) {
      v.OnWaveformClick(int(mark / 4410));
      v.OnMarkButton();
    }
    QCOMPARE(desk.engine.phrase.Info().mark_point, marks);
    const std::string before = ReadAll(desk.book);
    const std::vector<int16_t> samples = SamplesOf(desk.book);

    // 1.0 s to 2.5 s, deleted with the Del key.
    desk.select(10, 25);
    v.m_InPhraseNo = 1;  // IN and OUT are cleared by the edit
    desk.prompter.expect("選択範囲 1.5秒（0:00:01.0～0:00:02.5）を削除します。よろしいですか？",
                         platform::Answer::Yes);
    QTest::keyClick(desk.frame.get(), Qt::Key_Delete);
    desk.checkpointGone();
    QCOMPARE(desk.prompter.pending(), size_t(0));
    const uint32_t a = 44100, b = 110250;
    std::vector<int16_t> kept(samples.begin(), samples.begin() + a / 2);
    kept.insert(kept.end(), samples.begin() + b / 2, samples.end());
    QCOMPARE(SamplesOf(desk.book), kept);
    // The phrase start inside the range goes, those behind it move up by 1.5 s; so
    // does the mark behind it, and the mark inside goes.
    const uint32_t d = b - a;
    QCOMPARE(desk.engine.phrase.Info().phrase_point,
             (std::vector<uint32_t>{0, 17640, kTable[3] - d, kTable[4] - d}));
    QCOMPARE(desk.engine.phrase.Info().mark_point, (std::vector<uint32_t>{marks[1] - d}));
    QCOMPARE(v.m_EndPoint, uint32_t(samples.size() * 2) - d);
    // The desk stands at the old start; the selection is gone, IN and OUT cleared.
    QCOMPARE(v.m_NowPoint, a);
    QCOMPARE(v.m_NowPhraseNo, uint16_t(1));
    QCOMPARE(desk.wave().GetCursor(), 10);
    uint32_t s = 1, e = 1, m = 1;
    QCOMPARE(desk.wave().GetSelection(s, e, m), 0);
    QCOMPARE(v.m_InPhraseNo, kNone);
    QCOMPARE(desk.wave().GetColumns(), int(v.m_EndPoint / 4410));
    QVERIFY(v.enabled(id::kUndo));
    QCOMPARE(v.m_Undo_Kind, 2);

    desk.undo();
    QCOMPARE(ReadAll(desk.book), before);
    QCOMPARE(desk.engine.phrase.Info().phrase_point, kTable);
    QCOMPARE(desk.engine.phrase.Info().mark_point, marks);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  void zeroLengthSelectionChangesNothing() {
    WriteWav(folder_ + "/a.wav",
             Phrases({5, 10, 10, 15, 10, 20, 6, 14, 10}, {4000, 8000, 12000, 16000}));
    Desk desk(root_, folder_);
    const std::vector<int16_t> samples = SamplesOf(desk.book);
    desk.select(10, 10);
    desk.prompter.expect("選択範囲 0.0秒（0:00:01.0～0:00:01.0）を削除します。よろしいですか？",
                         platform::Answer::Yes);
    desk.view().OnCommand(32816);
    desk.checkpointGone();
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(SamplesOf(desk.book), samples);
    QCOMPARE(desk.engine.phrase.Info().phrase_point, kTable);
  }

  void volumeFactors() {
    // One second of +-v at 1.0 s..2.0 s of a 3 s book scaled by the row's factor.
    struct Case {
      int row;
      int sample, expected, expectedNegative;  // for +sample and -sample
    };
    const Case cases[] = {{7, 10, 8, -8},             // x0.9: 0.9f x 10 = 8.99999976
                          {2, 1000, 1399, -1399},     // x1.4
                          {0, 20000, 32767, -32768},  // x2.0, limited
                          {6, 12345, 12345, -12345},  // x1.0
                          {12, 30000, 0, 0}};         // x0.0
    for (const Case& c : cases) {
      const std::string name = "v" + std::to_string(c.row);
      std::filesystem::remove_all(folder_);
      std::filesystem::create_directories(folder_);
      WriteWav(folder_ + "/a.wav", Flat(c.sample, 3));
      Desk desk(root_, folder_);
      CNarra_BoothView& v = desk.view();
      const std::string before = ReadAll(desk.book);
      desk.select(20, 10);  // anchor at 2.0 s, Shift+click at 1.0 s
      desk.answerVolume(c.row);
      v.OnCommand(32823);
      desk.checkpointGone();
      QCOMPARE(QString::fromStdString(desk.volumeText),
               QString::fromUtf8("選択範囲 1.0秒（0:00:01.0～0:00:02.0）の音圧を調整します。"));
      const std::vector<int16_t> after = SamplesOf(desk.book);
      QCOMPARE(after.size(), size_t(3 * 22050));
      for (size_t i : {size_t(0), size_t(22049), size_t(44100), size_t(44101), size_t(66149)})
        QCOMPARE(after[i], int16_t(i % 2 ? -c.sample : c.sample));
      for (size_t i : {size_t(22050), size_t(22051), size_t(30001), size_t(44099)})
        QCOMPARE(after[i], int16_t(i % 2 ? c.expectedNegative : c.expected));
      // The desk stands at the Shift+clicked end; the selection stays.
      QCOMPARE(v.m_NowPoint, uint32_t(44100));
      uint32_t s = 0, e = 0, m = 0;
      desk.selection(s, e, m);
      QCOMPARE(s, uint32_t(44100));
      QCOMPARE(e, uint32_t(88200));
      QCOMPARE(m, uint32_t(44100));
      // Undo gives the book back byte for byte.
      desk.undo();
      QCOMPARE(ReadAll(desk.book), before);
      QCOMPARE(desk.prompter.unexpected(), size_t(0));
    }
  }

  void silencingFillsWithTheRoomNoise() {
    WriteWav(folder_ + "/a.wav", Flat(9000, 2));
    Desk desk(root_, folder_);
    CNarra_BoothView& v = desk.view();
    const std::string before = ReadAll(desk.book);
    // The room noise a noise measurement keeps (its fifth buffer).
    std::vector<int16_t> noise(2205);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = int16_t(int(i * 37 % 201) - 100);
    platform::WaveHeader h;
    h.data = reinterpret_cast<uint8_t*>(noise.data());
    h.bufferLength = h.bytesRecorded = 4410;
    desk.engine.filter.CaptureSilence(&h);

    desk.select(5, 8);  // 0.5 s to 0.8 s: three chunks of 0.1 s
    desk.prompter.expect(
        "選択範囲 "
        "0.3秒（0:00:00.5～0:00:00.8）を無音化します。\n（騒音測定時の無音データを上書きします）\n"
        "必ずしも前後の無音と同じではないことご了承ください。\n無音化を実行して、よろしいですか？"
        "\n",
        platform::Answer::Yes);
    v.OnCommand(32822);
    desk.checkpointGone();
    QCOMPARE(desk.prompter.pending(), size_t(0));
    const std::vector<int16_t> after = SamplesOf(desk.book);
    const std::vector<int16_t> original = Flat(9000, 2);
    QCOMPARE(after.size(), original.size());
    for (size_t chunk = 0; chunk < 3; ++chunk)
      for (size_t i = 0; i < 2205; ++i) QCOMPARE(after[5 * 2205 + chunk * 2205 + i], noise[i]);
    QCOMPARE(std::vector<int16_t>(after.begin(), after.begin() + 5 * 2205),
             std::vector<int16_t>(original.begin(), original.begin() + 5 * 2205));
    QCOMPARE(std::vector<int16_t>(after.begin() + 8 * 2205, after.end()),
             std::vector<int16_t>(original.begin() + 8 * 2205, original.end()));
    QCOMPARE(v.m_NowPoint, uint32_t(8 * 4410));
    uint32_t s = 0, e = 0, m = 0;
    desk.selection(s, e, m);
    QCOMPARE(s, uint32_t(5 * 4410));
    QCOMPARE(e, uint32_t(8 * 4410));
    desk.undo();
    QCOMPARE(ReadAll(desk.book), before);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  void metersFollowPlaybackAndRecording() {
    WriteWav(folder_ + "/a.wav",
             Phrases({5, 10, 10, 15, 10, 20, 6, 14, 10}, {4000, 8000, 12000, 16000}));
    const std::string mic = root_ + "/mic.wav";
    WriteWav(mic, Flat(8000, 5));
    Desk desk(root_, folder_, mic);
    CNarra_BoothView& v = desk.view();
    correction::LevelMeter& out = desk.meter(id::kInputMeter);  // 1037
    correction::LevelMeter& in = desk.meter(id::kOutputMeter);  // 1047
    QCOMPARE(in.LitColour(0), QColor(0, 128, 255));
    QCOMPARE(out.LitColour(0), correction::LevelMeter::SegmentColour(0));
    QCOMPARE(out.CurrentSegment(), -1);
    // Playback: 1037 shows the played level, 1047 stays blank.
    v.OnWaveformClick(5);
    v.OnPlayButton();
    desk.deliver(5);
    QCOMPARE(out.Level(), v.m_OutputLevel);
    QVERIFY2(out.CurrentSegment() > 0, qPrintable(QString::number(out.Level())));
    QCOMPARE(in.CurrentSegment(), -1);
    v.OnStopButton();
    QCOMPARE(out.CurrentSegment(), -1);
    QCOMPARE(in.CurrentSegment(), -1);
    // Recording standby (F from the stopped desk): both meters follow the microphone.
    v.OnHeadButton();
    v.OnRecButton();
    QCOMPARE(v.m_Flag_Rec, 1);
    desk.deliver(8);
    QCOMPARE(in.Level(), v.m_InputLevel);
    QCOMPARE(out.Level(), v.m_OutputLevel);
    QCOMPARE(in.CurrentSegment(), correction::LevelMeter::SegmentForDb(v.m_InputLevel));
    QVERIFY2(in.CurrentSegment() > 20, qPrintable(QString::number(in.Level())));
    v.OnStopButton();
    QTRY_VERIFY(!v.checkpointShown());
    QCOMPARE(in.CurrentSegment(), -1);
    QCOMPARE(out.CurrentSegment(), -1);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }
};

QTEST_MAIN(RangeEditDeskTest)
#include "range_edit_desk_test.moc"
