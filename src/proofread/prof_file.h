#pragma once
// ProfFile: the text of a .prof file, the proofreading notes of one book file, kept
// beside it (X.prof for X.wav). UTF-8, LF line ends (CR LF read too):
//
//   MorivaProof<TAB>1
//   <time><TAB><kind><TAB><status><TAB><flag><TAB><note>
//   ...
//
// The first line names the format and its version. Then one entry a line: the time
// in seconds into the audio data with six decimals ("12.500000"), the kind
// ("読み誤り", "ノイズ", "言い直し", "間", "その他", or any other text), the status
// ("未修正" or "修正済"), the flag ("" or "範囲変更": the audio under the entry was
// replaced or removed by an edit) and the note. In every field a backslash, a tab, a
// line feed and a carriage return are written "\\", "\t", "\n" and "\r"; no other
// backslash sequence is allowed. Entries are written in time order.
//
// Parsing is defensive: a line that does not follow this form is reported by its
// number and left out, the good lines are kept. Pure functions; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace proofread {

struct ProofEntry {
  double time = 0;   // seconds into the audio data
  std::string kind;  // 読み誤り, ノイズ, ...
  std::string note;
  bool fixed = false;         // 修正済 (else 未修正)
  bool rangeChanged = false;  // 範囲変更
  bool operator==(const ProofEntry&) const = default;
};

struct ProfParse {
  std::vector<ProofEntry> entries;  // the good lines, in time order
  std::vector<int> badLines;        // 1-based numbers of the lines left out
  bool header = false;              // the first line names this format and version
  bool damaged() const { return !header || !badLines.empty(); }
};

class ProfFile {
 public:
  static constexpr std::string_view kMagic = "MorivaProof";
  static constexpr int kVersion = 1;
  static constexpr size_t kMaxBytes = 16u << 20;  // a larger file is not read as notes

  static std::string Format(const std::vector<ProofEntry>& entries);
  static ProfParse Parse(std::string_view bytes);

  // A field with its escapes, and back (false for a bad escape or a raw tab/LF/CR).
  static std::string Escape(std::string_view field);
  static bool Unescape(std::string_view field, std::string& out);
};

}  // namespace proofread
