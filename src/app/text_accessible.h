#pragma once
// TextAccessible: the accessible face of a widget that shows one read-only text (a
// display of the desk, the announcement line). The text, from shown(), is the
// widget's accessible value and its text interface, without selection or cursor; a
// subclass gives the role, the name and the description. Built by QAccessible's
// factories and owned by QAccessible's cache; GUI thread only.

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace app {

class TextAccessible : public QAccessibleWidget,
                       public QAccessibleValueInterface,
                       public QAccessibleTextInterface {
 public:
  TextAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

  // The text the widget shows.
  virtual QString shown() const = 0;

  void* interface_cast(QAccessible::InterfaceType type) override;

  // QAccessibleTextInterface.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override;
  int characterCount() const override { return int(shown().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override;

  // QAccessibleValueInterface.
  QVariant currentValue() const override { return shown(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return {}; }
  QVariant minimumValue() const override { return {}; }
  QVariant minimumStepSize() const override { return {}; }

  using QAccessibleWidget::text;
};

}  // namespace app
