#pragma once
// LevelMeter: a bar meter of 36 segments of 9 pixels (324 pixels wide) with a peak
// marker (controls 1037 and 1047 of the desk). Levels arrive as whole dB, truncated;
// -100 blanks the meter and forgets the peak. The marker rises at once and falls to
// the current segment after 16 changed updates without a new maximum, or after four
// further updates at an unchanged level. Only an update that can change the picture
// asks for a repaint; drawing happens in the next paint.
//
// Accessible as a value object: its accessible name, the last level in dB as its
// value, a value-change event whenever the lit segment changes.
//
// A child of the main view, living as long as it. GUI thread only.

#include <QColor>
#include <QWidget>

#include <array>
#include <optional>

namespace correction {

class LevelMeter final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSegments = 36;
  static constexpr int kSegmentWidth = 9;
  static constexpr int kWidth = kSegments * kSegmentWidth;  // 324
  static constexpr int kBlank = -100;                       // the level that blanks it
  static const QColor kUnlitColour;                         // also the separator lines

  explicit LevelMeter(const QString& accessibleName, QWidget* parent = nullptr);

  // -100 blanks the meter; any other level (whole dB) updates it.
  void SetLevel(int db);
  // Lit segments and the peak marker in one colour from now on.
  void SetSingleColour(const QColor& colour);

  // The segment a level lights up to: 0 below -49 dB, 1..4 in steps of 5 dB up to
  // -30, 5..34 for -29..0 (34 + dB), 35 above 0.
  static int SegmentForDb(int db);
  // The colour of a segment: green, green to yellow, yellow-orange to red, red.
  static QColor SegmentColour(int segment);

  int CurrentSegment() const { return m_Current; }
  int PeakSegment() const { return m_Peak; }
  // The last level given (-100 when blank).
  int Level() const { return m_Level; }
  // How many updates asked for a repaint (to see which updates do not).
  int RepaintRequests() const { return m_RepaintRequests; }
  // The colour that segment i is lit in (the single colour when set).
  QColor LitColour(int segment) const;
  // The accessible value text: "-12 dB", or "無音" while blank.
  QString LevelText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Repaint();

  int m_Current = -1;   // -1: blank
  int m_Previous = -1;  // the segment of the previous update
  int m_Peak = -1;
  int m_FallCount = 0;  // changed updates since the peak was last set
  int m_HoldCount = 0;  // unchanged updates in a row
  int m_Level = kBlank;
  int m_RepaintRequests = 0;
  std::optional<QColor> m_Single;
};

}  // namespace correction
