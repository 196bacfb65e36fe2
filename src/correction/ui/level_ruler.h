#pragma once
// LevelRuler: the narrow ruler beside the waveform (control 1117) that labels the
// waveform's two -6 dB guide lines "-6db". Without both line positions above 0 it is
// plain button face. It paints into an off-screen picture first and copies that to
// the screen in one step.
//
// A child of the main view, living as long as it; the view hands it the waveform's
// line positions and repaints it. GUI thread only.

#include <QFont>
#include <QPixmap>
#include <QWidget>

namespace correction {

class LevelRuler final : public QWidget {
  Q_OBJECT

 public:
  explicit LevelRuler(QWidget* parent = nullptr);

  // The y of the upper and lower -6 dB line in pixels (-1: none); the caller repaints.
  void SetLinePositions(int y1, int y2);
  int LineTop() const { return m_Y1; }
  int LineBottom() const { return m_Y2; }
  bool ShowsLabels() const { return m_Y1 > 0 && m_Y2 > 0; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_Y1 = -1, m_Y2 = -1;
  QFont m_Font;
  QPixmap m_Picture;  // the off-screen picture, reused while the size stays
};

}  // namespace correction
