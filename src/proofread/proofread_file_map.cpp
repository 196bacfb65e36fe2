/*
 * Passes short texts between windows through a named shared block guarded by a named mutex. A
 * sender writes its text into the block and then posts a message whose two parameters tell what
 * was sent; the receiver calls the matching Read method. The block holds one text, the latest
 * written. OpenBridge() must succeed first, since it supplies the message number and Write() and
 * Read() refuse to work without it.
 */
#include "proofread/proofread_file_map.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/shared_block.h"

namespace proofread {

CProofreadFileMap::CProofreadFileMap(platform::SharedBlock& block, platform::NamedMutex& mutex)
    : m_Block(block), m_Mutex(mutex) {}

CProofreadFileMap::~CProofreadFileMap() { CloseBridge(); }

// Closes an earlier bridge first, so it can be called again. Both the block and the mutex are
// required; if either fails, both are closed.
bool CProofreadFileMap::OpenBridge(uint32_t timeMsg) {
  CloseBridge();
  m_TimeMsg = timeMsg;
  // A smaller block is refused because Read() always copies kBlockSize bytes.
  const bool block = m_Block.open(kBlockName, kBlockSize) && m_Block.size() >= kBlockSize;
  const bool mutex = m_Mutex.open(kMutexName);
  m_Open = block && mutex;
  if (!m_Open) {
    m_Block.close();
    m_Mutex.close();
  }
  return m_Open;
}

void CProofreadFileMap::CloseBridge() {
  if (!m_Open) return;
  m_Open = false;
  m_Block.close();
  m_Mutex.close();
}

std::string CProofreadFileMap::FormatSeconds(double seconds) {
  if (!std::isfinite(seconds)) seconds = 0;
  char buffer[64];
  // Locale-free: a desktop's decimal comma never reaches the block.
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 6);
  // Reached when the digits do not fit into the buffer.
  if (ec != std::errc()) return "0.000000";
  return std::string(buffer, end);
}

// Accepts a minus sign, as a shift can be negative. from_chars takes no plus sign, so one is
// skipped by hand. On failure seconds keeps its value.
bool CProofreadFileMap::ParseSeconds(const std::string& text, double& seconds) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  auto [stop, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
  if (ec != std::errc() || stop != end || begin == end || !std::isfinite(value)) return false;
  seconds = value;
  return true;
}

std::string CProofreadFileMap::FormatPathTime(const std::string& path, double seconds) {
  return path + "|" + FormatSeconds(seconds);
}

std::string CProofreadFileMap::FormatRangeChange(double start, double end, double shift) {
  return FormatSeconds(start) + "|" + FormatSeconds(end) + "|" + FormatSeconds(shift);
}

bool CProofreadFileMap::Write(const std::string& text) {
  if (!m_Open || !m_Block.data()) return false;
  // The extra byte is for the terminator. A zero inside the text would make the reader stop early.
  if (text.size() + 1 > kBlockSize || text.find('\0') != std::string::npos) return false;
  if (!m_Mutex.lock()) return false;
  std::memcpy(m_Block.data(), text.data(), text.size());
  // Written under the same lock, so a reader never sees the new text run on into the rest of a
  // longer old one.
  m_Block.data()[text.size()] = 0;
  m_Mutex.unlock();
  return true;
}

// Gives an empty string when the bridge is closed or the lock fails, just as for an empty text.
std::string CProofreadFileMap::Read() {
  if (!m_Open || !m_Block.data()) return {};
  char copy[kBlockSize];
  if (!m_Mutex.lock()) return {};
  // Only the copy is made under the lock; the search for the terminator works on the local bytes.
  std::memcpy(copy, m_Block.data(), kBlockSize);
  m_Mutex.unlock();
  // The other side may have left no terminator: never read past the block.
  return std::string(copy, strnlen(copy, kBlockSize));
}

bool CProofreadFileMap::Send(TimeMessageTarget* window, const std::string& text, int32_t wParam,
                             int32_t lParam) {
  if (!window) return false;
  // The text must be in place before the message goes out, and a failed write posts nothing.
  if (!Write(text)) return false;
  window->PostTimeMessage(m_TimeMsg, wParam, lParam);
  return true;
}

bool CProofreadFileMap::SendPath(TimeMessageTarget* window, const std::string& path) {
  // Message parameter 2 announces a path; the second parameter tells whether a time follows it (1)
  // or not (0).
  return Send(window, path, 2, 0);
}

bool CProofreadFileMap::SendPathTime(TimeMessageTarget* window, const std::string& path,
                                     double seconds) {
  return Send(window, FormatPathTime(path, seconds), 2, 1);
}

bool CProofreadFileMap::SendRangeChange(TimeMessageTarget* window, double start, double end,
                                        double shift) {
  return Send(window, FormatRangeChange(start, end, shift), 3, 0);
}

bool CProofreadFileMap::SendJump(TimeMessageTarget* frame, const std::string& path,
                                 double seconds) {
  return Send(frame, FormatPathTime(path, seconds), 0, 0);
}

// The mode travels in the message itself, so neither the block nor an open bridge is needed, only
// the message number given to OpenBridge().
bool CProofreadFileMap::SendMode(TimeMessageTarget* frame, int32_t mode) {
  if (!frame) return false;
  frame->PostTimeMessage(m_TimeMsg, 1, mode);
  return true;
}

std::string CProofreadFileMap::ReadPath() { return Read(); }

bool CProofreadFileMap::ReadPathTime(std::string& path, double& seconds) {
  const std::string text = Read();
  path.clear();
  seconds = 0;
  // The number follows the last '|': a '|' inside a file name stays in the path.
  const size_t bar = text.rfind('|');
  // "a|b.wav|12.500000" gives the path "a|b.wav" and 12.5 seconds. On failure the path stays empty
  // and seconds 0.
  if (bar == std::string::npos || !ParseSeconds(text.substr(bar + 1), seconds)) return false;
  path = text.substr(0, bar);
  return true;
}

bool CProofreadFileMap::ReadRangeChange(double& start, double& end, double& shift) {
  const std::string text = Read();
  start = end = shift = 0;
  const size_t a = text.find('|');
  // Without a first bar, a + 1 would wrap round to 0, so the search is skipped. Exactly two bars
  // are accepted.
  const size_t b = a == std::string::npos ? a : text.find('|', a + 1);
  if (b == std::string::npos || text.find('|', b + 1) != std::string::npos) return false;
  // Parsed into locals first, so a bad third number leaves all three results at 0 rather than half
  // filled.
  double s = 0, e = 0, d = 0;
  if (!ParseSeconds(text.substr(0, a), s) || !ParseSeconds(text.substr(a + 1, b - a - 1), e) ||
      !ParseSeconds(text.substr(b + 1), d))
    return false;
  start = s;
  end = e;
  shift = d;
  return true;
}

}  // namespace proofread
