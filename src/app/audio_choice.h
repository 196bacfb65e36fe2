#pragma once
// AudioChoice: which audio devices the studio runs on. The PulseAudio devices when a
// sound server answers (or when --audio=pulse / MORIVA_AUDIO=pulse asks for them);
// otherwise, and with --audio=sim / MORIVA_AUDIO=sim, the simulated devices in real
// time, recording what MORIVA_SIM_INPUT names (a WAV file in the recording format)
// or silence. The window title says when the devices are simulated. Start-up only.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio_system.h"

namespace base {
class c_error_log;
}

namespace app {

struct AudioChoice {
  std::unique_ptr<platform::AudioSystem> audio;
  bool simulated = false;
  std::string error;  // why no devices could be made (audio is null then)

  // backend: "pulse", "sim" or "" (pulse when a server answers, else sim).
  static AudioChoice Make(const std::string& backend, base::c_error_log& log);
  // The backend asked for by --audio=... among args (removed from them), else by
  // MORIVA_AUDIO, else "".
  static std::string Requested(std::vector<std::string>& args);
};

}  // namespace app
