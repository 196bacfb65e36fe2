#pragma once
// StatusPanel: the black status box of the desk (control 1056, 172 x 50): a coloured
// tape-recorder symbol and a caption naming the state and the key that ends or
// changes it ("再生中(D)", "停止中(H)", "録音中(F)", ...). Playback (modes 1 and 4) is
// yellow at x1.00 and green at any other speed. Screen readers get the caption as the
// accessible name ("状態表示" while blank), with a name-change event at every change.
//
// A child widget of the main view, living as long as it. GUI thread only.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace app {

class StatusPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kId = 1056;
  enum Mode : int {
    kBlank = 0,
    kPlaying = 1,
    kStopped = 2,
    kRecording = 3,
    kPlayPaused = 4,
    kRecPaused = 5,
    kForward10 = 6,
    kForward120 = 7,
    kForward600 = 8,
    kRewind10 = 9,
    kRewind120 = 10,
    kRewind600 = 11,
    kNoiseMeasure = 12,
    kTestRecording = 13,
    kMicVolume = 14,
  };
  static constexpr int kSpeedNormal = 2;  // x1.00
  static constexpr int kKeepSpeed = -1;

  explicit StatusPanel(QWidget* parent = nullptr);

  // Stores the mode, and the speed code unless it is kKeepSpeed; redraws.
  void SetMode(int mode, int speed = kKeepSpeed);
  int mode() const { return mode_; }
  int speed() const { return speed_; }

  // What the panel shows now: the caption ("" in the blank mode and for unknown
  // modes) and its colour.
  QString caption() const;
  QColor captionColor() const;
  // The caption of a mode ("" for 0 and unknown modes).
  static QString CaptionOf(int mode);

  QSize sizeHint() const override { return {172, 50}; }

 signals:
  // The caption changed (also told to screen readers as a name change).
  void captionChanged(const QString& caption);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintSymbol(QPainter& p) const;
  void PaintWind(QPainter& p, bool forward, int level) const;

  int mode_ = kBlank;
  int speed_ = kSpeedNormal;
  QFont small_;  // captions of the transport modes, 12 px
  QFont large_;  // captions of the calibration modes, 29 px
};

}  // namespace app
