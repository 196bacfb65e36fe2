#pragma once
// Inputs and doubles for the benchmarks: long WAV files of speech-like sound in the recording
// format, generated once into the build folder and reused.

#include <chrono>
#include <string>

#include "platform/progress.h"

namespace bench {

// A progress window that notes when a book file update turns from the rebuild to
// the undo checkpoint (its caption begins with "Undo").
class TimingProgress final : public platform::Progress {
 public:
  bool create() override { return true; }
  void setCaption(const std::string& caption) override {
    if (caption.rfind("Undo", 0) == 0) checkpoint = std::chrono::steady_clock::now();
  }
  void setRange(int, int) override {}
  void setStep(int) override {}
  void stepTo(int) override {}
  void setPos(int) override {}
  void close() override {}
  std::chrono::steady_clock::time_point checkpoint;
};

// A WAV file of `seconds` of phrases (syllable-shaped tones with pauses) at path,
// written only when missing or of another length. Gives the path.
std::string SpeechLikeWav(const std::string& path, int seconds);
// The folder for generated inputs ($MORIVA_BENCH_DATA, else bench-data in the
// current folder).
std::string DataFolder();

}  // namespace bench
