/*
 * Paints the ruler into an off-screen pixmap, then copies it to the widget in one step.
 * SetLinePositions stores the two heights that paintEvent labels when ShowsLabels allows it.
 */
#include "correction/ui/level_ruler.h"

#include <QFontMetrics>
#include <QPainter>

#include "correction/ui/correction_status_box.h"

namespace correction {

LevelRuler::LevelRuler(QWidget* parent) : QWidget(parent), m_Font(CorrectionStatusBox::TextFont()) {
  setAccessibleName(QString::fromUtf8("レベル目盛"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LevelRuler::SetLinePositions(int y1, int y2) {
  m_Y1 = y1;
  m_Y2 = y2;
  setAccessibleDescription(ShowsLabels() ? QString::fromUtf8("-6db") : QString());
}

void LevelRuler::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = size() * ratio;
  if (m_Picture.size() != pixels) {
    // Kept between paints and remade when the size in device pixels changes: at ratio 1.5, 40 by
    // 20 becomes 60 by 30.
    m_Picture = QPixmap(pixels);
    m_Picture.setDevicePixelRatio(ratio);
  }
  const QColor face = palette().color(QPalette::Button);
  {
    // The enclosing block ends this painter before the pixmap is used as a source.
    QPainter p(&m_Picture);
    p.fillRect(rect(), face);
    if (ShowsLabels()) {
      p.setFont(m_Font);
      p.setPen(palette().color(QPalette::ButtonText));
      const int h = QFontMetrics(m_Font).height();
      for (int y : {m_Y1, m_Y2})
        p.drawText(QRect(2, y - 5, width() - 2, h), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("-6db"));
    }
  }
  QPainter(this).drawPixmap(0, 0, m_Picture);
}

}  // namespace correction
