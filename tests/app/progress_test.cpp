// ProgressDialog: the percentage rule, the owner disabled while the window is shown
// (and left disabled when it already was), the events let through at each step and
// only there, and a window the user cannot close.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "app/progress_dialog.h"

using app::ProgressDialog;

namespace {

// Counts the posted events it receives.
class Counter final : public QObject {
 public:
  int seen = 0;
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) {
      ++seen;
      return true;
    }
    return QObject::event(e);
  }
};

}  // namespace

class ProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void percentage_data() {
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("text");
    QTest::newRow("quarter") << 0 << 20 << 5 << "25%";
    QTest::newRow("full") << 0 << 20 << 20 << "100%";
    QTest::newRow("past the end wraps") << 0 << 100 << 150 << "50%";
    QTest::newRow("twice the range") << 0 << 100 << 200 << "0%";
    QTest::newRow("offset range") << 10 << 20 << 15 << "50%";
    QTest::newRow("integer division") << 0 << 3 << 1 << "33%";
    QTest::newRow("blocks of a long file") << 0 << 3600 << 1799 << "49%";
    QTest::newRow("beyond 16 bits") << 0 << 100000 << 99999 << "99%";
    QTest::newRow("empty range keeps the text") << 5 << 5 << 5 << " 0 %";
  }

  void percentage() {
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, pos);
    QFETCH(QString, text);
    QWidget owner;
    owner.show();
    ProgressDialog d(&owner);
    d.setRange(low, high);
    QVERIFY(d.create());
    QCOMPARE(d.percentText(), QString(" 0 %"));
    d.stepTo(pos);
    QCOMPARE(d.percentText(), text);
    d.setPos(low);  // back to the start without letting events through
    if (high != low) QCOMPARE(d.percentText(), QString("0%"));
    d.close();
  }

  void windowAsLaidOut() {
    QWidget owner;
    owner.show();
    ProgressDialog d(&owner);
    d.setRange(0, 40);
    QVERIFY(d.create());
    d.setCaption("ファイル分割中...");
    QDialog* w = d.window();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("ファイル分割中..."));
    QVERIFY(!w->isModal());
    QVERIFY(!(w->windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(w->size(), QSize(333, 63));
    QCOMPARE(d.bar()->geometry(), QRect(28, 27, 270, 20));
    QCOMPARE(d.bar()->minimum(), 0);
    QCOMPARE(d.bar()->maximum(), 40);
    QLabel* label = w->findChild<QLabel*>("1023");
    QVERIFY(label);
    QVERIFY(label->alignment() & Qt::AlignHCenter);
    QCOMPARE(label->font().pixelSize(), 14);
    d.stepTo(30);
    QCOMPARE(d.bar()->value(), 30);
    d.stepTo(90);  // the bar stops at its end; the text wraps
    QCOMPARE(d.bar()->value(), 40);
    QCOMPARE(d.percentText(), QString("25%"));
  }

  void ownerDisabledWhileShown() {
    QWidget owner;
    owner.show();
    {
      ProgressDialog d(&owner);
      QVERIFY(d.create());
      QVERIFY(!owner.isEnabled());
      QVERIFY(d.ownerDisabled());
      QVERIFY(d.window()->isEnabled());  // the window itself takes no part in that
      QVERIFY(d.window()->isVisible());
      d.close();
      QVERIFY(owner.isEnabled());
      QVERIFY(!d.window());
    }
    {  // destroying the object closes the window
      auto d = std::make_unique<ProgressDialog>(&owner);
      QVERIFY(d->create());
      QVERIFY(!owner.isEnabled());
      d.reset();
      QVERIFY(owner.isEnabled());
    }
    {  // an owner that was already disabled stays so
      owner.setEnabled(false);
      ProgressDialog d(&owner);
      QVERIFY(d.create());
      QVERIFY(!d.ownerDisabled());
      d.close();
      QVERIFY(!owner.isEnabled());
      owner.setEnabled(true);
    }
  }

  void ownerFoundWhenNoneIsGiven() {
    QWidget main;
    main.show();
    QApplication::setActiveWindow(&main);
    QDialog modal(&main);
    modal.setModal(true);
    modal.show();
    QTRY_COMPARE(QApplication::activeModalWidget(), &modal);
    ProgressDialog d;
    QVERIFY(d.create());
    QCOMPARE(d.owner(), &modal);  // the calling dialog, not the main window
    QVERIFY(!modal.isEnabled());
    d.close();
    QVERIFY(modal.isEnabled());
  }

  void eventsLetThroughAtEachStepOnly() {
    QWidget owner;
    owner.show();
    ProgressDialog d(&owner);
    QVERIFY(d.create());
    Counter counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    d.setPos(10);
    QCOMPARE(counter.seen, 0);
    d.stepTo(20);
    QCOMPARE(counter.seen, 1);
    bool fired = false;  // timers keep running during the operation too
    QTimer::singleShot(0, [&] { fired = true; });
    d.stepTo(30);
    QVERIFY(fired);
    d.close();
  }

  void userCannotCloseIt() {
    QWidget owner;
    owner.show();
    ProgressDialog d(&owner);
    QVERIFY(d.create());
    QTest::keyClick(d.window(), Qt::Key_Escape);
    d.stepTo(1);
    QVERIFY(d.window() && d.window()->isVisible());
    d.window()->close();  // what the window manager's close request does
    d.stepTo(2);
    QVERIFY(d.window() && d.window()->isVisible());
    QVERIFY(!owner.isEnabled());
    d.close();
    QVERIFY(owner.isEnabled());
  }
};

QTEST_MAIN(ProgressTest)
#include "progress_test.moc"
