#pragma once
// Inputs for the benchmarks: long WAV files of speech-like sound in the recording
// format, generated once into the build folder and reused.

#include <string>

namespace bench {

// A WAV file of `seconds` of phrases (syllable-shaped tones with pauses) at path,
// written only when missing or of another length. Gives the path.
std::string SpeechLikeWav(const std::string& path, int seconds);
// The folder for generated inputs ($MORIVA_BENCH_DATA, else bench-data in the
// current folder).
std::string DataFolder();

}  // namespace bench
