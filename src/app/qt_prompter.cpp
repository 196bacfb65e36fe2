/*
 * Turns a platform prompt into a QMessageBox and the pressed button back into a platform answer.
 * ask() takes the button set, escape button and fallback default from LayoutOf(), runs the box,
 * and translates the result with ToAnswer(). The open-box count is raised only around exec(),
 * because other code can run in its nested event loop, including another ask().
 */
#include "app/qt_prompter.h"

#include <QMessageBox>
#include <QPushButton>

#include "base/reporter.h"

namespace app {

namespace {

QMessageBox::Icon ToIcon(platform::Icon icon) {
  switch (icon) {
    case platform::Icon::Information:
      return QMessageBox::Information;
    case platform::Icon::Warning:
      return QMessageBox::Warning;
    case platform::Icon::Stop:
      return QMessageBox::Critical;
    case platform::Icon::Question:
      return QMessageBox::Question;
    case platform::Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ToButton(platform::Answer a) {
  switch (a) {
    case platform::Answer::Ok:
      return QMessageBox::Ok;
    case platform::Answer::Cancel:
      return QMessageBox::Cancel;
    case platform::Answer::Yes:
      return QMessageBox::Yes;
    case platform::Answer::No:
      return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

struct Layout {
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton escape;  // what Escape and closing the box answer
  QMessageBox::StandardButton first;   // the default when the prompt's is not offered
};

// The escape button is in each case one of the offered buttons, so closing the box cannot produce
// an answer the caller did not offer.
Layout LayoutOf(platform::Buttons b) {
  switch (b) {
    case platform::Buttons::Ok:
      return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
    case platform::Buttons::OkCancel:
      return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Ok};
    case platform::Buttons::YesNo:
      return {QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Yes};
    case platform::Buttons::YesNoCancel:
      return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel,
              QMessageBox::Yes};
  }
  return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
}

platform::Answer ToAnswer(int button, QMessageBox::StandardButton escape) {
  switch (button) {
    case QMessageBox::Ok:
      return platform::Answer::Ok;
    case QMessageBox::Cancel:
      return platform::Answer::Cancel;
    case QMessageBox::Yes:
      return platform::Answer::Yes;
    case QMessageBox::No:
      return platform::Answer::No;
    default:
      break;
  }
  // A result that is none of the four buttons counts as escape: for a Yes/No box it becomes No.
  // The recursion ends after one step, because escape is itself one of the four.
  return ToAnswer(escape, QMessageBox::Ok);
}

}  // namespace

platform::Answer QtPrompter::ask(const platform::Prompt& prompt) {
  const Layout layout = LayoutOf(prompt.buttons);
  // parent_ is a QPointer, so a parent destroyed earlier gives a box without a parent rather than
  // a dangling pointer.
  QMessageBox box(parent_.data());
  box.setIcon(ToIcon(prompt.icon));
  box.setWindowTitle(QString::fromStdString(prompt.caption.empty() ? std::string(base::kAppTitle)
                                                                   : prompt.caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(prompt.text));
  box.setStandardButtons(layout.buttons);
  QMessageBox::StandardButton def = ToButton(prompt.defaultAnswer);
  // A default that is not among the buttons is replaced: a Yes/No prompt asking for Ok gets Yes.
  if (!(layout.buttons & def)) def = layout.first;
  box.setDefaultButton(def);
  box.setEscapeButton(layout.escape);
  // Blocks input to the application's other windows, even when the box has no parent.
  box.setWindowModality(Qt::ApplicationModal);
  // A counter rather than a flag, so that closing an inner box does not make the outer one look
  // closed.
  ++depth_;
  const int result = box.exec();
  --depth_;
  return ToAnswer(result, layout.escape);
}

}  // namespace app
