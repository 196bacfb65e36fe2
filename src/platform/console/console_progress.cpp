/*
 * Redraws one terminal line in place, and only when the percentage changes; close() ends that line
 * if anything was drawn.
 */
#include "platform/console/console_progress.h"

#include <unistd.h>

namespace platform {

ConsoleProgress::ConsoleProgress(std::FILE* out)
    : out_(out), terminal_(::isatty(::fileno(out)) == 1) {}

bool ConsoleProgress::create() {
  shown_ = true;
  lastPercent_ = -2;
  // A range set before create() is lost here, so setRange() must come after it.
  low_ = 0, high_ = 100, step_ = 10;
  return true;
}

void ConsoleProgress::setPos(int pos) {
  if (!shown_ || !terminal_) return;
  int percent = ProgressPercent(low_, high_, pos);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  constexpr int kWidth = 30;
  // Integer division rounds down: 37% gives 37 * 30 / 100 = 11 marks and 19 dots.
  int filled = percent < 0 ? 0 : percent * kWidth / 100;
  std::string bar(size_t(filled), '#');
  bar.append(size_t(kWidth - filled), '.');
  std::fprintf(out_, "\r%s [%s] %3d%%", caption_.c_str(), bar.c_str(), percent < 0 ? 0 : percent);
  std::fflush(out_);
}

void ConsoleProgress::close() {
  if (shown_ && terminal_ && lastPercent_ != -2) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
  shown_ = false;
}

}  // namespace platform
