/*
 * Finds the mixers behind the default playback and capture devices and reads or sets mute and
 * volume on them. The Find calls store a mixer id that the other methods use, so they come first;
 * with no id stored those methods return 0. Setting, reading and unmuting all run through
 * SetControls, which picks a line for the target and then walks its controls. Results are 1 for
 * done and 0 for not done.
 */
#include "audio/mixer_control.h"

#include "audio/wave_buffer_base.h"
#include "base/wave_format.h"

namespace audio {

using platform::MixerControl;
using platform::MixerControlType;
using platform::MixerLine;
using platform::MixerLineType;

namespace {

// Opens the default device of a kind for a moment in the recording format, with no
// notification, and asks for the mixer that serves it.
template <class Device, class Open>
int32_t FindMixer(platform::Mixer& mixer, Open open, uint32_t& stored) {
  std::unique_ptr<Device> device;
  if (open(platform::kDefaultDevice, ToPcmFormat(base::kRecordingFormat), nullptr, device) !=
      platform::kAudioOk)
    return 0;
  uint32_t id = kNoMixer;
  const bool found = mixer.mixerOf(*device, id);
  device->close();
  // On failure stored keeps its previous value, so an id found earlier survives.
  if (!found) return 0;
  stored = id;
  return 1;
}

}  // namespace

int32_t c_mixer_control::Find_OutMixer() {
  auto open = [this](auto&&... a) { return m_Audio.openPlayback(a...); };
  return FindMixer<platform::PlaybackDevice>(m_Audio.mixer(), open, m_OutMixerId);
}

int32_t c_mixer_control::Find_InMixer() {
  auto open = [this](auto&&... a) { return m_Audio.openCapture(a...); };
  return FindMixer<platform::CaptureDevice>(m_Audio.mixer(), open, m_InMixerId);
}

int32_t c_mixer_control::Unmute_Speakers() {
  return SetControls(m_OutMixerId, Target::Speakers, 0);
}

int32_t c_mixer_control::Set_PlayVolume(uint32_t volume) {
  return SetControls(m_OutMixerId, Target::PlayVolume, volume);
}

int32_t c_mixer_control::Set_MicVolume(uint32_t volume) {
  return SetControls(m_InMixerId, Target::MicVolume, volume);
}

int32_t c_mixer_control::Get_PlayVolume(uint32_t& volume) {
  return SetControls(m_OutMixerId, Target::PlayVolume, 0, &volume);
}

int32_t c_mixer_control::Get_MicVolume(uint32_t& volume) {
  return SetControls(m_InMixerId, Target::MicVolume, 0, &volume);
}

int32_t c_mixer_control::SetControls(uint32_t mixerId, Target target, uint32_t volume,
                                     uint32_t* readBack) {
  platform::Mixer& mixer = m_Audio.mixer();
  if (mixer.deviceCount() == 0 || mixerId == kNoMixer || !mixer.open(mixerId)) return 0;
  // Closes the mixer on every return below, including the early failures.
  struct Closer {
    platform::Mixer& m;
    ~Closer() { m.close(); }
  } closer{mixer};

  uint32_t destinations = 0;
  if (!mixer.capabilities(destinations)) return 0;
  MixerLine line;
  const MixerLineType destination =
      target == Target::MicVolume ? MixerLineType::WaveIn : MixerLineType::Speakers;
  if (!mixer.destination(destination, line)) return 0;
  // Speakers works on the destination line itself; the volume targets need the source line of the
  // wanted type that feeds it.
  if (target != Target::Speakers) {
    const MixerLineType wanted =
        target == Target::MicVolume ? MixerLineType::Microphone : MixerLineType::WaveOut;
    bool found = false;
    MixerLine source;
    for (uint32_t i = 0; i < line.connections && !found; ++i) {
      if (!mixer.source(line, i, source)) return 0;
      found = source.type == wanted;
    }
    if (!found) return 0;
    line = source;
  }

  MixerControl controls[platform::kMaxMixerControls];
  uint32_t count = 0;
  if (!mixer.controls(line, controls, platform::kMaxMixerControls, count)) return 0;
  int32_t result = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const MixerControl& c = controls[i];
    uint32_t value;
    // Reading returns at the first volume control and writes nothing; without one the loop ends
    // with result still 0.
    if (readBack) {
      if (c.type != MixerControlType::Volume || target == Target::Speakers) continue;
      if (!mixer.read(c, value)) return 0;
      *readBack = value;
      return 1;
    }
    // Setting the play volume also clears mute: a line with one mute and one volume control gets 0
    // and then volume. For the microphone the mute is left as it is.
    if (c.type == MixerControlType::Mute && target != Target::MicVolume)
      value = 0;
    else if (c.type == MixerControlType::Volume && target != Target::Speakers)
      value = volume;
    else
      continue;
    uint32_t current = 0;
    if (!mixer.read(c, current)) continue;
    // One refused write makes the whole call return 0, though controls written earlier in the loop
    // keep their new values.
    if (!mixer.write(c, value)) {
      result = 0;
      break;
    }
    result = 1;
    // The microphone stops after its first volume control, while playback goes on through the
    // rest.
    if (target == Target::MicVolume) break;
  }
  return result;
}

}  // namespace audio
