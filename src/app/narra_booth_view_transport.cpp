// CNarra_BoothView: the transport buttons (REV, FWD, PLAY, REC, PAUSE, STOP, HEAD,
// TAIL), the wind timer, the start and end of every playback and recording run, and
// the device notifications of a playback or a normal recording.
//
// A recording goes: REC from the stopped desk enters standby (the capture runs for
// the meters, nothing is written), REC or PAUSE starts it (after the pre-roll in the
// modes that record from IN), STOP or the end of a limited overwrite ends it; the
// manager's Stop runs the file update, after which the desk reads the book's length
// again, looks up the phrase and clears IN and OUT (the undo checkpoint is shown when
// the engine reports it, CheckpointMade).

#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "app/announcer.h"
#include "app/narra_booth_view.h"
#include "app/ui/status_panel.h"
#include "audio/audio_engine.h"
#include "base/reporter.h"
#include "correction/ui/level_meter.h"

namespace app {

namespace {
constexpr const char* kClass = "CNarra_BoothView";
constexpr uint32_t kBlock = 4410;  // one device buffer, 0.1 s

// A position as the announcements read it: "0:01:23".
QString TimeText(int seconds) {
  seconds = std::max(seconds, 0);
  return QString::asprintf("%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

bool PreRollRecordMode(int mode) { return mode == 8 || mode == 9 || mode == 10 || mode == 13; }

// The wait cursor for the length of a handler.
struct WaitCursor {
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};
}  // namespace

bool CNarra_BoothView::LookUpPhrase() {
  uint16_t no = 0xFFFF;
  int32_t mark = 0;
  if (m_Engine.phrase.Get_PhraseNo(m_NowPoint, no, mark) != base::kRcOk) return false;
  if (no != 0xFFFF && m_EndPoint != 0) {
    m_NowPhraseNo = no;
    m_NowPhraseMark = mark;
  }
  ShowPhraseNo();
  return true;
}

void CNarra_BoothView::SetMeterLevels(int inputDb, int outputDb) {
  m_InputLevel = inputDb;
  m_OutputLevel = outputDb;
  // 1047 the microphone, 1037 the corrected or played level.
  if (correction::LevelMeter* m = levelMeter(id::kOutputMeter)) m->SetLevel(inputDb);
  if (correction::LevelMeter* m = levelMeter(id::kInputMeter)) m->SetLevel(outputDb);
}

void CNarra_BoothView::ClearInOut() {
  m_InPhraseNo = m_OutPhraseNo = 0xFFFF;
  m_OutToEnd = 0;
  SetDisplayText(id::kInNo, QStringLiteral("-"));
  SetDisplayText(id::kOutNo, QStringLiteral("-"));
  ApplyColours();
  // The phrase manager forgets them too (an update has cleared them already; a run
  // that wrote nothing has not).
  m_Engine.phrase.Set_InOut_PhraseNo(0xFFFF, 0xFFFF);
}

bool CNarra_BoothView::ReloadAfterChange() {
  if (ReadWaveInfo(m_Folder + "/" + m_FileName) != 0) return false;
  if (m_BytesPerSec < 10) return false;
  // The position stays where the run left it, inside the data.
  if (m_NowPoint > m_EndPoint) m_NowPoint = m_EndPoint;
  m_NowSec = int(m_NowPoint / m_BytesPerSec);
  m_TotalSec = int(m_EndPoint / m_BytesPerSec);
  m_TotalTenth = int(m_EndPoint / (m_BytesPerSec / 10));
  ShowTime(0, 0);
  if (m_EndPoint == 0) {
    m_NowPhraseNo = 0xFFFF;
    m_NowPhraseMark = 0;
    ShowPhraseNo();
    return true;
  }
  return LookUpPhrase();
}

// PLAY ---------------------------------------------------------------------------------

void CNarra_BoothView::OnPlayButton() {
  WaveformClearSelection();
  if (m_Flag_Run) {
    if (m_Flag_Pause) OnPauseButton();
    return;
  }
  if (m_Flag_Rew || m_Flag_Ff) OnStopButton();
  if (m_EndPoint == 0) return;
  int32_t mode;
  if (m_InPhraseNo != 0xFFFF) {
    mode = m_OutPhraseNo != 0xFFFF && m_OutPhraseNo != m_InPhraseNo ? 3 : 5;
  } else {
    if (m_NowPoint == m_EndPoint) return;
    if (m_OutPhraseNo == 0xFFFF) {
      mode = 1;
    } else if (m_OutPhraseNo > m_NowPhraseNo) {
      mode = 6;
    } else {
      m_Reporter.Ask("OUTフレーズより現在フレーズの方が大きいため再生出来ません。",
                     platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
      return;
    }
  }
  if (m_Engine.manager.Play_Preparation(m_NowPoint, mode) != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  ClearTransportFlags();
  m_Flag_Run = 1;
  LockForPlay();
  SetStatusMode(StatusPanel::kPlaying, m_Speed);
  CAnnouncer::Say(this, QString::fromUtf8("再生開始"));
}

// REC ----------------------------------------------------------------------------------

int CNarra_BoothView::GetRecMode() const {
  const bool in = m_InPhraseNo != 0xFFFF;
  const bool out = m_OutPhraseNo != 0xFFFF;
  if (!in) return !out ? 2 : (m_OutToEnd ? 11 : 12);
  if (!out) return 10;
  if (m_OutPhraseNo == m_InPhraseNo) return 13;
  return m_OutToEnd ? 8 : 9;
}

int CNarra_BoothView::CheckRecStart() {
  auto ask = [this](const char* text) {
    return m_Reporter.Ask(text, platform::Icon::Question, platform::Buttons::YesNo,
                          platform::Answer::No) == platform::Answer::Yes;
  };
  // The calibration state: correction needs the room's noise and a test recording.
  if (!m_NoiseMeasured && m_TestRecFlag != 2) {
    if (ask("録音を開始するには騒音測定を実行する必要があります。\n騒音測定を実行しますか？"))
      StartCalibration(16);  // the noise measurement
    return 0;
  }
  if (m_TestRecFlag != 1 && m_TestRecFlag != 2) {
    if (ask("録音を開始するにはテスト録音を実行する必要があります。\nテスト録音を実行しますか？"))
      StartCalibration(17);  // the test recording
    return 0;
  }
  const int mode = GetRecMode();
  if ((mode == 11 || mode == 12) && !(m_NowPhraseNo < m_OutPhraseNo)) {
    m_Reporter.Ask("OUTフレーズより現在フレーズの方が大きいため録音出来ません。",
                   platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
    return 0;
  }
  return 1;
}

void CNarra_BoothView::OnRecButton() {
  WaveformClearSelection();
  if (m_Flag_Stop) {
    if (CheckRecStart() != 1) return;
    ClearTransportFlags();
    m_Flag_Rec = 1;
    m_Flag_Run = 1;
    OnPauseButton();  // record standby
    if (m_Flag_Rec && m_Flag_Pause) CAnnouncer::Say(this, QString::fromUtf8("録音待機"));
    return;
  }
  if (m_Flag_Rec && m_Flag_Pause) OnPauseButton();  // the recording starts or resumes
}

int CNarra_BoothView::RecStart() {
  auto& manager = m_Engine.manager;
  const int mode = GetRecMode();
  const bool paused = m_Flag_Pause != 0;
  if (mode == 2 || mode == 11 || mode == 12) {
    uint32_t start = 0;
    if (manager.Get_StartTime(start) != base::kRcOk) return 0;
    if (m_NowPoint == start) {
      // The recording continues the phrase that ends here.
      if (m_NowPoint == 0) {
        m_NowPhraseNo = 0;
      } else {
        uint16_t no = 0xFFFF;
        int32_t mark = 0;
        if (m_Engine.phrase.Get_PhraseNo(m_NowPoint - 1, no, mark) != base::kRcOk) return 0;
        if (no != 0xFFFF) {
          m_NowPhraseNo = no;
          m_NowPhraseMark = mark;
        }
      }
      ShowPhraseNo();
    }
    if (!paused && manager.Rec_Preparation(m_NowPoint, mode) != base::kRcOk) return 0;
  } else {
    if (!paused && manager.Play_Preparation(m_NowPoint, mode) != base::kRcOk) return 0;  // pre-roll
  }
  // Every recording makes the undo backup "before the recording" (also the takes and
  // the overwrites from IN, so that undo never asks about a cut after a take).
  m_Undo_Kind = 1;
  const int undoValidBefore = m_Undo_Valid;
  m_Undo_Valid = 1;
  m_OutToEnd_Rec = m_OutToEnd;
  ClearTransportFlags();
  m_Flag_Rec = 1;
  m_Flag_Run = 1;
  LockForRec();
  SetStatusMode(StatusPanel::kRecording);
  m_RecScrollPos = 0;  // the waveform's scroll position, kept while recording
  if (undoValidBefore == 0) {
    // The first start of this take.
    m_RecStartTenth = m_BytesPerSec >= 10 ? int(m_NowPoint / (m_BytesPerSec / 10)) : 0;
    ShowTime(0, 0);
  }
  CAnnouncer::Say(this, QString::fromUtf8("録音開始"));
  return 1;
}

int CNarra_BoothView::RecStartDirect() {
  m_Flag_Pause = 0;
  return RecStart();
}

// PAUSE --------------------------------------------------------------------------------

void CNarra_BoothView::OnPauseButton() {
  if (!m_Flag_Rec && !m_Flag_Run) return;
  auto& manager = m_Engine.manager;
  if (!m_Flag_Pause) {
    if (m_Flag_Rec) {
      if (manager.Pause(m_NowPoint, 1, GetRecMode()) != base::kRcOk) {
        FatalErrorExit();
        return;
      }
      LockForRec();
      SetStatusMode(StatusPanel::kRecPaused);
      CAnnouncer::Say(this, QString::fromUtf8("録音一時停止"));
    } else {
      if (manager.Pause(m_NowPoint, 0, 0) != base::kRcOk) {
        FatalErrorExit();
        return;
      }
      SetStatusMode(StatusPanel::kPlayPaused, m_Speed);
      CAnnouncer::Say(this, QString::fromUtf8("再生一時停止"));
    }
    m_Flag_Pause = 1;
  } else {
    if (m_Flag_Rec) {
      const int mode = GetRecMode();
      if (RecStart() != 1) {
        FatalErrorExit();
        return;
      }
      if (PreRollRecordMode(mode)) SetMeterLevels(-100, m_OutputLevel);  // the pre-roll first
    } else {
      SetStatusMode(StatusPanel::kPlaying, m_Speed);
      CAnnouncer::Say(this, QString::fromUtf8("再生再開"));
    }
    if (manager.Restart() != base::kRcOk) {
      FatalErrorExit();
      return;
    }
    m_Flag_Pause = 0;
  }
}

// STOP and the end of a run -------------------------------------------------------------

void CNarra_BoothView::OnStopButton() {
  if (calibrating()) {
    RequestCalibrationStop();  // the calibration ends on its next buffer
    return;
  }
  WaitCursor wait;
  if (!m_Flag_Stop) {
    if (m_Flag_Rew || m_Flag_Ff) {
      m_WindTimer->stop();
      m_FfCount = m_RewCount = 0;
      SetWindMode(false);
      ClearTransportFlags();
      m_Flag_Stop = 1;
      UnlockAfterStop();
      CAnnouncer::Say(this, QString::fromUtf8("停止 %1").arg(TimeText(m_NowSec)));
    }
    if (m_Flag_Run) {
      const int ended = m_Flag_Rec ? RecordEnd() : PlayEnd();
      if (ended != 1) {
        FatalErrorExit();
        return;
      }
    }
  }
  if (fileOpen()) SetStatusMode(StatusPanel::kStopped);
  // The waveform cursor follows m_NowPoint (waveform control).
}

int CNarra_BoothView::RecordEnd() {
  auto& manager = m_Engine.manager;
  m_Undo_Valid = 0;
  m_RecStartTenth = 0;
  double shift = 0;
  uint32_t a = 0, b = 0, bytes = 0, count = 0;
  int32_t passed = 0, anything = 0;
  manager.Get_Edit_Range(a, b);
  if (manager.Stop(bytes, passed, count, shift, anything) != base::kRcOk) return 0;
  ClearTransportFlags();
  UnlockAfterStop();
  m_Flag_Stop = 1;
  if (!ReloadAfterChange()) return 0;
  // When anything was recorded the proofreading control hears of the change.
  if (anything) ProofRangeChange(a, b, shift);
  ClearInOut();
  SetStatusMode(StatusPanel::kStopped);
  SetMeterLevels(-100, -100);
  CAnnouncer::Say(this, QString::fromUtf8("録音終了 %1").arg(TimeText(m_NowSec)));
  if (m_WaveView == 1) {
    // The waveform's cursor follows m_NowPoint through ShowTime.
    WaveformTakePhrases(true);
    WaveformTakeMarks(true);
  }
  return 1;
}

int CNarra_BoothView::PlayEnd() {
  auto& manager = m_Engine.manager;
  // A limited overwrite that stopped by itself ends here, after its post-roll.
  const int recMode = m_Flag_Rec ? GetRecMode() : 0;
  const bool postRoll = recMode == 8 || recMode == 11;
  uint32_t a = 0, b = 0, bytes = 0, count = 0;
  int32_t passed = 0, anything = 0;
  double shift = 0;
  manager.Get_Edit_Range(a, b);
  if (manager.Stop(bytes, passed, count, shift, anything) != base::kRcOk) return 0;
  uint32_t now = 0;
  if (manager.Get_NowTime(now) == base::kRcOk && now <= m_EndPoint && m_BytesPerSec > 0) {
    m_NowPoint = now;
    m_NowSec = int(now / m_BytesPerSec);
  }
  if (postRoll) {
    m_Undo_Valid = 0;
    m_RecStartTenth = 0;
    if (anything) {
      // The proofreading control hears of the change here too.
      ProofRangeChange(a, b, shift);
      m_Undo_Kind = 1;
      ClearInOut();
    }
    if (!ReloadAfterChange()) return 0;
    if (anything && m_WaveView == 1) {
      WaveformTakePhrases(false);
      WaveformTakeMarks(false);
    }
  }
  m_Engine.phrase.Set_InOut_PhraseNo(m_InPhraseNo, m_OutPhraseNo);
  if (!LookUpPhrase()) return 0;
  ClearTransportFlags();
  m_Flag_Stop = 1;
  UnlockAfterStop();
  SetStatusMode(StatusPanel::kStopped);
  SetMeterLevels(-100, -100);
  ShowTime(0, 0);
  CAnnouncer::Say(this, QString::fromUtf8("停止 %1").arg(TimeText(m_NowSec)));
  return 1;
}

// REV, FWD and the wind timer ------------------------------------------------------------

void CNarra_BoothView::StartWind(bool forward) {
  WaveformClearSelection();
  if (m_EndPoint == 0) return;
  if (m_Flag_Run && !m_Flag_Rec && PlayEnd() != 1) {
    FatalErrorExit();
    return;
  }
  static constexpr int kSteps[] = {5, 60, 300};
  int& count = forward ? m_FfCount : m_RewCount;
  (forward ? m_RewCount : m_FfCount) = 0;
  m_WindStep = forward ? kSteps[count] : -kSteps[count];
  SetStatusMode((forward ? StatusPanel::kForward10 : StatusPanel::kRewind10) + count);
  CAnnouncer::Say(this, StatusPanel::CaptionOf(m_StatusMode).section('(', 0, 0));
  count = (count + 1) % 3;
  const bool switching = forward ? m_Flag_Rew : m_Flag_Ff;
  if (switching) m_WindTimer->stop();
  if (m_Flag_Stop) m_Flag_Stop = 0;
  m_Flag_Ff = forward ? 1 : 0;
  m_Flag_Rew = forward ? 0 : 1;
  SetWindMode(true);
  if (!m_WindTimer->isActive()) m_WindTimer->start();
}

void CNarra_BoothView::OnRevButton() { StartWind(false); }
void CNarra_BoothView::OnFwdButton() { StartWind(true); }

void CNarra_BoothView::OnWindTick() {
  m_NowSec += m_WindStep;
  if (m_NowSec <= 0) {
    m_NowSec = 0;
    m_NowPoint = 0;
    m_NowTenth = 0;
    OnStopButton();
  } else if (m_NowSec >= m_TotalSec) {
    m_NowSec = m_TotalSec;
    m_NowTenth = m_TotalTenth;
    m_NowPoint = m_EndPoint;
    OnStopButton();
  }
  if (m_NowSec > 0 && m_NowSec < m_TotalSec) m_NowPoint = uint32_t(m_NowSec) * m_BytesPerSec;
  ShowTime(0, 0);
  if (!LookUpPhrase()) FatalErrorExit();
}

// HEAD, TAIL and seeking -------------------------------------------------------------

void CNarra_BoothView::SetPosition(uint32_t point) {
  m_NowPoint = point;
  m_NowSec = m_BytesPerSec ? int(point / m_BytesPerSec) : 0;
  ShowTime(0, 0);
  if (!LookUpPhrase()) FatalErrorExit();
}

void CNarra_BoothView::OnHeadButton() {
  m_NowSec = m_NowTenth = 0;
  m_NowPoint = 0;
  ShowTime(0, 0);
  if (!LookUpPhrase())
    FatalErrorExit();
  else
    CAnnouncer::Say(this, QString::fromUtf8("先頭 %1").arg(TimeText(m_NowSec)));
}

void CNarra_BoothView::OnTailButton() {
  m_NowSec = m_TotalSec;
  m_NowTenth = m_TotalTenth;
  m_NowPoint = m_EndPoint;
  ShowTime(0, 0);
  if (!LookUpPhrase())
    FatalErrorExit();
  else
    CAnnouncer::Say(this, QString::fromUtf8("末尾 %1").arg(TimeText(m_NowSec)));
}

void CNarra_BoothView::OnWaveformClick(int tenths) {
  if (m_Flag_Stop != 1 || m_BytesPerSec < 10) return;
  // The position stays within the data.
  uint32_t point = uint32_t(std::max(tenths, 0)) * (m_BytesPerSec / 10);
  if (point > m_EndPoint) return;
  m_NowTenth = tenths;
  m_NowSec = tenths / 10;
  m_NowPoint = point;
  ShowTime(0, 1);
  if (!LookUpPhrase()) FatalErrorExit();
}

// Device notifications -----------------------------------------------------------------

int CNarra_BoothView::WindowProc_Playing(const platform::DeviceEvent& event) {
  auto& manager = m_Engine.manager;
  int32_t level = -96, keepRunning = 1;
  base::ResultCode r =
      manager.Reception_WinProc_Play(event.device, event.header, level, keepRunning);
  if (r == base::kRcOk || r == base::kRcFilter) {
    if (r == base::kRcOk) SetMeterLevels(m_InputLevel, level);
    uint32_t now = 0;
    if (manager.Get_NowTime(now) != base::kRcOk) return 0;
    m_NowPoint = now;
    if (m_FormatOk) m_RecStartTenth = int(now / kBlock);
    const int sec = m_BytesPerSec ? int(now / m_BytesPerSec) : 0;
    // At x1.00 and on line output the waveform follows by tenths while it is shown.
    const bool byTenths =
        (m_Speed == 2 || m_Speed == 7) && m_Flag_Run && m_WaveView == 1 && m_BytesPerSec >= 10;
    if (byTenths) {
      const int tenth = int(now / (m_BytesPerSec / 10));
      if (tenth != m_NowTenth) {
        m_NowSec = sec;
        ShowTime(0, 0);
        m_NowTenth = tenth;
      }
    } else if (sec != m_NowSec) {
      m_NowSec = sec;
      ShowTime(0, 0);
    }
    uint16_t no = 0xFFFF;
    int32_t mark = 0;
    if (m_Engine.phrase.Get_PhraseNo(now, no, mark) != base::kRcOk) return 0;
    if (no != 0xFFFF && no != m_NowPhraseNo) {
      m_NowPhraseNo = no;
      m_NowPhraseMark = mark;
      ShowPhraseNo();
    }
    if (keepRunning == 1 || !m_Flag_Run) return 1;
    // The run has ended; except at x1.00 and line output the waveform cursor and
    // scroll bar move to the position here (waveform control).
    return PlayEnd();
  }
  if (r == base::kRcFailed) return 0;
  return 1;  // 24, 28, 50, 52: not for this run
}

int CNarra_BoothView::WindowProc_Recording(const platform::DeviceEvent& event) {
  auto& manager = m_Engine.manager;
  const char* module = "WindowProc_Recording";
  int32_t outputLevel = -96, keepRunning = 1, grewPastEnd = 0, inputLevel = -96;
  const base::ResultCode r = manager.Reception_WinProc_Rec(
      event.device, event.header, outputLevel, keepRunning, grewPastEnd, inputLevel,
      uint32_t(std::max(m_NoVoice, 0)), event.lostBytes);
  if (r == base::kRcOk) {
    if (m_RecStartTenth > 0) {
      // The first buffer of the take: the waveform cursor and scroll bar move to the
      // record start (waveform control).
      m_RecStartTenth = 0;
    }
    SetMeterLevels(inputLevel, outputLevel);
    uint32_t now = 0;
    if (manager.Get_NowTime(now) != base::kRcOk) {
      m_Reporter.Write_ErrorLog(kClass, module, "gc_wave_audio_manage.Get_NowTime エラー");
      return 0;
    }
    m_NowPoint = now;
    bool totalChanged = false;
    if (grewPastEnd) {
      m_EndPoint += kBlock;
      m_TotalTenth += 1;
      if (++m_TotalTenthDigit > 9) {
        m_TotalTenthDigit = 0;
        m_TotalSec += 1;
        totalChanged = true;
      }
    }
    const int sec = m_BytesPerSec ? int(now / m_BytesPerSec) : 0;
    if (sec != m_NowSec || totalChanged) {
      m_NowSec = sec;
      ShowTime(0, 0);
    }
    int32_t newPhrase = 0;
    if (m_Engine.phrase.Get_OnRec_PhraseNo(m_NowPoint, outputLevel, newPhrase) != base::kRcOk) {
      m_Reporter.Write_ErrorLog(kClass, module, "gc_phrase_manage.Get_OnRec_PhraseNo エラー");
      return 0;
    }
    if (newPhrase) {
      m_NowPhraseNo = uint16_t(m_NowPhraseNo + 1);
      m_NowPhraseMark = 0;
      ShowPhraseNo();
    }
    if (keepRunning == 1 || !m_Flag_Rec) return 1;
    // A limited overwrite ended without post-roll.
    if (RecordEnd() == 1) return 1;
    m_Reporter.Write_ErrorLog(kClass, module, "録音停止 エラー");
    return 0;
  }
  if (r == base::kRcFailed || r == base::kRcFilterReported) {
    m_Reporter.Write_ErrorLog(kClass, module, "gc_wave_audio_manage.Reception_WinProc_Rec エラー");
    return 0;
  }
  if (r == base::kRcUnexpectedMessage) SetMeterLevels(-100, m_OutputLevel);
  return 1;  // 23, 24, 52, 61: not for this run
}

}  // namespace app
