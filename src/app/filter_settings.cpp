/*
 * Reads and writes the filter's five values as short decimal texts. Load() takes each text through
 * StoredText() and LeadingInteger(), then Check() replaces what lies outside its Range. Save()
 * goes back through Text(), which drops fractions.
 */
#include "app/filter_settings.h"

#include <cmath>
#include <optional>

namespace app {

namespace {

// The stored text of a setting; nothing when it is missing, not a text, or longer
// than any text the program writes.
std::optional<std::string> StoredText(platform::Registry& r, std::string_view name) {
  auto v = r.query(std::string(FilterSettings::kKey), std::string(name));
  if (!v || v->type != platform::ValueType::Sz) return std::nullopt;
  // Three characters hold the longest texts in range, such as "-20" and "200". "0050" counts as
  // missing, although it would read as 50.
  if (v->sz.size() > FilterSettings::kMaxText) return std::nullopt;
  return v->sz;
}

void Read(platform::Registry& r, const FilterSettings::Range& range, double& value) {
  if (auto text = StoredText(r, range.name)) value = FilterSettings::LeadingInteger(*text);
}

void Check(const FilterSettings::Range& range, double& value) {
  // A value out of range takes the default, not the nearest limit: a target of 5 becomes -6, not
  // 0.
  if (!(value >= range.min && value <= range.max)) value = range.fallback;
}

}  // namespace

int FilterSettings::LeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 1000000000LL) break;  // far outside every range; no overflow
  }
  return int(negative ? -value : value);
}

std::string FilterSettings::Text(double value) {
  // Converting an infinity or NaN to an integer is undefined, so they are caught before the cast.
  if (!std::isfinite(value)) return "0";
  return std::to_string(static_cast<long long>(std::trunc(value)));
}

int FilterSettings::BandValue(double target, double dynamics) {
  // With the defaults this is -6 - 100 * 0.01 * 6 = -12.
  return int(std::trunc(target - dynamics * 0.01 * 6));
}

void FilterSettings::Load(platform::Registry& registry) {
  *this = FilterSettings{};
  if (registry.keyExists(std::string(kKey))) {
    Read(registry, kTarget, target);
    Read(registry, kNoiseGate, noiseGate);
    Read(registry, kDynamics, dynamics);
    Read(registry, kLimiter, limiter);
    Read(registry, kNoVoice, noVoice);
  }
  Check(kTarget, target);
  Check(kNoiseGate, noiseGate);
  Check(kDynamics, dynamics);
  Check(kLimiter, limiter);
  Check(kNoVoice, noVoice);
}

bool FilterSettings::Save(platform::Registry& registry) const {
  const std::string key(kKey);
  if (!registry.createKey(key)) return false;
  bool ok = true;
  auto put = [&](const Range& range, double value) {
    // set() comes before && so that one failure does not skip the values after it.
    ok = registry.set(key, std::string(range.name), platform::RegValue::Sz(Text(value))) && ok;
  };
  put(kTarget, target);
  put(kNoiseGate, noiseGate);
  put(kDynamics, dynamics);
  put(kLimiter, limiter);
  put(kNoVoice, noVoice);
  return ok;
}

}  // namespace app
