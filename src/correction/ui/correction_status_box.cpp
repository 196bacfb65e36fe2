/*
 * Draws the black panel around the level meters and offers assistive technology the same message
 * as text. SetBand and SetStatus change separate pieces of state: a band set while the status is
 * not 1 is kept and appears once it becomes 1. Both end in Changed, which asks for a repaint and
 * announces StatusText. The painting and the accessible object read the same members, so picture
 * and spoken value agree.
 */
#include "correction/ui/correction_status_box.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace correction {

const char* const CorrectionStatusBox::kNoticeText = "※音声補正機能無効";

namespace {

struct ScaleText {
  int x;
  const char* text;
};
// The first entry names the unit and has no tick; the other seven labels pair in order with
// kTicks.
constexpr ScaleText kScale[] = {{6, "-dB"},  {30, "50"},  {48, "40"}, {66, "30"},
                                {156, "20"}, {228, "12"}, {285, "6"}, {339, "0"}};
constexpr int kTicks[] = {35, 53, 71, 161, 233, 287, 341};

// The accessible face of the box: static text with what it says as its value.
class BoxAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit BoxAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value || t == QAccessible::Description) return box()->StatusText();
    return QAccessibleWidget::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The result is a void pointer, so the cast must pick the value-interface base first; with two
    // bases its address differs from this.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override { return box()->StatusText(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return {}; }
  QVariant minimumValue() const override { return {}; }
  QVariant minimumStepSize() const override { return {}; }

 private:
  CorrectionStatusBox* box() const { return static_cast<CorrectionStatusBox*>(widget()); }
};

QAccessibleInterface* BoxFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("correction::CorrectionStatusBox") && object &&
      object->isWidgetType())
    return new BoxAccessible(static_cast<QWidget*>(object));
  // Null lets Qt go on to other factories or its built-in interfaces.
  return nullptr;
}

}  // namespace

CorrectionStatusBox::CorrectionStatusBox(QWidget* parent) : QWidget(parent), m_Font(TextFont()) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    QAccessible::installFactory(BoxFactory);
  }
  setAccessibleName(QString::fromUtf8("補正状態"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QFont CorrectionStatusBox::TextFont() {
  QFont f(QStringLiteral("IPAPGothic"));
  f.setWeight(QFont::Normal);
  // Walks down from 12 pixels until a line fits in 12; if no size does, the font stays at 2.
  for (int size = 12; size > 1; --size) {
    f.setPixelSize(size);
    if (QFontMetrics(f).height() <= 12) break;
  }
  return f;
}

// A target of -6 gives start 26 and end 31, which StatusText shows as -8 to -4 dB. Near the bottom
// the limits take over: -32 gives 4 and 6. A refused value keeps the earlier band.
bool CorrectionStatusBox::SetBand(int v) {
  if (v < -32 || v > 0) return false;
  m_BandStart = std::max(4, 32 + v);
  m_BandEnd = std::min(36, std::max(6, 37 + v));
  Changed();
  return true;
}

void CorrectionStatusBox::SetStatus(int flag) {
  m_Status = flag;
  Changed();
}

QString CorrectionStatusBox::StatusText() const {
  if (m_Status == 0) return QString::fromUtf8(kNoticeText);
  if (m_Status != 1 || m_BandStart < 0) return QString();
  // Segment s shows 34 - s dB below full scale; the band ends before segment end.
  return QString::fromUtf8("目標レベル %1～%2 dB").arg(m_BandStart - 34).arg(m_BandEnd - 35);
}

void CorrectionStatusBox::Changed() {
  update();
  QAccessibleValueChangeEvent event(this, StatusText());
  QAccessible::updateAccessibility(&event);
}

void CorrectionStatusBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.setFont(m_Font);
  p.setPen(Qt::white);
  const int textHeight = QFontMetrics(m_Font).height();
  // Texts stand with their top at the given y, as the scale was laid out.
  auto text = [&](int x, int y, const char* s) {
    p.drawText(QRect(x, y, width() - x, textHeight), Qt::AlignLeft | Qt::AlignTop,
               QString::fromUtf8(s));
  };
  for (const ScaleText& s : kScale) text(s.x, 2, s.text);
  for (int x : kTicks) {
    p.fillRect(x, 13, 1, 4, Qt::white);
    p.fillRect(x, 39, 1, 4, Qt::white);
  }
  if (m_Status == 1 && m_BandStart >= 0 && m_BandEnd >= 0) {
    const int x0 = 9 * m_BandStart + 25, x1 = 9 * m_BandEnd + 24;
    p.fillRect(x0, 56, 1, 4, Qt::white);
    p.fillRect(x1, 56, 1, 4, Qt::white);
    // The end segment is exclusive, so the bar stops on the last pixel before it: 26 and 31 give
    // x0 259, x1 303 and a width of 45, five segments of 9.
    p.fillRect(x0, 59, 9 * m_BandEnd + 25 - x0, 4, Qt::white);
  } else if (m_Status == 0) {
    text(240, 60, kNoticeText);
  }
}

}  // namespace correction
