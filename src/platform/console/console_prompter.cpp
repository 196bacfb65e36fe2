/*
 * Settles each prompt without reading input, so a run never waits for a user: the answer is chosen
 * first, then written with the message.
 */
#include "platform/console/console_prompter.h"

namespace platform {

ConsolePrompter::ConsolePrompter(std::FILE* out, std::optional<bool> yes) : out_(out), yes_(yes) {}

Answer ConsolePrompter::ask(const Prompt& prompt) {
  Answer answer = prompt.defaultAnswer;
  bool question = prompt.buttons == Buttons::YesNo || prompt.buttons == Buttons::YesNoCancel;
  // A fixed false still counts as set and gives No; Cancel can come only from the default answer.
  if (question && yes_) answer = *yes_ ? Answer::Yes : Answer::No;
  if (!question && prompt.buttons == Buttons::Ok) answer = Answer::Ok;
  std::fprintf(out_, "%s: %s", prompt.caption.c_str(), prompt.text.c_str());
  if (question)
    std::fprintf(out_, " -> %s",
                 answer == Answer::Yes  ? "yes"
                 : answer == Answer::No ? "no"
                                        : "cancel");
  std::fputc('\n', out_);
  std::fflush(out_);
  return answer;
}

}  // namespace platform
