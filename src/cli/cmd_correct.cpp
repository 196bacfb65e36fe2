// moriva-tool correct: a WAV file through the voice-correction filter, calibrated
// first from a room-noise recording and a speech recording when they are given.
// The filter's DC history starts empty and lives in memory only: the user's
// settings are never read or written.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/wave_format.h"
#include "base/wave_layout.h"
#include "base/wave_writer.h"
#include "cli/tool.h"
#include "correction/rb_filter.h"
#include "platform/posix/memory_registry.h"
#include "platform/riff_file.h"

namespace cli {
namespace {

using correction::RBFilter;

// The file is read and written in runs of this many buffers.
constexpr uint32_t kRunBytes = 100 * base::kBlockBytes;

// A recording-format WAV file opened for reading, positioned at its first sample.
struct WaveInput {
  std::string path;
  platform::RiffFile file;
  uint32_t unread = 0;         // sample bytes not yet read from the file (whole samples)
  std::vector<uint8_t> ahead;  // bytes read but not yet handed out, from pos
  size_t pos = 0;
};

void Fail(ToolContext& context, const std::string& message) {
  std::fprintf(context.err, "moriva-tool correct: %s\n", message.c_str());
}

bool OpenInput(ToolContext& context, const std::string& path, WaveInput& input) {
  input.path = path;
  if (std::string why = NotARegularFile(path); !why.empty()) {
    Fail(context, why);
    return false;
  }
  if (input.file.open(path, platform::OpenMode::Read) != platform::kRiffOk) {
    Fail(context, "cannot open " + path);
    return false;
  }
  base::WaveLayout layout;
  base::ResultCode code = base::ReadWaveLayout(input.file, layout);
  if (code == base::kRcNotRecordingFormat) {
    Fail(context, path + " is not mono 22050 Hz 16-bit PCM");
    return false;
  }
  if (code != base::kRcOk) {
    Fail(context, path + ": " + std::string(base::ResultMessage(code)) + " (code " +
                      std::to_string(code) + ")");
    return false;
  }
  input.unread = layout.dataLength & ~1u;
  if (layout.dataLength % 2 != 0)
    std::fprintf(context.err, "moriva-tool correct: %s: the odd last byte is ignored\n",
                 path.c_str());
  return true;
}

// Reads the next buffer (4410 bytes, the last one shorter) into header; false on a
// read error. A header of length 0 means the end.
bool NextBuffer(ToolContext& context, WaveInput& input, platform::WaveHeader& header) {
  if (input.pos == input.ahead.size()) {
    const uint32_t n = std::min(input.unread, kRunBytes);
    input.ahead.resize(n);
    input.pos = 0;
    if (n > 0 && input.file.read(input.ahead.data(), int32_t(n)) != int32_t(n)) {
      Fail(context, "cannot read " + input.path);
      return false;
    }
    input.unread -= n;
  }
  const size_t n = std::min<size_t>(input.ahead.size() - input.pos, base::kBlockBytes);
  if (n > 0) std::memcpy(header.data, input.ahead.data() + input.pos, n);
  input.pos += n;
  header.bufferLength = uint32_t(n);
  return true;
}

// Feeds every buffer of the file to measure (MeasureNoise or MeasureSpeech).
bool Measure(ToolContext& context, RBFilter& filter, WaveInput& input,
             int (RBFilter::*measure)(const platform::WaveHeader*), const char* what) {
  uint8_t data[base::kBlockBytes];
  platform::WaveHeader header;
  header.data = data;
  for (;;) {
    if (!NextBuffer(context, input, header)) return false;
    if (header.bufferLength == 0) return true;
    if (int r = (filter.*measure)(&header); r != 0) {
      Fail(context, std::string("the filter failed (") + std::to_string(r) +
                        ") while measuring the " + what);
      return false;
    }
  }
}

std::optional<double> ParseNumber(const std::string& text) {
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Runs IN through Process into the WAV file at temp; every reported byte is written.
bool Correct(ToolContext& context, RBFilter& filter, WaveInput& input, const std::string& temp) {
  base::WaveOut out;
  if (int r = base::CreateEmptyWave(temp, out); r != 0) {
    Fail(context, "cannot create the output file (file error " + std::to_string(r) + ")");
    return false;
  }
  uint8_t data[base::kBlockBytes];
  platform::WaveHeader header;
  header.data = data;
  std::vector<uint8_t> written;  // corrected bytes not yet written
  written.reserve(kRunBytes + base::kBlockBytes);
  bool more = true;
  while (more) {
    if (Interrupted()) {
      Fail(context, "interrupted; the output file is left as it was");
      out.file.close();
      return false;
    }
    if (!NextBuffer(context, input, header)) {
      out.file.close();
      return false;
    }
    more = header.bufferLength > 0;  // the empty buffer at the end flushes the delay
    int peak = 0;
    if (int r = filter.Process(&header, &header, peak); r != 0) {
      Fail(context, "the filter failed (" + std::to_string(r) + ")");
      out.file.close();
      return false;
    }
    written.insert(written.end(), data, data + header.bufferLength);
    if (written.size() < kRunBytes && more) continue;
    if (!written.empty() &&
        out.file.write(written.data(), int32_t(written.size())) != int32_t(written.size())) {
      Fail(context, "cannot write the output file (disk full?)");
      out.file.close();
      return false;
    }
    written.clear();
  }
  if (int r = base::FinishWave(out); r != 0) {
    Fail(context, "cannot finish the output file (file error " + std::to_string(r) + ")");
    return false;
  }
  return true;
}

int CorrectCommand(ToolContext& context, const std::vector<std::string>& argv) {
  const Command& self = Commands().at("correct");
  Args args(argv, {"target", "gate", "dynamics", "limiter", "noise", "speech"}, {});
  if (!args.ok()) return UsageError(context, self, args.error());
  if (args.positional().size() != 2)
    return UsageError(context, self, "IN.wav and OUT.wav expected");
  const std::string& inPath = args.positional()[0];
  const std::string& outPath = args.positional()[1];

  struct Setting {
    const char* option;
    int (RBFilter::*set)(double);
    double value;
    const char* range;
  } settings[] = {
      {"target", &RBFilter::SetTarget, -6, "-90..0 dB"},
      {"gate", &RBFilter::SetNoiseGate, 50, "0..100 %"},
      {"dynamics", &RBFilter::SetDynamics, 100, "0..200 %"},
      {"limiter", &RBFilter::SetLimiter, 100, "0..100 %"},
  };
  for (Setting& s : settings) {
    if (auto text = args.value(s.option)) {
      auto v = ParseNumber(*text);
      if (!v)
        return UsageError(context, self,
                          std::string("--") + s.option + " needs a number, not '" + *text + "'");
      s.value = *v;
    }
  }

  WaveInput input, noise, speech;
  if (!OpenInput(context, inPath, input)) return 1;
  auto noisePath = args.value("noise"), speechPath = args.value("speech");
  if (noisePath && !OpenInput(context, *noisePath, noise)) return 1;
  if (speechPath && !OpenInput(context, *speechPath, speech)) return 1;
  std::vector<std::string> sources{inPath};
  if (noisePath) sources.push_back(*noisePath);
  if (speechPath) sources.push_back(*speechPath);
  for (const std::string& source : sources) {
    if (SameFile(source, outPath)) {
      Fail(context, outPath + " is also an input; choose another output file");
      return 1;
    }
  }

  platform::MemoryRegistry registry;  // a history of this run only
  RBFilter filter(registry);
  if (int r = filter.Open(); r != 0) {
    Fail(context, "the filter could not be opened (" + std::to_string(r) + ")");
    return 1;
  }
  for (const Setting& s : settings) {
    if ((filter.*s.set)(s.value) != 0) {
      return UsageError(context, self,
                        std::string("--") + s.option + " must lie within " + s.range);
    }
  }
  if (noisePath && !Measure(context, filter, noise, &RBFilter::MeasureNoise, "noise")) return 1;
  if (speechPath) {
    if (int r = filter.ClearDCHistory(); r != 0) {
      Fail(context, "the filter failed (" + std::to_string(r) + ")");
      return 1;
    }
    if (!Measure(context, filter, speech, &RBFilter::MeasureSpeech, "speech")) return 1;
  }
  std::fprintf(context.out, "noise_threshold_db=%.6f\ndc_history_count=%d\ndc_history_mean=%.6f\n",
               filter.GetNoiseThresholdDb(), filter.GetDCHistoryCount(), filter.GetDCHistoryMean());
  std::fflush(context.out);

  // The output is written beside OUT under a unique name and renamed over it only
  // when complete; no input is ever written or removed.
  platform::BesideFile temp = CreateOutputBeside(outPath, sources);
  if (!temp.isOpen()) {
    Fail(context, "cannot create a file beside " + outPath);
    return 1;
  }
  CatchInterrupts();
  if (!Correct(context, filter, input, temp.path())) return Interrupted() ? 130 : 1;
  if (!temp.commit()) {
    Fail(context, "cannot replace " + outPath);
    return 1;
  }
  filter.Close();
  return 0;
}

RegisterCommand registration(
    {"correct",
     "correct [--target DB] [--gate PCT] [--dynamics PCT] [--limiter PCT] [--noise NOISE.wav] "
     "[--speech SPEECH.wav] IN.wav OUT.wav",
     "run a WAV file through the voice-correction filter (key=value lines)", CorrectCommand});

}  // namespace
}  // namespace cli
