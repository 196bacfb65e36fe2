/*
 * Selects a backend name and builds the devices for it. Requested() takes the name from the
 * arguments or the environment, and Make() turns it into an AudioChoice holding either an audio
 * system or an error. A name other than "pulse" or "sim" behaves like an empty one: PulseAudio is
 * tried first, then the simulation. An explicit "pulse" never falls back.
 */
#include "app/audio_choice.h"

#include <cstdlib>

#include "base/error_log.h"
#include "base/reporter.h"
#include "base/wave_file_view.h"
#include "platform/prompter.h"
#include "platform/sim/pcm_file_source.h"
#include "platform/sim/sim_audio_system.h"

namespace app {
namespace {

// Reads MORIVA_SIM_INPUT without showing anything: start-up reports the failure.
class SilentPrompter final : public platform::Prompter {
 public:
  platform::Answer ask(const platform::Prompt& p) override { return p.defaultAnswer; }
};

}  // namespace

std::string AudioChoice::Requested(std::vector<std::string>& args) {
  std::string backend;
  for (auto it = args.begin(); it != args.end();) {
    // Every match is removed and the last one wins: "--audio=pulse --audio=sim" gives "sim". An
    // empty value leaves the choice to MORIVA_AUDIO.
    if (it->rfind("--audio=", 0) == 0) {
      backend = it->substr(8);
      it = args.erase(it);
    } else {
      ++it;
    }
  }
  if (backend.empty())
    if (const char* env = std::getenv("MORIVA_AUDIO"); env && *env) backend = env;
  return backend;
}

AudioChoice AudioChoice::Make(const std::string& backend, base::c_error_log& log) {
  AudioChoice choice;
  platform::AudioOptions options;
  // The callback holds log by reference, so log must outlive any devices that keep the callback.
  options.log = [&log](std::string_view source, std::string_view text) {
    log.Write_ErrorLog(source, "audio device", text);
  };
  if (backend != "sim") {
    auto pulse = platform::AudioSystem::create("pulse", options);
    // An explicit request skips the playback query; otherwise device -1 must accept the default
    // format before PulseAudio is chosen.
    if (pulse && (backend == "pulse" || pulse->queryPlayback(-1, platform::PcmFormat{}) == 0)) {
      choice.audio = std::move(pulse);
      return choice;
    }
    if (backend == "pulse") {
      choice.error = "the PulseAudio devices cannot be made";
      return choice;
    }
  }
  platform::SimAudioSystem::Options sim;
  sim.realTime = true;
  sim.keepPlayed = false;
  sim.log = options.log;
  if (const char* input = std::getenv("MORIVA_SIM_INPUT"); input && *input) {
    SilentPrompter quiet;
    base::c_reporter reporter(log, quiet);
    base::WaveFileView view(reporter);
    auto source = std::make_shared<platform::PcmFileSource>();
    // The view checks the format and finds the samples, so the source is given only the data
    // range, without the header. Any code but kRcOk ends in an error, not in silent input.
    if (view.Open(input) != base::kRcOk ||
        !source->open(input, view.Get_DataOffset(), view.Get_DataLength())) {
      choice.error = std::string("MORIVA_SIM_INPUT ") + input +
                     ": not a WAV file in the recording format (PCM mono 22050 Hz 16-bit)";
      return choice;
    }
    sim.input = source;
  }
  choice.audio = std::make_unique<platform::SimAudioSystem>(std::move(sim));
  choice.simulated = true;
  if (!choice.audio) choice.error = "the simulated devices cannot be made";
  return choice;
}

}  // namespace app
