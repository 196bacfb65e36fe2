// CNarra_BoothView: the transport buttons, the wind timer, the position commands and
// the device notifications of a playback or a normal recording.
//
// Playback, pause, stop, winding, HEAD and TAIL run here. Recording (REC, the REC key
// with D held, the recording's notifications past the engine) and UNDO come with the
// recording desk: until then their handlers start nothing.

#include <QPushButton>
#include <QTimer>

#include "app/narra_booth_view.h"
#include "app/ui/status_panel.h"
#include "audio/audio_engine.h"
#include "base/reporter.h"

namespace app {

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

void CNarra_BoothView::OnPlayButton() {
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
}

void CNarra_BoothView::OnRecButton() {
  // Recording arrives with the recording desk; REC starts nothing until then.
}

void CNarra_BoothView::OnPauseButton() {
  if (!m_Flag_Rec && !m_Flag_Run) return;
  if (m_Flag_Rec) return;  // recording pauses come with the recording desk
  auto& manager = m_Engine.manager;
  if (!m_Flag_Pause) {
    if (manager.Pause(m_NowPoint, 0, 0) != base::kRcOk) {
      FatalErrorExit();
      return;
    }
    SetStatusMode(StatusPanel::kPlayPaused, m_Speed);
    m_Flag_Pause = 1;
  } else {
    SetStatusMode(StatusPanel::kPlaying, m_Speed);
    if (manager.Restart() != base::kRcOk) {
      FatalErrorExit();
      return;
    }
    m_Flag_Pause = 0;
  }
}

void CNarra_BoothView::OnStopButton() {
  if (m_CaptureMode == 17 || m_CaptureMode == 18) return;  // a calibration ends itself
  if (!m_Flag_Stop) {
    if (m_Flag_Rew || m_Flag_Ff) {
      m_WindTimer->stop();
      m_FfCount = m_RewCount = 0;
      SetWindMode(false);
      ClearTransportFlags();
      m_Flag_Stop = 1;
      UnlockAfterStop();
    }
    if (m_Flag_Run && !m_Flag_Rec && PlayEnd() != 1) {
      FatalErrorExit();
      return;
    }
  }
  if (fileOpen()) SetStatusMode(StatusPanel::kStopped);
}

int CNarra_BoothView::PlayEnd() {
  auto& manager = m_Engine.manager;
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
  m_Engine.phrase.Set_InOut_PhraseNo(m_InPhraseNo, m_OutPhraseNo);
  if (!LookUpPhrase()) return 0;
  ClearTransportFlags();
  m_Flag_Stop = 1;
  UnlockAfterStop();
  SetStatusMode(StatusPanel::kStopped);
  ShowTime(0, 0);
  return 1;
}

void CNarra_BoothView::StartWind(bool forward) {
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
  if (!LookUpPhrase()) FatalErrorExit();
}

void CNarra_BoothView::OnTailButton() {
  m_NowSec = m_TotalSec;
  m_NowTenth = m_TotalTenth;
  m_NowPoint = m_EndPoint;
  ShowTime(0, 0);
  if (!LookUpPhrase()) FatalErrorExit();
}

void CNarra_BoothView::OnUndoButton() {
  // Undo arrives with the recording desk (it restores the checkpoint of a take).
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

int CNarra_BoothView::WindowProc_Playing(const platform::DeviceEvent& event) {
  auto& manager = m_Engine.manager;
  int32_t level = 0, keepRunning = 1;
  base::ResultCode r = manager.Reception_WinProc_Play(event.device, event.header, level, keepRunning);
  if (r == base::kRcOk || r == base::kRcFilter) {
    uint32_t now = 0;
    if (manager.Get_NowTime(now) != base::kRcOk) return 0;
    m_NowPoint = now;
    if (m_FormatOk) m_RecStartTenth = int(now / 4410);
    int sec = m_BytesPerSec ? int(now / m_BytesPerSec) : 0;
    if (sec != m_NowSec) {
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
    return PlayEnd();
  }
  if (r == base::kRcFailed) return 0;
  return 1;
}

int CNarra_BoothView::WindowProc_Recording(const platform::DeviceEvent& event) {
  // Capture buffers outside a recording (the device handing buffers back) only go
  // back to the engine, which refuses what it does not expect.
  if (!m_Flag_Rec) {
    int32_t keep = 1;
    base::ResultCode r = m_Engine.Handle(event, 0, keep);
    return r == base::kRcOk || r == base::kRcRecEnd ? 1 : 0;
  }
  return 1;
}

}  // namespace app
