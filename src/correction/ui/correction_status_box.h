#pragma once
// CorrectionStatusBox: the black box around the two level meters (control 1035). It
// draws the dB scale above and between the meters and, below them, either the target
// band where the corrected level should sit (status 1, band set) or the notice that
// voice correction is off (status 0); any other status shows neither.
//
// Accessible as a value object: named "補正状態", the band or the notice as its value.
//
// A child of the main view, behind the meters, living as long as the view. GUI thread
// only.

#include <QFont>
#include <QWidget>

namespace correction {

class CorrectionStatusBox final : public QWidget {
  Q_OBJECT

 public:
  explicit CorrectionStatusBox(QWidget* parent = nullptr);

  // For v in -32..0: the band from segment max(4, 32 + v) to min(36, max(6, 37 + v)),
  // true and a repaint; false and no change otherwise.
  bool SetBand(int value);
  // 1 shows the band, 0 the notice, anything else neither.
  void SetStatus(int flag);

  int BandStart() const { return m_BandStart; }
  int BandEnd() const { return m_BandEnd; }
  int Status() const { return m_Status; }
  // What the box says below the meters (the accessible value): the band in dB, the
  // notice, or "".
  QString StatusText() const;

  // The font of the scale and the notice ("ＭＳＰ ゴシック", 12 pixels).
  static QFont TextFont();
  static const char* const kNoticeText;  // "※音声補正機能無効"

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Changed();

  int m_BandStart = -1, m_BandEnd = -1;  // -1, -1: no band
  int m_Status = 0;
  QFont m_Font;
};

}  // namespace correction
