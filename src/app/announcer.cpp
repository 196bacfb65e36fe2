#include "app/announcer.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

#include <algorithm>

namespace app {
namespace {

const QString kRole = QStringLiteral("操作結果");

// The accessible face of the announcer: a status bar named by the last announcement,
// which is also its value and its read-only text.
class AnnouncerAccessible final : public QAccessibleWidget,
                                  public QAccessibleValueInterface,
                                  public QAccessibleTextInterface {
 public:
  explicit AnnouncerAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StatusBar) {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return shown().isEmpty() ? kRole : shown();
      case QAccessible::Value:
        return shown();
      case QAccessible::Description:
        return QStringLiteral("%1: 直前の操作の結果").arg(kRole);
      default:
        return QAccessibleWidget::text(t);
    }
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.focusable = false;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString shown() const { return static_cast<CAnnouncer*>(widget())->lastText(); }
  // QAccessibleTextInterface: the text, without selection or cursor.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    const QString t = shown();
    start = std::clamp(start, 0, int(t.size()));
    end = end < 0 ? int(t.size()) : std::clamp(end, start, int(t.size()));
    return t.mid(start, end - start);
  }
  int characterCount() const override { return int(shown().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = 0;
    *end = offset < 0 ? 0 : characterCount();
    return {};
  }
  QVariant currentValue() const override { return shown(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return {}; }
  QVariant minimumValue() const override { return {}; }
  QVariant minimumStepSize() const override { return {}; }
};

QAccessibleInterface* AnnouncerFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("app::CAnnouncer") && object && object->isWidgetType())
    return new AnnouncerAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

CAnnouncer::CAnnouncer(QWidget* parent) : QWidget(parent) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    QAccessible::installFactory(AnnouncerFactory);
  }
  setObjectName(QStringLiteral("announcer"));
  setAccessibleName(kRole);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Shown (screen readers skip objects that are not), one pixel, drawing nothing.
  setGeometry(0, 0, 1, 1);
  lower();
}

void CAnnouncer::Say(const QString& text) {
  if (text.isEmpty()) return;
  const QString old = m_Text;
  m_Text = text;
  ++m_Count;
  QAccessibleEvent name(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&name);
  QAccessibleValueChangeEvent value(this, text);
  QAccessible::updateAccessibility(&value);
  QAccessibleTextUpdateEvent update(this, 0, old, text);
  QAccessible::updateAccessibility(&update);
}

CAnnouncer* CAnnouncer::Of(const QWidget* desk) {
  return desk ? desk->findChild<CAnnouncer*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void CAnnouncer::Say(const QWidget* desk, const QString& text) {
  if (CAnnouncer* a = Of(desk)) a->Say(text);
}

}  // namespace app
