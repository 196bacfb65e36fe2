// QtPrompter: each prompt becomes a modal QMessageBox with the prompt's icon, buttons,
// default button and caption; the answer is the button pressed (Escape: the box's
// cancel-like button). The box is found while it runs its nested event loop.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/qt_prompter.h"

using platform::Answer;
using platform::Buttons;
using platform::Icon;

namespace {

// Copied from the box while it is open, so the test can compare the values after ask() has
// returned. The defaults stand for a box that was never seen.
struct Seen {
  bool found = false;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QString title, text;
  bool modal = false;
};

// Answers the next message box with what act() does, recording what it showed.
void AnswerNextBox(Seen& seen, std::function<void(QMessageBox*)> act) {
  // Must be armed before ask(), which blocks: the timer fires inside the box's own event loop. act
  // is copied into the lambda, but seen is held by reference and has to outlive the wait.
  QTimer::singleShot(0, [&seen, act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The cast gives null when there is no modal widget or it is not a message box. Either way the
    // search starts again 5 ms later.
    if (!box || !box->isVisible()) {
      QTimer::singleShot(5, [&seen, act] { AnswerNextBox(seen, act); });
      return;
    }
    seen.found = true;
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    // defaultButton() yields a push button, which is mapped back to its enum value for comparison
    // with the table.
    seen.defaultButton = box->standardButton(box->defaultButton());
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.modal = box->isModal();
    // Runs last because pressing a button ends the box, so everything has to be recorded before
    // it.
    act(box);
  });
}

// b must be one of the box's buttons, since button() returns null for one that was not added.
void Press(QMessageBox* box, QMessageBox::StandardButton b) { box->button(b)->click(); }

}  // namespace

// QTest columns and QFETCH need these types known to the meta-type system, and the macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(platform::Icon)
Q_DECLARE_METATYPE(platform::Buttons)
Q_DECLARE_METATYPE(platform::Answer)
Q_DECLARE_METATYPE(QMessageBox::Icon)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class PrompterTest : public QObject {
  Q_OBJECT

 private slots:
  void boxes_data() {
    QTest::addColumn<platform::Icon>("icon");
    QTest::addColumn<platform::Buttons>("buttons");
    QTest::addColumn<platform::Answer>("defaultAnswer");
    QTest::addColumn<QMessageBox::Icon>("boxIcon");
    // Held as int because the flags type is not among those declared above; the rows and boxes()
    // convert with int().
    QTest::addColumn<int>("boxButtons");
    QTest::addColumn<QMessageBox::StandardButton>("boxDefault");
    QTest::addColumn<QMessageBox::StandardButton>("press");
    QTest::addColumn<platform::Answer>("answer");
    using M = QMessageBox;
    QTest::newRow("result code: warning, OK")
        << Icon::Warning << Buttons::Ok << Answer::Ok << M::Warning << int(M::Ok) << M::Ok << M::Ok
        << Answer::Ok;
    QTest::newRow("refusal: stop icon") << Icon::Stop << Buttons::Ok << Answer::Ok << M::Critical
                                        << int(M::Ok) << M::Ok << M::Ok << Answer::Ok;
    // The preselected and pressed buttons differ, so returning the default (No) instead of the
    // press (Yes) would fail this row.
    QTest::newRow("confirmation: No preselected, Yes pressed")
        << Icon::Question << Buttons::YesNo << Answer::No << M::Question << int(M::Yes | M::No)
        << M::No << M::Yes << Answer::Yes;
    QTest::newRow("confirmation answered No")
        << Icon::Question << Buttons::YesNo << Answer::No << M::Question << int(M::Yes | M::No)
        << M::No << M::No << Answer::No;
    QTest::newRow("ok cancel") << Icon::Information << Buttons::OkCancel << Answer::Cancel
                               << M::Information << int(M::Ok | M::Cancel) << M::Cancel << M::Cancel
                               << Answer::Cancel;
    QTest::newRow("yes no cancel, no icon")
        << Icon::None << Buttons::YesNoCancel << Answer::Yes << M::NoIcon
        << int(M::Yes | M::No | M::Cancel) << M::Yes << M::Cancel << Answer::Cancel;
    // Ok is not among Yes and No, so Yes is expected as the default; pressing No still answers No.
    QTest::newRow("default not offered: the first button")
        << Icon::Warning << Buttons::YesNo << Answer::Ok << M::Warning << int(M::Yes | M::No)
        << M::Yes << M::No << Answer::No;
  }

  void boxes() {
    QFETCH(platform::Icon, icon);
    QFETCH(platform::Buttons, buttons);
    QFETCH(platform::Answer, defaultAnswer);
    QFETCH(QMessageBox::Icon, boxIcon);
    QFETCH(int, boxButtons);
    QFETCH(QMessageBox::StandardButton, boxDefault);
    QFETCH(QMessageBox::StandardButton, press);
    QFETCH(platform::Answer, answer);
    QWidget main;
    main.show();
    app::QtPrompter prompter(&main);
    Seen seen;
    AnswerNextBox(seen, [press](QMessageBox* box) { Press(box, press); });
    QCOMPARE(prompter.depth(), 0);
    const Answer got =
        prompter.ask({"<b>録音</b> を削除しますか？", "Moriva", icon, buttons, defaultAnswer});
    // Checked first: without a box the other fields would only hold their defaults.
    QVERIFY(seen.found);
    QCOMPARE(got, answer);
    QCOMPARE(seen.icon, boxIcon);
    QCOMPARE(int(seen.buttons), boxButtons);
    QCOMPARE(seen.defaultButton, boxDefault);
    QCOMPARE(seen.title, QString("Moriva"));
    QCOMPARE(seen.text, QString("<b>録音</b> を削除しますか？"));
    QVERIFY(seen.modal);
    QCOMPARE(prompter.depth(), 0);
  }

  void escapeAnswersTheCancelLikeButton_data() {
    QTest::addColumn<platform::Buttons>("buttons");
    QTest::addColumn<platform::Answer>("answer");
    QTest::newRow("ok") << Buttons::Ok << Answer::Ok;
    // Yes is passed as the default for each row, so answering No here shows that Escape does not
    // simply take the default.
    QTest::newRow("yes no") << Buttons::YesNo << Answer::No;
    QTest::newRow("ok cancel") << Buttons::OkCancel << Answer::Cancel;
    QTest::newRow("yes no cancel") << Buttons::YesNoCancel << Answer::Cancel;
  }

  void escapeAnswersTheCancelLikeButton() {
    QFETCH(platform::Buttons, buttons);
    QFETCH(platform::Answer, answer);
    app::QtPrompter prompter;
    Seen seen;
    AnswerNextBox(seen, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(prompter.ask({"中止しますか？", "", Icon::Question, buttons, Answer::Yes}), answer);
    QCOMPARE(seen.title, QString("Moriva"));  // no caption given: the program's name
  }

  void depthWhileShown() {
    app::QtPrompter prompter;
    Seen seen;
    // Starts at -1, a value that neither an idle prompter (0) nor one open box (1) gives, so a
    // callback that never ran is noticed.
    int depthInside = -1;
    AnswerNextBox(seen, [&](QMessageBox* box) {
      depthInside = prompter.depth();
      Press(box, QMessageBox::Ok);
    });
    prompter.ask({"既に起動しています", "Moriva", Icon::Stop, Buttons::Ok, Answer::Ok});
    QCOMPARE(depthInside, 1);
    QCOMPARE(prompter.depth(), 0);
  }
};

// Supplies main() with the application object the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(PrompterTest)
#include "prompter_test.moc"
