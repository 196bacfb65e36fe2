#include "platform/posix/iconv_text.h"

#include <cerrno>
#include <iconv.h>

namespace platform {
namespace {

// Length of the UTF-8 sequence that starts with byte b (1 for a stray byte).
size_t Utf8Length(unsigned char b) {
  if (b >= 0xF0 && b < 0xF8) return 4;
  if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
  if (b >= 0xC0) return 2;
  return 1;
}

// Converts in whole, replacing what cannot be converted: skip decides how many
// input bytes an invalid sequence spans, replacement is written in its place.
std::string Convert(const char* to, const char* from, std::string_view in,
                    size_t (*skip)(std::string_view rest), std::string_view replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.reserve(in.size() * 2 + 8);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char chunk[512];
  while (srcLeft > 0) {
    char* dst = chunk;
    size_t dstLeft = sizeof chunk;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(chunk, size_t(dst - chunk));
    if (r == size_t(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: an unconvertible or truncated sequence.
      size_t n = skip(std::string_view(src, srcLeft));
      if (n > srcLeft) n = srcLeft;
      src += n;
      srcLeft -= n;
      out.append(replacement);
    }
  }
  char* dst = chunk;
  size_t dstLeft = sizeof chunk;
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(chunk, size_t(dst - chunk));
  iconv_close(cd);
  return out;
}

size_t SkipUtf8(std::string_view rest) {
  return rest.empty() ? 0 : Utf8Length(static_cast<unsigned char>(rest[0]));
}

size_t SkipCp932(std::string_view rest) {
  if (rest.empty()) return 0;
  auto b = static_cast<unsigned char>(rest[0]);
  bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  return (lead && rest.size() >= 2) ? 2 : 1;
}

}  // namespace

std::string IconvText::toCp932(std::string_view utf8) const {
  return Convert("CP932", "UTF-8", utf8, SkipUtf8, "?");
}

std::string IconvText::fromCp932(std::string_view cp932) const {
  return Convert("UTF-8", "CP932", cp932, SkipCp932, "\xEF\xBF\xBD");
}

}  // namespace platform
