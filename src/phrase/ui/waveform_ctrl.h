#pragma once
// CWaveformCtrl: the waveform of the open book file below the desk (control 1115):
// one pixel column per 0.1 s, a time ruler on top, phrase boundaries with every 5th
// number along the bottom strip, marked phrases shaded, a selection band and the red
// cursor at the current position. The operator clicks to move the position, drags or
// Shift+clicks to select, steps with the arrow keys; a release and a step tell the
// desk (clicked) the cursor column, which is the position in tenths of a second.
//
// Drawing. The picture is the stack background, marks, selection, phrases, waveform,
// each laid over the one below (pure black would be transparent; no layer draws it).
// Only a tile of columns around the visible ones is composed (three client widths);
// the file itself is kept as its per-column envelope (CWaveEnvelope, 4 bytes per
// column), so memory does not grow with the book beyond the envelope. Painting is one
// copy from the tile plus the one-pixel cursor; the tile is composed again only when
// its data change or the view scrolls outside it. Lines and rectangles follow one
// rule: from a to b covers a up to but not including b.
//
// Owns its envelope and tile; the desk feeds it the file, the phrase table, the marks,
// the cursor and the scroll position. A child of the main view, living as long as it.
// GUI thread only.

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "phrase/ui/wave_envelope.h"

class QTimer;

class QMenu;

namespace base {
class c_reporter;
}

namespace phrase {

class CWaveformCtrl final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kId = 1115;
  // Context menu 178: its two items and their commands (handled by the desk).
  static constexpr int kContextMenuId = 178;
  static constexpr int kDeleteSelection = 32816;   // 波形選択削除
  static constexpr int kAmplifySelection = 32823;  // 波形選択音圧増幅
  // Geometry and colours of the picture.
  static constexpr int kRulerHeight = 20;
  static constexpr int kStripHeight = 14;
  static constexpr int kColumnBytes = 4410;  // bytes of a column for phrases, marks, selection
  static constexpr int kMinusSixDb = 16422;  // 10^-0.3 x 32768, truncated
  static const QColor kCursorColour, kWaveColour, kBeyondColour, kDataColour, kLineColour,
      kMarkColour, kSelectionColour, kBorderColour;

  explicit CWaveformCtrl(QWidget* parent = nullptr);
  ~CWaveformCtrl() override;

  // Where messages go (the notice of a failed load); none: no message.
  void SetReporter(base::c_reporter* reporter) { m_Reporter = reporter; }

  // No waveform: the button-face colour, cursor, columns and scroll 0, byte rate 44100.
  void Clear();
  void SetFilePath(const std::string& path) { m_FilePath = path; }
  // The data length and byte rate of the file to load (set both before Load).
  void SetDataLength(int32_t bytes) { m_DataLength = std::max(bytes, 0); }
  void SetByteRate(int32_t bytesPerSecond) { m_ByteRate = bytesPerSecond; }
  // Reads the envelope of the file and composes the picture; cursor and scroll go to
  // 0, the selection is cleared, the mouse is taken. False when the file could not be
  // read (after the notice "Waveファイルから波形が取得できませんでした。"): the ruler
  // is drawn without a waveform and both scale lines are 0.
  bool Load();
  // Drops the envelope and the tile.
  void Release();

  void SetLists(const std::vector<uint32_t>& phrases, const std::vector<uint32_t>& marks);
  void SetPhraseList(const std::vector<uint32_t>& phrases, bool noCompose);
  void SetMarkList(const std::vector<uint32_t>& marks);
  // The two display flags; the caller loads or hands over the lists again.
  void SetPhraseView(bool on);
  void SetMarkView(bool on);

  // Moves the cursor to a column; jump 0 follows playback (the cursor stays within
  // 1/30..29/30 of the view), jump 1 places it (the view moves only to show it).
  void SetCursor(int column, int jump);
  int GetCursor() const { return m_Cursor; }
  void SetScroll(int column);
  int GetScroll() const { return m_ScrollPos; }
  int GetClientWidth() const { return width(); }
  int GetColumns() const { return m_Columns; }
  // The y of the upper and lower -6 dB line (0 and 0 without a waveform).
  int GetScaleTop() const { return m_ScaleTop; }
  int GetScaleBottom() const { return m_ScaleBottom; }
  // 1 and the selection's start, end and moving end in bytes (multiples of 4410),
  // else 0 and three zeros.
  int GetSelection(uint32_t& start, uint32_t& end, uint32_t& movingEnd) const;
  void ClearSelection();
  // Selects from the anchor column to the moving end (a range edit puts back the
  // selection it keeps after the file is loaded again); clamped to the columns.
  void SetSelection(int anchorColumn, int movingEndColumn);
  // One arrow step; with extend the selection follows the cursor.
  void StepCursor(bool right, bool extend);
  void Refresh() { update(); }
  // Mouse input (and the arrow keys while focused) on or off.
  void SetMouseEnabled(bool on) { m_MouseEnabled = on ? 1 : 0; }
  bool MouseEnabled() const { return m_MouseEnabled == 1; }
  // A file with data is loaded.
  bool HasWaveform() const { return m_DataLength > 0 && m_Loaded; }

  // The cursor as a time "H:MM:SS.t" (the numeric accessible value is the cursor in
  // seconds).
  QString CursorText() const;
  // What screen readers read as the value: the cursor time and, while a selection is
  // shown, "選択 H:MM:SS.t～H:MM:SS.t (n.n秒)". A placing of the cursor, a step, a
  // click and a change of the selection send a value-change event at once; following
  // playback sends at most one a second (and the last position when it stops moving).
  QString ValueText() const;
  // Value-change events sent so far.
  int ValueEventsSent() const { return m_ValueEvents; }
  // Bytes held for the picture: the envelope, the composed tile and the lists.
  size_t MemoryBytes() const;
  size_t EnvelopeBytes() const { return m_Envelope.MemoryBytes(); }
  // How many times the tile has been composed (to see that following does not).
  int ComposeCount() const { return m_ComposeCount; }
  // Context menu 178 with its two items; each action's data() is its command id.
  static QMenu* CreateContextMenu(QWidget* parent);
  // The font of the picture's texts ("ＭＳＰ ゴシック", 12 pixels).
  static QFont TextFont();

 signals:
  // The button was released or an arrow step was made: the cursor column.
  void clicked(int column);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int HalfHeight() const;
  int PlotBottom() const;  // the rows of shading and selection end before this one
  int ImageWidth() const { return std::max(m_ImageClientWidth, m_Columns + 1); }
  void ComputeScale();
  void MoveCursorTo(int x);
  void Invalidate();  // the data changed: compose the tile again at the next paint
  void EnsureTile();
  void ComposeTile(int start, int width);
  void DrawBackground(QPainter& p, int start, int end);
  void DrawMarks(QPainter& p, int start, int end);
  void DrawSelection(QPainter& p, int start, int end);
  void DrawPhrases(QPainter& p, int start, int end);
  void DrawWaveform(int start, int end);  // straight into the tile's pixels
  void CursorMoved();
  void CursorFollowed();  // CursorMoved at most once a second

  int32_t m_DataLength = 0;
  int32_t m_Cursor = 0;
  int32_t m_Columns = 0;
  int32_t m_ByteRate = 44100;
  int32_t m_MouseEnabled = 0;
  int32_t m_SelAnchor = 0;
  int32_t m_HasFocus = 0;
  int32_t m_ScrollPos = 0;
  CWaveEnvelope m_Envelope;
  int32_t m_ScaleTop = 0, m_ScaleBottom = 0;
  int32_t m_ScaleDenominator = kMinusSixDb, m_ScaleOffset = 0;
  std::string m_FilePath;
  int32_t m_ImageClientWidth = 0;  // client width when loaded
  std::vector<uint32_t> m_Phrases;
  std::vector<uint32_t> m_Marks;
  int32_t m_PhraseView = 1;
  int32_t m_MarkView = 1;
  int32_t m_SelEnd = 0;
  int32_t m_SelVisible = 0;
  int32_t m_LastMouseX = 0;

  bool m_Loaded = false;  // Load built a picture (background at least)
  bool m_WaveOk = false;  // the envelope was read
  QImage m_Tile;          // columns m_TileStart.. of the composed picture
  int32_t m_TileStart = 0;
  bool m_TileValid = false;
  int m_ComposeCount = 0;
  QFont m_Font;
  base::c_reporter* m_Reporter = nullptr;
  // The pace of value-change events while the cursor follows playback.
  QElapsedTimer m_LastValueEvent;
  QTimer* m_ValueTimer = nullptr;
  int m_ValueEvents = 0;
};

}  // namespace phrase
