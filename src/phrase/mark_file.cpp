/*
 * Parses and writes a text table with one number per line: marks, then a header line carrying a
 * code, then phrase starts. Feed may get the text in pieces of any size, because the line under
 * way is kept in members; Finish must follow the last piece to judge a line without a line end.
 * EndLine stops the parse at the first bad line and keeps the entries before it. Format produces
 * the same layout, and Replace writes such text to a path.
 */
#include "phrase/mark_file.h"

#include <charconv>

#include "platform/safe_file.h"

namespace phrase {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

MarkFile::MarkFile(uint32_t separation, uint32_t dataLength, std::vector<uint32_t>& marks,
                   std::vector<uint32_t>& phrases)
    : separation_(separation), dataLength_(dataLength), marks_(marks), phrases_(phrases) {}

// Leading space is skipped, digits add up, and the first other character ends the number, so
// "12a3" gives 12 and "abc" gives 0.
void MarkFile::Digits::Add(char c) {
  if (phase == kLeading) {
    if (IsSpace(c)) return;
    phase = kIn;
  }
  if (phase != kIn) return;
  if (IsDigit(c))
    value = value * 10u + uint32_t(c - '0');
  else
    phase = kDone;
}

void MarkFile::Add(char c) {
  // What follows the header text on its line is the code; EndLine uses code_ only if the header
  // matched.
  if (length_ < kHeader.size())
    headerSoFar_ = headerSoFar_ && c == kHeader[size_t(length_)];
  else
    code_.Add(c);
  if (length_ == 0) first_ = c;
  ++length_;
  if (c == '+' || c == '-' || c == '*' || c == '/' || c == '.') operator_ = true;
  number_.Add(c);
}

bool MarkFile::Feed(const char* data, size_t n) {
  for (size_t i = 0; i < n && !stopped_; ++i) {
    const char c = data[i];
    if (c != '\n' && c != '\r')
      Add(c);
    else if (length_ > 0)
      EndLine();  // the first line end of a run; the rest of the run adds nothing
  }
  return !stopped_;
}

void MarkFile::Finish() {
  if (!stopped_ && length_ > 0) EndLine();
}

void MarkFile::EndLine() {
  // The line's state is copied and reset first, so each return below leaves a fresh start for the
  // next line.
  const uint64_t length = length_;
  const bool header = headerSoFar_ && length >= kHeader.size();
  const bool isZero = length == 1 && first_ == '0';
  const bool anOperator = operator_;
  const uint32_t value = number_.value, code = code_.value;
  length_ = 0;
  headerSoFar_ = true;
  operator_ = false;
  number_ = {};
  code_ = {};

  // The header comes first: its length is not limited.
  if (header) {
    // Another code stops the parse without setting error_.
    if (code == separation_)
      inPhrases_ = true;
    else
      stopped_ = true;  // a table made with another separation
    return;
  }
  // Ten characters are enough for any 32-bit number. Only a lone 0 may have the value 0; "00" or
  // "abc" ends with error 4.
  if (length > 10)
    error_ = 1;
  else if (anOperator)
    error_ = 2;
  else if (value == 0 && !isZero)
    error_ = 4;
  else if (value == 0xFFFFFFFFu)
    error_ = 5;
  else
    error_ = CheckPosition(value);
  if (error_ != 0) {
    stopped_ = true;
    return;
  }
  Append(value);
}

// Equal phrase starts and a position right at dataLength_ pass; marks are not checked for order.
int MarkFile::CheckPosition(uint32_t value) const {
  if (value % 2 != 0) return 6;  // half a sample: every later sample would shift
  if (value > dataLength_) return 7;
  if (inPhrases_ && !phrases_.empty() && value < phrases_.back()) return 8;
  return 0;
}

// A phrase table whose first line is 4410 becomes 0, 4410.
void MarkFile::Append(uint32_t value) {
  if (!inPhrases_) {
    marks_.push_back(value);
    return;
  }
  // Phrase 0 starts at 0: a stored table that starts later gets that entry in front.
  if (phrases_.empty() && value != 0) phrases_.push_back(0);
  phrases_.push_back(value);
}

std::string MarkFile::Format(const std::vector<uint32_t>& marks, int32_t code,
                             const std::vector<uint32_t>& phrases) {
  std::string text;
  text.reserve((marks.size() + phrases.size()) * 9 + 32);
  char digits[16];
  auto line = [&](auto value) {
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end).append("\r\n");
  };
  for (uint32_t m : marks) line(m);
  // No line end here: the code belongs on the header's line, where Add looks for it.
  text.append(kHeader);
  line(code);
  for (uint32_t p : phrases) line(p);
  return text;
}

bool MarkFile::HasMarkName(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A bare ".mrk" has nothing before the extension and does not count; case matters.
  return name.size() > 4 && name.substr(name.size() - 4) == ".mrk";
}

int MarkFile::OpenForReading(const std::string& path) {
  // Non-blocking so that a FIFO in the file's place cannot hang the open.
  return platform::OpenForReading(path, true);
}

std::string MarkFile::SetAside(const std::string& path, std::string_view stamp) {
  return platform::MoveAside(path, path + ".damaged-" + std::string(stamp));
}

MarkFile::Replaced MarkFile::Replace(const std::string& path, std::string_view text) {
  if (!platform::MayReplace(path)) return Replaced::CannotOpen;
  platform::BesideFile file(path);
  if (!file.isOpen()) return Replaced::CannotOpen;
  // commit is reached only when both the mode and the text went in.
  if (!file.keepTargetMode() || !file.write(text) || !file.commit()) return Replaced::CannotWrite;
  return Replaced::Ok;
}

}  // namespace phrase
