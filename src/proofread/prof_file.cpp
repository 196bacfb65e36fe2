/*
 * Turns proofreading notes into tab-separated text and back. Format() writes a header line and
 * then five fields per entry; Parse() cuts the bytes at line feeds and tabs, checks each field and
 * collects the numbers of the lines that fail. Escape() and Unescape() are exact opposites, and
 * because they keep raw tabs and line ends out of the fields, the cutting needs no knowledge of
 * escapes. The functions share only constants, so calls need no order.
 */
#include "proofread/prof_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace proofread {
namespace {

// Format() writes these words and Parse() compares them byte for byte, so changing one turns the
// lines of existing files that hold it into bad lines.
constexpr std::string_view kOpen = "未修正";
constexpr std::string_view kFixed = "修正済";
constexpr std::string_view kRangeFlag = "範囲変更";

// Whole UTF-8 sequences only (no overlong forms, no surrogates).
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // n counts the bytes that follow the lead byte. C0 and C1 could only begin overlong forms, so
    // the range starts at C2 and two-byte forms need no later check.
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else
      return false;
    // i + n is the index of the last byte needed: for a lone E3 81, 0 + 2 >= 2 rejects the cut
    // sequence.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // E0 80 80, for example, decodes to 0, which is below 0x800 and therefore overlong.
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += n + 1;
  }
  return true;
}

bool ParseTime(std::string_view text, double& time) {
  // std::from_chars would accept a minus sign, and a time before the start has no meaning.
  if (text.empty() || text.front() == '-' || text.front() == '+') return false;
  double v = 0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
  // No place in a WAV file lies past 2^32 bytes (about 97 400 s).
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v > 100000.0)
    return false;
  time = v;
  return true;
}

// Keeps empty fields, so n tabs always give n + 1 fields: "a", tab, tab, "b" gives "a", "" and
// "b". The views point into line and must not outlive its bytes.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t from = 0;
  for (;;) {
    const size_t tab = line.find('\t', from);
    fields.push_back(
        line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
    if (tab == std::string_view::npos) return fields;
    from = tab + 1;
  }
}

}  // namespace

std::string ProfFile::Escape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    switch (c) {
      // The backslash is doubled so that a note holding a real backslash followed by "t" does not
      // come back as a tab.
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

bool ProfFile::Unescape(std::string_view field, std::string& out) {
  out.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    // A carriage return can get this far, because Parse() strips only one, at the end of the line.
    if (c == '\t' || c == '\n' || c == '\r') return false;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash at the very end has nothing to escape.
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

std::string ProfFile::Format(const std::vector<ProofEntry>& entries) {
  // Sorting a copy leaves the caller's order alone; the stable sort keeps entries of equal time in
  // their given order.
  std::vector<ProofEntry> sorted = entries;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ProofEntry& a, const ProofEntry& b) { return a.time < b.time; });
  std::string out = std::string(kMagic) + "\t" + std::to_string(kVersion) + "\n";
  for (const ProofEntry& e : sorted) {
    char buffer[64];
    // ParseTime() refuses signs and non-finite values, so such times are written as 0.
    const double t = std::isfinite(e.time) && e.time > 0 ? e.time : 0.0;
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, t, std::chars_format::fixed, 6);
    out.append(buffer, ec == std::errc() ? end : buffer);
    out += '\t';
    out += Escape(e.kind);
    out += '\t';
    out += e.fixed ? kFixed : kOpen;
    out += '\t';
    // An unset flag still gets its tabs, as Parse() demands exactly five fields.
    if (e.rangeChanged) out += kRangeFlag;
    out += '\t';
    out += Escape(e.note);
    out += '\n';
  }
  return out;
}

ProfParse ProfFile::Parse(std::string_view bytes) {
  ProfParse result;
  result.header = bytes.empty();  // an empty file holds no notes and nothing to keep
  int number = 0;
  size_t from = 0;
  while (from < bytes.size()) {
    size_t lf = bytes.find('\n', from);
    std::string_view line =
        bytes.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from);
    // A last line without a line feed runs to the end of the bytes and ends the loop.
    from = lf == std::string_view::npos ? bytes.size() : lf + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 1) {
      const std::string header = std::string(kMagic) + "\t" + std::to_string(kVersion);
      result.header = line == header;
      if (!result.header) result.badLines.push_back(1);
      continue;
    }
    if (line.empty()) continue;  // a blank line holds nothing
    const std::vector<std::string_view> f = SplitTabs(line);
    ProofEntry e;
    // The field count must be tested first, since the later tests index f[0] to f[4].
    const bool ok = f.size() == 5 && ValidUtf8(line) && ParseTime(f[0], e.time) &&
                    Unescape(f[1], e.kind) && (f[2] == kOpen || f[2] == kFixed) &&
                    (f[3].empty() || f[3] == kRangeFlag) && Unescape(f[4], e.note);
    if (!ok) {
      result.badLines.push_back(number);
      continue;
    }
    e.fixed = f[2] == kFixed;
    e.rangeChanged = !f[3].empty();
    result.entries.push_back(std::move(e));
  }
  // A file edited by hand may be out of order.
  std::stable_sort(result.entries.begin(), result.entries.end(),
                   [](const ProofEntry& a, const ProofEntry& b) { return a.time < b.time; });
  return result;
}

}  // namespace proofread
