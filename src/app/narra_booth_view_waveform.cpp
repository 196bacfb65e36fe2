// CNarra_BoothView: the waveform area: loading the open file into the waveform control,
// handing it the phrase and mark table, its scroll bar, its click notification and the
// arrow-key steps.

#include <QScrollBar>

#include <algorithm>

#include "app/narra_booth_view.h"
#include "audio/audio_engine.h"
#include "phrase/ui/waveform_ctrl.h"

namespace app {

phrase::CWaveformCtrl* CNarra_BoothView::waveform() const {
  return static_cast<phrase::CWaveformCtrl*>(control(id::kWaveform));
}

// Applies the stored view options to the control, then wires both directions of input. The scroll
// bar's valueChanged goes straight to SetScroll(), which is why the other methods here block the
// bar's signals whenever they move it themselves.
void CNarra_BoothView::ConnectWaveform() {
  phrase::CWaveformCtrl* w = waveform();
  w->SetReporter(&m_Reporter);
  w->SetPhraseView(m_PhraseView == 1);
  w->SetMarkView(m_MarkView == 1);
  // Notification 1115: the cursor column is the position in tenths of a second.
  connect(w, &phrase::CWaveformCtrl::clicked, this, [this](int tenths) {
    EnterHandler();
    OnWaveformClick(tenths);
    LeaveHandler();
  });
  auto* scroll = static_cast<QScrollBar*>(control(id::kWaveScroll));
  connect(scroll, &QScrollBar::valueChanged, this,
          [this](int value) { waveform()->SetScroll(value); });
}

// Sets the bar's range from the control's column count and visible width. With GetColumns() 1000
// and a client width of 300, columns is 1001 and the range is 0 to 702; when everything fits, or
// nothing is loaded, the range is 0 to 0.
void CNarra_BoothView::SizeWaveScroll() {
  phrase::CWaveformCtrl* w = waveform();
  auto* scroll = static_cast<QScrollBar*>(control(id::kWaveScroll));
  const int columns = w->HasWaveform() ? w->GetColumns() + 1 : 0;
  const int visible = w->GetClientWidth();
  // Changing the range can clamp the value and emit valueChanged, which would scroll the control
  // from inside this method.
  QSignalBlocker block(scroll);
  scroll->setRange(0, columns > visible ? columns - visible + 1 : 0);
  scroll->setValue(std::min(w->GetScroll(), scroll->maximum()));
}

void CNarra_BoothView::ReloadWaveform(bool keepView) {
  // Counted before the early return, so a drop also invalidates a reload that BookReplaced() has
  // queued.
  ++m_WaveLoads;
  phrase::CWaveformCtrl* w = waveform();
  // Below 10 bytes per second the divisor m_BytesPerSec / 10 used further down would be zero.
  if (!fileOpen() || m_WaveView != 1 || m_BytesPerSec < 10) {
    DropWaveform();
    return;
  }
  // Read before Load(), so that keepView can put the old position back afterwards.
  const int cursor = w->GetCursor(), scroll = w->GetScroll();
  w->SetPhraseView(m_PhraseView == 1);
  w->SetMarkView(m_MarkView == 1);
  w->SetByteRate(int32_t(m_BytesPerSec));
  w->SetDataLength(int32_t(std::min<uint32_t>(m_EndPoint, INT32_MAX)));
  w->SetFilePath(m_Folder + "/" + m_FileName);
  w->Load();
  UpdateLevelRuler();
  SizeWaveScroll();
  FeedWaveformLists();
  auto* bar = static_cast<QScrollBar*>(control(id::kWaveScroll));
  if (keepView) {
    w->SetCursor(cursor, 1);
    w->SetScroll(std::min(scroll, bar->maximum()));
  } else {
    // Converts a byte position to tenths of a second: at 176400 bytes per second a tenth is 17640
    // bytes, so m_NowPoint 352800 gives column 20.
    w->SetCursor(int(m_NowPoint / (m_BytesPerSec / 10)), 1);
  }
  QSignalBlocker block(bar);
  bar->setValue(w->GetScroll());
}

void CNarra_BoothView::DropWaveform() {
  waveform()->Clear();
  UpdateLevelRuler();
  auto* scroll = static_cast<QScrollBar*>(control(id::kWaveScroll));
  QSignalBlocker block(scroll);
  scroll->setRange(0, 0);
}

// Passes the lists on only when both could be read; after a failure SetLists() is not called at
// all.
void CNarra_BoothView::FeedWaveformLists() {
  if (!fileOpen() || m_WaveView != 1 || !m_EngineUp) return;
  std::vector<uint32_t> phrases, marks;
  if (m_Engine.phrase.Get_Phrase_List(phrases) != base::kRcOk ||
      m_Engine.phrase.Get_Mark_List(marks) != base::kRcOk)
    return;
  waveform()->SetLists(phrases, marks);
}

void CNarra_BoothView::BookReplaced(const std::string& /*path*/, uint32_t /*changedFrom*/,
                                    uint32_t /*changedTo*/) {
  // Several replacements before the event loop runs again share one queued reload.
  if (m_WaveReloadQueued) return;
  m_WaveReloadQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this, loads = m_WaveLoads] {
        m_WaveReloadQueued = false;
        // A different count means the waveform was reloaded or dropped since queueing, so this
        // reload is no longer needed.
        if (loads != m_WaveLoads || !fileOpen() || m_WaveView != 1) return;
        phrase::CWaveformCtrl* w = waveform();
        const int scroll = w->GetScroll();
        ReloadWaveform(true);
        auto* bar = static_cast<QScrollBar*>(control(id::kWaveScroll));
        w->SetScroll(std::min(scroll, bar->maximum()));
        // ReloadWaveform(true) restored the old cursor; it now moves to the current byte position,
        // and the bar is set last, from the scroll the control ends up with.
        if (m_BytesPerSec >= 10) w->SetCursor(int(m_NowPoint / (m_BytesPerSec / 10)), 1);
        QSignalBlocker block(bar);
        bar->setValue(w->GetScroll());
      },
      Qt::QueuedConnection);
}

// False tells the caller that no step was taken.
bool CNarra_BoothView::StepWaveform(bool right, bool extend) {
  phrase::CWaveformCtrl* w = waveform();
  if (!w->HasWaveform() || !fileOpen() || m_Flag_Stop != 1) return false;
  w->StepCursor(right, extend);
  return true;
}

}  // namespace app
