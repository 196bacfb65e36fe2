#include "app/help_key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "app/help_center.h"
#include "app/help_window.h"

namespace app {

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // A key event reaches the window and then its focus widget: act once, on the last.
  QWidget* focus = QApplication::focusWidget();
  if (!widget || (focus && widget != focus)) return false;
  if (help_.window() && widget->window() == help_.window()) return false;
  if (!key->isAutoRepeat()) help_.HelpOnControl(widget);
  return true;
}

}  // namespace app
