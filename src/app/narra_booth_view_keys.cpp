// CNarra_BoothView: the keyboard pre-translation: the auto-repeat filter and the key
// map of single keys (with Shift and the held D key) onto the desk's buttons.

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include "app/narra_booth_view.h"

namespace app {

// Returns true when the key has been dealt with and false when it should go on to the focused
// control. The press of D is noted before anything can return, because F tests for it later.
bool CNarra_BoothView::PreTranslateKey(QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_D && !e->isAutoRepeat()) m_DHeld = true;
  // Keys with Alt belong to the menu bar's mnemonics, not to the desk.
  if (e->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) return false;
  // Left and Right move the waveform cursor (Shift: extend the selection) while the
  // waveform holds a file and the desk is stopped; otherwise they go on as other keys.
  if ((key == Qt::Key_Left || key == Qt::Key_Right) &&
      StepWaveform(key == Qt::Key_Right, (e->modifiers() & Qt::ShiftModifier) != 0))
    return true;
  // A held key repeats only where stepping on makes sense. Other repeats are swallowed: a held
  // Space would otherwise switch between PLAY and STOP.
  if (e->isAutoRepeat()) {
    switch (key) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_E:
      case Qt::Key_R:
        break;
      default:
        return true;
    }
  }
  QWidget* focus = QApplication::focusWidget();
  const bool inFileList = focus && focus == control(id::kFileList);
  return RunKey(key, (e->modifiers() & Qt::ShiftModifier) != 0, inFileList);
}

// Holding a key can also produce release events marked as auto-repeat. They are ignored, so D
// counts as held until it is really let go.
void CNarra_BoothView::KeyReleased(QKeyEvent* e) {
  if (e->key() == Qt::Key_D && !e->isAutoRepeat()) m_DHeld = false;
}

// Works like a mouse click on the button, so a disabled one does nothing and keeps the focus where
// it is. A focusId of 0 means the pressed button itself gets the focus.
void CNarra_BoothView::PressButton(int i, int focusId) {
  auto* button = qobject_cast<QPushButton*>(control(i));
  if (!button || !button->isEnabled()) return;
  button->click();
  if (QWidget* f = control(focusId ? focusId : i)) f->setFocus(Qt::ShortcutFocusReason);
}

// Maps one key to its action. Keys with an entry return true even if their button is disabled, so
// they do not reach the focused control as well.
bool CNarra_BoothView::RunKey(int key, bool shift, bool inFileList) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      auto* list = static_cast<QListWidget*>(control(id::kFileList));
      // Enter opens a file just from the list; elsewhere it is taken without effect.
      if (inFileList && list->count() > 0 && enabled(id::kOpen)) OnCommand(id::kOpen);
      return true;
    }
    case Qt::Key_Space:
      if (m_Flag_Run || m_Flag_Rew || m_Flag_Ff)
        PressButton(id::kStop);
      else
        PressButton(id::kPlay);
      return true;
    case Qt::Key_A:
      // Shift+A jumps to the head but leaves the focus on REV. With HEAD disabled, it acts as
      // plain A.
      if (shift && enabled(id::kHead))
        PressButton(id::kHead, id::kRev);
      else
        PressButton(id::kRev);
      return true;
    case Qt::Key_S:
      if (shift && enabled(id::kTail))
        PressButton(id::kTail, id::kFwd);
      else
        PressButton(id::kFwd);
      return true;
    case Qt::Key_C:
      PressButton(id::kHead);
      return true;
    case Qt::Key_V:
      PressButton(id::kTail);
      return true;
    case Qt::Key_D:
      if (!shift) {
        // Shift+D splits the phrase at the current point. The desk must be stopped, without IN or
        // OUT, with editing allowed, and the point must lie strictly inside the data, since a cut
        // at either end would separate nothing.
        PressButton(id::kPlay);
      } else if (m_Flag_Stop == 1 && m_InPhraseNo == 0xFFFF && m_OutPhraseNo == 0xFFFF &&
                 m_NowPoint != 0 && m_NowPoint != m_EndPoint && !m_PlayOnly && !m_EditLock) {
        // Actions called directly rather than through a button stand between EnterHandler and
        // LeaveHandler; the two must stay paired.
        EnterHandler();
        OnSplitPhrase();
        LeaveHandler();
      }
      return true;
    case Qt::Key_F:
      // D followed by F while D is still down. The D press may already have started playback, so
      // the desk is stopped before recording.
      if (m_DHeld && enabled(id::kPlay)) {
        // Recording from the current position: nothing when only IN is set.
        if (m_InPhraseNo != 0xFFFF && m_OutPhraseNo == 0xFFFF) return true;
        EnterHandler();
        OnStopButton();
        // The tests run from left to right: recording is tried only if the desk did stop and the
        // check allowed it, and only a failed start is fatal.
        if (m_Flag_Stop == 1 && CheckRecStart() == 1 && RecStartDirect() != 1) FatalErrorExit();
        if (QWidget* rec = control(id::kRec)) rec->setFocus(Qt::ShortcutFocusReason);
        LeaveHandler();
        return true;
      }
      PressButton(id::kRec);
      return true;
    case Qt::Key_G:
      if (m_Flag_Run || m_Flag_Rec) PressButton(id::kPause);
      return true;
    case Qt::Key_H:
      PressButton(id::kStop);
      return true;
    case Qt::Key_Q:
      PressButton(id::kIn);
      return true;
    case Qt::Key_W:
      PressButton(id::kOut);
      return true;
    case Qt::Key_E:
    case Qt::Key_R: {
      const int button = key == Qt::Key_E ? id::kBack : id::kNext;
      auto* markSearch = static_cast<QCheckBox*>(control(id::kMarkSearch));
      // Shift switches the mark search on for this one press. click() runs its handlers before it
      // returns, so the box can be cleared straight after. A search that is already on is left on.
      if (shift && markSearch->isEnabled() && !markSearch->isChecked()) {
        markSearch->setChecked(true);
        PressButton(button);
        markSearch->setChecked(false);
      } else {
        PressButton(button);
      }
      return true;
    }
    case Qt::Key_M:
    case Qt::Key_T:
      PressButton(id::kMark);
      return true;
    case Qt::Key_U:
      PressButton(id::kUndo);
      return true;
    case Qt::Key_N:
      // N has no action but is taken, so the file list does not use it for its type-ahead search.
      return true;
    case Qt::Key_F2:
      if (enabled(id::kOpen)) {
        EnterHandler();
        OnListKeyF2();
        LeaveHandler();
      }
      // The focus goes to the list even when it was not refreshed.
      control(id::kFileList)->setFocus(Qt::ShortcutFocusReason);
      return true;
    case Qt::Key_F3:
      control(id::kPlayVolume)->setFocus(Qt::ShortcutFocusReason);
      return true;
    case Qt::Key_F4:
      control(id::kMicVolume)->setFocus(Qt::ShortcutFocusReason);
      return true;
    case Qt::Key_F5:
      PressButton(id::kDisplaySwitch);
      return true;
    default:
      return false;
  }
}

}  // namespace app
