// CNarra_BoothView: the five voice-correction settings (start-up, exit, the
// settings dialog, the user's or the neutral values to the filter) and the three
// calibrations of the menu 設定(&T): the microphone volume setting, the noise
// measurement and the test recording.
//
// A calibration captures through a recorder of its own (m_CalibRecorder) with
// writing off, after the wave audio manager has let go of its capture device; the
// device's buffers reach the handler of m_CaptureMode (16 noise, 17 test recording,
// 18 volume) through the capture dispatch. The noise measurement ends by itself
// after 11 buffers; the test recording when the filter's history of speech peaks is
// full, or on the buffer after STOP; the volume setting on the buffer after STOP.
// The end of a test recording decides m_TestRecFlag: 1 (correction with the user's
// values) or 2 (neutral correction).

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "app/filter_settings.h"
#include "app/narra_booth_view.h"
#include "app/qt_event_sink.h"
#include "app/ui/status_panel.h"
#include "audio/audio_engine.h"
#include "base/reporter.h"
#include "correction/ui/correction_status_box.h"
#include "correction/ui/filter_settings_dialog.h"

namespace app {

namespace {

constexpr int kNormalCapture = 15;
constexpr int kNoiseCapture = 16;
constexpr int kTestCapture = 17;
constexpr int kVolumeCapture = 18;
constexpr int kNoiseBuffers = 10;  // the measurement ends once the count exceeds this
constexpr int kSilenceBuffer = 5;  // the buffer kept as the silence sample
constexpr int kStopRequest = 601;  // m_CalibCount: end the test recording

// The peak input level of a buffer in whole dB, cut toward zero (-96: silence).
int InputLevelDb(const int16_t* s, size_t n) {
  int mn = 0, mx = 0;
  for (size_t i = 0; i < n; ++i) {
    mn = std::min<int>(mn, s[i]);
    mx = std::max<int>(mx, s[i]);
  }
  const double x = -mn > mx ? -mn / 32768.0 : mx / 32767.0;
  if (x <= 0) return -96;
  return int(std::trunc(20.0 * std::log10(x)));
}

// Seconds to whole tenths, cut toward zero (0.35 gives 3); a product a rounding
// step off a whole number (0.7 x 10) is that number.
int Tenths(double seconds) {
  const double t = seconds * 10.0;
  const double nearest = std::round(t);
  return int(std::fabs(t - nearest) < 1e-9 ? nearest : std::trunc(t));
}

}  // namespace

// Settings ------------------------------------------------------------------------

void CNarra_BoothView::LoadFilterSettings() {
  FilterSettings s;
  s.Load(m_Settings);
  m_Target = s.target;
  m_NoiseGate = s.noiseGate;
  m_Dynamics = s.dynamics;
  m_Limiter = s.limiter;
  m_NoVoice = int(s.noVoice);
}

void CNarra_BoothView::SaveFilterSettings() {
  FilterSettings s;
  s.target = m_Target;
  s.noiseGate = m_NoiseGate;
  s.dynamics = m_Dynamics;
  s.limiter = m_Limiter;
  s.noVoice = m_NoVoice;
  s.Save(m_Settings);  // a store that cannot be written keeps the old values
}

bool CNarra_BoothView::ApplyFilterSettings() {
  auto& f = m_Engine.filter;
  if (f.SetTarget(m_Target) != 0 || f.SetNoiseGate(m_NoiseGate) != 0 ||
      f.SetDynamics(m_Dynamics) != 0 || f.SetLimiter(m_Limiter) != 0)
    return false;
  SetCorrectionBand(FilterSettings::BandValue(m_Target, m_Dynamics));
  update();
  return true;
}

bool CNarra_BoothView::ApplyNeutralFilterSettings() {
  auto& f = m_Engine.filter;
  return f.SetTarget(0) == 0 && f.SetNoiseGate(0) == 0 && f.SetDynamics(0) == 0 &&
         f.SetLimiter(0) == 0;
}

bool CNarra_BoothView::ApplyStartUpFilterSettings() {
  const bool applied = m_TestRecFlag == 2 ? ApplyNeutralFilterSettings() : ApplyFilterSettings();
  if (!applied) return false;
  SetCorrectionStatus(m_TestRecFlag == 1 ? 1 : 0);
  return true;
}

void CNarra_BoothView::SetCorrectionStatus(int status) {
  m_CorrectionStatus = status;
  if (correction::CorrectionStatusBox* box = correctionBox()) box->SetStatus(status);
}

void CNarra_BoothView::SetCorrectionBand(int band) {
  if (band < -32 || band > 0) return;  // the box shows no other band
  m_CorrectionBand = band;
  if (correction::CorrectionStatusBox* box = correctionBox()) box->SetBand(band);
}

void CNarra_BoothView::OnFilterSettings() {
  if (busy()) return;
  correction::CFilterSettingsDlg::Values v;
  v.target = int(std::trunc(m_Target));
  v.noiseGate = int(std::trunc(m_NoiseGate));
  v.dynamics = int(std::trunc(m_Dynamics));
  v.limiter = int(std::trunc(m_Limiter));
  v.leadInSeconds = m_NoVoice * 0.1;
  correction::CFilterSettingsDlg dialog(m_Reporter, v, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const auto& chosen = dialog.values();
  m_Target = chosen.target;
  m_NoiseGate = chosen.noiseGate;
  m_Dynamics = chosen.dynamics;
  m_Limiter = chosen.limiter;
  m_NoVoice = Tenths(chosen.leadInSeconds);
  // After a failed test recording the new values wait for the next calibration.
  if (m_TestRecFlag != 2) ApplyFilterSettings();
}

// The calibration commands ---------------------------------------------------------

namespace {
bool AskYes(base::c_reporter& reporter, const char* text) {
  return reporter.Ask(text, platform::Icon::Question, platform::Buttons::YesNo,
                      platform::Answer::No) == platform::Answer::Yes;
}
}  // namespace

void CNarra_BoothView::OnMicVolumeSetting() {
  if (busy()) return;
  if (AskYes(m_Reporter, "マイク音量設定を実行しますか？")) StartCalibration(kVolumeCapture);
}

void CNarra_BoothView::OnNoiseMeasurement() {
  if (busy()) return;
  if (AskYes(m_Reporter, "騒音測定を実行しますか？")) StartCalibration(kNoiseCapture);
}

void CNarra_BoothView::OnTestRecording() {
  if (busy()) return;
  if (!m_NoiseMeasured) {
    // The noise comes first; the test recording is not started after it.
    if (AskYes(
            m_Reporter,
            "テスト録音を開始するには騒音測定を実行する必要があります。\n騒音測定を実行しますか？"))
      StartCalibration(kNoiseCapture);
    return;
  }
  if (AskYes(m_Reporter, "テスト録音を実行しますか？")) StartCalibration(kTestCapture);
}

void CNarra_BoothView::RequestCalibrationStop() {
  if (m_CaptureMode == kTestCapture)
    m_CalibCount = kStopRequest;
  else if (m_CaptureMode == kVolumeCapture)
    m_CalibCount = 1;
  // The noise measurement has no STOP: it ends by itself.
}

// Start -------------------------------------------------------------------------------

bool CNarra_BoothView::StartCalibration(int mode) {
  auto& filter = m_Engine.filter;
  // 1.
  if (mode == kNoiseCapture) filter.ClearNoiseMeasurement();
  // 2.
  m_SavedPhraseMark = m_NowPhraseMark;
  m_SavedOutToEnd = m_OutToEnd;
  m_NowPhraseMark = m_OutToEnd = 0;
  // 3.
  SetDisplayText(id::kNowTime, QStringLiteral("-:--:--/"));
  SetDisplayText(id::kTotalTime, QStringLiteral("-:--:--"));
  for (int i : {id::kNowNo, id::kInNo, id::kOutNo}) SetDisplayText(i, QString());
  // 4. After a failed test recording the user's values hold for the calibration.
  if (m_TestRecFlag == 2) ApplyFilterSettings();
  // 5.
  if (m_TestRecFlag == 0 || m_TestRecFlag == 2) {
    SetCorrectionStatus(1);
    update();
  }
  // 6. The desk is busy (and not stopped, so that nothing that edits a stopped
  // desk's book runs meanwhile).
  m_Flag_Run = m_Flag_Rec = 1;
  m_Flag_Stop = 0;
  DisableDeskButtons();
  for (int i : {id::kOpen, id::kNew, id::kDelete, id::kSelect, id::kJoin}) SetEnabled(i, false);
  SetWaveformMouse(false);
  // 7.
  if (mode == kTestCapture || mode == kVolumeCapture) {
    SetEnabled(id::kStop, true);
    control(id::kStop)->setFocus();
  }
  // 8. The manager lets go of its capture device.
  const base::ResultCode released = m_Engine.manager.InDevice_Control(0);
  if (released == base::kRcRecNotOpen) {
    m_CalibDeviceWasOpen = false;
  } else if (released == base::kRcOk) {
    m_CalibDeviceWasOpen = true;
  } else {
    FatalErrorExit();
    return false;
  }
  // 9.
  m_CaptureMode = mode;
  m_CalibCount = 0;
  // 10.
  if (mode == kTestCapture && filter.ClearDCHistory() != 0) {
    FatalErrorExit();
    return false;
  }
  // 11.
  if (!StartCalibrationCapture()) {
    FatalErrorExit();
    return false;
  }
  // 12.
  SetStatusMode(mode == kNoiseCapture  ? StatusPanel::kNoiseMeasure
                : mode == kTestCapture ? StatusPanel::kTestRecording
                                       : StatusPanel::kMicVolume);
  return true;
}

bool CNarra_BoothView::StartCalibrationCapture() {
  auto& rec = *m_CalibRecorder;
  if (rec.Rec_Init() != base::kRcOk) return false;
  if (rec.WaveInDevice_Query(platform::kDefaultDevice) == base::kRcOk &&
      rec.WaveInDevice_Open(platform::kDefaultDevice, m_Sink.get()) == base::kRcOk &&
      rec.RecWave(0xFFFFFFFFu, 1, 0) == base::kRcOk)
    return true;
  // Nothing is left open or allocated.
  uint32_t bytes = 0, count = 0;
  int32_t passed = 0;
  rec.RecWave_Stop(bytes, passed, count);
  if (rec.Get_InDevice_Status() == base::kRcRecDeviceOpen) rec.WaveInDevice_Close();
  rec.Buffer_Free();
  rec.Heap_Destroy();
  return false;
}

bool CNarra_BoothView::StopCalibrationCapture() {
  auto& rec = *m_CalibRecorder;
  uint32_t bytes = 0, count = 0;
  int32_t passed = 0;
  const base::ResultCode stopped = rec.RecWave_Stop(bytes, passed, count);
  bool ok = stopped == base::kRcOk || stopped == base::kRcRecEnd;
  if (rec.Get_InDevice_Status() == base::kRcRecDeviceOpen &&
      rec.WaveInDevice_Close() != base::kRcOk)
    ok = false;
  rec.Buffer_Free();
  rec.Heap_Destroy();
  // The manager takes its capture device back.
  if (m_CalibDeviceWasOpen) {
    if (m_Engine.manager.InDevice_Control(1) != base::kRcOk) ok = false;
    m_CalibDeviceWasOpen = false;
  }
  return ok;
}

// The buffers --------------------------------------------------------------------------

int CNarra_BoothView::DispatchCalibration(const platform::DeviceEvent& event) {
  // Only a full buffer of this calibration's own device is measured; buffers handed
  // back when a capture stopped, and strays of another device, are let go.
  const platform::CaptureDevice* device = m_CalibRecorder->InDevice();
  if (!device || event.device != device->handle() || !event.header ||
      !platform::IsPreparedAndDone(*event.header))
    return 1;
  switch (m_CaptureMode) {
    case kNoiseCapture:
      return WindowProc_NoiseMeasure(event);
    case kTestCapture:
      return WindowProc_TestRecording(event);
    case kVolumeCapture:
      return WindowProc_MicVolume(event);
    default:
      return 1;
  }
}

namespace {
// The filled part of a captured buffer, as a header of its own for the filter.
platform::WaveHeader Filled(const platform::WaveHeader& h) {
  platform::WaveHeader filled = h;
  filled.bufferLength = std::min(h.bytesRecorded, h.bufferLength) & ~1u;
  return filled;
}
int InputLevelDb(const platform::WaveHeader& h) {
  return InputLevelDb(reinterpret_cast<const int16_t*>(h.data), h.bufferLength / 2);
}
}  // namespace

int CNarra_BoothView::WindowProc_NoiseMeasure(const platform::DeviceEvent& event) {
  auto& rec = *m_CalibRecorder;
  auto& filter = m_Engine.filter;
  // 1.
  if (rec.Get_RecWave_Status() == base::kRcRecEnd) return 1;
  const platform::WaveHeader filled = Filled(*event.header);
  // 2.
  SetMeterLevels(InputLevelDb(filled), m_OutputLevel);
  // 3.
  if (filter.MeasureNoise(&filled) != 0) return 0;
  // 6. The fifth buffer is kept before the device may fill it again.
  if (m_CalibCount + 1 == kSilenceBuffer) {
    filter.CaptureSilence(&filled);
    const auto* s = reinterpret_cast<const int16_t*>(filled.data);
    m_SilenceSample.assign(s, s + filled.bufferLength / 2);
  }
  // 4.
  uint32_t written = 0;
  int32_t passed = 0;
  if (rec.Cont_RecWave_Set(event.device, event.header, written, passed, 0) != base::kRcOk) return 0;
  // 5.
  if (++m_CalibCount > kNoiseBuffers) NoiseFinish();
  return 1;
}

int CNarra_BoothView::WindowProc_TestRecording(const platform::DeviceEvent& event) {
  auto& rec = *m_CalibRecorder;
  auto& filter = m_Engine.filter;
  // 1.
  if (rec.Get_RecWave_Status() == base::kRcRecEnd) return 1;
  const platform::WaveHeader filled = Filled(*event.header);
  // 2.
  SetMeterLevels(InputLevelDb(filled), m_OutputLevel);
  // 3.
  if (filter.MeasureSpeech(&filled) != 0) return 0;
  // 4. The phrase display counts the measured segments.
  const QString count = QString::number(filter.GetDCHistoryCount());
  if (static_cast<QLabel*>(control(id::kNowNo))->text() != count) SetDisplayText(id::kNowNo, count);
  // 5.
  if (filter.HasFullDCHistory()) m_CalibCount = kStopRequest;
  // 6.
  uint32_t written = 0;
  int32_t passed = 0;
  if (rec.Cont_RecWave_Set(event.device, event.header, written, passed, 0) != base::kRcOk) return 0;
  // 7.
  if (m_CalibCount > 0) TestFinish();
  return 1;
}

int CNarra_BoothView::WindowProc_MicVolume(const platform::DeviceEvent& event) {
  auto& rec = *m_CalibRecorder;
  if (rec.Get_RecWave_Status() == base::kRcRecEnd) return 1;
  SetMeterLevels(InputLevelDb(Filled(*event.header)), m_OutputLevel);
  uint32_t written = 0;
  int32_t passed = 0;
  if (rec.Cont_RecWave_Set(event.device, event.header, written, passed, 0) != base::kRcOk) return 0;
  if (m_CalibCount > 0) VolumeFinish();
  return 1;
}

// The finishes ---------------------------------------------------------------------------

void CNarra_BoothView::NoiseFinish() {
  if (!StopCalibrationCapture()) {
    FatalErrorExit();
    return;
  }
  m_NoiseMeasured = true;
  const long db = long(std::trunc(m_Engine.filter.GetNoiseThresholdDb()));
  m_Reporter.Ask(QString::asprintf("測定結果は %lddB です。", db).toStdString(),
                 platform::Icon::Information, platform::Buttons::Ok, platform::Answer::Ok);
  CalibrationEnd(true);
}

void CNarra_BoothView::TestFinish() {
  if (!StopCalibrationCapture()) {
    FatalErrorExit();
    return;
  }
  auto& filter = m_Engine.filter;
  if (filter.HasFullDCHistory()) {
    const QString mean = QString::asprintf("%2.1f", filter.GetDCHistoryMean());
    m_Reporter.Ask(("完了しました。\n平均音圧は、" + mean + "dbです。").toStdString(),
                   platform::Icon::Information, platform::Buttons::Ok, platform::Answer::Ok);
    m_TestRecFlag = 1;
    ApplyFilterSettings();
    SetCorrectionStatus(1);
  } else {
    m_Reporter.Ask(
        "テスト録音に失敗したため、音声補正機能を有効にする事ができませんでした。\n"
        "音声補正機能を有効にするには、再度テスト録音を実行して下さい。",
        platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
    m_TestRecFlag = 2;
    ApplyNeutralFilterSettings();
    SetCorrectionStatus(0);
  }
  update();
  CalibrationEnd(false);
}

void CNarra_BoothView::VolumeFinish() {
  if (!StopCalibrationCapture()) {
    FatalErrorExit();
    return;
  }
  CalibrationEnd(true);
}

void CNarra_BoothView::CalibrationEnd(bool neutralStep) {
  const int mode = m_CaptureMode;
  // 1.
  m_CaptureMode = kNormalCapture;
  SetMeterLevels(-100, m_OutputLevel);
  m_Flag_Run = m_Flag_Rec = 0;
  m_Flag_Stop = 1;
  // 2.
  UpdateFileButtons();
  SetEnabled(id::kSelect, true);
  SetEnabled(id::kJoin, true);
  if (mode == kTestCapture || mode == kVolumeCapture) SetEnabled(id::kStop, false);
  if (static_cast<QListWidget*>(control(id::kFileList))->count() > 0) {
    SetEnabled(id::kOpen, true);
    SetEnabled(id::kDelete, true);
  }
  // 3.
  if (fileOpen()) {
    EnableTransport();
    SetWaveformMouse(true);
    SetStatusMode(StatusPanel::kStopped);
  } else {
    SetStatusMode(StatusPanel::kBlank);
  }
  // 4.
  m_NowPhraseMark = m_SavedPhraseMark;
  m_OutToEnd = m_SavedOutToEnd;
  ShowTime(0, 0);
  ShowPhraseNo();
  ShowInOutNo();
  // 5.
  if (neutralStep) {
    if (m_TestRecFlag == 2) ApplyNeutralFilterSettings();
    if (m_TestRecFlag == 0 || m_TestRecFlag == 2) {
      SetCorrectionStatus(0);
      update();
    }
  }
  // 6.
  control(id::kSelect)->setFocus();
}

}  // namespace app
