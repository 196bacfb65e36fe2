#pragma once
// What the phrase tests share: a phrase manager wired to a run state, a view of the
// open file, the reporting services and a recording progress window; WAV files built
// from block patterns; mark files built from a few numbers.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/run_state.h"
#include "base/wave_file_view.h"
#include "phrase/mark_file.h"
#include "phrase/phrase_manage.h"
#include "platform/sim/recording_progress.h"
#include "support/test_support.h"

namespace phrase_testing {

// An open file of a given data length and nothing to read: for the table queries.
class LengthOnlyView final : public base::OpenWaveView {
 public:
  explicit LengthOnlyView(base::c_reporter& reporter) : reporter_(reporter) {}
  base::ResultCode Get_FileHandle(platform::RiffFile*& file) override {
    file = nullptr;
    return reporter_.Box(base::kRcNoWaveFile);
  }
  uint32_t Get_DataLength() const override { return length; }
  uint32_t Get_DataOffset() const override { return 44; }
  uint32_t length = 0;

 private:
  base::c_reporter& reporter_;
};

// Samples from a pattern, one character a 0.1 s block: '.' silent (peaks of 292 and
// -292), '+' loud by one sample of 293, '-' loud by one sample of -293.
std::vector<int16_t> PatternSamples(const std::string& pattern);

// One desk: a manager over a WaveFileView (file()) or a LengthOnlyView (table()).
struct Desk {
  Desk();
  testing_support::TempDir dir;
  testing_support::Services services;
  base::RunState run;
  base::WaveFileView wave;
  LengthOnlyView lengthOnly;
  platform::RecordingProgress progress;
  phrase::c_phrase_manage onFile;
  phrase::c_phrase_manage onLength;

  // Writes book.wav from samples and opens it in the view.
  std::string OpenWav(const std::vector<int16_t>& samples);
  // Loads a table and marks through a mark file read with separation 3, over a file of
  // dataLength bytes (the LengthOnlyView manager).
  phrase::c_phrase_manage& Table(const std::vector<uint32_t>& table,
                                 const std::vector<uint32_t>& marks = {},
                                 uint32_t dataLength = 132300);
  // Scripts the one message box a failing call shows.
  void WillShowBox() { services.prompter.expect("", platform::Answer::Ok); }
  // Expects the failure pattern: one log record with text, one box with code's message.
  void ExpectFailure(const std::string& module, const std::string& text, base::ResultCode shown);
  void ExpectNoFailure();
};

std::vector<uint32_t> Marks(phrase::c_phrase_manage& pm);
std::vector<uint32_t> Phrases(phrase::c_phrase_manage& pm);

}  // namespace phrase_testing
