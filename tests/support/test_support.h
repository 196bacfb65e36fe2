#pragma once
// Helpers shared by the tests: a temporary folder per test, WAV files built from a
// few lines of code, file reading, and the engine's reporting services wired to
// test doubles (an unexpected prompt fails the test).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_log.h"
#include "base/reporter.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/sim/scripted_prompter.h"

namespace testing_support {

// A fresh folder, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Little-endian byte building for RIFF fixtures.
class Bytes {
 public:
  Bytes& tag(std::string_view fourcc);
  Bytes& u16(uint16_t v);
  Bytes& u32(uint32_t v);
  Bytes& raw(std::string_view bytes);
  Bytes& zeros(size_t n);
  Bytes& samples(const std::vector<int16_t>& s);
  // A chunk: id, length (given, or the body's), body, pad byte when odd (pad = true).
  Bytes& chunk(std::string_view id, const Bytes& body, bool pad = true);
  Bytes& chunkWithLength(std::string_view id, uint32_t length, const Bytes& body);
  const std::string& str() const { return b_; }
  size_t size() const { return b_.size(); }

 private:
  std::string b_;
};

// The 16 PCM bytes of a format block.
Bytes FormatBlock(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);
// A complete canonical WAV file of the recording format holding samples.
std::string RecordingWav(const std::vector<int16_t>& samples);
// "RIFF" <length of body + 4> "WAVE" body.
std::string RiffWave(const Bytes& body);

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// The engine's reporting services, with the error log in dir/data and a prompter
// that fails the test on any prompt that was not expected.
struct Services {
  explicit Services(const std::string& dir);
  platform::FileShell shell;
  platform::IconvText text;
  base::c_error_log log;
  platform::ScriptedPrompter prompter;
  base::c_reporter reporter;
  std::string logPath() { return log.LogFilePath(); }
  // The log file's text, converted to UTF-8 ("" when there is none).
  std::string logText();
};

}  // namespace testing_support
