/*
 * Builds the fixtures the tests stand on: temporary folders, WAV images assembled byte by byte,
 * whole-file reads and writes, and a wired set of reporting services. The byte builder's methods
 * return the builder itself, so calls chain, and the larger WAV helpers nest finished bodies
 * inside chunks whose lengths come from those bodies.
 */
#include "support/test_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace testing_support {

TempDir::TempDir() {
  const char* base = std::getenv("MORIVA_TEST_TMP");
  std::string root = base && *base ? base : "/tmp";
  std::filesystem::create_directories(root);
  std::string pattern = root + "/moriva-test-XXXXXX";
  // mkdtemp replaces the six X's inside pattern itself, so path_ is set only afterwards, from the
  // final name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files and folders made by a test must not stop the clean-up.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

// Longer ids are cut to four bytes but shorter ones are not padded, so callers must pass four.
Bytes& Bytes::tag(std::string_view fourcc) {
  b_.append(fourcc.substr(0, 4));
  return *this;
}
Bytes& Bytes::u16(uint16_t v) {
  b_ += char(v & 0xFF);
  b_ += char(v >> 8);
  return *this;
}
Bytes& Bytes::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) b_ += char((v >> (8 * i)) & 0xFF);
  return *this;
}
Bytes& Bytes::raw(std::string_view bytes) {
  b_.append(bytes);
  return *this;
}
Bytes& Bytes::zeros(size_t n) {
  b_.append(n, '\0');
  return *this;
}
// The cast keeps the bit pattern: -2 becomes 0xFFFE, stored as FE FF.
Bytes& Bytes::samples(const std::vector<int16_t>& s) {
  for (int16_t v : s) u16(uint16_t(v));
  return *this;
}
// The length leaves out the pad byte: a 3-byte body records 3 but takes 8 + 3 + 1 = 12 bytes.
Bytes& Bytes::chunk(std::string_view id, const Bytes& body, bool pad) {
  tag(id).u32(uint32_t(body.size())).raw(body.str());
  if (pad && (body.size() & 1)) b_ += '\0';
  return *this;
}
Bytes& Bytes::chunkWithLength(std::string_view id, uint32_t length, const Bytes& body) {
  return tag(id).u32(length).raw(body.str());
}

Bytes FormatBlock(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  Bytes b;
  uint16_t align = uint16_t(channels * bits / 8);
  b.u16(tag).u16(channels).u32(rate).u32(rate * align).u16(align).u16(bits);
  return b;
}

std::string RiffWave(const Bytes& body) {
  Bytes b;
  b.tag("RIFF").u32(uint32_t(body.size() + 4)).tag("WAVE").raw(body.str());
  return b.str();
}

// Three samples give a 24-byte format chunk and a 14-byte data chunk, so the RIFF length is 38 + 4
// = 42 and the file 50 - 4 = 46 bytes.
std::string RecordingWav(const std::vector<int16_t>& samples) {
  Bytes body;
  body.chunk("fmt ", FormatBlock(1, 1, 22050, 16));
  body.chunk("data", Bytes().samples(samples));
  return RiffWave(body);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened yields "", just like an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

Services::Services(const std::string& dir)
    : shell(platform::FileShell::Folders{dir + "/documents", dir + "/data", dir + "/tmp",
                                         dir + "/program", dir + "/trash"}),
      log(shell, text),
      prompter([](const platform::Prompt& p) { ADD_FAILURE() << "unexpected prompt: " << p.text; }),
      reporter(log, prompter) {
  std::filesystem::create_directories(dir + "/documents");
  std::filesystem::create_directories(dir + "/data");
  std::filesystem::create_directories(dir + "/program");
}

std::string Services::logText() {
  std::string path = logPath();
  if (!std::filesystem::exists(path)) return {};
  return text.fromCp932(ReadFile(path));
}

}  // namespace testing_support
