// moriva-tool record OUT.wav --seconds S [--lead-in N] [--force]: records S seconds
// from the default capture device with the recorder (limit mode, a budget of
// S x 44100 bytes, the first N buffers of 0.1 s stored as silence) and leaves a
// finished WAV file in the recording format. Ctrl-C ends the take early and keeps
// what was recorded. An existing OUT is left alone unless --force is given.

#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include "audio/rec_wave_file_operation.h"
#include "cli/audio_session.h"
#include "cli/tool.h"
#include "platform/progress.h"

namespace cli {
namespace {

constexpr double kMaxSeconds = 86400;  // a day: far inside the 4 GB a WAV file can hold

// Seconds as a decimal number ("90", "2.5"); nothing when it is not one.
std::optional<double> ParseSeconds(const std::string& text) {
  if (text.empty() || text.size() > 32) return std::nullopt;
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(text, &used);
  } catch (...) {
    return std::nullopt;
  }
  if (used != text.size() || !std::isfinite(v) || !(v > 0) || v > kMaxSeconds) return std::nullopt;
  return v;
}

int Record(ToolContext& context, const std::vector<std::string>& argv) {
  const Command& self = Commands().at("record");
  Args args(argv, {"seconds", "lead-in"}, {"force"});
  if (!args.ok()) return UsageError(context, self, args.error());
  if (args.positional().size() != 1) return UsageError(context, self, "one WAV file expected");
  if (!args.value("seconds")) return UsageError(context, self, "--seconds is required");
  auto seconds = ParseSeconds(*args.value("seconds"));
  if (!seconds)
    return UsageError(context, self, "--seconds must be a number above 0, at most 86400");
  // Whole samples: the budget is even.
  const uint32_t budget = uint32_t(std::floor(*seconds * base::kBytesPerSecond / 2)) * 2;
  if (budget == 0) return UsageError(context, self, "--seconds is shorter than one sample");
  long long leadIn = 0;
  if (auto v = args.value("lead-in")) {
    auto n = ParseInteger(*v, 0, 1000000);
    if (!n) return UsageError(context, self, "--lead-in must be a number of 0.1 s buffers");
    leadIn = *n;
  }
  const std::string& path = args.positional()[0];
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !args.flag("force")) {
    std::fprintf(
        context.err,
        "moriva-tool record: %s already exists; it is left as it is (--force replaces it)\n",
        path.c_str());
    return 1;
  }

  AudioSession session;
  std::string error;
  if (!session.open(context, AudioSession::FromContext(context), error)) {
    std::fprintf(context.err, "moriva-tool record: %s\n", error.c_str());
    return 1;
  }
  audio::c_rec_wave_file_operation recorder(context.reporter, session.audio());
  if (recorder.Rec_Init() != base::kRcOk) return 1;
  // The device first: a missing microphone must not cost an existing file.
  if (recorder.WaveInDevice_Query(platform::kDefaultDevice) != base::kRcOk) return 1;
  if (recorder.WaveFile_Open(path) != base::kRcOk) return 1;
  base::ResultCode r = recorder.WaveInDevice_Open(platform::kDefaultDevice, &session.queue());
  if (r != base::kRcOk) {
    recorder.WaveFile_Close();
    return 1;
  }

  platform::Progress& progress = context.progress;
  progress.create();
  progress.setCaption("record " + path);
  progress.setRange(0, int(budget / base::kBlockBytes) + 1);
  uint64_t lost = 0;
  bool stalled = false;
  r = recorder.RecWave(budget, 1, 1);
  platform::DeviceEvent e;
  while (r == base::kRcOk && !session.interrupted()) {
    if (!session.next(e, std::chrono::milliseconds(3000))) {
      stalled = !session.interrupted();
      break;
    }
    lost += e.lostBytes;
    uint32_t bytes = 0;
    int32_t passed = 0;
    r = recorder.Cont_RecWave_Set(e.device, e.header, bytes, passed, uint32_t(leadIn));
    if (r == base::kRcBufferNotDone) r = base::kRcOk;
    progress.stepTo(int(recorder.Get_WrittenBytes() / base::kBlockBytes));
  }
  progress.close();
  const bool complete = r == base::kRcRecEnd;
  uint32_t bytes = 0, count = 0;
  int32_t passed = 0;
  base::ResultCode stop = recorder.RecWave_Stop(bytes, passed, count);
  recorder.WaveInDevice_Close();
  base::ResultCode closed = recorder.WaveFile_Close();
  if (stalled)
    std::fprintf(context.err, "moriva-tool record: the capture device stopped answering\n");
  if (lost > 0)
    std::fprintf(context.err,
                 "moriva-tool record: %llu bytes (%.2f s) of input were lost on the way\n",
                 (unsigned long long)lost, double(lost) / base::kBytesPerSecond);
  if (closed != base::kRcOk || stop != base::kRcOk || stalled || (!complete && r != base::kRcOk))
    return 1;
  std::fprintf(context.err,
               complete ? "moriva-tool record: recorded %.1f s to %s\n"
                        : "moriva-tool record: stopped early; %.1f s kept in %s\n",
               double(recorder.Get_WrittenBytes()) / base::kBytesPerSecond, path.c_str());
  return complete ? 0 : 130;
}

RegisterCommand registration({"record", "record OUT.wav --seconds S [--lead-in N] [--force]",
                              "record S seconds from the default capture device", Record});

}  // namespace
}  // namespace cli
