/*
 * Makes repeatable test signals and moves them through a filter one device buffer at a time. Noise
 * and Speech draw from the same integer generator, so equal arguments give equal samples. RunChain
 * and MeasureAll cut a signal into pieces of at most 2205 samples, load each through Buffer::Set
 * and hand its header to the filter; RunChain then collects what the filter left in that same
 * buffer.
 */
#include "filter_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace correction_test {

// n may be at most 2205, which fills the 4410 bytes. For n of 0 the copy is skipped, because an
// empty vector may give a null pointer; the old bytes stay and only the length changes.
void Buffer::Set(const int16_t* samples, size_t n) {
  if (n > 0) std::memcpy(bytes.data(), samples, n * 2);
  header.bufferLength = uint32_t(n * 2);
}

void Buffer::Set(const std::vector<int16_t>& samples) { Set(samples.data(), samples.size()); }

std::vector<int16_t> Buffer::Samples(size_t n) const {
  std::vector<int16_t> s(n);
  if (n > 0) std::memcpy(s.data(), bytes.data(), n * 2);
  return s;
}

namespace {
uint32_t Next(uint32_t& state) { return state = state * 1664525u + 1013904223u; }
}  // namespace

std::vector<int16_t> Noise(size_t n, int amplitude, uint32_t seed) {
  std::vector<int16_t> s(n);
  // The shift drops the generator's low bits, which repeat after short periods. Amplitude 100
  // gives a remainder of 0..200, hence samples of -100..100.
  for (auto& v : s) v = int16_t(int((Next(seed) >> 8) % uint32_t(2 * amplitude + 1)) - amplitude);
  return s;
}

Phrases Speech(double seconds, double peakDb, double spreadDb, int noise, uint32_t seed) {
  const size_t total = size_t(seconds * 22050);
  Phrases out;
  out.samples = Noise(total, noise, seed + 1);
  size_t at = 11025;  // half a second of room first
  double phase = 0;
  while (true) {
    const size_t length = 5512 * (3 + (Next(seed) >> 8) % 4);  // 3..6 syllables of 0.25 s
    // Stopping here leaves at least 0.4 s of room noise after the last phrase.
    if (at + length + 8820 > total) break;
    const double db = peakDb + spreadDb * (double((Next(seed) >> 8) % 2001) / 1000.0 - 1.0);
    const double peak = 32767.0 * std::pow(10.0, db / 20.0);
    // The shape peaks at 1.0: harmonics under a 4 Hz syllable envelope.
    std::vector<double> shape(length);
    double top = 0;
    for (size_t i = 0; i < length; ++i) {
      const double t = double(i) / 22050.0;
      const double syllable = 0.5 - 0.5 * std::cos(2 * M_PI * 4.0 * t);
      phase += 2 * M_PI * (130 + 25 * std::sin(t * 3)) / 22050.0;
      shape[i] =
          syllable * (std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase));
      top = std::max(top, std::fabs(shape[i]));
    }
    // A second pass, because top is known only once the whole shape exists. It overwrites the room
    // noise rather than adding to it.
    for (size_t i = 0; i < length; ++i)
      out.samples[at + i] = int16_t(std::lround(shape[i] / top * peak));
    out.phrases.push_back({at, at + length});
    at += length + 8820 + (Next(seed) >> 8) % 8820;  // 0.4..0.8 s pause
  }
  return out;
}

std::vector<int16_t> RunChain(correction::RBFilter& filter, const std::vector<int16_t>& signal) {
  std::vector<int16_t> out;
  Buffer b;
  for (size_t at = 0;; at += 2205) {
    // 5000 samples go in as 2205, 2205, 590 and finally 0, and the output of that empty buffer is
    // still collected.
    const size_t n = at < signal.size() ? std::min<size_t>(2205, signal.size() - at) : 0;
    b.Set(signal.data() + at, n);
    int peak = 0;
    EXPECT_EQ(filter.Process(&b.header, &b.header, peak), 0);
    std::vector<int16_t> got = b.Samples();
    out.insert(out.end(), got.begin(), got.end());
    if (n == 0) return out;
  }
}

void MeasureAll(correction::RBFilter& filter, const std::vector<int16_t>& signal,
                int (correction::RBFilter::*measure)(const platform::WaveHeader*)) {
  Buffer b;
  for (size_t at = 0; at < signal.size(); at += 2205) {
    b.Set(signal.data() + at, std::min<size_t>(2205, signal.size() - at));
    ASSERT_EQ((filter.*measure)(&b.header), 0);
  }
}

double PeakDb(const std::vector<int16_t>& s, size_t begin, size_t end) {
  int peak = 0;
  for (size_t i = begin; i < end && i < s.size(); ++i) peak = std::max(peak, std::abs(int(s[i])));
  // Silence has no finite logarithm, so it reads as -96 dB.
  return peak == 0 ? -96.0 : 20.0 * std::log10(peak / 32767.0);
}

}  // namespace correction_test
