// CKeyFilter: the desk's keys reach the view while the main window is free, and
// none does while a progress window has disabled it (the key is then Qt's, which
// gives it to no disabled window).

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "app/progress_dialog.h"
#include "support/desk_fixture.h"

namespace {

// A started desk over an empty book folder, with the key filter installed.
struct Desk : desk_test::Desk {
  explicit Desk(const std::string& root) : desk_test::Desk(root, root + "/book", Options()) {}
  static desk_test::DeskOptions Options() {
    desk_test::DeskOptions o;
    o.extraFolders = {"/book"};
    return o;
  }
  // Sends a press of key to the view, where the keyboard is while the frame has no
  // focus widget; true when the desk consumed it (the view's own filters never saw it).
  bool pressConsumed(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    struct Spy final : QObject {
      bool seen = false;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) seen = true;
        return false;
      }
    } spy;
    frame->view().installEventFilter(&spy);
    QKeyEvent press(QEvent::KeyPress, key, m);
    QApplication::sendEvent(&frame->view(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, m);
    QApplication::sendEvent(&frame->view(), &release);
    frame->view().removeEventFilter(&spy);
    return !spy.seen;
  }
  int size() { return frame->view().m_WindowSize; }
};

}  // namespace

class KeyFilterTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;

 private slots:
  void init() { dir_ = std::make_unique<QTemporaryDir>(); }
  void cleanup() { dir_.reset(); }

  void noDeskKeyWhileAProgressWindowRuns() {
    Desk desk(dir_->path().toStdString());
    QApplication::focusWidget()->clearFocus();
    QVERIFY(desk.pressConsumed(Qt::Key_F5));  // the key map works on the free window
    QCOMPARE(desk.size(), 1);
    {
      app::ProgressDialog progress(desk.frame.get());
      QVERIFY(progress.create());
      QVERIFY(!desk.frame->isEnabled());
      // Shift+D splits a phrase without a button to check: no desk key may run here.
      for (int key : {int(Qt::Key_F5), int(Qt::Key_D), int(Qt::Key_Space)})
        QVERIFY2(!desk.pressConsumed(key, key == Qt::Key_D ? Qt::ShiftModifier : Qt::NoModifier),
                 qPrintable(QString::number(key, 16)));
      progress.stepTo(1);
      QVERIFY(!desk.pressConsumed(Qt::Key_F5));
      QCOMPARE(desk.size(), 1);
      progress.close();
    }
    QVERIFY(desk.frame->isEnabled());
    QVERIFY(desk.pressConsumed(Qt::Key_F5));
    QCOMPARE(desk.size(), 0);
  }
};

QTEST_MAIN(KeyFilterTest)
#include "key_filter_test.moc"
