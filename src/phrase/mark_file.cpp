#include "phrase/mark_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "platform/riff_file.h"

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
    if (code == separation_)
      inPhrases_ = true;
    else
      stopped_ = true;  // a table made with another separation
    return;
  }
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

int MarkFile::CheckPosition(uint32_t value) const {
  if (value % 2 != 0) return 6;  // half a sample: every later sample would shift
  if (value > dataLength_) return 7;
  if (inPhrases_ && !phrases_.empty() && value < phrases_.back()) return 8;
  return 0;
}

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
  text.append(kHeader);
  line(code);
  for (uint32_t p : phrases) line(p);
  return text;
}

bool MarkFile::HasMarkName(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.size() > 4 && name.substr(name.size() - 4) == ".mrk";
}

int MarkFile::OpenForReading(const std::string& path) {
  // Non-blocking so that a FIFO in the file's place cannot hang the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string MarkFile::SetAside(const std::string& path, std::string_view stamp) {
  const std::string base = path + ".damaged-" + std::string(stamp);
  for (int n = 1; n <= 100; ++n) {
    const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
    // renameat2 with RENAME_NOREPLACE never replaces a file that appeared meanwhile;
    // where the file system cannot do that, a hard link followed by the unlink can't.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return target;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return "";
    if (::link(path.c_str(), target.c_str()) == 0) {
      if (::unlink(path.c_str()) == 0) return target;
      ::unlink(target.c_str());
      return "";
    }
    if (errno != EEXIST) return "";
  }
  return "";
}

MarkFile::Replaced MarkFile::Replace(const std::string& path, std::string_view text) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && (!S_ISREG(st.st_mode) || ::access(path.c_str(), W_OK) != 0))
    return Replaced::CannotOpen;

  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Replaced::CannotOpen;
  if (exists) (void)::fchmod(fd, st.st_mode & 07777);

  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0)
      ok = false;
    else
      done += size_t(w);
  }
  ok = ok && ::fdatasync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return Replaced::CannotWrite;
  }
  platform::SyncFolder(folder);  // the new name is in place; this only makes it durable
  return Replaced::Ok;
}

}  // namespace phrase
