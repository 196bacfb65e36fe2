// The level meters, the correction status box, the level ruler and dialog 183 as
// widgets on the offscreen platform: the dB-to-segment table and the segment colours,
// the peak hold (rising at once, falling after 16 changed or 4 more unchanged
// updates), which updates repaint, the painted bar and marker, the status box's band
// and notice, the ruler's labels, the dialog's factors and its keys, and what a
// screen reader reads of a meter (its value-change events need an accessibility
// bridge, which the offscreen platform lacks).

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/error_log.h"
#include "base/reporter.h"
#include "correction/ui/correction_status_box.h"
#include "correction/ui/level_meter.h"
#include "correction/ui/level_ruler.h"
#include "correction/ui/volume_dialog.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/sim/scripted_prompter.h"

using correction::CorrectionStatusBox;
using correction::CVolumeDialog;
using correction::LevelMeter;
using correction::LevelRuler;

namespace {

QImage Picture(QWidget& w) {
  w.repaint();
  return w.grab().toImage();
}

QColor Px(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

// A meter of the desk's size (meter 1037: 324 x 17).
std::unique_ptr<LevelMeter> Meter() {
  auto m = std::make_unique<LevelMeter>(QString::fromUtf8("録音再生レベル"));
  m->resize(LevelMeter::kWidth, 17);
  return m;
}

// Segments lit in a picture: columns 9i..9i+7 in the segment's lit colour.
int LitSegments(const LevelMeter& m, const QImage& image) {
  int lit = 0;
  while (lit < LevelMeter::kSegments && Px(image, 9 * lit + 3, 5) == m.LitColour(lit)) ++lit;
  return lit;
}

struct Ui {
  explicit Ui(const std::string& root)
      : shell(platform::FileShell::Folders{root + "/docs", root + "/data", root + "/tmp",
                                           root + "/program", root + "/trash"}),
        log(shell, text),
        prompter([](const platform::Prompt& p) {
          QFAIL(qPrintable(QString::fromStdString("unexpected prompt: " + p.text)));
        }),
        reporter(log, prompter) {}
  platform::FileShell shell;
  platform::IconvText text;
  base::c_error_log log;
  platform::ScriptedPrompter prompter;
  base::c_reporter reporter;
};

void Key(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

}  // namespace

class LevelMeterTest : public QObject {
  Q_OBJECT

 private slots:
  void segmentTable() {
    struct Case {
      int db, segment;
    };
    const Case cases[] = {{-96, 0}, {-50, 0}, {-49, 1}, {-45, 1}, {-44, 2}, {-40, 2},
                          {-39, 3}, {-35, 3}, {-34, 4}, {-30, 4}, {-29, 5}, {-12, 22},
                          {-1, 33}, {0, 34},  {1, 35},  {3, 35}};
    for (const Case& c : cases) {
      QCOMPARE(LevelMeter::SegmentForDb(c.db), c.segment);
      // A fresh meter lights segments 0 up to that one.
      auto m = Meter();
      m->SetLevel(c.db);
      QCOMPARE(m->CurrentSegment(), c.segment);
      QCOMPARE(LitSegments(*m, Picture(*m)), c.segment + 1);
    }
  }

  void segmentColours() {
    struct Case {
      int segment;
      QColor colour;
    };
    const Case cases[] = {{0, {0, 155, 0}},    {10, {0, 255, 0}},   {11, {15, 255, 0}},
                          {23, {255, 255, 0}}, {24, {255, 234, 0}}, {34, {255, 24, 0}},
                          {35, {255, 0, 0}}};
    for (const Case& c : cases) QCOMPARE(LevelMeter::SegmentColour(c.segment), c.colour);
  }

  void paintedBarAndMarker() {
    auto m = Meter();
    QImage blank = Picture(*m);
    for (int x : {0, 100, 323}) QCOMPARE(Px(blank, x, 8), LevelMeter::kUnlitColour);
    m->SetLevel(-4);   // segment 30: the marker goes there
    m->SetLevel(-20);  // segment 14
    const QImage image = Picture(*m);
    QCOMPARE(Px(image, 0, 8), LevelMeter::SegmentColour(0));
    QCOMPARE(Px(image, 8, 8), LevelMeter::kUnlitColour);  // the separator
    QCOMPARE(Px(image, 9 * 14 + 7, 8), LevelMeter::SegmentColour(14));
    QCOMPARE(Px(image, 9 * 15, 8), LevelMeter::kUnlitColour);
    // The marker: one column at 9 x 30 + 8, from the top to one row above the bottom.
    QCOMPARE(Px(image, 9 * 30 + 8, 0), LevelMeter::SegmentColour(30));
    QCOMPARE(Px(image, 9 * 30 + 8, 15), LevelMeter::SegmentColour(30));
    QCOMPARE(Px(image, 9 * 30 + 8, 16), LevelMeter::kUnlitColour);
    QCOMPARE(Px(image, 9 * 30 + 7, 8), LevelMeter::kUnlitColour);

    // One colour for the lit segments and the marker (meter 1047).
    const QColor blue(0, 128, 255);
    m->SetSingleColour(blue);
    const QImage single = Picture(*m);
    for (int x : {0, 9 * 14 + 7, 9 * 30 + 8}) QCOMPARE(Px(single, x, 4), blue);
    QCOMPARE(Px(single, 9 * 15 + 2, 4), LevelMeter::kUnlitColour);
  }

  void peakFallsAfterSixteenChangedUpdates() {
    auto m = Meter();
    m->SetLevel(-4);  // segment 30
    QCOMPARE(m->PeakSegment(), 30);
    for (int i = 1; i <= 16; ++i) {
      m->SetLevel(i % 2 ? -14 : -13);  // segments 20 and 21 by turns
      QCOMPARE(m->PeakSegment(), i < 16 ? 30 : m->CurrentSegment());
    }
    // A new maximum lifts it at once.
    m->SetLevel(-2);
    QCOMPARE(m->PeakSegment(), 32);
  }

  void steadyLevelPullsThePeakDown() {
    auto m = Meter();
    m->SetLevel(-4);   // peak 30
    m->SetLevel(-14);  // segment 20, the first at this level
    const int repaints = m->RepaintRequests();
    for (int i = 1; i <= 3; ++i) {
      m->SetLevel(-14);
      QCOMPARE(m->PeakSegment(), 30);
      QCOMPARE(m->RepaintRequests(), repaints);  // nothing changed on screen
    }
    m->SetLevel(-14);  // the fourth unchanged update
    QCOMPARE(m->PeakSegment(), 20);
    QCOMPARE(m->RepaintRequests(), repaints + 1);
    // -15 and -14 are different segments: every such update repaints.
    m->SetLevel(-15);
    QCOMPARE(m->RepaintRequests(), repaints + 2);
  }

  void blankForgetsThePeak() {
    auto m = Meter();
    m->SetLevel(0);
    m->SetLevel(-20);
    m->SetLevel(LevelMeter::kBlank);
    QCOMPARE(m->CurrentSegment(), -1);
    QCOMPARE(m->PeakSegment(), -1);
    const QImage image = Picture(*m);
    for (int x : {0, 9 * 34 + 8, 323}) QCOMPARE(Px(image, x, 3), LevelMeter::kUnlitColour);
    // Blanking a blank meter again shows nothing new.
    const int repaints = m->RepaintRequests();
    m->SetLevel(LevelMeter::kBlank);
    QCOMPARE(m->RepaintRequests(), repaints);
    // The next level starts a new peak where it is.
    m->SetLevel(-29);
    QCOMPARE(m->PeakSegment(), 5);
  }

  void accessibleValue() {
    auto m = Meter();
    m->show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(m.get());
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8("録音再生レベル"));
    QVERIFY(a->valueInterface());
    QCOMPARE(a->text(QAccessible::Value), QString::fromUtf8("無音"));
    m->SetLevel(-12);
    QCOMPARE(a->valueInterface()->currentValue().toInt(), -12);
    QCOMPARE(a->text(QAccessible::Value), QString("-12 dB"));
    m->SetLevel(LevelMeter::kBlank);
    QCOMPARE(a->text(QAccessible::Value), QString::fromUtf8("無音"));
  }

  void statusBoxBand() {
    struct Case {
      int value;
      bool taken;
      int start, end;
    };
    const Case cases[] = {{-33, false, -1, -1}, {1, false, -1, -1},  {0, true, 32, 36},
                          {-32, true, 4, 6},    {-12, true, 20, 25}, {-2, true, 30, 35},
                          {-30, true, 4, 7}};
    for (const Case& c : cases) {
      CorrectionStatusBox box;
      QCOMPARE(box.SetBand(c.value), c.taken);
      QCOMPARE(box.BandStart(), c.start);
      QCOMPARE(box.BandEnd(), c.end);
    }
    // A refused value leaves the band as it was.
    CorrectionStatusBox box;
    QVERIFY(box.SetBand(-12));
    QVERIFY(!box.SetBand(-40));
    QCOMPARE(box.BandStart(), 20);
    QCOMPARE(box.BandEnd(), 25);
  }

  void statusBoxPainting() {
    const QColor white(255, 255, 255), black(0, 0, 0);
    auto anyWhite = [&](const QImage& image, QRect r) {
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
          if (qGray(image.pixel(x, y)) > 128) return true;
      return false;
    };
    const QRect notice(252, 63, 100, 9), below(0, 50, 366, 27);
    struct Case {
      const char* name;
      int status;
      bool band;
      bool bandShown, noticeShown;
    };
    const Case cases[] = {{"status 1 with the band", 1, true, true, false},
                          {"status 0: the notice even with a band", 0, true, false, true},
                          {"status 1 without a band: nothing", 1, false, false, false},
                          {"another status: nothing", 2, true, false, false}};
    for (const Case& c : cases) {
      CorrectionStatusBox box;
      box.resize(366, 77);
      if (c.band) box.SetBand(-12);  // segments 20 to 25
      box.SetStatus(c.status);
      const QImage image = Picture(box);
      QCOMPARE(Px(image, 0, 0), black);
      // The scale's ticks, above and between the meters.
      for (int x : {35, 53, 71, 161, 233, 287, 341})
        for (int y : {13, 16, 39, 42}) QCOMPARE(Px(image, x, y), white);
      QCOMPARE(Px(image, 36, 13), black);
      QVERIFY(anyWhite(image, QRect(30, 2, 12, 11)));  // "50"
      if (c.bandShown) {
        QCOMPARE(Px(image, 9 * 20 + 25, 56), white);  // the two end lines
        QCOMPARE(Px(image, 9 * 25 + 24, 56), white);
        QCOMPARE(Px(image, 9 * 20 + 26, 56), black);
        for (int x : {9 * 20 + 25, 9 * 25 + 24}) QCOMPARE(Px(image, x, 62), white);
        QCOMPARE(Px(image, 9 * 20 + 24, 61), black);
        QCOMPARE(Px(image, 9 * 25 + 25, 61), black);
        QCOMPARE(Px(image, 220, 63), black);
      }
      QVERIFY2(anyWhite(image, notice) == c.noticeShown, c.name);
      if (!c.bandShown && !c.noticeShown) QVERIFY2(!anyWhite(image, below), c.name);
    }
  }

  void rulerLabels() {
    LevelRuler ruler;
    ruler.resize(30, 152);
    const QColor face = ruler.palette().color(QPalette::Button);
    auto marked = [&](const QImage& image, int top, int bottom) {
      for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
          if (QColor(image.pixel(x, y)) != face) return true;
      return false;
    };
    QVERIFY(!marked(Picture(ruler), 0, 152));  // no labels at creation
    ruler.SetLinePositions(40, 110);
    QImage image = Picture(ruler);
    QVERIFY(marked(image, 35, 48));
    QVERIFY(marked(image, 105, 118));
    QVERIFY(!marked(image, 0, 34));
    QVERIFY(!marked(image, 50, 104));
    ruler.SetLinePositions(0, 110);  // both must be above 0
    QVERIFY(!marked(Picture(ruler), 0, 152));
  }

  void volumeDialogFactors() {
    const char* texts[] = {"×2.0", "×1.5", "×1.4", "×1.3", "×1.2", "×1.1", "×1.0",
                           "×0.9", "×0.8", "×0.7", "×0.6", "×0.5", "×0.0"};
    const float factors[] = {2.0f, 1.5f, 1.4f, 1.3f, 1.2f, 1.1f, 1.0f,
                             0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.0f};
    QTemporaryDir dir;
    Ui ui(dir.path().toStdString());
    CVolumeDialog dialog("選択範囲 1.5秒", ui.reporter);
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("音圧増幅"));
    QCOMPARE(dialog.list()->count(), 13);
    for (int row = 0; row < 13; ++row) {
      QCOMPARE(dialog.list()->item(row)->text(), QString::fromUtf8(texts[row]));
      float f = -1;
      QVERIFY(CVolumeDialog::FactorOf(row, f));
      QCOMPARE(f, factors[row]);
    }
    float f = 0;
    QVERIFY(!CVolumeDialog::FactorOf(13, f));
    QVERIFY(!CVolumeDialog::FactorOf(-1, f));
    QCOMPARE(dialog.selectedRow(), 6);  // ×1.0 at opening
    QCOMPARE(static_cast<QLabel*>(dialog.control(1128))->text(),
             QString::fromUtf8("選択範囲 1.5秒"));
    QCOMPARE(static_cast<QLabel*>(dialog.control(1129))->text(),
             QString::fromUtf8("増幅率を選択して、OKボタンを押してください。"));
    QCOMPARE(dialog.okButton()->text(), QString::fromUtf8("OK(&O)"));
    QCOMPARE(dialog.cancelButton()->text(), QString::fromUtf8("ｷｬﾝｾﾙ(&C)"));
  }

  void volumeDialogKeys() {
    QTemporaryDir dir;
    Ui ui(dir.path().toStdString());
    struct Case {
      const char* name;
      int row;           // the row selected before the key (-1: none)
      bool cancelFocus;  // Cancel holds the focus
      int key;
      int result;
      float factor;
    };
    const Case cases[] = {
        {"Enter takes the selected row", 7, false, Qt::Key_Return, QDialog::Accepted, 0.9f},
        {"Enter on the preselected row", 6, false, Qt::Key_Enter, QDialog::Accepted, 1.0f},
        {"Escape cancels", 0, false, Qt::Key_Escape, QDialog::Rejected, 1.0f},
        {"Enter on Cancel cancels", 0, true, Qt::Key_Return, QDialog::Rejected, 1.0f},
    };
    for (const Case& c : cases) {
      CVolumeDialog dialog("x", ui.reporter);
      dialog.show();
      QApplication::setActiveWindow(&dialog);
      QVERIFY(QTest::qWaitForWindowActive(&dialog));
      dialog.list()->setCurrentRow(c.row);
      QWidget* focus = c.cancelFocus ? static_cast<QWidget*>(dialog.cancelButton()) : dialog.list();
      focus->setFocus();
      QTRY_COMPARE(QApplication::focusWidget(), focus);
      Key(focus, c.key);
      QVERIFY2(!dialog.isVisible(), c.name);
      QVERIFY2(dialog.result() == c.result, c.name);
      if (c.result == QDialog::Accepted) QCOMPARE(dialog.factor(), c.factor);
    }
    // OK without a selected row: the error, and the dialog stays open.
    CVolumeDialog dialog("x", ui.reporter);
    dialog.show();
    dialog.list()->clearSelection();
    ui.prompter.expect("OnButtonAmpFacterOk_error", platform::Answer::Ok);
    dialog.okButton()->click();
    QCOMPARE(ui.prompter.pending(), size_t(0));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
  }
};

QTEST_MAIN(LevelMeterTest)
#include "level_meter_test.moc"
