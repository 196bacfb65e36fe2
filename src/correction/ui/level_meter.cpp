/*
 * Turns dB levels into a segment bar with a lingering peak marker. SetLevel maps the level to a
 * segment, updates the current, previous and peak segments with two counters, and requests a
 * repaint when the picture may have changed; paintEvent later draws from that stored state. While
 * blank, all three segments are -1; once a level is shown, the peak is never below the current
 * segment.
 */
#include "correction/ui/level_meter.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>

namespace correction {

const QColor LevelMeter::kUnlitColour(80, 80, 80);

namespace {

// The accessible face of a meter: a level indicator with the last level as its value.
class MeterAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit MeterAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::ProgressBar) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value || t == QAccessible::Description) return meter()->LevelText();
    return QAccessibleWidget::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override { return meter()->Level(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return 1; }
  QVariant minimumValue() const override { return LevelMeter::kBlank; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  LevelMeter* meter() const { return static_cast<LevelMeter*>(widget()); }
};

QAccessibleInterface* MeterFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("correction::LevelMeter") && object && object->isWidgetType())
    return new MeterAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

LevelMeter::LevelMeter(const QString& accessibleName, QWidget* parent) : QWidget(parent) {
  static bool installed = false;
  // Accessible factories serve the whole process, so the first meter installs one for all.
  if (!installed) {
    installed = true;
    QAccessible::installFactory(MeterFactory);
  }
  setAccessibleName(accessibleName);
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted
  setFocusPolicy(Qt::NoFocus);
}

int LevelMeter::SegmentForDb(int db) {
  if (db < -49) return 0;
  if (db <= -45) return 1;
  if (db <= -40) return 2;
  if (db <= -35) return 3;
  if (db <= -30) return 4;
  if (db <= 0) return 34 + db;
  return 35;
}

// Each ramp stays inside 0..255: green climbs from 155 to 255 over segments 0..10, red from 15 to
// 255 over 11..23, then green falls from 234 to 24 over 24..34.
QColor LevelMeter::SegmentColour(int i) {
  if (i <= 10) return QColor(0, 155 + 10 * i, 0);
  if (i <= 23) return QColor(15 + 20 * (i - 11), 255, 0);
  if (i <= 34) return QColor(255, 234 - 21 * (i - 24), 0);
  return QColor(255, 0, 0);
}

QColor LevelMeter::LitColour(int segment) const {
  return m_Single ? *m_Single : SegmentColour(segment);
}

QString LevelMeter::LevelText() const {
  // The segment decides what is blank, not the level: -96 still lights segment 0 and reads "-96
  // dB".
  return m_Current < 0 ? QString::fromUtf8("無音") : QStringLiteral("%1 dB").arg(m_Level);
}

void LevelMeter::SetSingleColour(const QColor& colour) {
  m_Single = colour;
  Repaint();
}

void LevelMeter::SetLevel(int db) {
  const int shownBefore = m_Current;
  m_Level = db;
  if (db == kBlank) {
    // A meter that is blank already shows nothing new (the desk blanks it on every
    // played buffer).
    const bool wasBlank = m_Current < 0 && m_Previous < 0 && m_Peak < 0;
    // With -1 as the previous segment, the next level counts as a change and sets the peak at
    // once.
    m_Current = m_Previous = m_Peak = -1;
    m_FallCount = m_HoldCount = 0;
    if (!wasBlank) Repaint();
  } else {
    const int s = SegmentForDb(db);
    m_Current = s;
    if (s == m_Previous) {
      // The first update in a segment is a change, so this fires on the fourth repeat, then after
      // every four more.
      if (++m_HoldCount > 3) {
        m_Peak = s;
        m_FallCount = m_HoldCount = 0;
        Repaint();
      }
    } else {
      // Only a strictly higher segment restarts the fall count; coming back to the peak itself
      // still counts toward its fall.
      if (m_Peak < s) {
        m_Peak = s;
        m_FallCount = 0;
      } else {
        ++m_FallCount;
      }
      if (m_FallCount > 15) {
        m_Peak = s;
        m_FallCount = 0;
      }
      Repaint();
      m_HoldCount = 0;
    }
    m_Previous = s;
  }
  // Segments are compared, so a move from -47 to -46 dB, both in segment 1, sends no event.
  if (m_Current != shownBefore) {
    QAccessibleValueChangeEvent event(this, m_Level);
    QAccessible::updateAccessibility(&event);
  }
}

void LevelMeter::Repaint() {
  ++m_RepaintRequests;
  update();
}

void LevelMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int h = height();
  if (m_Current < 0) {
    p.fillRect(rect(), kUnlitColour);
    return;
  }
  for (int i = 0; i <= m_Current; ++i) {
    const int x = kSegmentWidth * i;
    p.fillRect(x, 0, kSegmentWidth, h, LitColour(i));
    p.fillRect(x + 8, 0, 1, h, kUnlitColour);  // the separator
  }
  const int lit = kSegmentWidth * m_Current + kSegmentWidth;
  p.fillRect(lit, 0, std::max(width(), kWidth) - lit, h, kUnlitColour);
  // Drawn last, or the unlit fill would cover a peak above the current segment. It takes that
  // segment's separator column: x 206 for segment 22.
  if (m_Peak >= 0 && h > 1) p.fillRect(kSegmentWidth * m_Peak + 8, 0, 1, h - 1, LitColour(m_Peak));
}

}  // namespace correction
