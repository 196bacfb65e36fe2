#pragma once
// DCHistoryStore: keeps the leveler's DC history between runs in the settings store,
// under the sub-key "\RBFilter" of the settings key: "DCHistorySize" (DWORD) and one
// text value "DCHistory_<i>" per entry. Uses the Registry it is given (never one of
// its own); engine thread only.

#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace correction {

class DCHistoryStore {
 public:
  static constexpr const char* kSettingsKey = "SOFTWARE\\ORV\\Moriva\\V01";
  static constexpr unsigned kMaxStoredCount = 100;
  static constexpr float kUnreadable = 1.0f;  // stands for an entry that cannot be read

  DCHistoryStore(platform::Registry& registry, const std::string& settingsKey = kSettingsKey);
  // The stored entries, in order (an unreadable one as 1.0); nothing when the key
  // cannot be opened or the stored count is above 100.
  std::optional<std::vector<float>> LoadDCHistory();
  // Writes the count and every entry; false at the first write that fails.
  bool SaveDCHistory(const std::vector<float>& history);
  // "<settings key>\RBFilter".
  const std::string& Key() const { return key_; }

  // The stored text of an entry: 6 significant digits, shortest form (-12.3457).
  static std::string FormatEntry(float value);
  // The entry's value as the C library's atof reads it (the leading number, 0 when
  // there is none), whatever the process locale; NaN for a value beyond double.
  static double ParseEntry(const std::string& text);

 private:
  platform::Registry& registry_;
  std::string key_;
};

}  // namespace correction
