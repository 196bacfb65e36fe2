/*
 * Carries the desk's settings between the registry and a plain value, and holds the two menu
 * tables with the lookups over them. Load() resets the object, copies in what the key holds, then
 * runs the checks that a first start needs too: the folder must exist, and codes outside their
 * range fall back. Save() writes the fields as they stand, without checking them, so a bad value
 * is caught at the next Load(). The volumes pass through both ways unchecked.
 */
#include "app/desk_settings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace app {

namespace {

// The codes run from 1 to 7 without a gap, and Load() relies on that: it checks the speed by
// range, not by a lookup here. A code added at the end needs that range widened as well, or it
// falls back to the default at the next start.
constexpr std::array<MenuChoice, 7> kSpeeds{{
    {1, 32775, "x0.75", "スピード  x0.75"},
    {2, 32776, "x1.00", "スピード  x1.00"},
    {3, 32777, "x1.25", "スピード  x1.25"},
    {4, 32778, "x1.50", "スピード  x1.50"},
    {5, 32779, "x1.75", "スピード  x1.75"},
    {6, 32780, "x2.00", "スピード  x2.00"},
    {7, 32781, "x2.00 (ライン出力)", "スピード x2.00L"},
}};

// The codes jump from 6 to 29, so a range check alone would let 7 to 28 through. Load() therefore
// looks the stored code up in this table.
constexpr std::array<MenuChoice, 7> kSections{{
    {1, 32782, "0.2秒", "区切り 0.2秒"},
    {2, 32783, "0.3秒", "区切り 0.3秒"},
    {3, 32784, "0.4秒", "区切り 0.4秒"},
    {4, 32785, "0.5秒", "区切り 0.5秒"},
    {5, 32786, "0.6秒", "区切り 0.6秒"},
    {6, 32787, "0.7秒", "区切り 0.7秒"},
    {29, 32802, "3秒", "区切り 3秒"},
}};

// The result points into the table, which lives as long as the program, so a caller may keep the
// pointer.
const MenuChoice* ByCode(std::span<const MenuChoice> table, int code) {
  for (const auto& c : table)
    if (c.code == code) return &c;
  return nullptr;
}

const MenuChoice* ById(std::span<const MenuChoice> table, int id) {
  for (const auto& c : table)
    if (c.menuId == id) return &c;
  return nullptr;
}

// A 32-bit number; a value of another type counts as missing.
std::optional<uint32_t> Dword(platform::Registry& r, std::string_view name) {
  auto v = r.query(std::string(DeskSettings::kKey), std::string(name));
  if (!v || v->type != platform::ValueType::Dword) return std::nullopt;
  return v->dword;
}

// A stored empty text comes back as an empty string, not as nullopt; Load() has to handle an empty
// folder separately for that reason.
std::optional<std::string> Sz(platform::Registry& r, std::string_view name) {
  auto v = r.query(std::string(DeskSettings::kKey), std::string(name));
  if (!v || v->type != platform::ValueType::Sz) return std::nullopt;
  return v->sz;
}

// "/a" and "/a/" both give "/a/work". An empty folder gives "/work", a path at the root.
std::string JoinPath(const std::string& folder, std::string_view name) {
  if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

}  // namespace

std::span<const MenuChoice> SpeedChoices() { return kSpeeds; }
std::span<const MenuChoice> SectionChoices() { return kSections; }
const MenuChoice* SpeedByCode(int code) { return ByCode(kSpeeds, code); }
const MenuChoice* SpeedByMenuId(int menuId) { return ById(kSpeeds, menuId); }
const MenuChoice* SectionByCode(int code) { return ByCode(kSections, code); }
const MenuChoice* SectionByMenuId(int menuId) { return ById(kSections, menuId); }

std::string_view SpeedLabelText(int code) {
  const MenuChoice* c = SpeedByCode(code);
  // The default code must stay in the table, because the result of this second lookup is used
  // without a null check. The same holds for the separation below.
  return (c ? c : SpeedByCode(DeskSettings::kSpeedDefault))->labelText;
}

std::string_view SectionLabelText(int code) {
  const MenuChoice* c = SectionByCode(code);
  return (c ? c : SectionByCode(DeskSettings::kSectionDefault))->labelText;
}

bool SpeedMenuEnabled(bool rec, bool rew, bool ff) { return !(rec || rew || ff); }

bool SectionMenuEnabled(bool run, bool rec, bool ff, bool rew) {
  return !(run || rec || ff || rew);
}

std::optional<std::string> ParseTimeCorrect(std::string_view text) {
  // from_chars reads the C locale's numbers only (no spaces, no hex, no ',' of a
  // German desktop); a leading '+' is a number too.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number has to reach the end of the text, so "-2.5x" is refused instead of being read as
  // -2.5. An empty text fails through ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The test is negated so that a NaN, which from_chars reads from "nan", is refused too: it fails
  // both comparisons.
  if (!(value >= -3.0 && value <= 0.0)) return std::nullopt;
  // Cut toward zero to tenths; a product a rounding step off a whole number ("-2.3"
  // x 10 = -22.999...) is that whole number.
  double tenths = value * 10.0;
  // "-2.55" gives about -25.5, half a step from the nearest whole number, so it is cut to -25 and
  // written as "-2.5".
  double nearest = std::round(tenths);
  tenths = std::fabs(tenths - nearest) < 1e-9 ? nearest : std::trunc(tenths);
  if (tenths == 0) tenths = 0;  // no "-0.0"
  char buf[16];
  // The longest result is "-3.0", so the buffer cannot run out and res.ec needs no check.
  auto res = std::to_chars(buf, buf + sizeof buf, tenths / 10.0, std::chars_format::fixed, 1);
  return std::string(buf, res.ptr);
}

// Success is judged by the final isFolder(), which covers a folder that was already there as well
// as one just made. The fallback path is only put together, neither created nor checked; Load()
// tests it afterwards.
std::string DeskSettings::DefaultWorkFolder(platform::Shell& shell) {
  const std::string documents = shell.documentsFolder();
  if (!documents.empty() && shell.isFolder(documents)) {
    const std::string moriva = JoinPath(documents, "Moriva");
    shell.createFolder(moriva);
    const std::string work = JoinPath(moriva, "work");
    shell.createFolder(work);
    if (shell.isFolder(work)) return work;
  }
  return JoinPath(shell.programFolder(), "work");
}

bool DeskSettings::Load(platform::Registry& registry, platform::Shell& shell,
                        const Screen& screen) {
  *this = DeskSettings{};
  const std::string key(kKey);
  restored = registry.keyExists(key);
  if (restored) {
    if (auto v = Sz(registry, "Folder")) {
      // Trailing slashes are dropped, but the length test in the loop keeps a lone "/" from
      // becoming empty.
      folder = *v;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      if (!folder.empty() && !shell.isFolder(folder)) folder = DefaultWorkFolder(shell);
    }
    if (auto v = Dword(registry, "Speed")) speed = *v;
    if (auto v = Dword(registry, "Section")) section = *v;
    if (auto v = Dword(registry, "PlayVolume")) playVolume = *v, playVolumeStored = true;
    if (auto v = Dword(registry, "MicVolume")) micVolume = *v, micVolumeStored = true;
    if (auto v = Dword(registry, "WindowSize")) windowSize = *v;
    if (auto v = Dword(registry, "TestRecFlag")) testRecFlag = *v;
    // The centred place goes in first, so an edge missing from the key keeps it. Without the key
    // both edges stay 0.
    windowX = screen.centredX;
    windowY = screen.centredY;
    // Edges are stored as the 32-bit pattern of a signed number: 4294967286 is read back as -10.
    if (auto v = Dword(registry, "WindowX")) windowX = static_cast<int32_t>(*v);
    if (auto v = Dword(registry, "WindowY")) windowY = static_cast<int32_t>(*v);
    if (auto v = Dword(registry, "WaveView")) waveView = *v;
    // A view flag above 1 counts as on, whereas windowSize and testRecFlag go back to 0 when out
    // of range.
    if (waveView > 1) waveView = 1;
    if (auto v = Sz(registry, "TimeCorrect"))
      if (auto t = ParseTimeCorrect(*v)) timeCorrect = *t;
    if (auto v = Dword(registry, "PhraseView")) phraseView = *v;
    if (phraseView > 1) phraseView = 1;
    if (auto v = Dword(registry, "MarkView")) markView = *v;
    if (markView > 1) markView = 1;
    if (!screen.width || !screen.height) {
      windowX = 0;
      windowY = 0;
    } else {
      // Each edge is judged alone. On a screen 1920 wide, -680 and 1919 stay, while -681 and 1920
      // become 0.
      if (windowX < kMinWindowX || windowX >= *screen.width) windowX = 0;
      if (windowY < 0 || windowY >= *screen.height) windowY = 0;
    }
  }
  if (folder.empty()) folder = DefaultWorkFolder(shell);
  // This must follow the line above, since DefaultWorkFolder() can return a path that does not
  // exist.
  if (!shell.isFolder(folder)) folder = shell.programFolder();
  if (speed < 1 || speed > 7) speed = kSpeedDefault;
  // The comparison with 29 comes first so that a huge unsigned value never reaches the cast to
  // int.
  if (section > 29 || !SectionByCode(static_cast<int>(section))) section = kSectionDefault;
  if (windowSize > 1) windowSize = 0;
  if (testRecFlag > 2) testRecFlag = 0;
  return restored;
}

bool DeskSettings::Save(platform::Registry& registry) const {
  using platform::RegValue;
  const std::string key(kKey);
  if (!registry.createKey(key)) return false;
  bool ok = true;
  // set() stands to the left of && so that the remaining values are still written after one has
  // failed.
  auto put = [&](const char* name, const RegValue& v) { ok = registry.set(key, name, v) && ok; };
  put("Folder", RegValue::Sz(folder));
  put("Speed", RegValue::Dword(speed));
  put("Section", RegValue::Dword(section));
  put("PlayVolume", RegValue::Dword(playVolume));
  put("MicVolume", RegValue::Dword(micVolume));
  put("WindowSize", RegValue::Dword(windowSize));
  put("TestRecFlag", RegValue::Dword(testRecFlag));
  put("WindowX", RegValue::Dword(static_cast<uint32_t>(windowX)));
  put("WindowY", RegValue::Dword(static_cast<uint32_t>(windowY)));
  put("WaveView", RegValue::Dword(waveView));
  put("TimeCorrect", RegValue::Sz(timeCorrect));
  put("PhraseView", RegValue::Dword(phraseView));
  put("MarkView", RegValue::Dword(markView));
  return ok;
}

}  // namespace app
