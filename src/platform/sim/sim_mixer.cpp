/*
 * Simulates two mixers, 0 for playback and 1 for capture, whose controls are plain values in an
 * array. A caller gets an id from mixerOf, opens it, asks for a destination line, its sources and
 * their controls, and then reads or writes by control id. One mixer can be open at a time, and
 * these steps after mixerOf fail without it. State is guarded by the audio system's lock, and
 * tests can reach the values directly through value and setValue.
 */
#include "platform/sim/sim_mixer.h"

#include "platform/sim/sim_audio_system.h"

namespace platform {

uint32_t SimMixer::deviceCount() {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  return present_ ? 2 : 0;
}

// The device is not looked at: any playback device belongs to mixer 0, and any capture device to
// mixer 1.
bool SimMixer::mixerOf(const PlaybackDevice&, uint32_t& id) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (!present_ || system_.fault(SimFault::MixerOf)) return false;
  id = 0;
  return true;
}

bool SimMixer::mixerOf(const CaptureDevice&, uint32_t& id) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (!present_ || system_.fault(SimFault::MixerOf)) return false;
  id = 1;
  return true;
}

bool SimMixer::open(uint32_t id) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  // The fault is tested last, so a call refused for another reason does not use it up. An open
  // mixer must be closed before the next open, even for the same id.
  if (!present_ || id > 1 || open_ >= 0 || system_.fault(SimFault::MixerOpen)) return false;
  open_ = int(id);
  return true;
}

void SimMixer::close() {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  open_ = -1;
}

bool SimMixer::capabilities(uint32_t& destinations) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (open_ < 0 || system_.fault(SimFault::MixerCapabilities)) return false;
  destinations = 1;
  return true;
}

bool SimMixer::destination(MixerLineType type, MixerLine& line) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (open_ < 0 || system_.fault(SimFault::MixerLine)) return false;
  if (open_ == 0 && type == MixerLineType::Speakers) {
    line = {MixerLineType::Speakers, kSpeakersLine, 1};
    return true;
  }
  if (open_ == 1 && type == MixerLineType::WaveIn) {
    // The source count must agree with what source() accepts: index 0 is there in any case, index
    // 1 only with a microphone.
    line = {MixerLineType::WaveIn, kWaveInLine, microphone_ ? 2u : 1u};
    return true;
  }
  return false;
}

bool SimMixer::source(const MixerLine& destination, uint32_t index, MixerLine& line) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  // Shares its fault with destination(), so failNext(SimFault::MixerLine, 2) is used up by calls
  // of either.
  if (open_ < 0 || system_.fault(SimFault::MixerLine)) return false;
  if (open_ == 0 && destination.id == kSpeakersLine && index == 0) {
    line = {MixerLineType::WaveOut, kWaveOutLine, 0};
    return true;
  }
  if (open_ == 1 && destination.id == kWaveInLine) {
    if (index == 0) {
      line = {MixerLineType::Other, kLineInLine, 0};
      return true;
    }
    if (index == 1 && microphone_) {
      line = {MixerLineType::Microphone, kMicLine, 0};
      return true;
    }
  }
  return false;
}

bool SimMixer::controls(const MixerLine& line, MixerControl* out, uint32_t capacity,
                        uint32_t& count) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  count = 0;
  if (open_ < 0 || system_.fault(SimFault::MixerControls)) return false;
  auto add = [&](MixerControlType type, ControlId id) {
    // Controls beyond capacity are left out without an error, and count tells how many were
    // written. With capacity 1 the wave-out line gives its volume only.
    if (count < capacity) out[count++] = {type, id};
  };
  switch (line.id) {
    case kSpeakersLine:
      add(MixerControlType::Mute, kSpeakersMute);
      break;
    case kWaveOutLine:
      add(MixerControlType::Volume, kWaveOutVolume);
      add(MixerControlType::Mute, kWaveOutMute);
      break;
    case kLineInLine:
      add(MixerControlType::Volume, kLineInVolume);
      break;
    case kMicLine:
      // Mute comes before volume here, the reverse of the wave-out line, so callers have to look
      // for a control by type and not by position.
      add(MixerControlType::Mute, kMicMute);
      add(MixerControlType::Volume, kMicVolume);
      break;
    default:
      return false;
  }
  return true;
}

bool SimMixer::read(const MixerControl& control, uint32_t& value) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (open_ < 0 || control.id >= kControls || system_.fault(SimFault::MixerRead)) return false;
  value = values_[control.id];
  return true;
}

bool SimMixer::write(const MixerControl& control, uint32_t value) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (open_ < 0 || control.id >= kControls) return false;
  // Volume and mute have separate faults, so a test can make one kind of write fail while the
  // other works.
  if (control.type == MixerControlType::Volume && system_.fault(SimFault::MixerWriteVolume))
    return false;
  if (control.type == MixerControlType::Mute && system_.fault(SimFault::MixerWriteMute))
    return false;
  // Volume runs from 0 to 65535 and mute is 0 or 1; a value outside is refused and the old one
  // stays.
  if (control.type == MixerControlType::Volume && value > 65535) return false;
  if (control.type == MixerControlType::Mute && value > 1) return false;
  values_[control.id] = value;
  return true;
}

uint32_t SimMixer::value(ControlId id) const {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  return id < kControls ? values_[id] : 0;
}

// Works with no mixer open and without the range checks of write(); an unknown id is ignored.
void SimMixer::setValue(ControlId id, uint32_t value) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (id < kControls) values_[id] = value;
}

void SimMixer::setPresent(bool present) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  // Affects deviceCount, mixerOf and open only; a mixer that is already open stays open and
  // usable.
  present_ = present;
}

void SimMixer::setMicrophone(bool present) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  // Changes the source count and whether source() gives the microphone line; the stored microphone
  // values are kept.
  microphone_ = present;
}

bool SimMixer::isOpen() const {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  return open_ >= 0;
}

}  // namespace platform
