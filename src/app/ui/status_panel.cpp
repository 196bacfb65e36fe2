/*
 * Draws the panel from two stored values, the mode and the speed code. SetMode stores them,
 * announces a changed caption and schedules a repaint; paintEvent later derives caption, colours
 * and symbol from them, so nothing drawn is kept between paints. The ranges and subtractions on
 * the mode rely on the order of the Mode values: transport modes together, then the calibration
 * modes, with the three speeds of each wind direction consecutive.
 */
#include "app/ui/status_panel.h"

#include <QAccessible>
#include <QPainter>
#include <QPolygon>

namespace app {

namespace {

// The palette, as red, green, blue.
const QColor kPlay(255, 255, 0);
const QColor kPlayFill(255, 255, 64);
const QColor kRecord(255, 0, 0);
const QColor kRecordFill(255, 64, 64);
const QColor kOtherSpeed(0, 255, 0);
const QColor kOtherSpeedFill(64, 255, 64);
const QColor kStopPen(0, 0, 255);
const QColor kStopFill(64, 64, 255);
const QColor kStopText(0, 150, 255);

constexpr int kSymbolPen = 2;
const QString kRoleName = QStringLiteral("状態表示");

QFont PanelFont(int pixels) {
  QFont f(QStringLiteral("IPAPGothic"));
  f.setPixelSize(pixels);
  f.setWeight(QFont::Normal);
  return f;
}

}  // namespace

StatusPanel::StatusPanel(QWidget* parent)
    : QWidget(parent), small_(PanelFont(12)), large_(PanelFont(29)) {
  setObjectName(QString::number(kId));
  setFixedSize(172, 50);
  // Qt does not clear the background for this attribute, so paintEvent must cover the whole
  // rectangle itself; its black fill does that in blank and unknown modes too.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessibleName(kRoleName);
  setAccessibleDescription(kRoleName);
}

QString StatusPanel::CaptionOf(int mode) {
  switch (mode) {
    case kPlaying:
      return QStringLiteral("再生中(D)");
    case kStopped:
      return QStringLiteral("停止中(H)");
    case kRecording:
      return QStringLiteral("録音中(F)");
    case kPlayPaused:
      return QStringLiteral("再生 一時停止中(G)");
    case kRecPaused:
      return QStringLiteral("録音 一時停止中(G)");
    case kForward10:
      return QStringLiteral("早送り10倍速(S)");
    case kForward120:
      return QStringLiteral("早送り120倍速(S)");
    case kForward600:
      return QStringLiteral("早送り600倍速(S)");
    case kRewind10:
      return QStringLiteral("巻戻し10倍速(A)");
    case kRewind120:
      return QStringLiteral("巻戻し120倍速(A)");
    case kRewind600:
      return QStringLiteral("巻戻し600倍速(A)");
    case kNoiseMeasure:
      return QStringLiteral("騒音測定中");
    case kTestRecording:
      return QStringLiteral("テスト録音中");
    case kMicVolume:
      return QStringLiteral("音量設定中");
    default:
      return {};
  }
}

QString StatusPanel::caption() const { return CaptionOf(mode_); }

// A paused playback keeps the colour of its speed. Blank and unknown modes give an invalid QColor,
// which paintEvent never uses because it draws no caption for them.
QColor StatusPanel::captionColor() const {
  switch (mode_) {
    case kPlaying:
    case kPlayPaused:
      return speed_ == kSpeedNormal ? kPlay : kOtherSpeed;
    case kStopped:
      return kStopText;
    case kRecording:
    case kRecPaused:
      return kRecord;
    case kForward10:
    case kForward120:
    case kForward600:
    case kRewind10:
    case kRewind120:
    case kRewind600:
      return Qt::white;
    case kNoiseMeasure:
    case kTestRecording:
    case kMicVolume:
      return kOtherSpeed;
    default:
      return {};
  }
}

void StatusPanel::SetMode(int mode, int speed) {
  mode_ = mode;
  // A caller that passes only a mode keeps the last speed, so pausing a playback at another speed
  // leaves it green.
  if (speed != kKeepSpeed) speed_ = speed;
  // An empty caption falls back to the role name, so the accessible name is never empty, while
  // captionChanged still carries the empty caption.
  const QString name = caption().isEmpty() ? kRoleName : caption();
  if (name != accessibleName()) {
    // The name is set before the event goes out, since a screen reader may ask for it while
    // handling the event.
    setAccessibleName(name);
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    emit captionChanged(caption());
  }
  // Outside the condition because a new speed alone changes the colours but not the caption.
  update();
}

void StatusPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  // Modes 1 to 11 get a small caption and a symbol, 12 to 14 a large caption alone; any other
  // value leaves the box black.
  if (mode_ >= kPlaying && mode_ <= kRewind600) {
    p.setFont(small_);
    p.setPen(captionColor());
    // The caption starts at x = 55, to the right of the symbol, whose shapes end at about x = 45.
    p.drawText(QRect(55, 35, width() - 55, height() - 35), Qt::AlignLeft | Qt::AlignTop, caption());
    p.setRenderHint(QPainter::Antialiasing, false);
    PaintSymbol(p);
  } else if (mode_ >= kNoiseMeasure && mode_ <= kMicVolume) {
    p.setFont(large_);
    p.setPen(kOtherSpeed);
    p.drawText(QRect(15, 15, width() - 15, height() - 15), Qt::AlignLeft | Qt::AlignTop, caption());
  }
}

void StatusPanel::PaintSymbol(QPainter& p) const {
  const bool normal = speed_ == kSpeedNormal;
  const QColor playPen = normal ? kPlay : kOtherSpeed;
  const QColor playFill = normal ? kPlayFill : kOtherSpeedFill;
  auto use = [&](const QColor& pen, const QColor& fill) {
    p.setPen(QPen(pen, kSymbolPen));
    p.setBrush(fill);
  };
  auto bars = [&] {
    // A QRect made from two points includes both corners: x 15 to 24 is 10 pixels wide and y 15 to
    // 44 is 30 high.
    p.drawRect(QRect(QPoint(15, 15), QPoint(24, 44)));
    p.drawRect(QRect(QPoint(35, 15), QPoint(44, 44)));
  };
  switch (mode_) {
    case kPlaying:
      use(playPen, playFill);
      p.drawPolygon(QPolygon({QPoint(15, 15), QPoint(45, 30), QPoint(15, 45)}));
      break;
    case kStopped:
      use(kStopPen, kStopFill);
      p.drawRect(QRect(QPoint(15, 15), QPoint(44, 44)));
      break;
    case kRecording:
      use(kRecord, kRecordFill);
      p.drawEllipse(QRect(QPoint(15, 15), QPoint(44, 44)));
      break;
    case kPlayPaused:
      use(playPen, playFill);
      bars();
      break;
    case kRecPaused:
      use(kRecord, kRecordFill);
      bars();
      break;
    case kForward10:
    case kForward120:
    case kForward600:
      // The distance from the first mode of the direction is the level: kForward120 gives 7 - 6 =
      // 1.
      PaintWind(p, true, mode_ - kForward10);
      break;
    case kRewind10:
    case kRewind120:
    case kRewind600:
      PaintWind(p, false, mode_ - kRewind10);
      break;
    default:
      break;
  }
}

// level 0, 1, 2 = 10x, 120x, 600x. The triangle nearer the start of the motion is
// filled from 120x on, the one at its head only at 600x.
void StatusPanel::PaintWind(QPainter& p, bool forward, int level) const {
  // Forward triangles point right and rewind triangles left; the tip of one touches the base of
  // the other at x = 30.
  const QPolygon left = forward ? QPolygon({QPoint(15, 15), QPoint(30, 30), QPoint(15, 45)})
                                : QPolygon({QPoint(30, 15), QPoint(15, 30), QPoint(30, 45)});
  const QPolygon right = forward ? QPolygon({QPoint(30, 15), QPoint(45, 30), QPoint(30, 45)})
                                 : QPolygon({QPoint(45, 15), QPoint(30, 30), QPoint(45, 45)});
  const bool tailFilled = level >= 1;
  const bool headFilled = level >= 2;
  p.setPen(QPen(Qt::white, kSymbolPen));
  // The tail is the left triangle when winding forward and the right one when rewinding. Rewind at
  // 120x is level 1: the left (head) stays black and the right (tail) turns white. The white pen
  // outlines both at every level.
  p.setBrush(forward ? (tailFilled ? Qt::white : Qt::black) : (headFilled ? Qt::white : Qt::black));
  p.drawPolygon(left);
  p.setBrush(forward ? (headFilled ? Qt::white : Qt::black) : (tailFilled ? Qt::white : Qt::black));
  p.drawPolygon(right);
}

}  // namespace app
