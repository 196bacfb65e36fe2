#pragma once
// ConsoleProgress: the command-line tool's progress bar. When the error stream is a
// terminal it draws "caption [#####.....]  37%" in place; otherwise it stays silent
// so that scripts see clean output. Engine thread only.

#include <cstdio>
#include <string>

#include "platform/progress.h"

namespace platform {

class ConsoleProgress final : public Progress {
 public:
  explicit ConsoleProgress(std::FILE* out = stderr);
  bool create() override;
  void setCaption(const std::string& caption) override { caption_ = caption; }
  void setRange(int low, int high) override { low_ = low, high_ = high; }
  void setStep(int step) override { step_ = step; }
  void stepTo(int pos) override { setPos(pos); }
  void setPos(int pos) override;
  void close() override;

 private:
  std::FILE* out_;
  bool terminal_;
  bool shown_ = false;
  std::string caption_;
  int low_ = 0, high_ = 100, step_ = 10, lastPercent_ = -2;
};

}  // namespace platform
