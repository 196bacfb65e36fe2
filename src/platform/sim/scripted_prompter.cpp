/*
 * Compares a prompt with the head of the script only, so expected prompts must come in order. One
 * that does not match leaves the script unchanged and gets the answer for all, or counts as
 * unexpected.
 */
#include "platform/sim/scripted_prompter.h"

namespace platform {

void ScriptedPrompter::expect(std::string textPart, Answer answer) {
  script_.push_back({std::move(textPart), answer});
}

Answer ScriptedPrompter::ask(const Prompt& prompt) {
  prompts_.push_back(prompt);
  if (!script_.empty() && prompt.text.find(script_.front().textPart) != std::string::npos) {
    Answer a = script_.front().answer;
    script_.pop_front();
    return a;
  }
  if (answerAllSet_) return answerAll_;
  ++unexpected_;
  if (onUnexpected_) onUnexpected_(prompt);
  return prompt.defaultAnswer;
}

}  // namespace platform
