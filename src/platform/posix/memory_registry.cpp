/*
 * Holds all keys in one flat sorted map, indexed by normalised and case-folded path; the hierarchy
 * exists only in the backslashes of those paths. Lookups fold their arguments the same way, while
 * the stored entries keep the original spelling for output. Operations that modify the store
 * update the map first and then return the result of changed(), so false can also mean that the
 * change is held in memory but was not saved. serialize() and parse() convert the whole map to
 * text and back, and parse() does not call changed().
 */
#include "platform/posix/memory_registry.h"

#include <cctype>
#include <charconv>

namespace platform {
namespace {

// Written by serialize() as the first line and required there exactly by parse(), so altering it
// makes existing settings files count as damaged.
constexpr std::string_view kMagic = "MorivaRegistry 1";

// Line breaks must be escaped because parse() cuts the text into lines before it looks at quotes.
// Other control bytes become two hex digits, 0x1B giving \x1B, and bytes from 0x80 up pass
// unchanged, which keeps UTF-8 readable.
void Quote(std::string& out, std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads one quoted string at the front of line (after spaces); advances line.
bool Unquote(std::string_view& line, std::string& out) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (line.empty() || line.front() != '"') return false;
  line.remove_prefix(1);
  out.clear();
  while (!line.empty()) {
    char c = line.front();
    line.remove_prefix(1);
    // The closing quote is the only successful way out. It leaves line just behind the quote, so
    // the caller can read a second string or check what follows.
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (line.empty()) return false;
    char e = line.front();
    line.remove_prefix(1);
    switch (e) {
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        if (line.size() < 2) return false;
        int hi = HexDigit(line[0]), lo = HexDigit(line[1]);
        if (hi < 0 || lo < 0) return false;
        // For \x1B, hi is 1 and lo is 11, giving 16 + 11 = 27.
        out += char(hi * 16 + lo);
        line.remove_prefix(2);
        break;
      }
      default:
        // An unknown escape fails the string, and with it the whole parse, rather than being kept
        // literally.
        return false;
    }
  }
  return false;
}

bool OnlySpaces(std::string_view s) {
  for (char c : s)
    if (c != ' ') return false;
  return true;
}

}  // namespace

// Folds ASCII letters only, independent of the locale. Bytes of multi-byte UTF-8 characters are
// left alone, so accented letters that differ in case name different keys.
std::string MemoryRegistry::Fold(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

// Drops empty path components ("A\\B\" and "A\B" are the same key).
std::string MemoryRegistry::Normalise(std::string_view key) {
  std::string out;
  size_t i = 0;
  while (i <= key.size()) {
    size_t j = key.find('\\', i);
    if (j == std::string_view::npos) j = key.size();
    // An empty component has j equal to i and is skipped. A key of backslashes alone therefore
    // becomes empty, which createKey(), set() and deleteKey() refuse.
    if (j > i) {
      if (!out.empty()) out += '\\';
      out.append(key.substr(i, j - i));
    }
    i = j + 1;
  }
  return out;
}

bool MemoryRegistry::keyExists(const std::string& key) {
  return keys_.count(Fold(Normalise(key))) > 0;
}

bool MemoryRegistry::createKey(const std::string& key) {
  std::string path = Normalise(key);
  if (path.empty()) return false;
  bool added = false;
  // Parents exist whenever a child does.
  for (size_t i = 0; i <= path.size(); ++i) {
    // Stops at each backslash and at the end, so "A\B\C" yields the prefixes "A", "A\B" and
    // "A\B\C" in turn.
    if (i == path.size() || path[i] == '\\') {
      std::string prefix = path.substr(0, i);
      auto [it, inserted] = keys_.try_emplace(Fold(prefix));
      if (inserted) {
        it->second.path = prefix;
        added = true;
      }
    }
  }
  // A key that was already there is a success without a save.
  return added ? changed() : true;
}

std::optional<RegValue> MemoryRegistry::query(const std::string& key, const std::string& name) {
  auto k = keys_.find(Fold(Normalise(key)));
  if (k == keys_.end()) return std::nullopt;
  auto v = k->second.values.find(Fold(name));
  if (v == k->second.values.end()) return std::nullopt;
  return v->second.value;
}

bool MemoryRegistry::set(const std::string& key, const std::string& name, const RegValue& value) {
  std::string path = Normalise(key);
  if (path.empty()) return false;
  if (!keyExists(path)) {
    // Create the parents without saving twice.
    for (size_t i = 0; i <= path.size(); ++i) {
      if (i == path.size() || path[i] == '\\') {
        std::string prefix = path.substr(0, i);
        auto [it, inserted] = keys_.try_emplace(Fold(prefix));
        if (inserted) it->second.path = prefix;
      }
    }
  }
  auto& values = keys_[Fold(path)].values;
  auto [it, inserted] = values.try_emplace(Fold(name));
  // The spelling is stored only on first insertion: setting "Name" and later "NAME" replaces the
  // value but still lists it as "Name".
  if (inserted) it->second.name = name;
  it->second.value = value;
  return changed();
}

bool MemoryRegistry::deleteValue(const std::string& key, const std::string& name) {
  auto k = keys_.find(Fold(Normalise(key)));
  // Deleting something absent returns false without calling changed().
  if (k == keys_.end() || k->second.values.erase(Fold(name)) == 0) return false;
  return changed();
}

bool MemoryRegistry::deleteKey(const std::string& key) {
  std::string folded = Fold(Normalise(key));
  if (folded.empty() || keys_.erase(folded) == 0) return false;
  // The trailing backslash limits the match to real descendants: deleting "a\b" also removes
  // "a\b\c" but leaves "a\bc". Strings with a common prefix lie side by side in the sorted map, so
  // the loop can start at lower_bound and stop at the first mismatch.
  std::string prefix = folded + '\\';
  for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.starts_with(prefix);)
    it = keys_.erase(it);
  return changed();
}

// Names come in the order of their folded form, with their stored spelling. An unknown key gives
// the same empty list as a key without values.
std::vector<std::string> MemoryRegistry::valueNames(const std::string& key) {
  std::vector<std::string> names;
  auto k = keys_.find(Fold(Normalise(key)));
  if (k != keys_.end())
    for (auto& [folded, entry] : k->second.values) names.push_back(entry.name);
  return names;
}

std::string MemoryRegistry::serialize() const {
  std::string out(kMagic);
  out += '\n';
  // Each key line comes before its values, as parse() assigns a value to the latest key line. The
  // map order makes equal contents produce equal text, apart from spelling.
  for (auto& [folded, key] : keys_) {
    out += "key ";
    Quote(out, key.path);
    out += '\n';
    for (auto& [vfolded, entry] : key.values) {
      if (entry.value.type == ValueType::Sz) {
        out += "sz ";
        Quote(out, entry.name);
        out += ' ';
        Quote(out, entry.value.sz);
      } else {
        out += "dword ";
        Quote(out, entry.name);
        out += ' ';
        out += std::to_string(entry.value.dword);
      }
      out += '\n';
    }
  }
  return out;
}

bool MemoryRegistry::parse(std::string_view text) {
  keys_.clear();
  size_t lineNo = 0;
  // Points into keys_; this stays valid while further keys are added, because inserting into a
  // std::map does not move its elements.
  Key* current = nullptr;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // The last line may lack its newline; find then returns npos and the rest of the text is
    // consumed.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineNo++ == 0) {
      // The comma expression empties the store before returning false, so no failure leaves part
      // of the file loaded.
      if (line != kMagic) return keys_.clear(), false;
      continue;
    }
    if (OnlySpaces(line)) continue;
    std::string first, second;
    if (line.starts_with("key ")) {
      line.remove_prefix(4);
      if (!Unquote(line, first) || !OnlySpaces(line)) return keys_.clear(), false;
      std::string path = Normalise(first);
      if (path.empty()) return keys_.clear(), false;
      // A repeated key line continues the existing key, and a repeated value name overwrites, so
      // the last one in the file wins.
      auto [it, inserted] = keys_.try_emplace(Fold(path));
      if (inserted) it->second.path = path;
      current = &it->second;
    } else if (line.starts_with("sz ")) {
      line.remove_prefix(3);
      if (!current || !Unquote(line, first) || !Unquote(line, second) || !OnlySpaces(line))
        return keys_.clear(), false;
      auto [it, inserted] = current->values.try_emplace(Fold(first));
      if (inserted) it->second.name = first;
      it->second.value = RegValue::Sz(second);
    } else if (line.starts_with("dword ")) {
      line.remove_prefix(6);
      if (!current || !Unquote(line, first)) return keys_.clear(), false;
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      uint32_t v = 0;
      auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), v);
      // from_chars accepts neither a sign nor a value beyond 32 bits: 4294967295 is read, while
      // 4294967296 and -1 make the file damaged.
      if (ec != std::errc() || ptr == line.data() ||
          !OnlySpaces(std::string_view(ptr, size_t(line.data() + line.size() - ptr))))
        return keys_.clear(), false;
      auto [it, inserted] = current->values.try_emplace(Fold(first));
      if (inserted) it->second.name = first;
      it->second.value = RegValue::Dword(v);
    } else {
      return keys_.clear(), false;
    }
  }
  if (lineNo == 0) return false;  // an empty file is damaged too: it lacks the first line
  // Parents of every key exist.
  std::vector<std::string> paths;
  // Paths are copied out first, so that the loop below does not walk the map it inserts into. A
  // file with only "A\B\C" gains "A" and "A\B", without which deleteKey("A") would find nothing to
  // delete.
  for (auto& [f, k] : keys_) paths.push_back(k.path);
  for (auto& p : paths)
    for (size_t i = 0; i < p.size(); ++i)
      if (p[i] == '\\') {
        std::string prefix = p.substr(0, i);
        auto [it, inserted] = keys_.try_emplace(Fold(prefix));
        if (inserted) it->second.path = prefix;
      }
  return true;
}

}  // namespace platform
