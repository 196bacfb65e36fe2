#pragma once
// EngineListener: how a desk (the main view, the command-line desk, a test) learns
// what the engine did, without reading engine fields. The engine calls it on the
// engine thread, from inside the engine call that caused the change (a command or
// a device notification it is handling), so a listener must not call back into a
// run-changing engine operation from here; reading the engine is fine. Every
// function has an empty default, so a listener overrides what it shows. Nothing
// here allocates; the engine calls at most a few of these per notification.

#include <cstdint>
#include <string>

#include "base/result_code.h"
#include "base/run_state.h"

namespace audio {

class EngineListener {
 public:
  virtual ~EngineListener() = default;

  // The current position moved (playback, recording, winding, a seek).
  virtual void PositionChanged(uint32_t /*position*/) {}
  // The run's mode, phase or pause flag changed (state: the record after the change).
  virtual void RunStateChanged(const base::RunState& /*state*/) {}
  // Levels of the last buffer in whole dB (-96 silence): what the microphone gave
  // and what the correction filter made of it; playback reports the same value twice.
  virtual void LevelsChanged(int32_t /*rawDb*/, int32_t /*correctedDb*/) {}
  // The phrase table or the marks changed (a phrase detected while recording,
  // a split, a mark, an update after a recording).
  virtual void PhrasesChanged() {}
  // An in-place recording went past the old end of the book: the data length grew.
  virtual void DataGrew(uint32_t /*dataLength*/) {}
  // The book file on disk was replaced (an update, an undo): the bytes changedFrom..
  // changedTo of the new file differ from the old one; views reload what they show.
  virtual void BookReplaced(const std::string& /*path*/, uint32_t /*changedFrom*/,
                            uint32_t /*changedTo*/) {}
  // The run ended by itself (end of the file, end of a limited overwrite's budget,
  // OUT reached); the desk calls Stop as it would for the STOP key.
  virtual void RunEnded(base::ResultCode /*why*/) {}
  // The undo checkpoint has been made and should be shown for a moment; the caller
  // drives the pause (a timer in the view, a sleep in a script).
  virtual void CheckpointMade() {}
};

}  // namespace audio
