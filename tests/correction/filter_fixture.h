#pragma once
// Signals and buffer plumbing for the filter tests: a 0.1 s buffer with its header,
// room noise and phrase-like speech made from a few lines of arithmetic, and the
// chain run over a whole signal the way a recording feeds it.

#include <array>
#include <cstdint>
#include <vector>

#include "correction/rb_filter.h"
#include "platform/wave_header.h"

namespace correction_test {

// One device buffer: 4410 bytes of data and a header over them.
struct Buffer {
  Buffer() { header.data = bytes.data(); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  // Copies samples in and sets the length to theirs.
  void Set(const std::vector<int16_t>& samples);
  void Set(const int16_t* samples, size_t n);
  // The first n samples of the data area (n defaults to the header's length).
  std::vector<int16_t> Samples(size_t n) const;
  std::vector<int16_t> Samples() const { return Samples(header.bufferLength / 2); }
  std::array<uint8_t, 4410> bytes{};
  platform::WaveHeader header;
};

// Uniform noise in -amplitude..amplitude, reproducible from seed.
std::vector<int16_t> Noise(size_t n, int amplitude, uint32_t seed = 1);

// Speech-like phrases: 3 to 6 syllables of 0.25 s (a voiced tone under a raised
// cosine, so a phrase starts and ends softly) and 0.4..0.8 s pauses, over room noise of amplitude
// noise. Each phrase's peak lies within peakDb +- spreadDb (dB against 32767).
struct Phrases {
  std::vector<int16_t> samples;
  std::vector<std::pair<size_t, size_t>> phrases;  // [begin, end) of each
};
Phrases Speech(double seconds, double peakDb, double spreadDb, int noise, uint32_t seed = 7);

// Feeds signal in full buffers (the last shorter) and then one empty buffer through
// Process, and gives every byte reported, in order. Fails the test on a nonzero result.
std::vector<int16_t> RunChain(correction::RBFilter& filter, const std::vector<int16_t>& signal);
// Feeds the signal buffer by buffer to MeasureNoise or MeasureSpeech.
void MeasureAll(correction::RBFilter& filter, const std::vector<int16_t>& signal,
                int (correction::RBFilter::*measure)(const platform::WaveHeader*));

// The largest magnitude in [begin, end), in dB against 32767.
double PeakDb(const std::vector<int16_t>& s, size_t begin, size_t end);

}  // namespace correction_test
