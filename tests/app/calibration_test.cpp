// The calibrations of the desk on the simulated devices (manual clock), with room
// noise and speech generated as the microphone's input: the noise measurement (its
// eleven buffers, the fifth kept as the silence sample, the result message), the
// test recording that ends by itself on the sixteenth segment or fails when stopped
// at fifteen, the volume setting that runs until STOP, the record-start
// preconditions in every calibration state, and the whole road from a fresh desk
// through both calibrations to a recording.

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/status_panel.h"
#include "calibration_desk.h"
#include "correction/rb_filter.h"
#include "correction/ui/correction_status_box.h"
#include "platform/posix/memory_registry.h"

using app::StatusPanel;
using calib_test::Desk;
using calib_test::kBufferSamples;
using calib_test::PassesUntouched;
namespace id = app::id;

namespace {

// The input level of buffer k of a calibration that started at sample start.
int LevelOf(const std::vector<int16_t>& given, size_t start, size_t k) {
  int mn = 0, mx = 0;
  for (size_t i = 0; i < kBufferSamples; ++i) {
    const int s = given[start + k * kBufferSamples + i];
    mn = std::min(mn, s);
    mx = std::max(mx, s);
  }
  const double x = -mn > mx ? -mn / 32768.0 : mx / 32767.0;
  return x > 0 ? int(std::trunc(20 * std::log10(x))) : -96;
}

// The gate threshold a fresh filter measures from `buffers` buffers of given.
double ReferenceThreshold(const std::vector<int16_t>& given, size_t start, size_t buffers) {
  platform::MemoryRegistry registry;
  correction::RBFilter filter(registry);
  filter.Open();
  std::array<uint8_t, 4410> bytes{};
  for (size_t k = 0; k < buffers; ++k) {
    std::memcpy(bytes.data(), given.data() + start + k * kBufferSamples, 4410);
    platform::WaveHeader h{bytes.data(), 4410};
    filter.MeasureNoise(&h);
  }
  return filter.GetNoiseThresholdDb();
}

int BoxStatus(Desk& desk) {
  correction::CorrectionStatusBox* box = desk.view().correctionBox();
  return box ? box->Status() : desk.view().m_CorrectionStatus;
}

}  // namespace

class CalibrationTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::string root() const { return dir_->path().toStdString(); }

 private slots:
  void init() { dir_ = std::make_unique<QTemporaryDir>(); }
  void cleanup() { dir_.reset(); }

  // Eleven buffers measured, the fifth kept; the desk is busy meanwhile and gets its
  // capture device back afterwards. Digital silence counts nothing: -96 dB.
  void noiseMeasurementTakesElevenBuffers_data() {
    QTest::addColumn<bool>("silence");
    QTest::newRow("room noise") << false;
    QTest::newRow("digital silence") << true;
  }
  void noiseMeasurementTakesElevenBuffers() {
    QFETCH(bool, silence);
    Desk desk(root());
    app::CNarra_BoothView& v = desk.view();
    if (silence) desk.mic->signal = nullptr;
    QCOMPARE(desk.engine.recorder.Get_InDevice_Status(), base::kRcRecDeviceOpen);
    desk.prompter.expect("騒音測定を実行しますか？", platform::Answer::Yes);
    const size_t start = desk.mic->given.size();
    v.OnCommand(32791);
    QCOMPARE(v.m_CaptureMode, 16);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kNoiseMeasure));
    QCOMPARE(v.m_Flag_Run, 1);
    QCOMPARE(v.m_Flag_Rec, 1);
    QCOMPARE(desk.engine.recorder.Get_InDevice_Status(), base::kRcRecNotOpen);
    for (int i : {id::kRec, id::kPlay, id::kStop, id::kSelect, id::kOpen, id::kJoin, id::kIn})
      QVERIFY2(!v.enabled(i), qPrintable(QString::number(i)));
    for (int c : {32797, 32803, 32791, 32792}) QVERIFY(!v.CommandEnabled(c));
    QCOMPARE(desk.text(id::kNowTime), QString("-:--:--/"));
    QCOMPARE(desk.text(id::kNowNo), QString());
    QCOMPARE(BoxStatus(desk), 1);  // the band shows while calibrating

    desk.deliver(10);
    QCOMPARE(v.m_CaptureMode, 16);
    QCOMPARE(v.m_CalibCount, 10);
    QCOMPARE(v.m_InputLevel, LevelOf(desk.mic->given, start, 9));
    QCOMPARE(desk.prompter.prompts().size(), size_t(1));

    desk.prompter.expect("測定結果は", platform::Answer::Ok);
    desk.deliver(1);
    QCOMPARE(desk.mic->given.size(), start + 11 * kBufferSamples);
    const double threshold = ReferenceThreshold(desk.mic->given, start, 11);
    const QString result =
        QString::asprintf("測定結果は %lddB です。", long(std::trunc(threshold)));
    QCOMPARE(QString::fromStdString(desk.prompter.prompts().back().text), result);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(desk.prompter.prompts().back().icon, platform::Icon::Information);
    QCOMPARE(v.m_CaptureMode, 15);
    QVERIFY(v.m_NoiseMeasured);
    // Exactly the eleven buffers went into the threshold.
    QCOMPARE(desk.engine.filter.GetNoiseThresholdDb(), threshold);
    if (silence) {
      QCOMPARE(threshold, -96.0);
    } else {
      QVERIFY(ReferenceThreshold(desk.mic->given, start, 10) != threshold);
      QVERIFY(ReferenceThreshold(desk.mic->given, start + kBufferSamples, 10) != threshold);
    }
    const auto fifth = desk.mic->given.begin() + std::ptrdiff_t(start + 4 * kBufferSamples);
    QCOMPARE(v.SilenceSample(), std::vector<int16_t>(fifth, fifth + kBufferSamples));

    // The desk is back: stopped, its device reopened, the meter blank, the correction
    // notice shown again (no test recording yet).
    QCOMPARE(v.m_Flag_Run, 0);
    QCOMPARE(v.m_Flag_Stop, 1);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kStopped));
    QCOMPARE(desk.engine.recorder.Get_InDevice_Status(), base::kRcRecDeviceOpen);
    QCOMPARE(v.m_InputLevel, -100);
    QCOMPARE(BoxStatus(desk), 0);
    QVERIFY(v.enabled(id::kRec));
    QVERIFY(v.enabled(id::kPlay));
    QVERIFY(v.enabled(id::kSelect));
    QCOMPARE(QApplication::focusWidget(), v.control(id::kSelect));
    QCOMPARE(desk.text(id::kNowTime), QString("0:00:00/"));
    QCOMPARE(desk.text(id::kNowNo), QString("0"));
    // Buffers handed back by the stopped capture change nothing.
    desk.deliver(3);
    QCOMPARE(v.m_InputLevel, -100);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // After the noise, the test recording counts the segments in the phrase display
  // and ends on the buffer that adds the sixteenth; the correction is then on.
  void testRecordingEndsByItselfOnTheSixteenthSegment() {
    Desk desk(root());
    app::CNarra_BoothView& v = desk.view();
    desk.measureNoise();
    QVERIFY(v.m_NoiseMeasured);
    desk.mic->signal = calib_test::Speech;
    desk.prompter.expect("テスト録音を実行しますか？", platform::Answer::Yes);
    v.OnCommand(32792);
    QCOMPARE(v.m_CaptureMode, 17);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kTestRecording));
    QVERIFY(v.enabled(id::kStop));
    QCOMPARE(QApplication::focusWidget(), v.control(id::kStop));
    QCOMPARE(desk.engine.filter.GetDCHistoryCount(), 0);

    desk.prompter.expect("完了しました。\n平均音圧は、", platform::Answer::Ok);
    QStringList shown;
    int deliveries = 0;
    while (v.m_CaptureMode == 17 && deliveries < 400) {
      const int before = desk.engine.filter.GetDCHistoryCount();
      QVERIFY(before < 16);
      desk.deliver(1);
      ++deliveries;
      const int after = desk.engine.filter.GetDCHistoryCount();
      // The capture ends on the buffer that fills the history, and only then.
      QCOMPARE(v.m_CaptureMode == 15, after == 16);
      if (v.m_CaptureMode == 17 && (shown.isEmpty() || shown.back() != desk.text(id::kNowNo)))
        shown << desk.text(id::kNowNo);
    }
    QCOMPARE(v.m_CaptureMode, 15);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QStringList counted;
    for (int i = 0; i < 16; ++i) counted << QString::number(i);
    QCOMPARE(shown, counted);
    const QString mean = QString::asprintf("%2.1f", desk.engine.filter.GetDCHistoryMean());
    QCOMPARE(QString::fromStdString(desk.prompter.prompts().back().text),
             "完了しました。\n平均音圧は、" + mean + "dbです。");
    QCOMPARE(v.m_TestRecFlag, 1);
    QCOMPARE(BoxStatus(desk), 1);
    QVERIFY(!PassesUntouched(desk.engine.filter));  // the user's values
    QCOMPARE(desk.engine.recorder.Get_InDevice_Status(), base::kRcRecDeviceOpen);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // STOP after fifteen segments: the next buffer ends the test recording, which has
  // failed: state 2, the correction neutral, the notice shown.
  void testRecordingStoppedAtFifteenSegmentsFails_data() {
    QTest::addColumn<int>("flagBefore");
    QTest::newRow("after a success") << 1;
    QTest::newRow("after a failure") << 2;
  }
  void testRecordingStoppedAtFifteenSegmentsFails() {
    QFETCH(int, flagBefore);
    Desk desk(root());
    app::CNarra_BoothView& v = desk.view();
    v.m_TestRecFlag = flagBefore;
    desk.measureNoise();
    desk.mic->signal = calib_test::Speech;
    desk.prompter.expect("テスト録音を実行しますか？", platform::Answer::Yes);
    v.OnCommand(32792);
    QVERIFY(desk.deliverUntil([&] { return desk.engine.filter.GetDCHistoryCount() == 15; }));
    QCOMPARE(v.m_CaptureMode, 17);
    desk.key(Qt::Key_H);
    QCOMPARE(v.m_CaptureMode, 17);
    QCOMPARE(v.m_CalibCount, 601);
    desk.prompter.expect(
        "テスト録音に失敗したため、音声補正機能を有効にする事ができませんでした。\n"
        "音声補正機能を有効にするには、再度テスト録音を実行して下さい。",
        platform::Answer::Ok);
    desk.deliver(1);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(desk.prompter.prompts().back().icon, platform::Icon::Stop);
    QCOMPARE(v.m_CaptureMode, 15);
    QCOMPARE(desk.engine.filter.GetDCHistoryCount(), 15);
    QCOMPARE(v.m_TestRecFlag, 2);
    QCOMPARE(BoxStatus(desk), 0);
    if (correction::CorrectionStatusBox* box = v.correctionBox())
      QCOMPARE(box->StatusText(), QString::fromUtf8("※音声補正機能無効"));
    QVERIFY(PassesUntouched(desk.engine.filter));
    QCOMPARE(desk.engine.recorder.Get_InDevice_Status(), base::kRcRecDeviceOpen);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // With the correction neutral after a failure, a calibration runs the user's
  // values and the volume setting, which ends only after STOP, switches back.
  void volumeSettingRunsUntilStop() {
    Desk desk(root());
    app::CNarra_BoothView& v = desk.view();
    v.m_TestRecFlag = 2;
    QVERIFY(v.ApplyNeutralFilterSettings());
    QVERIFY(PassesUntouched(desk.engine.filter));
    desk.prompter.expect("マイク音量設定を実行しますか？", platform::Answer::Yes);
    const size_t start = desk.mic->given.size();
    v.OnCommand(32803);
    QCOMPARE(v.m_CaptureMode, 18);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kMicVolume));
    QCOMPARE(BoxStatus(desk), 1);
    QCOMPARE(v.m_CorrectionBand, -12);
    QVERIFY(!PassesUntouched(desk.engine.filter));
    desk.deliver(30);
    QCOMPARE(v.m_CaptureMode, 18);
    QCOMPARE(v.m_InputLevel, LevelOf(desk.mic->given, start, 29));
    desk.key(Qt::Key_H);
    QCOMPARE(v.m_CaptureMode, 18);
    desk.deliver(1);
    QCOMPARE(v.m_CaptureMode, 15);
    QCOMPARE(v.m_InputLevel, -100);
    QCOMPARE(v.m_TestRecFlag, 2);
    QCOMPARE(BoxStatus(desk), 0);
    QVERIFY(PassesUntouched(desk.engine.filter));
    QVERIFY(!v.m_NoiseMeasured);
    QCOMPARE(desk.prompter.prompts().size(), size_t(1));  // no message at the end
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // REC in every calibration state: the question it asks, and Yes starts that flow;
  // without a question the record standby starts.
  void recordStartPreconditions_data() {
    QTest::addColumn<int>("testRecFlag");
    QTest::addColumn<bool>("noiseMeasured");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("captureMode");
    const QString noise = QString::fromUtf8(
        "録音を開始するには騒音測定を実行する必要があります。\n騒音測定を実行しますか？");
    const QString test = QString::fromUtf8(
        "録音を開始するにはテスト録音を実行する必要があります。\nテスト録音を実行しますか？");
    QTest::newRow("0, no noise") << 0 << false << noise << 16;
    QTest::newRow("1, no noise") << 1 << false << noise << 16;
    QTest::newRow("2, no noise") << 2 << false << QString() << 15;
    QTest::newRow("0, noise") << 0 << true << test << 17;
    QTest::newRow("1, noise") << 1 << true << QString() << 15;
    QTest::newRow("2, noise") << 2 << true << QString() << 15;
  }
  void recordStartPreconditions() {
    QFETCH(int, testRecFlag);
    QFETCH(bool, noiseMeasured);
    QFETCH(QString, question);
    QFETCH(int, captureMode);
    Desk desk(root());
    app::CNarra_BoothView& v = desk.view();
    v.m_TestRecFlag = testRecFlag;
    v.m_NoiseMeasured = noiseMeasured;
    if (!question.isEmpty()) desk.prompter.expect(question.toStdString(), platform::Answer::Yes);
    desk.key(Qt::Key_F);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(desk.prompter.prompts().size(), size_t(question.isEmpty() ? 0 : 1));
    QCOMPARE(v.m_CaptureMode, captureMode);
    QCOMPARE(desk.engine.manager.State().m_State == base::kStateIdle, captureMode != 15);
    if (captureMode == 15) {
      QCOMPARE(v.m_Flag_Pause, 1);  // the record standby
      desk.key(Qt::Key_H);
      QCOMPARE(v.m_Flag_Stop, 1);
    }
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
    // A desk closed during a calibration ends it cleanly.
  }

  // The test recording command before any noise measurement offers the noise
  // measurement, and does not go on to the test recording after it.
  void testRecordingCommandOffersTheNoiseFirst() {
    Desk desk(root());
    app::CNarra_BoothView& v = desk.view();
    desk.prompter.expect(
        "テスト録音を開始するには騒音測定を実行する必要があります。\n騒音測定を実行しますか？",
        platform::Answer::Yes);
    v.OnCommand(32792);
    QCOMPARE(v.m_CaptureMode, 16);
    desk.prompter.expect("測定結果は", platform::Answer::Ok);
    QVERIFY(desk.deliverUntil([&] { return v.m_CaptureMode != 16; }, 20));
    QCOMPARE(v.m_CaptureMode, 15);
    desk.deliver(5);
    QCOMPARE(v.m_CaptureMode, 15);
    QCOMPARE(v.m_TestRecFlag, 0);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // A fresh desk: REC asks for the noise, then for the test recording, then records
  // with the correction on; the book grows by what was recorded.
  void calibrateThenRecord() {
    Desk desk(root());
    app::CNarra_BoothView& v = desk.view();
    QCOMPARE(v.m_TestRecFlag, 0);
    const auto bookBytes = std::filesystem::file_size(desk.book);
    desk.prompter.expect("騒音測定を実行しますか？", platform::Answer::Yes);
    desk.prompter.expect("測定結果は", platform::Answer::Ok);
    desk.key(Qt::Key_F);
    QVERIFY(desk.deliverUntil([&] { return v.m_CaptureMode == 15; }, 20));
    desk.mic->signal = calib_test::Speech;
    desk.prompter.expect("テスト録音を実行しますか？", platform::Answer::Yes);
    desk.prompter.expect("完了しました。", platform::Answer::Ok);
    desk.key(Qt::Key_F);
    QCOMPARE(v.m_CaptureMode, 17);
    QVERIFY(desk.deliverUntil([&] { return v.m_CaptureMode == 15; }, 400));
    QCOMPARE(v.m_TestRecFlag, 1);
    QCOMPARE(desk.prompter.pending(), size_t(0));

    desk.key(Qt::Key_V);  // TAIL
    desk.key(Qt::Key_F);  // standby
    QCOMPARE(v.m_Flag_Rec, 1);
    desk.key(Qt::Key_F);  // recording
    QCOMPARE(v.m_Flag_Pause, 0);
    desk.deliver(21);
    desk.key(Qt::Key_H);
    QVERIFY(QTest::qWaitFor([&] { return desk.frame->isEnabled() && !v.checkpointShown(); }, 3000));
    QCOMPARE(std::filesystem::file_size(desk.book), bookBytes + 20 * 4410);
    // What was recorded is the narrator's speech, corrected.
    std::ifstream in(desk.book, std::ios::binary);
    in.seekg(std::streamoff(bookBytes));
    std::vector<int16_t> take(20 * kBufferSamples);
    in.read(reinterpret_cast<char*>(take.data()), std::streamsize(take.size() * 2));
    int peak = 0;
    for (int16_t s : take) peak = std::max(peak, std::abs(int(s)));
    QVERIFY2(peak > 3000, qPrintable(QString::number(peak)));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }
};

QTEST_MAIN(CalibrationTest)
#include "calibration_test.moc"
