#pragma once
// Prompter: modal messages to the user. ask() returns when the user has answered.
// Engine thread only (the GUI's implementation runs a nested event loop).

#include <string>

namespace platform {

enum class Icon { None, Information, Warning, Stop, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct Prompt {
  std::string text;
  std::string caption;
  Icon icon = Icon::None;
  Buttons buttons = Buttons::Ok;
  Answer defaultAnswer = Answer::Ok;
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual Answer ask(const Prompt& prompt) = 0;
};

}  // namespace platform
