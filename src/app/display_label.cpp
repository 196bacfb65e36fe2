#include "app/display_label.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QTimer>

#include <algorithm>

namespace app {
namespace {

// The accessible face of a CDisplayLabel: static text named by its role, with the
// shown text as its value and as its (read-only) text, which is what screen readers
// read of a label.
class DisplayAccessible final : public QAccessibleWidget,
                                public QAccessibleValueInterface,
                                public QAccessibleTextInterface {
 public:
  explicit DisplayAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    auto* label = static_cast<QLabel*>(widget());
    switch (t) {
      case QAccessible::Name:
        return label->accessibleName();
      case QAccessible::Value:
        return label->text();
      case QAccessible::Description:
        return label->accessibleDescription().isEmpty() ? label->text()
                                                        : label->accessibleDescription();
      default:
        return QAccessibleWidget::text(t);
    }
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // QAccessibleTextInterface: the shown text, without selection or cursor.
  QString shown() const { return static_cast<QLabel*>(widget())->text(); }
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
  QVariant currentValue() const override { return static_cast<QLabel*>(widget())->text(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return {}; }
  QVariant minimumValue() const override { return {}; }
  QVariant minimumStepSize() const override { return {}; }
};

QAccessibleInterface* DisplayFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("app::CDisplayLabel") && object && object->isWidgetType())
    return new DisplayAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

CDisplayLabel::CDisplayLabel(const QString& role, const QString& text, QWidget* parent)
    : QLabel(text, parent), m_Announced(text) {
  setAccessibleName(role);
}

void CDisplayLabel::setDisplayText(const QString& text) {
  if (text == this->text()) return;
  setText(text);
  if (m_Interval > 0 && m_LastEvent.isValid() && m_LastEvent.elapsed() < m_Interval) {
    if (!m_Deferred->isActive()) m_Deferred->start(int(m_Interval - m_LastEvent.elapsed()));
    return;
  }
  SendChange();
}

void CDisplayLabel::setEventInterval(int ms) {
  m_Interval = ms > 0 ? ms : 0;
  if (!m_Deferred) {
    m_Deferred = new QTimer(this);
    m_Deferred->setSingleShot(true);
    connect(m_Deferred, &QTimer::timeout, this, [this] {
      if (text() != m_Announced) SendChange();
    });
  }
}

void CDisplayLabel::SendChange() {
  if (m_Deferred) m_Deferred->stop();
  const QString old = m_Announced;
  m_Announced = text();
  m_LastEvent.start();
  ++m_EventsSent;
  QAccessibleValueChangeEvent value(this, m_Announced);
  QAccessible::updateAccessibility(&value);
  QAccessibleTextUpdateEvent update(this, 0, old, m_Announced);
  QAccessible::updateAccessibility(&update);
}

void CDisplayLabel::InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(DisplayFactory);
}

}  // namespace app
