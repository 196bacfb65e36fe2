#pragma once
// Progress: the progress window of a long operation. One object serves one
// operation at a time: create(), setCaption(), setRange(), stepTo()... close().
// Engine thread only; stepTo() lets pending UI events (and device notifications)
// through, so the caller must expect re-entrant event handling there.

#include <string>

namespace platform {

class Progress {
 public:
  virtual ~Progress() = default;
  // Shows the window and disables its owner; false when it cannot be shown.
  virtual bool create() = 0;
  virtual void setCaption(const std::string& caption) = 0;
  virtual void setRange(int low, int high) = 0;
  virtual void setStep(int step) = 0;
  // Lets pending events through, then moves the bar to pos.
  virtual void stepTo(int pos) = 0;
  // Moves the bar without letting events through.
  virtual void setPos(int pos) = 0;
  // Enables the owner again (when create() disabled it) and removes the window.
  virtual void close() = 0;
};

// The percentage the bar shows for pos in low..high: (pos - low) * 100 / (high - low),
// shown as is when exactly 100, else modulo 100. -1 for an empty range.
inline int ProgressPercent(int low, int high, int pos) {
  if (high == low) return -1;
  long long p = (static_cast<long long>(pos) - low) * 100 / (static_cast<long long>(high) - low);
  return p == 100 ? 100 : static_cast<int>(p % 100);
}

}  // namespace platform
