/*
 * Keeps a list of levels in the registry as a count and numbered text entries. Saving writes the
 * count, then the entries; loading reads just as many as the count says, so entries left over from
 * a longer list are ignored. Values go through text with six significant digits, so a loaded level
 * can differ slightly from the saved one.
 */
#include "correction/dc_history_store.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace correction {
namespace {

constexpr const char* kCountName = "DCHistorySize";
constexpr size_t kEntryBuffer = 256;  // an entry's text must fit with its terminating zero

std::string EntryName(size_t index) { return "DCHistory_" + std::to_string(index); }

}  // namespace

DCHistoryStore::DCHistoryStore(platform::Registry& registry, const std::string& settingsKey)
    : registry_(registry), key_(settingsKey + "\\RBFilter") {}

// Gives nothing when the key cannot be made or the count is too large; a missing count gives an
// empty list.
std::optional<std::vector<float>> DCHistoryStore::LoadDCHistory() {
  if (!registry_.createKey(key_)) return std::nullopt;
  uint32_t count = 0;
  if (auto v = registry_.query(key_, kCountName); v && v->type == platform::ValueType::Dword)
    count = v->dword;
  // Tested before reserve, so a damaged count cannot ask for a huge amount of memory.
  if (count > kMaxStoredCount) return std::nullopt;
  std::vector<float> levels;
  levels.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    auto v = registry_.query(key_, EntryName(i));
    if (!v || v->type != platform::ValueType::Sz || v->sz.size() >= kEntryBuffer) {
      // A marker takes the place of the entry, so later levels keep their index.
      levels.push_back(kUnreadable);
      continue;
    }
    // 1e39 is a valid double but above the float limit of about 3.4e38, so it becomes NaN; a NaN
    // from ParseEntry fails the comparison and ends the same way.
    const double value = ParseEntry(v->sz);
    // Beyond float the value is out of any level's range: keep it as one to drop.
    levels.push_back(std::fabs(value) <= std::numeric_limits<float>::max()
                         ? float(value)
                         : std::numeric_limits<float>::quiet_NaN());
  }
  return levels;
}

bool DCHistoryStore::SaveDCHistory(const std::vector<float>& history) {
  if (!registry_.createKey(key_)) return false;
  if (!registry_.set(key_, kCountName, platform::RegValue::Dword(uint32_t(history.size()))))
    return false;
  for (size_t i = 0; i < history.size(); ++i) {
    if (!registry_.set(key_, EntryName(i), platform::RegValue::Sz(FormatEntry(history[i]))))
      return false;
  }
  return true;
}

std::string DCHistoryStore::FormatEntry(float value) {
  char text[32];
  // to_chars ignores the locale, so the decimal sign is always a point. It writes no terminating
  // zero, hence the length from r.ptr.
  auto r = std::to_chars(text, text + sizeof text, double(value), std::chars_format::general, 6);
  return std::string(text, r.ptr);
}

double DCHistoryStore::ParseEntry(const std::string& text) {
  const char* p = text.c_str();  // atof stops at a zero byte
  const char* end = p + std::char_traits<char>::length(p);
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  // from_chars refuses a plus sign, so one is skipped; "+-3" keeps its plus and reads as 0.
  if (p < end && *p == '+' && p + 1 < end && p[1] != '-' && p[1] != '+') ++p;
  double value = 0.0;
  auto r = std::from_chars(p, end, value, std::chars_format::general);
  // Kept apart from text that is no number: "1e999" gives NaN, "abc" gives 0, and "1.5abc" gives
  // 1.5.
  if (r.ec == std::errc::result_out_of_range) return std::numeric_limits<double>::quiet_NaN();
  if (r.ec != std::errc()) return 0.0;
  return value;
}

}  // namespace correction
