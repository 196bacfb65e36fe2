/*
 * Answers Qt's accessibility queries from shown(), asked afresh on each call, so no copy of the
 * text can go stale.
 */
#include "app/text_accessible.h"

#include <algorithm>

namespace app {

void* TextAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast picks the right base subobject: void* carries no type to adjust the pointer later.
  if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QString TextAccessible::text(int start, int end) const {
  const QString t = shown();
  start = std::clamp(start, 0, int(t.size()));
  // A negative end means the end of the text. An end before start gives an empty string: with 5
  // characters, text(3, 1) clamps end to 3.
  end = end < 0 ? int(t.size()) : std::clamp(end, start, int(t.size()));
  return t.mid(start, end - start);
}

QString TextAccessible::attributes(int offset, int* start, int* end) const {
  *start = 0;
  *end = offset < 0 ? 0 : characterCount();
  return {};
}

}  // namespace app
