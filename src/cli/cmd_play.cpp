// moriva-tool play FILE.wav [--from BYTES] [--to BYTES] [--speed T]: plays a byte
// range of the data through the default playback device with the player, showing
// its progress on stderr, and returns when the range has been played (Ctrl-C stops
// it). BYTES are offsets into the data chunk, in whole sample frames.

#include <cstdio>

#include "audio/play_wave_file_operation.h"
#include "base/reporter.h"
#include "cli/audio_session.h"
#include "cli/tool.h"
#include "platform/progress.h"

namespace cli {
namespace {

// Every option is checked before the file or the device is opened; only the range check must wait,
// since it needs the data length. After PlayWave starts the range, the loop passes each device
// event from the session to Cont_PlayWave until the player stops playing. Gives 2 for wrong usage,
// 1 for a failure, 130 when stopped by a signal, else 0.
int Play(ToolContext& context, const std::vector<std::string>& argv) {
  const Command& self = Commands().at("play");
  Args args(argv, {"from", "to", "speed"}, {});
  if (!args.ok()) return UsageError(context, self, args.error());
  if (args.positional().size() != 1) return UsageError(context, self, "one WAV file expected");
  const std::string& path = args.positional()[0];
  long long speed = 2;
  if (auto v = args.value("speed")) {
    auto t = ParseInteger(*v, 1, 7);
    if (!t) return UsageError(context, self, "--speed must be 1 to 7");
    speed = *t;
  }
  // An empty to means the end of the data, which is not known yet. from has a value from here on,
  // because a failed parse returns at once.
  std::optional<long long> from = 0, to;
  if (auto v = args.value("from")) {
    // The upper bound keeps both offsets inside 32 bits, so the casts to uint32_t below lose
    // nothing.
    from = ParseInteger(*v, 0, UINT32_MAX - 1);
    if (!from) return UsageError(context, self, "--from must be a byte offset");
  }
  if (auto v = args.value("to")) {
    to = ParseInteger(*v, 0, UINT32_MAX - 1);
    if (!to) return UsageError(context, self, "--to must be a byte offset");
  }

  if (std::string why = NotARegularFile(path); !why.empty()) {
    std::fprintf(context.err, "moriva-tool play: %s\n", why.c_str());
    return 1;
  }
  AudioSession session;
  std::string error;
  if (!session.open(context, AudioSession::FromContext(context), error)) {
    std::fprintf(context.err, "moriva-tool play: %s\n", error.c_str());
    return 1;
  }
  audio::c_play_wave_file_operation player(context.reporter, session.audio(), context.shell);
  base::ResultCode r = player.Play_Init();
  if (r == base::kRcOk) r = player.WaveFile_Open(path, 0);
  // A file in another format is played too, so the checks and the time below go by the format of
  // the player, not by the recording format.
  if (r == base::kRcNotRecordingFormat) r = base::kRcOk;
  if (r != base::kRcOk) return 1;

  const uint32_t length = player.m_DataLength;
  // A block size of 0 would make the remainders below divide by zero; with 1 every offset counts
  // as whole.
  const uint32_t frame = player.m_Format.blockAlign ? player.m_Format.blockAlign : 1;
  const uint32_t end = to ? uint32_t(*to) : length;
  std::string bad;
  // These tests also guard the later subtraction: once they pass, from <= end <= length, so end -
  // from cannot wrap. With 1000 bytes of data and frames of 2, --from 1000 passes as an empty
  // range, 1002 is past the end and 3 is not a whole frame.
  if (*from > length)
    bad = "--from " + std::to_string(*from) + " is past the end of the data (" +
          std::to_string(length) + " bytes)";
  else if (end > length)
    bad = "--to " + std::to_string(end) + " is past the end of the data (" +
          std::to_string(length) + " bytes)";
  else if (end < *from)
    bad = "--to must not be before --from";
  else if (*from % frame || end % frame)
    bad =
        "--from and --to must be whole sample frames (multiples of " + std::to_string(frame) + ")";
  if (!bad.empty()) {
    player.WaveFile_Close();
    return UsageError(context, self, bad);
  }

  r = player.WaveOutDevice_Query(platform::kDefaultDevice);
  if (r == base::kRcOk)
    r = player.WaveOutDevice_Open(platform::kDefaultDevice, &session.queue(), int32_t(speed));
  if (r != base::kRcOk) {
    player.WaveFile_Close();
    return 1;
  }

  platform::Progress& progress = context.progress;
  // Rounds up, so a last part block counts as one: a range one byte longer than a block gives 2,
  // an empty range 0.
  const uint32_t blocks = (end - uint32_t(*from) + base::kBlockBytes - 1) / base::kBlockBytes;
  progress.create();
  progress.setCaption("play " + path);
  progress.setRange(0, int(blocks));
  uint32_t played = 0;
  r = player.PlayWave(uint32_t(*from), to ? end : audio::kToDataEnd, 0, audio::kNoBeep);
  // An end reported at once is a success; the loop then asks the play status whether there is
  // anything to wait for.
  if (r == base::kRcPlayEnd) r = base::kRcOk;
  bool stalled = false;
  platform::DeviceEvent e;
  while (r == base::kRcOk && player.Get_Play_Status() == base::kRcPlaying &&
         !session.interrupted()) {
    // No event can mean a signal or three seconds of silence from the device. The signal is asked
    // about first, so Ctrl-C is not reported as a stalled device.
    if (!session.next(e, std::chrono::milliseconds(3000))) {
      if (session.interrupted()) break;
      stalled = true;
      break;
    }
    uint32_t step = 0;
    r = player.Cont_PlayWave(e.device, e.header, false, step);
    if (r == base::kRcOk || r == base::kRcPlayEnd) {
      // Only a call that sets step counts as a played block. The cap holds the bar at its range
      // even if more blocks are counted.
      if (step) progress.stepTo(int(std::min(++played, blocks)));
      r = base::kRcOk;
    } else if (r == base::kRcBufferNotDone) {
      // A buffer that is not done yet is no failure: the event is passed over without counting,
      // and the loop waits for the next one.
      r = base::kRcOk;
    }
  }
  progress.close();
  // Taken before the reset below, while the status still tells whether the range was being played.
  // A signal that comes after the end therefore gives 0, not 130.
  const bool interrupted = session.interrupted() && player.Get_Play_Status() == base::kRcPlaying;
  // This closing down runs for every way out of the loop, and the results are judged only
  // afterwards, so no early return skips a step.
  player.Play_Reset();
  player.WaveOutDevice_Close();
  player.WaveFile_Close();
  const bool written = session.finishPlayed();
  if (stalled) {
    std::fprintf(context.err, "moriva-tool play: the playback device stopped answering\n");
    return 1;
  }
  if (!written) {
    std::fprintf(context.err, "moriva-tool play: MORIVA_SIM_OUTPUT could not be written\n");
    return 1;
  }
  if (r != base::kRcOk) return 1;
  // Whole blocks are counted, but the last may be part filled: for a range of 2.5 blocks, 3 played
  // blocks are cut to 2.5. The product is taken in 64 bits so it cannot overflow, and a byte rate
  // of 0 is replaced to avoid dividing by it.
  const double seconds =
      double(std::min<uint64_t>(uint64_t(played) * base::kBlockBytes, end - uint32_t(*from))) /
      double(player.m_Format.avgBytesPerSec ? player.m_Format.avgBytesPerSec
                                            : base::kBytesPerSecond);
  std::fprintf(context.err, "moriva-tool play: %s %.1f s of %s\n",
               interrupted ? "stopped after" : "played", seconds, path.c_str());
  return interrupted ? 130 : 0;
}

RegisterCommand registration({"play", "play FILE.wav [--from BYTES] [--to BYTES] [--speed T]",
                              "play a byte range through the default playback device", Play});

}  // namespace
}  // namespace cli
