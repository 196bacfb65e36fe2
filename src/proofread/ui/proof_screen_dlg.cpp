/*
 * Turns the time messages posted to this window into calls of the hosted control. A message
 * arrives through event and goes to HandleTimeMessage, which reads the link's block, sets title
 * and size with EnterMode and then calls the control. The window title is the only record of the
 * screen's mode, so EnterMode must run for each change. Keys take another path: an
 * application-wide filter sorts out desk keys, Escape and Enter before the widgets see them.
 */
#include "proofread/ui/proof_screen_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QResizeEvent>

#include "proofread/ui/proof_time_event.h"

namespace proofread {

CProofScreenDlg::CProofScreenDlg(CProofreadFileMap& bridge, TimeMessageTarget* frame,
                                 ControlHooks hooks)
    : QDialog(nullptr), m_Bridge(bridge) {
  setModal(false);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  m_Control = new C_ctlProofread(this, bridge, frame, std::move(hooks));
  m_Control->setObjectName(QStringLiteral("1058"));
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  m_Control->setFont(font);
  setWindowIcon(QApplication::windowIcon());
  // Needs m_Control to exist, since the resize it causes places the control.
  EnterMode(C_ctlProofread::kList);
  // Keys of this window are seen before its widgets take them.
  qApp->installEventFilter(this);
}

CProofScreenDlg::~CProofScreenDlg() { qApp->removeEventFilter(this); }

QString CProofScreenDlg::Title(int mode) {
  switch (mode) {
    case C_ctlProofread::kAdd:
      return QString::fromUtf8("校正票追加画面");
    case C_ctlProofread::kEdit:
      return QString::fromUtf8("校正票編集画面");
    default:
      return QString::fromUtf8("校正票一覧画面");
  }
}

QSize CProofScreenDlg::ModeSize(int mode) {
  return mode == C_ctlProofread::kList ? QSize(800, 560) : QSize(600, 380);
}

// Compares the title with that of each mode; a title that matches none counts as the list.
int CProofScreenDlg::mode() const {
  for (int m : {C_ctlProofread::kList, C_ctlProofread::kAdd, C_ctlProofread::kEdit})
    if (windowTitle() == Title(m)) return m;
  return C_ctlProofread::kList;
}

void CProofScreenDlg::EnterMode(int mode) {
  // The size of the mode at the current position; the height stays that of the mode.
  setWindowTitle(Title(mode));
  setFixedSize(ModeSize(mode));
}

void CProofScreenDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // Leaves 7 pixels at each side and 3 above and below: 800 x 560 gives a control of 786 x 554.
  m_Control->setGeometry(7, 3, std::max(0, width() - 14), std::max(0, height() - 6));
}

void CProofScreenDlg::PostTimeMessage(uint32_t message, int32_t wParam, int32_t lParam) {
  // Qt takes ownership of the posted event and deletes it after delivery.
  QCoreApplication::postEvent(this, new ProofTimeEvent(message, wParam, lParam));
}

bool CProofScreenDlg::event(QEvent* e) {
  if (e->type() == ProofTimeEvent::type()) {
    auto* m = static_cast<ProofTimeEvent*>(e);
    // Both ids lead to the same handling; an event with another id is swallowed without effect.
    if (m->message == m_Bridge.GetTimeMsg() || m->message == kProofMessage)
      HandleTimeMessage(m->wParam, m->lParam);
    return true;
  }
  return QDialog::event(e);
}

// The close value 3 is tested first, for wParam 1 and 2 alike. A combination that matches no
// branch does nothing.
void CProofScreenDlg::HandleTimeMessage(int32_t wParam, int32_t lParam) {
  const long id = long(m_Bridge.GetTimeMsg());
  if ((wParam == 1 || wParam == 2) && lParam == 3) {
    m_Control->Closing();
    EnterMode(C_ctlProofread::kList);
    hide();
    return;
  }
  // Only title and size follow here: the control has already turned its page, and calling it back
  // would repeat the change.
  if (wParam == 1 && lParam >= 0 && lParam <= 2) {
    EnterMode(lParam);
    return;
  }
  if (wParam == 2 && lParam == 0) {
    EnterMode(C_ctlProofread::kList);
    m_Control->ShowList(QString::fromStdString(m_Bridge.ReadPath()), id);
    return;
  }
  if (wParam == 2 && (lParam == 1 || lParam == 2)) {
    std::string path;
    double seconds = 0;
    // A block without a readable time leaves the screen as it was.
    if (!m_Bridge.ReadPathTime(path, seconds)) return;
    // The mode asked for is set first. If the control finds an entry at that time, it posts the
    // edit mode, which corrects the title later.
    EnterMode(lParam);
    m_Control->AddEdit(QString::fromStdString(path), seconds, id);
    return;
  }
  if (wParam == 3) {
    double start = 0, end = 0, shift = 0;
    if (m_Bridge.ReadRangeChange(start, end, shift)) m_Control->RangeChange(start, end, shift);
  }
}

// Works in two steps: from the form it goes back to the list and drops what was typed; from the
// list it lets the control write unsaved entries, then hides.
void CProofScreenDlg::CloseScreen() {
  if (mode() != C_ctlProofread::kList) {
    EnterMode(C_ctlProofread::kList);
    m_Control->LeaveAddEdit();
    return;
  }
  m_Control->Closing();
  hide();
}

void CProofScreenDlg::closeEvent(QCloseEvent* e) {
  e->ignore();  // hidden, never destroyed by its close button
  CloseScreen();
}

bool CProofScreenDlg::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  // Qt offers an unaccepted key to the parents in turn, and this filter sees each delivery; only
  // the one to the focused widget counts, so a key acts once.
  if (QWidget* focus = QApplication::focusWidget(); focus && widget != focus) return false;
  auto* key = static_cast<QKeyEvent*>(e);
  const Qt::KeyboardModifiers mods = key->modifiers();
  if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)) {
    switch (key->key()) {
      case Qt::Key_A:
      case Qt::Key_D:
      case Qt::Key_E:
      case Qt::Key_F:
      case Qt::Key_G:
      case Qt::Key_Q:
      case Qt::Key_S:
      case Qt::Key_W:
        // A held key is sent once, but its repeats are still consumed.
        if (!key->isAutoRepeat()) m_Control->DeskKey(short(key->key()));  // 'A' = 65 ...
        return true;
      // Other Alt keys pass, which keeps the control's button shortcuts J, M, X, O and B working;
      // a new one must avoid the eight letters above.
      default:
        return false;
    }
  }
  if (key->key() == Qt::Key_Escape) {
    CloseScreen();
    return true;
  }
  if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
      !(mods & Qt::ControlModifier)) {
    // The control hears Ctrl+Enter; the screen's default action never runs.
    QKeyEvent ctrlEnter(QEvent::KeyPress, key->key(), mods | Qt::ControlModifier);
    QCoreApplication::sendEvent(widget, &ctrlEnter);
    return true;
  }
  return false;
}

}  // namespace proofread
