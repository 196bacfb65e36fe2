/*
 * Turns each call into a line of text in call order, so a test can compare the whole sequence. A
 * create that is told to fail is recorded too.
 */
#include "platform/sim/recording_progress.h"

namespace platform {

bool RecordingProgress::create() {
  calls.push_back("create");
  if (failCreate) return false;
  open = true;
  return true;
}
void RecordingProgress::setCaption(const std::string& text) {
  caption = text;
  calls.push_back("caption " + text);
}
void RecordingProgress::setRange(int low, int high) {
  calls.push_back("range " + std::to_string(low) + " " + std::to_string(high));
}
void RecordingProgress::setStep(int step) { calls.push_back("step " + std::to_string(step)); }
void RecordingProgress::stepTo(int pos) {
  // Recorded before the hook runs, so calls the hook makes on this object are listed after it.
  calls.push_back("stepTo " + std::to_string(pos));
  if (onStep) onStep(pos);
}
void RecordingProgress::setPos(int pos) { calls.push_back("pos " + std::to_string(pos)); }
void RecordingProgress::close() {
  calls.push_back("close");
  open = false;
}

}  // namespace platform
