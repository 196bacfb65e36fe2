// CNarra_BoothView: the phrase commands: IN, OUT (unset, set, set and flagged for a
// limited overwrite), BACK and NEXT (each plays the phrase it reaches), MARK and the
// MARK search, clearing the marks, recalling the range of the last edit, cutting
// IN..OUT out of the book file and splitting the current phrase; their menu rules.
//
// IN and OUT live in the desk; the phrase manager is told of every change while the
// desk is stopped (a run passes them on when it ends). A cut goes through the wave
// audio manager's file update, which keeps the previous version for undo; a split
// only changes the phrase table in memory.

#include <QCheckBox>
#include <QScrollBar>

#include <cstdio>
#include <string>
#include <vector>

#include "app/announcer.h"
#include "app/narra_booth_view.h"
#include "app/ui/status_panel.h"
#include "audio/audio_engine.h"
#include "base/reporter.h"
#include "phrase/ui/waveform_ctrl.h"

namespace app {
namespace {

constexpr uint16_t kNone = 0xFFFF;

void Notice(base::c_reporter& reporter, const std::string& text) {
  reporter.Ask(text, platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
}

bool Confirm(base::c_reporter& reporter, const std::string& text) {
  return reporter.Ask(text, platform::Icon::Question, platform::Buttons::YesNo,
                      platform::Answer::No) == platform::Answer::Yes;
}

QString NumberText(uint16_t no) { return no == kNone ? QStringLiteral("-") : QString::number(no); }

void AnnounceMark(const QWidget* desk, int marked, uint16_t no) {
  CAnnouncer::Say(desk, (marked ? QString::fromUtf8("MARK %1") : QString::fromUtf8("MARK 解除 %1"))
                            .arg(NumberText(no)));
}

}  // namespace

// Display and state helpers ------------------------------------------------------------

bool CNarra_BoothView::MarkSearchOn() const {
  return static_cast<QCheckBox*>(control(id::kMarkSearch))->isChecked();
}

void CNarra_BoothView::ShowInOutNo() {
  SetDisplayText(id::kInNo, NumberText(m_InPhraseNo));
  SetDisplayText(id::kOutNo, NumberText(m_OutPhraseNo));
  ApplyColours();  // OUT is red while it is flagged
}

void CNarra_BoothView::StoreInOut() {
  if (m_Flag_Stop != 1) return;
  if (m_Engine.phrase.Set_InOut_PhraseNo(m_InPhraseNo, m_OutPhraseNo) != base::kRcOk)
    FatalErrorExit();
}

void CNarra_BoothView::MoveToPoint(uint32_t point) {
  m_NowPoint = point;
  m_NowSec = m_BytesPerSec ? int(point / m_BytesPerSec) : 0;
  ShowTime(0, 0);
  uint16_t no = kNone;
  int32_t mark = 0;
  if (!PhraseAtNow(no, mark)) return;
  if (no != kNone && m_EndPoint != 0) {
    m_NowPhraseNo = no;
    m_NowPhraseMark = mark;
  }
  ShowPhraseNo();
}

bool CNarra_BoothView::PhraseAtNow(uint16_t& no, int32_t& mark) {
  if (m_Engine.phrase.Get_PhraseNo(m_NowPoint, no, mark) == base::kRcOk) return true;
  FatalErrorExit();
  return false;
}

bool CNarra_BoothView::ShowPositionAfterEdit() {
  m_NowSec = int(m_NowPoint / m_BytesPerSec);
  m_TotalSec = int(m_EndPoint / m_BytesPerSec);
  m_TotalTenth = int(m_EndPoint / (m_BytesPerSec / 10));
  ShowTime(0, 0);
  uint16_t no = kNone;
  int32_t mark = 0;
  if (!PhraseAtNow(no, mark)) return false;
  if (m_EndPoint != 0) {
    m_NowPhraseNo = no;
    m_NowPhraseMark = mark;
  } else {
    m_NowPhraseNo = kNone;
    m_NowPhraseMark = 0;
  }
  ShowPhraseNo();
  return true;
}

bool CNarra_BoothView::PhraseRuleA() const { return fileOpen() && !m_EditLock && !busy(); }

bool CNarra_BoothView::PhraseRuleB() const {
  if (!fileOpen() || busy() || m_Flag_Pause) return false;
  if (m_Flag_Stop == 1 && (m_InPhraseNo != kNone || m_OutPhraseNo != kNone)) return false;
  if (m_NowPoint == 0 || m_NowPoint == m_EndPoint) return false;
  return !m_PlayOnly && !m_EditLock;
}

// The waveform control's part: its selection, the table and marks it draws.

void CNarra_BoothView::WaveformClearSelection() { waveform()->ClearSelection(); }

void CNarra_BoothView::WaveformTakePhrases(bool redraw) {
  FeedWaveformLists();
  if (redraw) waveform()->Refresh();
}

void CNarra_BoothView::WaveformTakeMarks(bool redraw) {
  std::vector<uint32_t> marks;
  if (m_Engine.phrase.Get_Mark_List(marks) != base::kRcOk) return;
  waveform()->SetMarkList(marks);
  if (redraw) waveform()->Refresh();
}

// IN and OUT ---------------------------------------------------------------------------

void CNarra_BoothView::OnInButton() {
  if (m_InPhraseNo != kNone) {
    m_InPhraseNo = kNone;
  } else {
    if (m_NowPhraseNo == kNone) {
      Notice(m_Reporter, "音声データが無いため、INフレーズは設定出来ません。");
      return;
    }
    if (m_OutPhraseNo != kNone && m_NowPhraseNo > m_OutPhraseNo) {
      Notice(m_Reporter, "OUTフレーズより大きいフレーズは設定出来ません。");
      return;
    }
    m_InPhraseNo = m_NowPhraseNo;
  }
  ShowInOutNo();
  StoreInOut();
  CAnnouncer::Say(this, m_InPhraseNo == kNone ? QString::fromUtf8("IN 解除")
                                              : QStringLiteral("IN %1").arg(m_InPhraseNo));
}

void CNarra_BoothView::OnOutButton() {
  if (m_OutPhraseNo != kNone) {
    // Set, then flagged (not when IN is the same phrase), then unset.
    if (m_OutToEnd == 0 && m_OutPhraseNo != m_InPhraseNo) {
      m_OutToEnd = 1;
    } else {
      m_OutPhraseNo = kNone;
      m_OutToEnd = 0;
    }
  } else {
    if (m_NowPhraseNo == kNone) {
      Notice(m_Reporter, "音声データが無いため、OUTフレーズは設定出来ません。");
      return;
    }
    if (m_InPhraseNo != kNone && m_NowPhraseNo < m_InPhraseNo) {
      Notice(m_Reporter, "INフレーズより小さいフレーズは設定出来ません。");
      return;
    }
    m_OutPhraseNo = m_NowPhraseNo;
  }
  ShowInOutNo();
  StoreInOut();
  if (m_OutPhraseNo == kNone)
    CAnnouncer::Say(this, QString::fromUtf8("OUT 解除"));
  else if (m_OutToEnd)
    CAnnouncer::Say(this, QString::fromUtf8("OUT %1 末尾まで").arg(m_OutPhraseNo));
  else
    CAnnouncer::Say(this, QStringLiteral("OUT %1").arg(m_OutPhraseNo));
}

// BACK and NEXT ------------------------------------------------------------------------

void CNarra_BoothView::StepPhrase(bool back) {
  WaveformClearSelection();
  const bool search = MarkSearchOn();
  uint16_t no = kNone;
  int32_t mark = 0;
  // No phrase (or no marked phrase) that way: nothing happens.
  if (m_Engine.phrase.Get_Next_PhraseNo(m_NowPhraseNo, search ? 1 : 0, back ? 1 : 0, no, mark) !=
      base::kRcOk)
    return;
  uint32_t start = 0;
  if (m_Engine.phrase.Get_Phrase_Point(no, start) != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  m_NowPhraseNo = no;
  m_NowPhraseMark = mark;
  m_NowPoint = start;
  m_NowSec = m_BytesPerSec ? int(start / m_BytesPerSec) : 0;
  const bool plainBack = back && !search;
  ShowTime(0, plainBack ? 1 : 0);
  ShowPhraseNo();
  if (m_Engine.manager.Play_Phrase(m_NowPhraseNo) != base::kRcOk) {
    OnStopButton();
    return;
  }
  ClearTransportFlags();
  m_Flag_Run = 1;
  SetStatusMode(StatusPanel::kPlaying, m_Speed);
  LockForPhrasePlay();
  if (plainBack) {
    ShowTime(0, 0);
    ShowPhraseNo();
  }
  CAnnouncer::Say(this, QString::fromUtf8("フレーズ %1").arg(m_NowPhraseNo));
}

void CNarra_BoothView::OnBackButton() { StepPhrase(true); }
void CNarra_BoothView::OnNextButton() { StepPhrase(false); }

// MARK ---------------------------------------------------------------------------------

void CNarra_BoothView::OnMarkButton() {
  uint32_t runStart = 0;
  m_Engine.manager.Get_StartTime(runStart);
  const bool standby = m_Flag_Pause && m_NowPoint == runStart;
  if (m_Flag_Rec && !standby) {
    // During a recording the mark goes to the phrase being recorded.
    m_NowPhraseMark = m_NowPhraseMark ? 0 : 1;
    if (m_Engine.phrase.Set_OnRec_Mark(m_NowPoint, m_NowPhraseMark) != base::kRcOk) {
      FatalErrorExit();
      return;
    }
    ShowPhraseNo();
    AnnounceMark(this, m_NowPhraseMark, m_NowPhraseNo);
    return;
  }
  if (m_NowPhraseNo == kNone) {
    Notice(m_Reporter, "音声データが無いため、MARKは設定出来ません。");
    ShowPhraseNo();
    return;
  }
  base::ResultCode r = base::kRcOk;
  if (m_NowPhraseMark == 1) {
    // Every mark of the current phrase goes, not only one at the position.
    m_NowPhraseMark = 0;
    r = m_Engine.phrase.Set_Mark(m_NowPoint, 0);
  } else if (m_EndPoint != 0) {
    m_NowPhraseMark = 1;
    r = m_Engine.phrase.Set_Mark(m_NowPoint, 1);
  }
  if (r != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  WaveformTakeMarks(m_Flag_Stop == 1);
  ShowPhraseNo();
  AnnounceMark(this, m_NowPhraseMark, m_NowPhraseNo);
}

void CNarra_BoothView::OnMarkSearch() {
  auto* box = static_cast<QCheckBox*>(control(id::kMarkSearch));
  box->setChecked(!box->isChecked());
  SetDisplayText(id::kMarkSearchText, box->isChecked() ? QStringLiteral("MARK") : QString());
  CAnnouncer::Say(this, QString::fromUtf8(box->isChecked() ? "MARK検索 オン" : "MARK検索 オフ"));
}

void CNarra_BoothView::OnMarkStep(bool back) {
  auto* box = static_cast<QCheckBox*>(control(id::kMarkSearch));
  if (box->isChecked()) {
    StepPhrase(back);
    return;
  }
  // Once, without switching the MARK search on for good (1046 stays as it is).
  box->setChecked(true);
  StepPhrase(back);
  box->setChecked(false);
}

void CNarra_BoothView::OnClearAllMarks() {
  if (!Confirm(m_Reporter, "マーク情報を全てクリアしてもよろしいですか？")) return;
  if (m_Engine.phrase.Clear_AllMark() != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  m_NowPhraseMark = 0;
  ShowPhraseNo();
  WaveformTakeMarks(true);
  CAnnouncer::Say(this, QString::fromUtf8("MARK全クリア完了"));
}

// Recall, cut, split -------------------------------------------------------------------

void CNarra_BoothView::OnRecallLastEdit() {
  uint16_t inNo = kNone, outNo = kNone;
  int32_t inStart = -1, outStart = -1;
  if (m_Engine.phrase.Get_Last_InOut(inNo, inStart, outNo, outStart) != base::kRcOk) {
    Notice(m_Reporter, "前回編集時のIN・OUTフレーズを呼び出せません。");
    return;
  }
  if (m_EndPoint == 0) return;
  if (inNo == kNone) {
    m_InPhraseNo = kNone;
  } else {
    m_InPhraseNo = inNo;
    MoveToPoint(uint32_t(inStart));
    if (m_Fatal) return;
  }
  if (outNo == kNone) {
    m_OutPhraseNo = kNone;
    m_OutToEnd = 0;
  } else {
    m_OutPhraseNo = outNo;
    if (inNo == kNone) {
      MoveToPoint(uint32_t(outStart));
      if (m_Fatal) return;
    }
    // The flag as it was when the last recording started.
    m_OutToEnd = m_OutToEnd_Rec;
  }
  ShowInOutNo();
  CAnnouncer::Say(
      this,
      QStringLiteral("IN %1 OUT %2").arg(NumberText(m_InPhraseNo), NumberText(m_OutPhraseNo)));
}

void CNarra_BoothView::OnCutPhrases() {
  if (m_InPhraseNo == kNone) {
    Notice(m_Reporter, "INフレーズを設定して下さい。");
    return;
  }
  if (m_InPhraseNo == m_OutPhraseNo) {
    Notice(m_Reporter, "INとOUTが同フレーズなので切り取り出来ません。");
    return;
  }
  char question[160];
  if (m_OutPhraseNo == kNone)
    std::snprintf(question, sizeof question, "%ld～ファイル末尾を切り取ります、よろしいですか？",
                  long(m_InPhraseNo));
  else
    std::snprintf(question, sizeof question, "%ld～%ldフレーズを切り取ります、よろしいですか？",
                  long(m_InPhraseNo), long(m_OutPhraseNo) - 1);
  if (!Confirm(m_Reporter, question)) return;

  const bool toEnd = m_OutPhraseNo == kNone;
  const uint16_t in = m_InPhraseNo;
  // The undo checkpoint of a phrase cut (no cut without it; the failure was shown);
  // the waveform comes back at its scroll position.
  m_Undo_Kind = 2;
  if (Make_Undo_Copies(0) != 1) return;
  m_RecScrollPos = static_cast<QScrollBar*>(control(id::kWaveScroll))->value();
  // The cut takes its range from the phrase manager's IN and OUT.
  if (m_Engine.phrase.Set_InOut_PhraseNo(m_InPhraseNo, m_OutPhraseNo) != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  double shift = 0;
  uint32_t removedStart = 0, removedEnd = 0;
  if (m_Engine.manager.Delete_Phrase(shift, removedStart, removedEnd) != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  m_OutToEnd_Rec = 0;
  if (!LoadBookFile(m_FileName)) {
    FatalErrorExit();
    return;
  }
  uint32_t point = m_EndPoint;
  if (!toEnd && m_Engine.phrase.Get_Phrase_Point(in, point) != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  m_NowPoint = point;
  // The waveform loads the new file with its table and marks (nothing when hidden).
  ReloadWaveform();
  // The proofreading screens hear of the shift and the removed range.
  if (shift != 0) ProofRangeChange(removedStart, removedEnd, shift);
  if (!ShowPositionAfterEdit()) return;
  m_InPhraseNo = m_OutPhraseNo = kNone;
  m_OutToEnd = 0;
  ShowInOutNo();
  UpdateUndoButton();
  // The file update's progress window took the focus away with it: the keys of the
  // desk go on working.
  setFocus();
  CAnnouncer::Say(this, QString::fromUtf8("フレーズカット完了"));
}

void CNarra_BoothView::OnSplitPhrase() {
  // A phrase start at the very end of the data would make an empty last phrase.
  if (m_EndPoint == 0 || m_NowPoint >= m_EndPoint) return;
  char question[80];
  std::snprintf(question, sizeof question, "%dフレーズを分割しますか？", int(m_NowPhraseNo));
  if (!Confirm(m_Reporter, question)) return;
  const base::ResultCode r = m_Engine.phrase.Split_Phrase(m_NowPoint);
  if (r == base::kRcAlreadyPhraseStart) {
    Notice(m_Reporter, "フレーズ先頭のため分割できません。");
    return;
  }
  // Another refusal (a position outside the data) was shown by the phrase manager.
  if (r != base::kRcOk) return;
  uint16_t no = kNone;
  int32_t mark = 0;
  if (m_Engine.phrase.Get_PhraseNo(m_NowPoint, no, mark) != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  m_NowPhraseNo = no;
  m_NowPhraseMark = mark;
  ShowPhraseNo();
  // The second half becomes the range: IN on it, OUT on the phrase after it.
  uint32_t count = 0;
  if (m_Engine.phrase.Get_Phrase_Count(count) != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  m_InPhraseNo = m_NowPhraseNo;
  m_OutPhraseNo = uint32_t(m_NowPhraseNo) + 1 < count ? uint16_t(m_NowPhraseNo + 1) : kNone;
  m_OutToEnd = 0;
  ShowInOutNo();
  if (m_Engine.phrase.Set_InOut_PhraseNo(m_InPhraseNo, m_OutPhraseNo) != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  if (m_WaveView == 1) WaveformTakePhrases(true);
  CAnnouncer::Say(this, QString::fromUtf8("フレーズ分割完了 %1").arg(m_NowPhraseNo));
}

}  // namespace app
