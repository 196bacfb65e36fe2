#pragma once
// FilterSettings: the five values the user steers the voice-correction filter with
// (target level, noise-gate depth, leveler depth, limiter depth, lead-in silencing),
// kept as decimal texts under the settings key between runs. Load() reads them once
// at start-up with every range rule applied; Save() writes all five once at
// shut-down. Also the ranges the settings dialog enforces, the band value of the
// correction status box and the neutral values the filter runs with when the last
// test recording failed.
//
// A plain value owned by the main view for the whole run. GUI thread only.

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace app {

class FilterSettings {
 public:
  static constexpr std::string_view kKey = "SOFTWARE\\ORV\\Moriva\\V01";

  // One setting: its stored name, range and default (whole numbers).
  struct Range {
    std::string_view name;
    double min;
    double max;
    double fallback;
  };
  static constexpr Range kTarget{"Target", -20, 0, -6};        // dB
  static constexpr Range kNoiseGate{"NoiseGate", 0, 100, 50};  // percent
  static constexpr Range kDynamics{"Dynamics", 0, 200, 100};   // percent
  static constexpr Range kLimiter{"Limiter", 0, 100, 100};     // percent
  static constexpr Range kNoVoice{"NoVoice", 0, 9, 0};         // tenths of a second
  // A stored text longer than this is not one the program wrote: it counts as missing.
  static constexpr size_t kMaxText = 3;

  double target = kTarget.fallback;
  double noiseGate = kNoiseGate.fallback;
  double dynamics = kDynamics.fallback;
  double limiter = kLimiter.fallback;
  double noVoice = kNoVoice.fallback;

  // Sets the defaults, then reads the five texts in the order Target, NoiseGate,
  // Dynamics, Limiter, NoVoice: each is read as a leading decimal integer (0 when
  // there is none, so "abc" gives 0); a missing value, a value of another type or a
  // text longer than kMaxText keeps its default. Finally every value outside its
  // range goes back to its default.
  void Load(platform::Registry& registry);
  // Writes the five values as the decimal text of each value cut toward zero ("-6",
  // "100"), creating the key; false when the store could not be written.
  bool Save(platform::Registry& registry) const;

  // The correction status box's band: trunc(target - dynamics x 0.06).
  int BandValue() const { return BandValue(target, dynamics); }
  static int BandValue(double target, double dynamics);

  // The leading decimal integer of text, as the C library's atoi reads it (leading
  // white space and one sign allowed); 0 when there is none.
  static int LeadingInteger(std::string_view text);
  // The decimal text of a value cut toward zero.
  static std::string Text(double value);
};

}  // namespace app
