// The waveform control on the offscreen platform: its picture compared pixel by pixel
// with a reference worked out here from the drawing rules (quiet, louder than -6 dB,
// clipped at -32768, silent, empty, shorter than a column, long and scrolled), the
// scale lines, a file that cannot be read, click / Shift+click / drag / arrow
// selection, the cursor following playback and placed positions, and what a screen
// reader is told.

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error_log.h"
#include "base/reporter.h"
#include "phrase/ui/waveform_ctrl.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/sim/scripted_prompter.h"
#include "support/desk_fixture.h"

using phrase::CWaveformCtrl;

namespace {

constexpr int kW = 606, kH = 131;  // the control's size on the desk
// A column is a tenth of a second at 22050 Hz. With two bytes a sample that makes 4410 bytes, the
// factor used below to turn columns into byte positions and back.
constexpr int kSamplesPerColumn = 2205;

// A recording-format WAV file (mono, 22050 Hz, 16-bit) holding these samples.
using desk_test::WriteWav;

using SampleFn = std::function<int16_t(int column, int index)>;

// Calls f once for every sample, column by column. The extra samples are asked for with a column
// number equal to columns, one past the last whole column, so f has to accept that value too.
std::vector<int16_t> Samples(int columns, const SampleFn& f, int extra = 0) {
  std::vector<int16_t> out;
  out.reserve(size_t(columns) * kSamplesPerColumn + size_t(extra));
  for (int c = 0; c < columns; ++c)
    for (int i = 0; i < kSamplesPerColumn; ++i) out.push_back(f(c, i));
  for (int i = 0; i < extra; ++i) out.push_back(f(columns, i));
  return out;
}

// A column's pattern: a rising half up to +up, then a falling half down to -down.
SampleFn Pattern(std::function<int(int)> up, std::function<int(int)> down) {
  // The halves meet at index 1102. The rising half ends at index 1101, just short of up: 30000
  // gives 30000 * 1101 / 1102 = 29972, and the expected scale lines are worked out from that peak.
  // The falling half is constant, so -down is reached exactly, and a down of 32768 still fits an
  // int16_t as -32768.
  return [up, down](int c, int i) {
    return i < kSamplesPerColumn / 2 ? int16_t(up(c) * i / (kSamplesPerColumn / 2))
                                     : int16_t(-down(c));
  };
}

// Both ends are columns. The end may lie left of the anchor, so whoever draws the band has to
// order the two first.
struct Selection {
  int anchor = 0, end = 0;  // clicked at anchor, then Shift+clicked at end
  bool on = false;
};

struct PictureCase {
  const char* name;
  int columns;       // whole columns of the file
  int extraSamples;  // samples after the last whole column
  SampleFn sample;
  bool phraseView, markView;
  std::vector<int> phraseColumns;  // phrase starts, in columns
  std::vector<uint32_t> marks;     // bytes
  Selection selection;
  int scroll;
  int scaleTop, scaleBottom;  // expected, worked out by hand from the rules
};

// Drops the alpha and gives a QColor, so a pixel can be compared with a plain RGB colour.
QColor Px(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

// The picture the rules give for a case, pixel by pixel; texts are masked (their
// glyphs belong to the font) and only checked to be there.
struct Reference {
  QImage image{kW, kH, QImage::Format_RGB32};
  std::vector<QRect> textBoxes;
};

// Works out each pixel by painting in layers: every later assignment to px covers the earlier
// ones, so the order of the tests is the stacking order of the picture. The cursor is handed in
// because the selection clicks move it, and buttonFace because it comes from the widget's palette.
Reference Expected(const PictureCase& pc, const std::vector<int16_t>& samples, int cursor,
                   const QColor& buttonFace) {
  Reference ref;
  const int columns = pc.columns;
  const bool hasData = !samples.empty();
  // The image is one column wider than the data, since the cursor may stand just after the last
  // column, and never narrower than the control.
  const int imageWidth = std::max(kW, columns + 1);
  const int h2 = pc.phraseView ? (kH - 34) / 2 : (kH - 20) / 2;
  std::vector<int> hi(size_t(columns), 0), lo(size_t(columns), 0);
  int peak = 0;
  for (int c = 0; c < columns; ++c)
    for (int i = 0; i < kSamplesPerColumn; ++i) {
      // Only whole columns are read. With 500 samples and no whole column the peak stays 0
      // although samples is not empty, which is why hasData is kept apart from it.
      const int s = samples[size_t(c) * kSamplesPerColumn + size_t(i)];
      hi[size_t(c)] = std::max(hi[size_t(c)], s);
      lo[size_t(c)] = std::min(lo[size_t(c)], s);
      peak = std::max(peak, std::abs(s));
    }
  // Full scale lowered by 6 dB: 32768 * 10^(-6/20) = 16422.9, cut to a whole number. Quieter
  // recordings are drawn against this fixed value.
  const int m = 16422;
  // d is the amplitude that fills half the plot, and o is how far the -6 dB lines move in from its
  // edges. For a peak of 29972 with the strip shown, h2 is 48 and o is 13550 * 48 / 29972 = 21.7,
  // rounded to 22, so the lines stand at 42 and 131 - 22 - 14 = 95. Silence gives o = -1, hence 19
  // and 118.
  int d = m, o = 0;
  if (peak <= 0)
    o = -1;
  else if (20 * std::log10(peak / 32768.0) >= -6)
    d = peak, o = int(std::lround(double(peak - m) * h2 / peak));
  const int top = o + 20, bottom = kH - o - (pc.phraseView ? 14 : 0);
  const int plotBottom = pc.phraseView ? kH - 15 : kH - 1;
  std::vector<uint32_t> starts;
  for (int c : pc.phraseColumns) starts.push_back(uint32_t(c) * 4410);

  for (int x = 0; x < kW; ++x) {
    // x counts pixels of the control and col counts columns of the image. Everything that belongs
    // to the recording is tested against col, so scrolling needs no other change.
    const int col = x + pc.scroll;
    for (int y = 0; y < kH; ++y) {
      // White lies behind the data and grey fills the rest of the image. The button colour is left
      // for what lies beyond the image.
      QColor px = col >= imageWidth
                      ? buttonFace
                      : (col < columns ? QColor(255, 255, 255) : QColor(128, 128, 128));
      const QColor line(1, 1, 1);
      if (col < imageWidth) {
        // Ruler ticks reach down to row 20, from row 13 at every tenth column (a second) and from
        // row 1 at every hundredth (ten seconds).
        if (col % 10 == 0 && y <= 20 && y >= (col % 100 == 0 ? 1 : 13)) px = line;
        if (y == 20) px = line;
        if (pc.phraseView && y == kH - 14) px = line;
        if (y == h2 + 20 && col < columns) px = line;
        // The test for empty starts guards the starts[0] read in the loop.
        if (pc.markView && !starts.empty()) {
          // Finds the last phrase starting at or before the mark and tints it from the column
          // after its start up to the next start. A mark in column 65 with phrases every 20
          // columns belongs to the one at 60 and tints columns 61 to 79. The last phrase ends
          // before columns - 1, so a mark at 245 of 250 tints 241 to 248.
          for (uint32_t mk : pc.marks) {
            size_t i = 0;
            while (i + 1 < starts.size() && starts[i + 1] <= mk) ++i;
            // The search begins at index 0, so a mark before the first phrase would otherwise be
            // counted as part of it.
            if (mk < starts[0]) continue;
            const int l = int(starts[i] / 4410) + 1;
            const int r = i + 1 < starts.size() ? int(starts[i + 1] / 4410) : columns - 1;
            if (col >= l && col < r && y >= 21 && y < plotBottom) px = QColor(200, 255, 200);
          }
        }
        // The band comes after the marks and covers them where both fall. Its right end is left
        // out: anchor 70 and end 90 colour columns 70 to 89.
        if (pc.selection.on) {
          const int l = std::min(pc.selection.anchor, pc.selection.end);
          const int r = std::max(pc.selection.anchor, pc.selection.end);
          if (col >= l && col < r && y >= 21 && y < plotBottom) px = QColor(200, 200, 255);
        }
        if (pc.phraseView)
          for (uint32_t s : starts)
            if (col == int(s / 4410) && y >= kH - 14 && y < kH - 1) px = line;
        if (col < columns) {
          // hi is never below 0 and lo never above it, so y1 is at most 20 + h2 and y2 at least 21
          // + h2. Even a silent column therefore gets one pixel on the centre row. A quiet column
          // with hi = 8000 starts at 20 + 8422 * 48 / 16422 = 44.
          const int y1 = 20 + (d - hi[size_t(col)]) * h2 / d;
          const int y2 = 21 + (d - lo[size_t(col)]) * h2 / d;
          if (y >= y1 && y < y2) px = QColor(0, 128, 128);
          // Dotted on even columns and drawn over the waveform, only when the peak has pushed the
          // scale past -6 dB. In a quiet or silent picture the lines have positions but are not
          // drawn.
          if (o >= 0 && d != m && col % 2 == 0 && (y == top || y == bottom)) px = line;
        }
      }
      // The cursor covers everything but the border, which is painted after it and keeps the top
      // and bottom rows grey.
      if (hasData && x == cursor - pc.scroll) px = QColor(255, 0, 0);
      if (y == 0 || y == kH - 1) px = QColor(128, 128, 128);
      ref.image.setPixel(x, y, px.rgb());
    }
  }
  for (int c = 0; c < imageWidth; c += 100)
    ref.textBoxes.push_back(QRect(c + 2 - pc.scroll, 1, 60, 12));
  // Numbers stand beside every fifth phrase and beside one starting at column 0. The box widens
  // with the digits so that the mask covers the whole number.
  if (pc.phraseView)
    for (size_t k = 0; k < starts.size(); ++k) {
      const int x = int(starts[k] / 4410);
      if (x == 0 || k % 5 == 0)
        ref.textBoxes.push_back(
            QRect(x + 1 - pc.scroll, kH - 13, 8 * int(QString::number(k).size()) + 2, 12));
    }
  return ref;
}

// Both this picture and the reference are RGB32, so their pixel() values can be compared directly.
QImage Picture(CWaveformCtrl& w) {
  w.repaint();
  return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Qt Test runs the private slots on one object, so the temporary folder and its files last through
// all the tests. Each test writes under its own file names, and picture() rewrites the same file
// for every row.
class WaveformCtrlTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::string Path(const char* name) { return (dir_.path() + "/" + name).toStdString(); }

  // A control of the desk's size, shown, loaded with a file of these samples.
  void Make(CWaveformCtrl& w, const std::string& path, size_t bytes, bool phraseView = true,
            bool markView = true) {
    w.resize(kW, kH);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.SetPhraseView(phraseView);
    w.SetMarkView(markView);
    // The path and the length have to be in place before Load reads the file. The byte rate is
    // 22050 samples of two bytes.
    w.SetFilePath(path);
    w.SetByteRate(44100);
    w.SetDataLength(int32_t(bytes));
    w.Load();
  }

  static void Click(QWidget& w, int x, Qt::KeyboardModifiers m = Qt::NoModifier) {
    Press(w, x, m);
    Release(w, x, m);
  }
  // sendEvent returns only after the control has handled the event, so the caller can check the
  // result at once. Row 60 lies inside the plot, with and without the phrase strip.
  static void Press(QWidget& w, int x, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, 60), w.mapToGlobal(QPointF(x, 60)),
                  Qt::LeftButton, Qt::LeftButton, m);
    QApplication::sendEvent(&w, &e);
  }
  // As in a real drag, no button causes the move, while the left one is reported as held.
  static void Move(QWidget& w, int x) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, 60), w.mapToGlobal(QPointF(x, 60)), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
  }
  static void Release(QWidget& w, int x, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, 60), w.mapToGlobal(QPointF(x, 60)),
                  Qt::LeftButton, Qt::NoButton, m);
    QApplication::sendEvent(&w, &e);
  }
  // Gives the result code, the start, the end and the moving end, the last three cut down from
  // bytes to whole columns. The zeros set beforehand make the comparison well defined if the call
  // leaves them alone.
  static std::vector<uint32_t> Selected(const CWaveformCtrl& w) {
    uint32_t s = 0, e = 0, m = 0;
    const int r = w.GetSelection(s, e, m);
    return {uint32_t(r), s / 4410, e / 4410, m / 4410};
  }

 private slots:
  // When this check fails Qt Test runs none of the other tests, so they can rely on the folder.
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void picture_data() {
    QTest::addColumn<int>("index");
    // The row count is written out here and has to match the number of entries in Cases(); an
    // entry added there is not run until this is raised.
    for (int i = 0; i < 7; ++i) QTest::newRow(Cases()[size_t(i)].name) << i;
  }

  void picture() {
    QFETCH(int, index);
    const PictureCase& pc = Cases()[size_t(index)];
    const std::vector<int16_t> samples = Samples(pc.columns, pc.sample, pc.extraSamples);
    const std::string path = Path("picture.wav");
    WriteWav(path, samples);
    CWaveformCtrl w;
    Make(w, path, samples.size() * 2, pc.phraseView, pc.markView);
    QCOMPARE(w.GetColumns(), pc.columns);
    QCOMPARE(w.GetScaleTop(), pc.scaleTop);
    QCOMPARE(w.GetScaleBottom(), pc.scaleBottom);
    std::vector<uint32_t> phrases;
    for (int c : pc.phraseColumns) phrases.push_back(uint32_t(c) * 4410);
    w.SetLists(phrases, pc.marks);
    // The clicks come before SetScroll, because an x in the control is the same as a column only
    // while the view starts at column 0.
    if (pc.selection.on) {
      Click(w, pc.selection.anchor);
      Click(w, pc.selection.end, Qt::ShiftModifier);
    }
    w.SetScroll(pc.scroll);
    // The reference has no sign of the keyboard focus, which the clicks may have given to the
    // control.
    w.clearFocus();
    const QImage got = Picture(w);
    QCOMPARE(got.size(), QSize(kW, kH));
    const Reference ref = Expected(pc, samples, w.GetCursor(), w.palette().color(QPalette::Button));
    int wrong = 0;
    QString first;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const QPoint p(x, y);
        if (std::any_of(ref.textBoxes.begin(), ref.textBoxes.end(),
                        [&](const QRect& r) { return r.contains(p); }))
          continue;
        // Every difference is counted but only the first is described, which keeps the failure
        // message short and still gives a place to look.
        if (got.pixel(p) != ref.image.pixel(p)) {
          if (wrong++ == 0)
            first = QString("(%1, %2): got %3, want %4")
                        .arg(x)
                        .arg(y)
                        .arg(Px(got, x, y).name(), Px(ref.image, x, y).name());
        }
      }
    QVERIFY2(wrong == 0, qPrintable(QString("%1 pixels differ, first %2").arg(wrong).arg(first)));
    // Every text is there: a dark glyph pixel inside each box within the view.
    for (const QRect& r : ref.textBoxes) {
      // A label cut off by the edge may show no dark pixel, so boxes with fewer than 20 pixels
      // left inside the view are passed over. Phrase numbers of one or two digits are at most 18
      // wide and are only masked.
      const QRect box = r.intersected(QRect(0, 0, kW - 20, kH));
      if (box.width() < 20) continue;
      bool dark = false;
      for (int y = box.top(); y <= box.bottom() && !dark; ++y)
        for (int x = box.left(); x <= box.right() && !dark; ++x)
          dark = qGray(got.pixel(x, y)) < 100;
      QVERIFY2(dark, qPrintable(QString("no text at %1,%2").arg(r.x()).arg(r.y())));
    }
  }

  void unreadableFile() {
    platform::FileShell shell(platform::FileShell::Folders{Path("docs"), Path("data"), Path("tmp"),
                                                           Path("program"), Path("trash")});
    platform::IconvText text;
    base::c_error_log log(shell, text);
    platform::ScriptedPrompter prompter([](const platform::Prompt& p) {
      QFAIL(qPrintable(QString::fromStdString("unexpected prompt: " + p.text)));
    });
    base::c_reporter reporter(log, prompter);
    struct Case {
      const char* name;
      std::string content;  // "" : a good file, but asked for more than it holds
    };
    const std::vector<int16_t> good =
        Samples(20, Pattern([](int) { return 9000; }, [](int) { return 9000; }));
    for (const Case& c : {Case{"not a WAV file", std::string(9000, 'x')}, Case{"short", ""}}) {
      // Both rounds write the same name. The temporary stream is closed at the end of its
      // statement, so the bytes are in the file before Load opens it.
      const std::string path = Path("bad.wav");
      if (c.content.empty())
        WriteWav(path, good);
      else
        std::ofstream(path, std::ios::binary) << c.content;
      prompter.expect("Waveファイルから波形が取得できませんでした。", platform::Answer::Ok);
      CWaveformCtrl w;
      w.SetReporter(&reporter);
      w.resize(kW, kH);
      w.show();
      w.SetFilePath(path);
      // The good file holds 20 columns, 88200 bytes, and is asked for 132300, one second more than
      // there is.
      w.SetDataLength(int32_t(good.size() * 2 + 44100));
      QVERIFY2(!w.Load(), c.name);
      // Nothing left to expect means that Load raised the scripted message.
      QCOMPARE(prompter.pending(), size_t(0));
      QCOMPARE(w.GetScaleTop(), 0);
      QCOMPARE(w.GetScaleBottom(), 0);
      // The ruler is drawn, the plot holds no waveform.
      const QImage got = Picture(w);
      QCOMPARE(Px(got, 5, 20), QColor(1, 1, 1));
      for (int y = 21; y < kH - 14; ++y) QVERIFY(Px(got, 5, y) != QColor(0, 128, 128));
    }
  }

  void clickShiftClickDragAndArrows() {
    const std::vector<int16_t> samples =
        Samples(1000, Pattern([](int) { return 5000; }, [](int) { return 5000; }));
    const std::string path = Path("select.wav");
    WriteWav(path, samples);
    CWaveformCtrl w;
    Make(w, path, samples.size() * 2);
    QSignalSpy clicked(&w, &CWaveformCtrl::clicked);
    struct Step {
      const char* what;
      std::function<void()> act;
      int cursor;
      std::vector<uint32_t> selection;  // result, start, end, moving end (columns)
      int notices;                      // clicked notifications so far
    };
    // The steps build on each other: each starts from the cursor, anchor and notification count
    // that the one before left, so none can be moved or removed alone. A whole drag counts as one
    // notification and each arrow key as one; ClearSelection adds none to that of the Shift+click
    // before it.
    const std::vector<Step> steps = {
        {"plain click", [&] { Click(w, 30); }, 30, {0, 0, 0, 0}, 1},
        {"Shift+click right", [&] { Click(w, 50, Qt::ShiftModifier); }, 50, {1, 30, 50, 50}, 2},
        {"Shift+click left of the anchor",
         [&] { Click(w, 10, Qt::ShiftModifier); },
         10,
         {1, 10, 30, 10},
         3},
        {"plain click hides it", [&] { Click(w, 40); }, 40, {0, 0, 0, 0}, 4},
        {"drag",
         [&] {
           Press(w, 40);
           Move(w, 60);
           Move(w, 65);
           Release(w, 65);
         },
         65,
         {1, 40, 65, 65},
         5},
        {"Right", [&] { QTest::keyClick(&w, Qt::Key_Right); }, 66, {0, 0, 0, 0}, 6},
        {"Shift+Right x3",
         [&] {
           for (int i = 0; i < 3; ++i) QTest::keyClick(&w, Qt::Key_Right, Qt::ShiftModifier);
         },
         69,
         {1, 66, 69, 69},
         9},
        {"Shift+Left",
         [&] { QTest::keyClick(&w, Qt::Key_Left, Qt::ShiftModifier); },
         68,
         {1, 66, 68, 68},
         10},
        {"StepCursor left", [&] { w.StepCursor(false, false); }, 67, {0, 0, 0, 0}, 11},
        {"ClearSelection after Shift+click",
         [&] {
           Click(w, 80, Qt::ShiftModifier);
           w.ClearSelection();
         },
         80,
         {0, 0, 0, 0},
         12},
    };
    for (const Step& s : steps) {
      s.act();
      QVERIFY2(w.GetCursor() == s.cursor, s.what);
      QVERIFY2(Selected(w) == s.selection, s.what);
      QVERIFY2(clicked.size() == s.notices, s.what);
      // The signal carries the new cursor column as its first argument.
      QCOMPARE(clicked.last().at(0).toInt(), w.GetCursor());
    }
    QVERIFY(w.hasFocus());  // a click takes the focus
    // The band is drawn over the plot between its ends, in either direction.
    Click(w, 120);
    Press(w, 120);
    Move(w, 100);
    Release(w, 100);
    QImage got = Picture(w);
    // Samples of 5000 reach up only to about row 53, so row 30 shows the background or the band
    // and never the waveform. The drag from 120 back to 100 colours columns 100 to 119, which
    // leaves 99 and 120 white.
    QCOMPARE(Px(got, 110, 30), QColor(200, 200, 255));
    QCOMPARE(Px(got, 99, 30), QColor(255, 255, 255));
    QCOMPARE(Px(got, 120, 30), QColor(255, 255, 255));
    // While the desk runs the mouse and the keys are off.
    w.SetMouseEnabled(false);
    Click(w, 200);
    QTest::keyClick(&w, Qt::Key_Right);
    QCOMPARE(w.GetCursor(), 100);
    // The ends of the data hold the cursor.
    w.SetMouseEnabled(true);
    w.SetCursor(0, 1);
    w.StepCursor(false, false);
    QCOMPARE(w.GetCursor(), 0);
    // Column 1000 is one past the last of the 1000 columns and is still a valid place: the end of
    // the data.
    w.SetCursor(1000, 1);
    w.StepCursor(true, false);
    QCOMPARE(w.GetCursor(), 1000);
  }

  void shortFileClicks() {
    // A click right of the data of a short file leaves the cursor where it was.
    const std::vector<int16_t> samples =
        Samples(100, Pattern([](int) { return 5000; }, [](int) { return 5000; }));
    const std::string path = Path("short.wav");
    WriteWav(path, samples);
    CWaveformCtrl w;
    Make(w, path, samples.size() * 2);
    Click(w, 40);
    Click(w, 300);
    QCOMPARE(w.GetCursor(), 40);
    // A click exactly at the end of the data counts, unlike the one at 300 above.
    Click(w, 100);
    QCOMPARE(w.GetCursor(), 100);
    // Without a waveform the mouse, the steps and the cursor do nothing.
    w.Clear();
    Click(w, 20);
    w.StepCursor(true, true);
    w.SetCursor(10, 1);
    QCOMPARE(w.GetCursor(), 0);
    QCOMPARE(Selected(w), (std::vector<uint32_t>{0, 0, 0, 0}));
    const QImage got = Picture(w);
    QCOMPARE(Px(got, 50, 50), w.palette().color(QPalette::Button));
  }

  void followingPlayback() {
    constexpr int kColumns = 3000;
    const std::vector<int16_t> samples =
        Samples(kColumns, Pattern([](int c) { return 1000 + c; }, [](int) { return 3000; }));
    const std::string path = Path("long.wav");
    WriteWav(path, samples);
    CWaveformCtrl w;
    Make(w, path, samples.size() * 2);
    // The margin kept at the edges while following, a thirtieth of the width: 606 / 30 = 20
    // columns.
    const int c = kW / 30;
    // Draws once before the count is read, so that the first composition is not charged to the
    // following.
    Picture(w);
    const int composedBefore = w.ComposeCount();
    for (int a = 0; a <= kColumns; ++a) {
      w.SetCursor(a, 0);
      w.repaint();
      const int x = a - w.GetScroll();
      QVERIFY2(x >= 0 && x < kW, qPrintable(QString("a=%1 x=%2").arg(a).arg(x)));
      // Away from both ends of the file the cursor has to stay out of the outer thirtieths of the
      // view. Multiplying by 30 avoids rounding the limits: x must lie from 21 to 585.
      if (a >= 29 * c && a <= kColumns - c)
        QVERIFY2(x * 30 >= kW && x * 30 <= 29 * kW, qPrintable(QString("a=%1 x=%2").arg(a).arg(x)));
    }
    // Following is a copy and a line: the picture is composed again only when the
    // view leaves the columns composed around it.
    QVERIFY2(w.ComposeCount() - composedBefore <= kColumns / kW,
             qPrintable(QString::number(w.ComposeCount() - composedBefore)));
    // And the cursor is where the picture says.
    w.SetCursor(1500, 0);
    QImage got = Picture(w);
    QCOMPARE(Px(got, 1500 - w.GetScroll(), 60), QColor(255, 0, 0));

    struct Case {
      int scrollBefore, column, jump, cursor, scroll;
    };
    // With jump 1 the view moves just far enough to show the column: 1000 - 606 + 1 = 395 puts it
    // on the last pixel. With jump 0 the margin c is kept, as in 1010 - 20 = 990, but the view
    // stops at 3000 - 606 + 1 = 2395, where the extra column after the data is the last one shown.
    const Case cases[] = {
        {0, 1000, 1, 1000, 1000 - kW + 1},        // right of the view: just in sight
        {395, 100, 1, 100, 100},                  // left of the view: at the left edge
        {100, 300, 1, 300, 100},                  // in the view: unchanged
        {100, 5000, 1, 0, 100},                   // beyond the data: cursor 0
        {100, -1, 0, 0, 100},                     // before the data: cursor 0
        {100, 50, 0, 50, 50 - c},                 // following, left of the view
        {100, 2990, 0, 2990, kColumns - kW + 1},  // following, right of the view near the end
        {1000, 1010, 0, 1010, 1010 - c},          // following, near the left edge
        {100, 200, 0, 200, 0},                    // following, early in the file
        {0, 606, 1, 606, 1},                      // a column at the client width is out of sight
    };
    for (const Case& k : cases) {
      w.SetScroll(k.scrollBefore);
      w.SetCursor(k.column, k.jump);
      QCOMPARE(w.GetCursor(), k.cursor);
      QCOMPARE(w.GetScroll(), k.scroll);
    }
  }

  void accessibility() {
    const std::vector<int16_t> samples =
        Samples(2000, Pattern([](int) { return 100; }, [](int) { return 100; }));
    const std::string path = Path("a11y.wav");
    WriteWav(path, samples);
    CWaveformCtrl w;
    Make(w, path, samples.size() * 2);
    // Column 1234 is 123.4 seconds, read out as two minutes and 3.4 seconds. The value interface
    // counts in seconds as well, so 2000 columns give a maximum of 200.
    w.SetCursor(1234, 1);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&w);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8("音声波形"));
    QCOMPARE(a->text(QAccessible::Value), QStringLiteral("0:02:03.4"));
    QVERIFY(a->valueInterface());
    QCOMPARE(a->valueInterface()->currentValue().toDouble(), 123.4);
    QCOMPARE(a->valueInterface()->maximumValue().toDouble(), 200.0);
  }

  void contextMenu() {
    QWidget parent;
    // The menu is declared after its parent and so is destroyed first. The other way round, a
    // parent that owns the menu would delete it before the pointer does.
    std::unique_ptr<QMenu> menu(CWaveformCtrl::CreateContextMenu(&parent));
    const QList<QAction*> items = menu->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->text(), QString::fromUtf8("波形選択削除"));
    QCOMPARE(items[0]->data().toInt(), 32816);
    QCOMPARE(items[1]->text(), QString::fromUtf8("波形選択音圧増幅"));
    QCOMPARE(items[1]->data().toInt(), 32823);
  }

 private:
  // Built once, on first use, and kept until the program ends, so the reference that picture()
  // holds stays valid.
  static const std::vector<PictureCase>& Cases() {
    static const std::vector<PictureCase> cases = [] {
      std::vector<int> every20;
      for (int c = 0; c < 250; c += 20) every20.push_back(c);
      std::vector<int> long20;
      for (int c = 0; c < 3000; c += 20) long20.push_back(c);
      // The entries are filled in by position, so a field added to or moved within PictureCase has
      // to be changed in every one of them.
      return std::vector<PictureCase>{
          {"quiet, marks, selection",
           250,
           0,
           Pattern([](int c) { return c * 97 % 8000; }, [](int c) { return c * 53 % 7000; }),
           true,
           true,
           every20,
           {65 * 4410 + 100, 245 * 4410},
           {70, 90, true},
           0,
           20,
           117},
          {"louder than -6 dB, marks hidden",
           250,
           0,
           Pattern([](int c) { return c == 10 ? 30000 : c * 41 % 12000; },
                   [](int c) { return c * 29 % 12000; }),
           true,
           false,
           every20,
           {65 * 4410},
           {},
           0,
           42,
           95},
          {"a sample of -32768, no phrase strip",
           250,
           0,
           Pattern([](int c) { return c * 41 % 12000; },
                   [](int c) { return c == 33 ? 32768 : c * 29 % 12000; }),
           false,
           true,
           every20,
           {25 * 4410},
           {30, 12, true},
           0,
           47,
           104},
          {"silent",
           30,
           0,
           [](int, int) { return int16_t(0); },
           true,
           true,
           {0, 10},
           {},
           {},
           0,
           19,
           118},
          {"empty", 0, 0, [](int, int) { return int16_t(0); }, true, true, {}, {}, {}, 0, 0, 0},
          {"shorter than a column",
           0,
           500,
           [](int, int) { return int16_t(20000); },
           true,
           true,
           {0},
           {},
           {},
           0,
           0,
           0},
          {"long, scrolled",
           3000,
           0,
           Pattern([](int c) { return c * 7 % 16000; }, [](int c) { return c * 3 % 16000; }),
           true,
           true,
           long20,
           {1700 * 4410},
           {},
           1534,
           20,
           117},
      };
    }();
    return cases;
  }
};

}  // namespace

// Supplies main with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(WaveformCtrlTest)
#include "waveform_ctrl_test.moc"
