/*
 * Turns each announcement into accessibility events and answers the queries that follow them.
 * Say() stores the text and then notifies; a screen reader's query reaches AnnouncerAccessible,
 * which keeps no copy but reads the widget's last text. The factory ties the two together and is
 * installed by the first announcer constructed. The static Say() finds the announcer through its
 * parent and does nothing when there is none.
 */
#include "app/announcer.h"

#include <QAccessible>

#include "app/text_accessible.h"

namespace app {
namespace {

const QString kRole = QStringLiteral("操作結果");

// The accessible face of the announcer: a status bar named by the last announcement,
// which is also its value and its read-only text.
class AnnouncerAccessible final : public TextAccessible {
 public:
  explicit AnnouncerAccessible(QWidget* w) : TextAccessible(w, QAccessible::StatusBar) {}

  using TextAccessible::text;
  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        // Before the first announcement the name falls back to the role text, so the object is
        // never nameless; the value stays empty.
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
  // The cast relies on the factory, which makes this interface only for the class name
  // app::CAnnouncer.
  QString shown() const override { return static_cast<CAnnouncer*>(widget())->lastText(); }
};

QAccessibleInterface* AnnouncerFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("app::CAnnouncer") && object && object->isWidgetType())
    return new AnnouncerAccessible(static_cast<QWidget*>(object));
  // Null tells Qt that this factory does not handle the object, leaving it to other factories.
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
  // The text must change before the events go out, since a listener may query it at once; the old
  // text is kept for the text-update event.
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
