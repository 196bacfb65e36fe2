#pragma once
// ScriptedPrompter: a Prompter for tests. Each expected prompt is scripted with the
// text it must show (or a part of it) and the answer to give; every prompt is kept in
// prompts(). A prompt that nothing scripted is an error of the test: it goes to the
// onUnexpected handler (tests make it a failure) and is answered with its default.
// Engine thread only.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/prompter.h"

namespace platform {

class ScriptedPrompter final : public Prompter {
 public:
  using Handler = std::function<void(const Prompt&)>;
  explicit ScriptedPrompter(Handler onUnexpected = {}) : onUnexpected_(std::move(onUnexpected)) {}

  // Expects a prompt whose text contains textPart ("" = any prompt), answered by answer.
  void expect(std::string textPart, Answer answer);
  // Answers every prompt with answer, without counting any as unexpected.
  void answerAll(Answer answer) { answerAll_ = answer, answerAllSet_ = true; }

  Answer ask(const Prompt& prompt) override;

  const std::vector<Prompt>& prompts() const { return prompts_; }
  size_t pending() const { return script_.size(); }
  size_t unexpected() const { return unexpected_; }
  void clear() { prompts_.clear(); }

 private:
  struct Step {
    std::string textPart;
    Answer answer;
  };
  Handler onUnexpected_;
  std::deque<Step> script_;
  std::vector<Prompt> prompts_;
  size_t unexpected_ = 0;
  Answer answerAll_ = Answer::Ok;
  bool answerAllSet_ = false;
};

}  // namespace platform
