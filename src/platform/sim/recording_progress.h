#pragma once
// RecordingProgress: a Progress for tests that records every call as a line of text
// ("create", "caption <text>", "range 0 100", "step 5", "stepTo 3", "pos 3", "close").
// An optional hook runs at every stepTo, standing in for the events the real window
// lets through. Engine thread only.

#include <functional>
#include <string>
#include <vector>

#include "platform/progress.h"

namespace platform {

class RecordingProgress final : public Progress {
 public:
  bool create() override;
  void setCaption(const std::string& caption) override;
  void setRange(int low, int high) override;
  void setStep(int step) override;
  void stepTo(int pos) override;
  void setPos(int pos) override;
  void close() override;

  std::vector<std::string> calls;
  std::function<void(int)> onStep;
  bool failCreate = false;
  bool open = false;
  std::string caption;
};

}  // namespace platform
