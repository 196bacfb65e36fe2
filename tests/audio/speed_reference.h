#pragma once
// The speed changer's algorithm written out step by step, as plainly as it reads,
// with single-precision sums: the reference that c_speed_changer (and what
// moriva-tool speed writes) must match to the bit. Test code only; slow on purpose.

#include <cmath>
#include <cstdint>
#include <vector>

namespace testing_support {

class SpeedReference {
 public:
  SpeedReference(double ratio, uint32_t outputCount)
      : in_(40000, 0.0f), out_(40000, 0.0f), ratio_(ratio), n_(outputCount) {}

  std::vector<float> process(const std::vector<float>& block) {
    const int hop = int(1000.0 / ratio_);
    for (float v : block) in_[size_t(inCount_++)] = v;
    while (inCount_ > hop && inCount_ > 1200) {
      int best = -100;
      float bestScore = 0;
      for (int lag = -100; lag <= 99; ++lag) {
        const int len = outEnd_ - outPos_ - lag - 1000;
        float sum = 0;
        for (int j = 0; j < len; ++j)
          sum += Sign(out_[size_t(outPos_ + 1000 + lag + j)]) * Sign(in_[size_t(j)]);
        const float score = len > 0 ? sum / float(len) : 0.0f;
        if (lag == -100 || score > bestScore) best = lag, bestScore = score;
      }
      const int len = outEnd_ - outPos_ - best - 1000;
      for (int i = 0; i < 1200; ++i) {
        const size_t p = size_t(outPos_ + 1000 + best + i);
        if (i < len) {
          const float w = float(i) / float(len);
          out_[p] = w * in_[size_t(i)] + (1.0f - w) * out_[p];
        } else {
          out_[p] = in_[size_t(i)];
        }
      }
      outEnd_ = outPos_ + best + 2200;
      outPos_ += 1000;
      for (int i = 0; i < inCount_ - hop; ++i) in_[size_t(i)] = in_[size_t(i + hop)];
      inCount_ -= hop;
    }
    std::vector<float> result(out_.begin(), out_.begin() + n_);
    outEnd_ -= int(n_);
    outPos_ -= int(n_);
    for (int i = 0; i < outEnd_; ++i) out_[size_t(i)] = out_[size_t(i + int(n_))];
    return result;
  }

  int outEnd() const { return outEnd_; }

 private:
  static float Sign(float x) { return x < 0 ? -1.0f : 1.0f; }
  std::vector<float> in_, out_;
  double ratio_;
  uint32_t n_;
  int inCount_ = 0, outEnd_ = 5000, outPos_ = 5000;
};

// The speed types as the player sets them: the ratio and the samples per call.
struct SpeedType {
  double ratio;
  uint32_t outputCount;
};
inline SpeedType SpeedOf(int type) {
  switch (type) {
    case 1:
      return {1.3333333333333, 2940};
    case 3:
      return {0.8, 1764};
    case 4:
      return {0.66666666666667, 1470};
    case 5:
      return {0.57142857142857, 1260};
    case 6:
      return {0.49977324263038, 1102};
    default:
      return {1.0, 0};
  }
}

// The player's conversion of a speed-changed sample back to 16 bits.
inline int16_t ToSample(float v) {
  return v > 32767.0f ? int16_t(32767) : v < -32767.0f ? int16_t(-32767) : int16_t(v);
}

// What the player hands to the device for 16-bit mono data played from its start to
// its end at a speed type: blocks of 2205 samples (the last one
// shorter), each through the reference.
inline std::vector<int16_t> ReferencePlayback(const std::vector<int16_t>& samples, int type) {
  SpeedReference ref(SpeedOf(type).ratio, SpeedOf(type).outputCount);
  std::vector<int16_t> played;
  for (size_t at = 0; at < samples.size(); at += 2205) {
    std::vector<float> block;
    for (size_t i = at; i < samples.size() && i < at + 2205; ++i)
      block.push_back(float(samples[i]));
    for (float v : ref.process(block)) played.push_back(ToSample(v));
  }
  return played;
}

// Speech-like test input: voiced syllables with pauses and a little noise, from a seed.
inline std::vector<int16_t> SpeechLike(size_t count, uint32_t seed) {
  std::vector<int16_t> s(count);
  uint32_t rng = seed;
  auto rnd = [&]() { return (rng = rng * 1664525u + 1013904223u) >> 8; };
  double phase = 0;
  long left = 0;
  bool voiced = false;
  for (size_t i = 0; i < count; ++i) {
    if (left-- <= 0) {
      voiced = !voiced;
      left = voiced ? 4000 + long(rnd() % 30000) : 1000 + long(rnd() % 12000);
    }
    double v = double(int(rnd() % 400) - 200);
    if (voiced) {
      phase += 2 * 3.14159265358979 * (120 + 40 * ((i / 3000) % 3)) / 22050.0;
      v += 9000 * std::sin(phase) + 3000 * std::sin(3 * phase);
    }
    s[i] = int16_t(v);
  }
  return s;
}

}  // namespace testing_support
