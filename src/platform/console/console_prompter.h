#pragma once
// ConsolePrompter: the command-line tool's prompts. Every message is written to the
// error stream as "<caption>: <text>"; a question gets the answer fixed at
// construction (--yes / --no), or its default answer when none was fixed, and the
// answer is written beside it. Engine thread only.

#include <cstdio>
#include <optional>

#include "platform/prompter.h"

namespace platform {

class ConsolePrompter final : public Prompter {
 public:
  explicit ConsolePrompter(std::FILE* out = stderr, std::optional<bool> yes = std::nullopt);
  Answer ask(const Prompt& prompt) override;
  // Fixes the answer to questions (nothing: their default answer).
  void setAnswer(std::optional<bool> yes) { yes_ = yes; }

 private:
  std::FILE* out_;
  std::optional<bool> yes_;
};

}  // namespace platform
