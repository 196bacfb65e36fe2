// CNarra_BoothView: the level meters, the correction status box and the level ruler
// as the desk holds them, and the range edits on the waveform selection: delete it,
// change its volume by a factor chosen in dialog 183, or overwrite it with the room
// noise kept by the last noise measurement (silencing).
//
// Every edit asks first, takes the undo copies as a phrase cut does and has the wave
// audio manager rebuild the book file beside it (the file update, with its progress
// window); the desk then opens the file again and puts position, times, phrase
// number and waveform in order. IN and OUT are cleared. After a deletion the desk
// stands at the old start and the selection is gone; after a volume or silencing
// edit it stands at the Shift+clicked end and the selection stays.

#include <QScrollBar>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/narra_booth_view.h"
#include "audio/audio_engine.h"
#include "base/reporter.h"
#include "correction/rb_filter.h"
#include "correction/ui/correction_status_box.h"
#include "correction/ui/level_meter.h"
#include "correction/ui/level_ruler.h"
#include "correction/ui/volume_dialog.h"
#include "phrase/ui/waveform_ctrl.h"

namespace app {
namespace {

constexpr uint16_t kNone = 0xFFFF;
constexpr uint32_t kColumnBytes = phrase::CWaveformCtrl::kColumnBytes;

void Notice(base::c_reporter& reporter, const std::string& text) {
  reporter.Ask(text, platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
}

bool Confirm(base::c_reporter& reporter, const std::string& text) {
  return reporter.Ask(text, platform::Icon::Question, platform::Buttons::YesNo,
                      platform::Answer::No) == platform::Answer::Yes;
}

// Hours, minutes and seconds of a byte offset, as the range texts print them.
struct TimeParts {
  int hours, minutes;
  double seconds;
};

TimeParts PartsOf(uint32_t bytes) {
  const double t = bytes / 44100.0;
  const int hours = int(std::trunc(t / 3600));
  const int minutes = int(std::trunc(t - hours * 3600.0)) / 60;
  return {hours, minutes, t - (hours * 3600.0 + minutes * 60.0)};
}

constexpr const char* kNoDeleteRange =
    "波形上で削除範囲が指定されていません。\nShiftキー＋クリックで範囲を選択してください。";
constexpr const char* kNoAdjustRange =
    "波形上で音圧の調整範囲が指定されていません。\nShiftキー＋クリックで範囲を選択してください。";

}  // namespace

// The controls -------------------------------------------------------------------------

correction::LevelMeter* CNarra_BoothView::levelMeter(int i) const {
  if (i != id::kInputMeter && i != id::kOutputMeter) return nullptr;
  return qobject_cast<correction::LevelMeter*>(control(i));
}

correction::CorrectionStatusBox* CNarra_BoothView::correctionBox() const {
  return qobject_cast<correction::CorrectionStatusBox*>(control(id::kCorrectionBox));
}

correction::LevelRuler* CNarra_BoothView::levelRuler() const {
  return qobject_cast<correction::LevelRuler*>(control(id::kRuler));
}

void CNarra_BoothView::UpdateLevelRuler() {
  correction::LevelRuler* ruler = levelRuler();
  if (!ruler) return;
  const phrase::CWaveformCtrl* w = waveform();
  if (w && w->HasWaveform())
    ruler->SetLinePositions(w->GetScaleTop(), w->GetScaleBottom());
  else
    ruler->SetLinePositions(-1, -1);
  ruler->update();
}

// Rules and texts ----------------------------------------------------------------------

bool CNarra_BoothView::RangeEditRule() const {
  return fileOpen() && m_Flag_Stop == 1 && !m_PlayOnly && !m_EditLock;
}

std::string CNarra_BoothView::RangeText(uint32_t start, uint32_t end) {
  const TimeParts a = PartsOf(start), b = PartsOf(end);
  const double length = (double(end) - double(start)) / 44100.0;
  char text[160];
  std::snprintf(text, sizeof text, "選択範囲 %0.1f秒（%d:%02d:%04.1f～%d:%02d:%04.1f）", length,
                a.hours, a.minutes, a.seconds, b.hours, b.minutes, b.seconds);
  return text;
}

// The steps around every edit ------------------------------------------------------------

bool CNarra_BoothView::RangePrepare() {
  // The undo copies, as before a phrase cut; no edit without them (the failure was
  // shown).
  m_Undo_Kind = 2;
  if (Make_Undo_Copies(0) != 1) return false;
  m_Undo_Valid = 0;
  UpdateUndoButton();
  m_RecScrollPos = static_cast<QScrollBar*>(control(id::kWaveScroll))->value();
  return true;
}

bool CNarra_BoothView::RangeComplete(uint32_t point) {
  if (!LoadBookFile(m_FileName)) {
    FatalErrorExit();
    return false;
  }
  m_NowPoint = std::min(point, m_EndPoint);
  // The waveform loads the new audio with its table and marks, the cursor at the
  // position (nothing when hidden).
  ReloadWaveform();
  // A deletion's shift reaches the open proofreading screen here once those screens
  // are part of the desk.
  if (!ShowPositionAfterEdit()) return false;
  ClearInOut();
  UpdateUndoButton();
  // The file update's progress window took the focus away with it: the keys of the
  // desk go on working.
  setFocus();
  return true;
}

// The three edits ----------------------------------------------------------------------

void CNarra_BoothView::OnDeleteRange() {
  if (!RangeEditRule()) return;
  uint32_t start = 0, end = 0, moving = 0;
  if (!waveform()->GetSelection(start, end, moving)) {
    Notice(m_Reporter, kNoDeleteRange);
    return;
  }
  if (!Confirm(m_Reporter, RangeText(start, end) + "を削除します。よろしいですか？")) return;
  if (!RangePrepare()) return;
  double shift = 0;
  if (m_Engine.manager.Delete_Range(start, end, shift) != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  if (!RangeComplete(start)) return;
  WaveformClearSelection();
  if (m_BytesPerSec >= 10) waveform()->SetCursor(int(start / kColumnBytes), 1);
}

void CNarra_BoothView::OnAmplifyRange() {
  if (!RangeEditRule()) return;
  uint32_t start = 0, end = 0, moving = 0;
  if (!waveform()->GetSelection(start, end, moving)) {
    Notice(m_Reporter, kNoAdjustRange);
    return;
  }
  float factor = 1.0f;
  {
    correction::CVolumeDialog dialog(RangeText(start, end) + "の音圧を調整します。", m_Reporter,
                                     window());
    if (dialog.exec() != QDialog::Accepted) return;
    factor = dialog.factor();
  }
  if (!RangePrepare()) return;
  double shift = 0;
  if (m_Engine.manager.Filter_Range(start, end, shift, factor, correction::RBFilter::kRangeGain) !=
      base::kRcOk) {
    FatalErrorExit();
    return;
  }
  const uint32_t anchor = moving == start ? end : start;
  if (!RangeComplete(moving)) return;
  waveform()->SetSelection(int(anchor / kColumnBytes), int(moving / kColumnBytes));
}

void CNarra_BoothView::OnSilenceRange() {
  if (!RangeEditRule()) return;
  uint32_t start = 0, end = 0, moving = 0;
  if (!waveform()->GetSelection(start, end, moving)) {
    Notice(m_Reporter, kNoAdjustRange);
    return;
  }
  const std::string question = RangeText(start, end) + "を無音化します。\n" +
                               "（騒音測定時の無音データを上書きします）\n" +
                               "必ずしも前後の無音と同じではないことご了承ください。\n" +
                               "無音化を実行して、よろしいですか？\n";
  if (!Confirm(m_Reporter, question)) return;
  if (!RangePrepare()) return;
  // The filter fills the range with the silence sample of the last noise measurement
  // (zero without one); the factor is not used.
  double shift = 0;
  if (m_Engine.manager.Filter_Range(start, end, shift, 0.0f, correction::RBFilter::kRangeSilence) !=
      base::kRcOk) {
    FatalErrorExit();
    return;
  }
  const uint32_t anchor = moving == start ? end : start;
  if (!RangeComplete(moving)) return;
  waveform()->SetSelection(int(anchor / kColumnBytes), int(moving / kColumnBytes));
}

}  // namespace app
