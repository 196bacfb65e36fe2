#include "app/key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "app/main_frame.h"
#include "app/narra_booth_view.h"

namespace app {

bool CKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Key events reach the window first and then its focus widget; only the last
  // receiver counts, so that a key runs once.
  if (!widget || widget->window() != &frame_) return false;
  if (QWidget* focus = QApplication::focusWidget(); focus && widget != focus) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (type == QEvent::KeyRelease) {
    frame_.view().KeyReleased(key);
    return false;
  }
  // While a progress window has disabled the frame, or a message box or dialog is
  // up, the desk takes no keys: the disabled window drops them as Qt does, and no
  // command starts inside a long operation or behind a question.
  if (!frame_.isEnabled() || QApplication::activeModalWidget()) return false;
  return frame_.view().PreTranslateKey(key);
}

}  // namespace app
