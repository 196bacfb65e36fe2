// StatusPanel: each mode's caption, caption colour and symbol (read back from the
// painted pixels), the speed rule of the playback modes, and the caption as screen
// readers get it.
#include <QAccessible>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "app/ui/status_panel.h"

using app::StatusPanel;

namespace {

QImage Paint(StatusPanel& panel) { return panel.grab().toImage(); }

QColor At(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

// Text is drawn smoothed: its strongest pixels come within a few steps of its colour.
bool Near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 16 && std::abs(a.green() - b.green()) <= 16 &&
         std::abs(a.blue() - b.blue()) <= 16;
}

const QColor kYellow(255, 255, 0), kYellowFill(255, 255, 64);
const QColor kGreen(0, 255, 0), kGreenFill(64, 255, 64);
const QColor kRed(255, 0, 0), kRedFill(255, 64, 64);
const QColor kBlueFill(64, 64, 255), kAzure(0, 150, 255);
const QColor kBlack(0, 0, 0), kWhite(255, 255, 255);

}  // namespace

Q_DECLARE_METATYPE(QColor)

class StatusPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void modes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QPoint>("inside");  // a point inside the symbol
    QTest::addColumn<QColor>("fill");
    QTest::newRow("blank") << 0 << 2 << "" << QColor() << QPoint(30, 30) << kBlack;
    QTest::newRow("playing x1.00")
        << 1 << 2 << "再生中(D)" << kYellow << QPoint(25, 30) << kYellowFill;
    QTest::newRow("playing x1.50")
        << 1 << 4 << "再生中(D)" << kGreen << QPoint(25, 30) << kGreenFill;
    QTest::newRow("playing line out")
        << 1 << 7 << "再生中(D)" << kGreen << QPoint(25, 30) << kGreenFill;
    QTest::newRow("stopped") << 2 << 4 << "停止中(H)" << kAzure << QPoint(30, 30) << kBlueFill;
    QTest::newRow("recording") << 3 << 2 << "録音中(F)" << kRed << QPoint(30, 30) << kRedFill;
    QTest::newRow("play paused") << 4 << 2 << "再生 一時停止中(G)" << kYellow << QPoint(20, 30)
                                 << kYellowFill;
    QTest::newRow("play paused x0.75")
        << 4 << 1 << "再生 一時停止中(G)" << kGreen << QPoint(40, 30) << kGreenFill;
    QTest::newRow("rec paused") << 5 << 2 << "録音 一時停止中(G)" << kRed << QPoint(20, 30)
                                << kRedFill;
    QTest::newRow("noise") << 12 << 2 << "騒音測定中" << kGreen << QPoint(5, 5) << kBlack;
    QTest::newRow("test rec") << 13 << 2 << "テスト録音中" << kGreen << QPoint(5, 5) << kBlack;
    QTest::newRow("mic volume") << 14 << 2 << "音量設定中" << kGreen << QPoint(5, 5) << kBlack;
    QTest::newRow("unknown") << 15 << 2 << "" << QColor() << QPoint(30, 30) << kBlack;
  }

  void modes() {
    QFETCH(int, mode);
    QFETCH(int, speed);
    QFETCH(QString, caption);
    QFETCH(QColor, color);
    QFETCH(QPoint, inside);
    QFETCH(QColor, fill);
    StatusPanel panel;
    QCOMPARE(panel.size(), QSize(172, 50));
    panel.SetMode(mode, speed);
    QCOMPARE(panel.caption(), caption);
    QCOMPARE(panel.captionColor(), color);
    const QImage img = Paint(panel);
    QCOMPARE(At(img, inside.x(), inside.y()), fill);
    QCOMPARE(At(img, 2, 2), kBlack);
    QCOMPARE(At(img, 170, 2), kBlack);
    // The caption is drawn in its colour (somewhere in its row), or nothing at all.
    const QRect textArea = mode >= 12 ? QRect(15, 15, 157, 35) : QRect(55, 35, 117, 15);
    bool drawn = false;
    for (int y = textArea.top(); y <= textArea.bottom() && !drawn; ++y)
      for (int x = textArea.left(); x <= textArea.right() && !drawn; ++x)
        drawn = color.isValid() && Near(At(img, x, y), color);
    QCOMPARE(drawn, color.isValid());
    if (color.isValid() && color != kGreen) {  // and not in the colour of another state
      for (int y = textArea.top(); y <= textArea.bottom(); ++y)
        for (int x = textArea.left(); x <= textArea.right(); ++x)
          QVERIFY(!Near(At(img, x, y), kGreen));
    }
    if (!color.isValid()) {
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) QCOMPARE(At(img, x, y), kBlack);
    }
  }

  void speedIsKeptUnlessGiven() {
    StatusPanel panel;
    panel.SetMode(StatusPanel::kPlaying, 4);
    panel.SetMode(StatusPanel::kStopped);
    panel.SetMode(StatusPanel::kPlayPaused);
    QCOMPARE(panel.speed(), 4);
    QCOMPARE(panel.captionColor(), kGreen);
    panel.SetMode(StatusPanel::kPlaying, 2);  // back to x1.00 after the restart
    QCOMPARE(panel.captionColor(), kYellow);
  }

  // Which of the two wind triangles are filled: (left interior, right interior).
  void wind_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("leftFilled");
    QTest::addColumn<bool>("rightFilled");
    QTest::newRow("fwd 10") << 6 << "早送り10倍速(S)" << false << false;
    QTest::newRow("fwd 120") << 7 << "早送り120倍速(S)" << true << false;
    QTest::newRow("fwd 600") << 8 << "早送り600倍速(S)" << true << true;
    QTest::newRow("rew 10") << 9 << "巻戻し10倍速(A)" << false << false;
    QTest::newRow("rew 120") << 10 << "巻戻し120倍速(A)" << false << true;
    QTest::newRow("rew 600") << 11 << "巻戻し600倍速(A)" << true << true;
  }

  void wind() {
    QFETCH(int, mode);
    QFETCH(QString, caption);
    QFETCH(bool, leftFilled);
    QFETCH(bool, rightFilled);
    StatusPanel panel;
    panel.SetMode(mode, 2);
    QCOMPARE(panel.caption(), caption);
    QCOMPARE(panel.captionColor(), kWhite);
    const QImage img = Paint(panel);
    const bool forward = mode <= 8;
    // Interior points: forward triangles point right, rewind ones left.
    const QPoint left = forward ? QPoint(20, 30) : QPoint(25, 30);
    const QPoint right = forward ? QPoint(35, 30) : QPoint(40, 30);
    QCOMPARE(At(img, left.x(), left.y()), leftFilled ? kWhite : kBlack);
    QCOMPARE(At(img, right.x(), right.y()), rightFilled ? kWhite : kBlack);
    QCOMPARE(At(img, forward ? 15 : 45, 16), kWhite);  // the outlines are always there
  }

  // The accessible name is the caption (the name-change event itself only reaches a
  // screen reader's bridge, which the offscreen platform does not load).
  void screenReadersReadTheCaption() {
    StatusPanel panel;
    panel.show();
    QSignalSpy changes(&panel, &StatusPanel::captionChanged);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&panel);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QString("状態表示"));
    panel.SetMode(StatusPanel::kRecording, 2);
    QCOMPARE(iface->text(QAccessible::Name), QString("録音中(F)"));
    panel.SetMode(StatusPanel::kRecording, 4);  // same caption: nothing to tell
    panel.SetMode(StatusPanel::kBlank);
    QCOMPARE(iface->text(QAccessible::Name), QString("状態表示"));
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0).at(0).toString(), QString("録音中(F)"));
    QCOMPARE(changes.at(1).at(0).toString(), QString());
  }
};

QTEST_MAIN(StatusPanelTest)
#include "status_panel_test.moc"
