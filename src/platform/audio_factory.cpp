// AudioSystem::create: the one place that names the backends.

#include "platform/audio_system.h"
#include "platform/pulse/pulse_audio_system.h"
#include "platform/sim/sim_audio_system.h"

namespace platform {

std::unique_ptr<AudioSystem> AudioSystem::create(const std::string& name,
                                                 const AudioOptions& options) {
  // The match is exact and case-sensitive, so "Pulse" or an empty name reaches the null return,
  // which callers must test for.
  if (name == "pulse") return std::make_unique<PulseAudioSystem>(options);
  if (name == "sim") {
    SimAudioSystem::Options sim;
    sim.realTime = true;
    sim.keepPlayed = false;
    // Only the log is carried over; options.clientName has no effect here.
    sim.log = options.log;
    return std::make_unique<SimAudioSystem>(std::move(sim));
  }
  return nullptr;
}

}  // namespace platform
