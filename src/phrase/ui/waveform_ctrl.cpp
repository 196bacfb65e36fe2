/*
 * Draws a recording as a picture with one pixel column per tenth of a second, and turns mouse and
 * key input into a cursor and a selection held in those columns. Load needs the path, data length
 * and byte rate in place; it fills the envelope, from whose peak ComputeScale derives the vertical
 * scale. Changes to lists, views or selection only mark the cached tile stale, and the next
 * paintEvent composes a tile three views wide. The cursor and border are painted over the tile, so
 * moving the cursor needs no new picture. CursorMoved and CursorFollowed pass cursor changes on to
 * accessibility clients.
 */
#include "phrase/ui/waveform_ctrl.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "base/reporter.h"

namespace phrase {

const QColor CWaveformCtrl::kCursorColour(255, 0, 0);
const QColor CWaveformCtrl::kWaveColour(0, 128, 128);
const QColor CWaveformCtrl::kBeyondColour(128, 128, 128);
const QColor CWaveformCtrl::kDataColour(255, 255, 255);
const QColor CWaveformCtrl::kLineColour(1, 1, 1);
const QColor CWaveformCtrl::kMarkColour(200, 255, 200);
const QColor CWaveformCtrl::kSelectionColour(200, 200, 255);
const QColor CWaveformCtrl::kBorderColour(128, 128, 128);

namespace {

constexpr const char* kLoadFailedText = "Waveファイルから波形が取得できませんでした。";
// Texts that begin left of a tile may reach into it: phrase numbers (at most five
// digits) and time labels are narrower than these many columns.
constexpr int kPhraseTextReach = 64;
constexpr int kTimeTextReach = 200;

// The accessible face of the waveform: named by its role, the cursor time and the
// selection as its value.
class WaveformAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit WaveformAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Graphic) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return ctrl()->ValueText();
    // A description set on the widget wins through the base class; without one, the cursor time
    // and selection serve as the description too.
    if (t == QAccessible::Description && ctrl()->accessibleDescription().isEmpty())
      return ctrl()->ValueText();
    return QAccessibleWidget::text(t);
  }
  // The class has two bases, so the pointer is converted to the value interface before it becomes
  // a void*. The caller casts it straight back to that interface, and a plain this could carry the
  // wrong address.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  // As a number (what screen-reader buses carry): the cursor in seconds.
  QVariant currentValue() const override { return ctrl()->GetCursor() / 10.0; }
  // Empty on purpose of the interface: the value can be read through it, but the cursor cannot be
  // moved.
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return ctrl()->GetColumns() / 10.0; }
  QVariant minimumValue() const override { return 0.0; }
  QVariant minimumStepSize() const override { return 0.1; }

 private:
  // The static cast holds because WaveformFactory builds this object only for the class name it
  // tests.
  CWaveformCtrl* ctrl() const { return static_cast<CWaveformCtrl*>(widget()); }
};

// Returning null leaves the object to the other accessibility factories.
QAccessibleInterface* WaveformFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("phrase::CWaveformCtrl") && object && object->isWidgetType())
    return new WaveformAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

// a x b / c, rounded half away from zero (as a multiply-divide of 32-bit values).
int32_t MulDivRound(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  // The product is formed in 64 bits, so two large 32-bit factors cannot overflow before the
  // division.
  const int64_t p = int64_t(a) * b;
  const int64_t half = std::abs(int64_t(c)) / 2;
  // Division truncates toward zero, so half the divisor is first added away from zero. With c = 2,
  // a product of 7 gives (7 + 1) / 2 = 4 and -7 gives (-7 - 1) / 2 = -4.
  const int64_t q = ((p < 0) != (c < 0)) ? (p - half) / c : (p + half) / c;
  return int32_t(q);
}

}  // namespace

CWaveformCtrl::CWaveformCtrl(QWidget* parent) : QWidget(parent), m_Font(TextFont()) {
  // The flag is shared by all instances, so the first waveform constructed registers the factory
  // for the whole process.
  static bool installed = false;
  if (!installed) {
    installed = true;
    QAccessible::installFactory(WaveformFactory);
  }
  setAccessibleName(QString::fromUtf8("音声波形"));
  setAttribute(Qt::WA_OpaquePaintEvent);  // the picture covers every pixel
  setFocusPolicy(Qt::ClickFocus);
  m_ValueTimer = new QTimer(this);
  m_ValueTimer->setSingleShot(true);
  // The timer carries no position: when it fires, CursorMoved reports wherever the cursor is by
  // then.
  connect(m_ValueTimer, &QTimer::timeout, this, [this] { CursorMoved(); });
}

CWaveformCtrl::~CWaveformCtrl() = default;

// Tries pixel sizes from 12 downward until a line is at most 12 rows high, the height of the
// ruler's label cells. If none fits, size 2 remains.
QFont CWaveformCtrl::TextFont() {
  QFont f(QStringLiteral("IPAPGothic"));
  f.setWeight(QFont::Normal);
  for (int size = 12; size > 1; --size) {
    f.setPixelSize(size);
    if (QFontMetrics(f).height() <= 12) break;
  }
  return f;
}

// Nothing is connected here: each action carries its command id as data, and whoever shows the
// menu must act on it. The parent owns the menu.
QMenu* CWaveformCtrl::CreateContextMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("menu%1").arg(kContextMenuId));
  menu->addAction(QString::fromUtf8("波形選択削除"))->setData(kDeleteSelection);
  menu->addAction(QString::fromUtf8("波形選択音圧増幅"))->setData(kAmplifySelection);
  return menu;
}

// Life of the picture ---------------------------------------------------------------

void CWaveformCtrl::Clear() {
  Release();
  m_DataLength = m_Cursor = m_Columns = m_ScrollPos = 0;
  // Until another rate is set, Load would work with 44100 / 10 = 4410 bytes a column.
  m_ByteRate = 44100;
  m_ScaleTop = m_ScaleBottom = 0;
  m_SelAnchor = m_SelEnd = m_SelVisible = 0;
  CursorMoved();
  update();
}

// Drops the envelope and the tile's pixels but keeps the cursor, scroll position and lists. With
// m_Loaded false, paintEvent fills the widget with the button colour instead of composing a tile.
void CWaveformCtrl::Release() {
  m_Envelope.Clear();
  m_Tile = QImage();
  m_Loaded = m_WaveOk = m_TileValid = false;
}

// m_Loaded becomes true even when the envelope cannot be read: the ruler, phrases and marks are
// then still drawn, only the wave is left out. The return value tells the two cases apart.
bool CWaveformCtrl::Load() {
  Release();
  m_ImageClientWidth = width();
  const int32_t columnBytes = m_ByteRate / 10;
  // A partial last column is dropped: 10000 bytes at 4410 a column give 2 columns. A byte rate
  // below 10 gives none and avoids dividing by zero.
  m_Columns = columnBytes > 0 ? m_DataLength / columnBytes : 0;
  m_Cursor = m_ScrollPos = 0;
  m_Loaded = true;
  m_WaveOk = m_Envelope.Load(m_FilePath, uint32_t(std::max(columnBytes, 0)), m_Columns);
  if (!m_WaveOk && m_Reporter)
    m_Reporter->Ask(kLoadFailedText, platform::Icon::Stop, platform::Buttons::Ok,
                    platform::Answer::Ok);
  // Must follow the envelope read, since it uses m_WaveOk, m_Columns and the peak.
  ComputeScale();
  m_MouseEnabled = 1;
  ClearSelection();
  CursorMoved();
  return m_WaveOk;
}

// Half the rows between the ruler and the phrase strip, rounded down; the zero line lies this far
// below the ruler.
int CWaveformCtrl::HalfHeight() const {
  return (height() - kRulerHeight - (m_PhraseView == 1 ? kStripHeight : 0)) / 2;
}

int CWaveformCtrl::PlotBottom() const { return m_PhraseView == 1 ? height() - 15 : height() - 1; }

// Quiet recordings share the fixed kMinusSixDb scale, so they look quiet. From -6 dB up, the
// file's own peak becomes full height, so that loud recordings are not cut off.
void CWaveformCtrl::ComputeScale() {
  m_ScaleDenominator = kMinusSixDb;
  m_ScaleOffset = 0;
  if (!m_WaveOk || m_Columns == 0) {
    m_ScaleTop = m_ScaleBottom = 0;
    return;
  }
  const int32_t peak = m_Envelope.PeakAbs();
  const int h2 = HalfHeight();
  if (peak <= 0) {
    m_ScaleOffset = -1;
  } else if (20.0 * std::log10(double(peak) / 32768.0) >= -6.0) {
    // The smallest peak that gets here is 16423, as 20 * log10(16423 / 32768) is just above -6.
    m_ScaleDenominator = peak;
    // The distance in rows from full height to the -6 dB level. With h2 = 100 and a peak of twice
    // kMinusSixDb it is 50, halfway to the zero line.
    m_ScaleOffset = MulDivRound(peak - kMinusSixDb, h2, peak);
  }
  m_ScaleTop = m_ScaleOffset + kRulerHeight;
  m_ScaleBottom = height() - m_ScaleOffset - (m_PhraseView == 1 ? kStripHeight : 0);
}

// Lists ---------------------------------------------------------------------------------

void CWaveformCtrl::SetLists(const std::vector<uint32_t>& phrases,
                             const std::vector<uint32_t>& marks) {
  // The phrase list is stored without invalidating because SetMarkList invalidates for both.
  SetPhraseList(phrases, true);
  SetMarkList(marks);
}

// With noCompose the old tile stays in use, so the caller must follow with something that
// invalidates.
void CWaveformCtrl::SetPhraseList(const std::vector<uint32_t>& phrases, bool noCompose) {
  m_Phrases = phrases;
  if (!noCompose) Invalidate();
}

void CWaveformCtrl::SetMarkList(const std::vector<uint32_t>& marks) {
  m_Marks = marks;
  Invalidate();
}

void CWaveformCtrl::SetPhraseView(bool on) {
  m_PhraseView = on ? 1 : 0;
  ComputeScale();  // the plot's half height depends on the strip
  Invalidate();
}

void CWaveformCtrl::SetMarkView(bool on) {
  m_MarkView = on ? 1 : 0;
  Invalidate();
}

// Composing waits for the next paint, so several changes in a row cost one new tile.
void CWaveformCtrl::Invalidate() {
  m_TileValid = false;
  update();
}

// Cursor, scroll and selection ------------------------------------------------------

void CWaveformCtrl::SetCursor(int a, int jump) {
  // A jump scrolls just far enough to show the column; otherwise the view follows the cursor and
  // keeps a margin on either side of it.
  if (!HasWaveform()) return;
  // An out-of-range column sends the cursor to 0 but leaves the scroll position alone.
  if (a < 0 || a > m_Columns) {
    m_Cursor = 0;
  } else {
    m_Cursor = a;
    const int w = width();
    // The margin is a thirtieth of the view: at a width of 900, c is 30 and the right margin
    // begins at 29 * c = 870.
    const int c = w / 30;
    int s = m_ScrollPos;
    if (a < s) {
      s = jump ? a : std::max(a - c, 0);
    } else if (a - s >= w) {
      // Right of the view (a column at the client width is already out of sight).
      if (jump)
        s = a - w + 1;
      else
        s = a >= m_Columns - c ? m_Columns - w + 1 : a - 29 * c;
    } else if (!jump) {
      // Keeps a following cursor at the margin while the data slides past. With width 900, scroll
      // 100 and a = 971, the distance 871 exceeds 870, so the scroll becomes 101 and the cursor
      // stays at pixel 870. Within c columns of the end the view rests.
      if (a - s >= 29 * c && a <= m_Columns - c)
        s = a - 29 * c;
      else if (a - s <= c && s > 0)
        s = a - c;
      else if (a < 29 * c)
        s = 0;
    }
    // The margin can reach before the data: a = 10 with c = 30 gives -20, which becomes 0.
    m_ScrollPos = std::max(s, 0);
  }
  if (jump)
    CursorMoved();
  else
    CursorFollowed();
  Refresh();
}

void CWaveformCtrl::SetScroll(int column) {
  m_ScrollPos = std::max(column, 0);
  Refresh();
}

// Positions come back in bytes, and movingEnd tells which side is being moved. Anchor 50 and end
// 20 give start and movingEnd at column 20 and end at column 50. Without a visible selection all
// three are 0.
int CWaveformCtrl::GetSelection(uint32_t& start, uint32_t& end, uint32_t& movingEnd) const {
  if (m_SelVisible != 1) {
    start = end = movingEnd = 0;
    return 0;
  }
  start = uint32_t(std::min(m_SelAnchor, m_SelEnd)) * kColumnBytes;
  end = uint32_t(std::max(m_SelAnchor, m_SelEnd)) * kColumnBytes;
  movingEnd = uint32_t(m_SelEnd) * kColumnBytes;
  return 1;
}

void CWaveformCtrl::ClearSelection() {
  // Remembered before the reset, because the accessible value text changes only if a selection was
  // showing.
  const bool shown = m_SelVisible == 1;
  m_SelAnchor = m_SelEnd = m_SelVisible = 0;
  if (shown) CursorMoved();
  Invalidate();
}

// The cursor stays where it is. Equal columns still count as a selection, for which GetSelection
// returns 1 with start equal to end.
void CWaveformCtrl::SetSelection(int anchorColumn, int movingEndColumn) {
  if (!HasWaveform()) return;
  m_SelAnchor = std::clamp(anchorColumn, 0, m_Columns);
  m_SelEnd = std::clamp(movingEndColumn, 0, m_Columns);
  m_SelVisible = 1;
  CursorMoved();
  Invalidate();
}

// A plain step moves the anchor along, so a later Shift step extends from there: from 10, Right
// sets the anchor to 11, and Shift+Right then selects 11 to 12. At either end of the data the
// cursor stays put, yet clicked is still emitted.
void CWaveformCtrl::StepCursor(bool right, bool extend) {
  if (!HasWaveform()) return;
  if (right && m_Cursor < m_Columns)
    ++m_Cursor;
  else if (!right && m_Cursor > 0)
    --m_Cursor;
  if (extend) {
    m_SelEnd = m_Cursor;
    m_SelVisible = 1;
  } else {
    m_SelAnchor = m_Cursor;
    m_SelEnd = 0;
    m_SelVisible = 0;
  }
  CursorMoved();
  Invalidate();
  emit clicked(m_Cursor);
}

// x is a pixel of the view, so the scroll position is added to get a column. A drag past the left
// edge stops at the start: x = -20 with scroll 5 gives column 0.
void CWaveformCtrl::MoveCursorTo(int x) {
  if (x <= m_Columns) m_Cursor = std::clamp(x + m_ScrollPos, 0, m_Columns);
  CursorMoved();
}

QString CWaveformCtrl::CursorText() const {
  const int t = m_Cursor;
  // The column counts tenths of a second: 36615 reads 1:01:01.5.
  return QString::asprintf("%d:%02d:%02d.%d", t / 36000, t / 600 % 60, t / 10 % 60, t % 10);
}

QString CWaveformCtrl::ValueText() const {
  QString text = CursorText();
  if (m_SelVisible != 1) return text;
  auto hms = [](int t) {
    return QString::asprintf("%d:%02d:%02d.%d", t / 36000, t / 600 % 60, t / 10 % 60, t % 10);
  };
  const int a = std::min(m_SelAnchor, m_SelEnd), b = std::max(m_SelAnchor, m_SelEnd);
  // The length is also in tenths, so 47 columns read as 4.7 seconds.
  return text + QString::fromUtf8(" 選択 %1～%2 (%3.%4秒)")
                    .arg(hms(a), hms(b))
                    .arg((b - a) / 10)
                    .arg((b - a) % 10);
}

// Reports at once. Stopping the timer drops a delayed report that this one makes redundant, and
// restarting the clock begins the interval CursorFollowed measures.
void CWaveformCtrl::CursorMoved() {
  m_ValueTimer->stop();
  m_LastValueEvent.start();
  ++m_ValueEvents;
  QAccessibleValueChangeEvent event(this, m_Cursor / 10.0);
  QAccessible::updateAccessibility(&event);
}

// Limits reports to about one a second while the cursor follows. If the last went out 300 ms ago,
// the timer is set for the remaining 700 ms; further calls let it run, so the latest position
// still gets reported.
void CWaveformCtrl::CursorFollowed() {
  if (m_LastValueEvent.isValid() && m_LastValueEvent.elapsed() < 1000) {
    if (!m_ValueTimer->isActive()) m_ValueTimer->start(int(1000 - m_LastValueEvent.elapsed()));
    return;
  }
  CursorMoved();
}

size_t CWaveformCtrl::MemoryBytes() const {
  // Capacities are counted rather than sizes, as they are what the vectors hold in memory.
  return m_Envelope.MemoryBytes() + size_t(m_Tile.sizeInBytes()) +
         (m_Phrases.capacity() + m_Marks.capacity()) * sizeof(uint32_t);
}

// Input ---------------------------------------------------------------------------------

void CWaveformCtrl::mousePressEvent(QMouseEvent* e) {
  if (m_MouseEnabled != 1 || e->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(e);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const int x = int(e->position().x());
  m_LastMouseX = x;
  if (!HasWaveform()) return;
  MoveCursorTo(x);
  if (e->modifiers() & Qt::ShiftModifier) {
    // Shift keeps the anchor of the last plain click or step and moves only the other end.
    m_SelEnd = m_Cursor;
    m_SelVisible = 1;
  } else {
    // A plain click hides the selection but sets the anchor from which a drag or a Shift+click
    // extends.
    m_SelAnchor = m_Cursor;
    m_SelEnd = 0;
    m_SelVisible = 0;
  }
  Invalidate();
}

void CWaveformCtrl::mouseMoveEvent(QMouseEvent* e) {
  const int x = int(e->position().x());
  // Moves with an unchanged x are ignored, so a purely vertical twitch during a click does not
  // turn it into a selection.
  if (m_MouseEnabled != 1 || !(e->buttons() & Qt::LeftButton) || !HasWaveform() ||
      x == m_LastMouseX)
    return;
  m_LastMouseX = x;
  MoveCursorTo(x);
  m_SelEnd = m_Cursor;
  m_SelVisible = 1;
  Invalidate();
}

void CWaveformCtrl::mouseReleaseEvent(QMouseEvent* e) {
  if (m_MouseEnabled != 1 || e->button() != Qt::LeftButton || !HasWaveform()) {
    QWidget::mouseReleaseEvent(e);
    return;
  }
  update();
  // Emitted on release only, so a drag is announced once, with its final column.
  emit clicked(m_Cursor);
}

void CWaveformCtrl::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if ((key == Qt::Key_Left || key == Qt::Key_Right) && m_MouseEnabled == 1 && HasWaveform()) {
    StepCursor(key == Qt::Key_Right, (e->modifiers() & Qt::ShiftModifier) != 0);
    return;
  }
  // Keys not used here go to the base class, which lets the parent widget have them.
  QWidget::keyPressEvent(e);
}

void CWaveformCtrl::focusInEvent(QFocusEvent* e) {
  m_HasFocus = 1;
  // Focus changes only the border, which is not part of the tile, so a repaint is enough.
  update();
  QWidget::focusInEvent(e);
}

void CWaveformCtrl::focusOutEvent(QFocusEvent* e) {
  m_HasFocus = 0;
  update();
  QWidget::focusOutEvent(e);
}

void CWaveformCtrl::contextMenuEvent(QContextMenuEvent* e) {
  // Whether menu 178 comes up is the desk's decision (it knows the run state).
  e->ignore();
}

void CWaveformCtrl::resizeEvent(QResizeEvent* e) {
  m_TileValid = false;
  QWidget::resizeEvent(e);
}

// Drawing ---------------------------------------------------------------------------------

void CWaveformCtrl::EnsureTile() {
  const int w = std::max(width(), 1);
  if (m_TileValid && m_Tile.height() == height() && m_ScrollPos >= m_TileStart &&
      m_ScrollPos + w <= m_TileStart + m_Tile.width())
    return;
  // One view's width is kept on each side. With width 900 and scroll 2000 the tile covers 1100 to
  // 3800, and scroll positions from 1100 to 2900 need no new one. Near the start the tile begins
  // at 0.
  ComposeTile(std::max(m_ScrollPos - w, 0), 3 * w);
}

void CWaveformCtrl::ComposeTile(int start, int tileWidth) {
  const int h = std::max(height(), 1);
  if (m_Tile.width() != tileWidth || m_Tile.height() != h)
    m_Tile = QImage(tileWidth, h, QImage::Format_RGB32);
  m_TileStart = start;
  ++m_ComposeCount;
  // Columns past the image's end keep the button colour of the fill below.
  const int end = std::min(start + tileWidth, ImageWidth());
  m_Tile.fill(palette().color(QPalette::Button));
  if (end > start) {
    QPainter p(&m_Tile);
    // The drawing methods work in columns of the whole recording; this shift maps them into the
    // tile.
    p.translate(-start, 0);
    p.setClipRect(QRect(start, 0, end - start, h));
    p.setFont(m_Font);
    DrawBackground(p, start, end);
    if (m_MarkView == 1) DrawMarks(p, start, end);
    if (m_SelVisible == 1) DrawSelection(p, start, end);
    if (m_PhraseView == 1) DrawPhrases(p, start, end);
    // The painter must finish before DrawWaveform writes pixels directly into the same image. The
    // wave therefore comes last and lies over marks, selection and phrase lines.
    p.end();
    DrawWaveform(start, end);
  }
  m_TileValid = true;
}

void CWaveformCtrl::DrawBackground(QPainter& p, int start, int end) {
  const int h = height();
  // Clamping to the tile lets either rectangle be empty: with 500 columns and a tile starting at
  // 1100, everything is drawn as beyond the data.
  const int dataEnd = std::clamp(m_Columns, start, end);
  p.fillRect(QRect(start, 0, dataEnd - start, h), kDataColour);
  p.fillRect(QRect(dataEnd, 0, end - dataEnd, h), kBeyondColour);
  // Ruler ticks: every second up from row 20 to row 13, every 10 s to row 1.
  for (int x = (start + 9) / 10 * 10; x < end; x += 10) {
    const int top = x % 100 == 0 ? 1 : 13;
    p.fillRect(QRect(x, top, 1, kRulerHeight + 1 - top), kLineColour);
  }
  p.fillRect(QRect(start, kRulerHeight, end - start, 1), kLineColour);
  if (m_PhraseView == 1) p.fillRect(QRect(start, h - kStripHeight, end - start, 1), kLineColour);
  p.setPen(kLineColour);
  // Starts up to 200 columns early so that a label cut by the tile's left edge is drawn in part:
  // start 1150 begins at 900.
  for (int x = std::max(start - kTimeTextReach, 0) / 100 * 100; x < end; x += 100) {
    const QString label =
        QString::asprintf("%02d:%02d:%02d", x / 36000, x / 10 % 3600 / 60, x / 10 % 60);
    p.drawText(QRect(x + 2, 1, kTimeTextReach, 12), Qt::AlignLeft | Qt::AlignTop, label);
  }
  const int centre = HalfHeight() + kRulerHeight;
  p.fillRect(QRect(start, centre, dataEnd - start, 1), kLineColour);
}

void CWaveformCtrl::DrawMarks(QPainter& p, int start, int end) {
  // A mark colours the whole phrase that holds it, so without phrases there is nothing to colour.
  if (m_Phrases.empty()) return;
  const int top = 21, bottom = PlotBottom();
  for (uint32_t mark : m_Marks) {
    // The binary search needs the phrase list in ascending order.
    auto next = std::upper_bound(m_Phrases.begin(), m_Phrases.end(), mark);
    if (next == m_Phrases.begin()) continue;  // before the first phrase
    // One column is left free for the phrase's boundary line. With phrases at columns 0, 40 and
    // 90, a mark in column 50 fills columns 41 to 89.
    const int left = int(*(next - 1) / kColumnBytes) + 1;
    const int right = next == m_Phrases.end() ? m_Columns - 1 : int(*next / kColumnBytes);
    const int l = std::max(left, start), r = std::min(right, end);
    if (l < r) p.fillRect(QRect(l, top, r - l, bottom - top), kMarkColour);
  }
}

void CWaveformCtrl::DrawSelection(QPainter& p, int start, int end) {
  const int l = std::max(std::min(m_SelAnchor, m_SelEnd), start);
  const int r = std::min(std::max(m_SelAnchor, m_SelEnd), end);
  if (l < r) p.fillRect(QRect(l, 21, r - l, PlotBottom() - 21), kSelectionColour);
}

void CWaveformCtrl::DrawPhrases(QPainter& p, int start, int end) {
  const int h = height();
  const QFontMetrics fm(m_Font);
  p.setPen(kLineColour);
  // Entries in order: a later boundary and its number lie over an earlier number.
  for (size_t k = 0; k < m_Phrases.size(); ++k) {
    const int x = int(m_Phrases[k] / kColumnBytes);
    // Stopping here is right only for an ascending list, where later phrases lie further right.
    if (x >= end) break;
    if (x < start - kPhraseTextReach) continue;
    p.fillRect(QRect(x, h - kStripHeight, 1, kStripHeight - 1), kLineColour);
    // Numbers appear on every fifth phrase to avoid crowding, and on a phrase at column 0.
    if (x == 0 || k % 5 == 0) {
      const QString number = QString::number(k);
      const QRect cell(x + 1, h - 13, fm.horizontalAdvance(number), fm.height());
      p.fillRect(cell, kDataColour);
      p.drawText(cell, Qt::AlignLeft | Qt::AlignTop, number);
    }
  }
}

void CWaveformCtrl::DrawWaveform(int start, int end) {
  if (!m_WaveOk || m_Columns == 0) return;
  const int h = m_Tile.height();
  const int h2 = HalfHeight();
  const int64_t d = m_ScaleDenominator;
  const QRgb wave = kWaveColour.rgb(), line = kLineColour.rgb();
  const int dataEnd = std::min(end, m_Columns);
  auto put = [&](int x, int y, QRgb colour) {
    // Only y is checked: the callers' loops must keep x inside the tile.
    if (y >= 0 && y < h) reinterpret_cast<QRgb*>(m_Tile.scanLine(y))[x - m_TileStart] = colour;
  };
  for (int i = start; i < dataEnd; ++i) {
    // Full height is d. With h2 = 100 and d = 20000, a maximum of 10000 starts 50 rows below the
    // ruler, and a minimum of -20000 ends at row 201 below it. A silent column gives 100 and 101,
    // one pixel on the zero line.
    const int y1 = int(kRulerHeight + (d - m_Envelope.Max(i)) * h2 / d);
    const int y2 = int(kRulerHeight + 1 + (d - m_Envelope.Min(i)) * h2 / d);
    for (int y = std::max(y1, 0); y < std::min(y2, h); ++y) put(i, y, wave);
  }
  // A file louder than -6 dB shows where -6 dB lies: dotted lines across the data.
  if (m_ScaleOffset >= 0 && m_ScaleDenominator != kMinusSixDb) {
    // Starts at an even column of the recording, not of the tile, so the dots keep their places
    // when a new tile is composed.
    for (int i = start + (start & 1); i < dataEnd; i += 2) {
      put(i, m_ScaleTop, line);
      put(i, m_ScaleBottom, line);
    }
  }
}

void CWaveformCtrl::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  const int w = width(), h = height();
  if (!m_Loaded) {
    p.fillRect(rect(), palette().color(QPalette::Button));
  } else {
    EnsureTile();
    // The tile usually starts left of the view, so the copy begins at the difference between the
    // two.
    p.drawImage(QPoint(0, 0), m_Tile, QRect(m_ScrollPos - m_TileStart, 0, w, h));
    const int x = m_Cursor - m_ScrollPos;
    if (HasWaveform() && x >= 0 && x < w) p.fillRect(QRect(x, 0, 1, h), kCursorColour);
  }
  // The border: grey lines along the top and bottom, dotted while focused.
  if (m_HasFocus == 1) {
    // Painted after the tile and cursor, so the border stays visible over both.
    for (int x = 0; x < w; x += 2) {
      p.fillRect(QRect(x, 0, 1, 1), kBorderColour);
      p.fillRect(QRect(x, h - 1, 1, 1), kBorderColour);
    }
  } else {
    p.fillRect(QRect(0, 0, w, 1), kBorderColour);
    p.fillRect(QRect(0, h - 1, w, 1), kBorderColour);
  }
}

}  // namespace phrase
