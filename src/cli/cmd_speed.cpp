// moriva-tool speed --type T IN.wav OUT.wav: the exact sample stream the player
// hands to the playback device when it plays IN from its start to its end at speed
// type T (1 x0.75, 2 x1.00, 3 x1.25, 4 x1.50, 5 x1.75, 6 x2.00, 7 x2.00 line output),
// written to OUT in the device's format. The player runs against a simulated device
// on a manual clock, so this takes no longer than the computing does.

#include <cstdio>
#include <sys/stat.h>

#include "audio/play_wave_file_operation.h"
#include "cli/audio_session.h"
#include "cli/tool.h"

namespace cli {
namespace {

int Speed(ToolContext& context, const std::vector<std::string>& argv) {
  const Command& self = Commands().at("speed");
  Args args(argv, {"type"}, {"force"});
  if (!args.ok()) return UsageError(context, self, args.error());
  if (args.positional().size() != 2)
    return UsageError(context, self, "IN.wav and OUT.wav expected");
  if (!args.value("type")) return UsageError(context, self, "--type is required");
  auto type = ParseInteger(*args.value("type"), 1, 7);
  if (!type) return UsageError(context, self, "--type must be 1 to 7");
  const std::string& in = args.positional()[0];
  const std::string& out = args.positional()[1];
  if (std::string why = NotARegularFile(in); !why.empty()) {
    std::fprintf(context.err, "moriva-tool speed: %s\n", why.c_str());
    return 1;
  }
  struct stat inSt {
  }, outSt{};
  const bool outExists = ::stat(out.c_str(), &outSt) == 0;
  if (outExists && ::stat(in.c_str(), &inSt) == 0 && inSt.st_dev == outSt.st_dev &&
      inSt.st_ino == outSt.st_ino) {
    std::fprintf(context.err, "moriva-tool speed: OUT.wav is IN.wav; it is left as it is\n");
    return 1;
  }
  if (outExists && !args.flag("force")) {
    std::fprintf(
        context.err,
        "moriva-tool speed: %s already exists; it is left as it is (--force replaces it)\n",
        out.c_str());
    return 1;
  }

  // Written beside OUT under a unique name and renamed into place, so OUT is never
  // left half written and no other file (IN least of all) is ever written or removed.
  platform::BesideFile partFile = CreateOutputBeside(out, {in});
  const std::string part = partFile.path();
  if (!partFile.isOpen()) {
    std::fprintf(context.err, "moriva-tool speed: cannot create a file beside %s\n", out.c_str());
    return 1;
  }
  AudioSession session;
  AudioSession::Settings settings;
  settings.backend = "sim";
  settings.manualClock = true;
  settings.playedPath = part;
  std::string error;
  if (!session.open(context, settings, error)) {
    std::fprintf(context.err, "moriva-tool speed: %s\n", error.c_str());
    return 1;
  }
  bool ok = false;
  {
    audio::c_play_wave_file_operation player(context.reporter, session.audio(), context.shell);
    base::ResultCode r = player.Play_Init();
    if (r == base::kRcOk) r = player.WaveFile_Open(in, 0);
    if (r == base::kRcNotRecordingFormat) r = base::kRcOk;
    if (r == base::kRcOk) r = player.WaveOutDevice_Query(platform::kDefaultDevice);
    if (r == base::kRcOk)
      r = player.WaveOutDevice_Open(platform::kDefaultDevice, &session.queue(), int32_t(*type));
    if (r == base::kRcOk) {
      // The device format is known once it is open: an empty file still gets it.
      DeviceWav empty;
      platform::PcmFormat format = player.m_hWaveOut->format();
      ok = empty.open(part, format) && empty.finish();
      r = player.PlayWave(0, audio::kToDataEnd, 0, audio::kNoBeep);
      if (r == base::kRcPlayEnd) r = base::kRcOk;
      platform::DeviceEvent e;
      while (r == base::kRcOk && player.Get_Play_Status() == base::kRcPlaying &&
             !session.interrupted()) {
        if (!session.next(e, std::chrono::milliseconds(1000))) {
          std::fprintf(context.err, "moriva-tool speed: the device stopped handing buffers back\n");
          r = base::kRcFailed;
          break;
        }
        uint32_t step = 0;
        r = player.Cont_PlayWave(e.device, e.header, false, step);
        if (r == base::kRcPlayEnd || r == base::kRcBufferNotDone) r = base::kRcOk;
      }
      player.Play_Reset();
      player.WaveOutDevice_Close();
    }
    player.WaveFile_Close();
    ok = ok && r == base::kRcOk;
  }
  ok = session.finishPlayed() && ok;
  const bool interrupted = session.interrupted();
  if (interrupted) {
    std::fprintf(context.err, "moriva-tool speed: interrupted; %s is left as it was\n",
                 out.c_str());
    ok = false;
  }
  if (ok && !partFile.commit()) {
    std::fprintf(context.err, "moriva-tool speed: cannot write %s\n", out.c_str());
    ok = false;
  }
  return ok ? 0 : interrupted ? 130 : 1;
}

RegisterCommand registration({"speed", "speed --type T [--force] IN.wav OUT.wav",
                              "write what the player plays of IN at speed type T (1..7)", Speed});

}  // namespace
}  // namespace cli
