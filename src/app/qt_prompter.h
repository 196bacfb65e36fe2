#pragma once
// QtPrompter: the Prompter of the studio: every message is a modal QMessageBox over
// the parent widget with the prompt's icon (Stop is the critical icon), buttons and
// default button, captioned with the prompt's caption ("Moriva" when it has none).
// ask() runs a nested event loop and returns when the user has answered; Escape or
// closing the box gives Cancel, No, or Ok, whichever the buttons offer. The text is
// shown as plain text, never as markup.
//
// Made at start-up with the main window (or nothing) as parent and lives as long as
// the engine that uses it. GUI thread only.

#include <QPointer>
#include <QWidget>

#include "platform/prompter.h"

namespace app {

class QtPrompter final : public platform::Prompter {
 public:
  explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}

  void setParent(QWidget* parent) { parent_ = parent; }
  platform::Answer ask(const platform::Prompt& prompt) override;

  // How many boxes are open right now (nested prompts count each): while it is not 0
  // the view keeps device events in its own queue.
  int depth() const { return depth_; }

 private:
  QPointer<QWidget> parent_;
  int depth_ = 0;
};

}  // namespace app
