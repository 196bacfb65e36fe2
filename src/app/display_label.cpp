/*
 * Shows changing text in a QLabel and reports the changes through Qt's accessibility events.
 * setDisplayText() updates the label at once, then either calls SendChange() or, inside the event
 * interval, leaves that to a single-shot timer. m_Announced keeps the text last sent, which
 * supplies the old text of the next event and tells the timer whether anything is left to report.
 */
#include "app/display_label.h"

#include <QAccessible>
#include <QTimer>

#include "app/text_accessible.h"

namespace app {
namespace {

// The accessible face of a CDisplayLabel: static text named by its role, with the
// shown text as its value and as its (read-only) text, which is what screen readers
// read of a label.
class DisplayAccessible final : public TextAccessible {
 public:
  explicit DisplayAccessible(QWidget* w) : TextAccessible(w, QAccessible::StaticText) {}

  using TextAccessible::text;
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
  QString shown() const override { return static_cast<QLabel*>(widget())->text(); }
};

QAccessibleInterface* DisplayFactory(const QString& className, QObject* object) {
  // The name is the meta-object's, namespace included. Returning nullptr lets QAccessible try
  // other factories.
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
    // A running timer is not restarted, so a steady stream of changes cannot put the event off.
    // With an interval of 1000 ms, a change 300 ms after the last event waits 700 ms, and later
    // ones join it.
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
      // The text may have returned to the announced one during the wait; then no event is due.
      if (text() != m_Announced) SendChange();
    });
  }
}

void CDisplayLabel::SendChange() {
  // This event carries the current text, so one still waiting would be redundant.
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
