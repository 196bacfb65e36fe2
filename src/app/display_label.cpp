#include "app/display_label.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace app {
namespace {

// The accessible face of a CDisplayLabel: static text named by its role, with the
// shown text as its value.
class DisplayAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit DisplayAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    auto* label = static_cast<QLabel*>(widget());
    switch (t) {
      case QAccessible::Name: return label->accessibleName();
      case QAccessible::Value: return label->text();
      case QAccessible::Description: return label->text();
      default: return QAccessibleWidget::text(t);
    }
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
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
    : QLabel(text, parent) {
  setAccessibleName(role);
}

void CDisplayLabel::setDisplayText(const QString& text) {
  if (text == this->text()) return;
  setText(text);
  QAccessibleValueChangeEvent event(this, text);
  QAccessible::updateAccessibility(&event);
}

void CDisplayLabel::InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(DisplayFactory);
}

}  // namespace app
