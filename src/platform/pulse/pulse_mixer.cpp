/*
 * Presents the default sink and source as two small fixed mixers. open() picks one and stores its
 * server name; destination(), source() and controls() then answer from constants, while read() and
 * write() ask the server through query(). Requests pass a struct on the caller's stack to a
 * callback that fills it on the mainloop thread and signals, and the caller reads it after wait()
 * returns.
 */
#include "platform/pulse/pulse_mixer.h"

namespace platform {
namespace {

struct Waiter {
  PulseContext* context;
  bool ok = false;
};

// The result is stored before the signal, so the woken caller finds it in place.
void SuccessCallback(pa_context*, int success, void* p) {
  auto* w = static_cast<Waiter*>(p);
  w->ok = success != 0;
  w->context->signal();
}

}  // namespace

// Rounds to the nearest step and clamps above 65535. 65535 gives exactly PA_VOLUME_NORM (65536),
// and 32768 gives 32769, which FromServerVolume turns back into 32768.
pa_volume_t PulseMixer::ToServerVolume(uint32_t volume) {
  if (volume > 65535) volume = 65535;
  return pa_volume_t((uint64_t(volume) * PA_VOLUME_NORM + 32767) / 65535);
}

uint32_t PulseMixer::FromServerVolume(pa_volume_t volume) {
  // The server allows amplification beyond PA_VOLUME_NORM; the scale has no room for it, so it
  // reads as full volume.
  if (volume >= PA_VOLUME_NORM) return 65535;
  return uint32_t((uint64_t(volume) * 65535 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
}

uint32_t PulseMixer::deviceCount() {
  PulseContext::Lock lock(context_);
  return context_.connect() ? 2 : 0;
}

// The device is not examined: the direction alone decides the id, 0 for playback and 1 for
// capture.
bool PulseMixer::mixerOf(const PlaybackDevice&, uint32_t& id) {
  id = 0;
  return true;
}

bool PulseMixer::mixerOf(const CaptureDevice&, uint32_t& id) {
  id = 1;
  return true;
}

// Only one mixer is open at a time, so close() comes before another open(). The name is fixed
// here: if the server's default changes later, the mixer keeps addressing the device it opened.
// open_ is set last, so a failed open leaves the mixer closed.
bool PulseMixer::open(uint32_t id) {
  if (id > 1 || open_ >= 0) return false;
  PulseContext::Lock lock(context_);
  std::string sink, source;
  if (!context_.defaultDevices(sink, source)) return false;
  device_ = id == 0 ? sink : source;
  if (device_.empty()) return false;
  open_ = int(id);
  return true;
}

void PulseMixer::close() {
  open_ = -1;
  device_.clear();
}

bool PulseMixer::capabilities(uint32_t& destinations) {
  if (open_ < 0) return false;
  DeviceState state;
  // The state itself is not used; the query shows that the device still answers.
  if (!query(state)) return false;
  destinations = 1;
  return true;
}

bool PulseMixer::destination(MixerLineType type, MixerLine& line) {
  if (open_ == 0 && type == MixerLineType::Speakers) {
    line = {MixerLineType::Speakers, kSpeakersLine, 1};
    return true;
  }
  if (open_ == 1 && type == MixerLineType::WaveIn) {
    line = {MixerLineType::WaveIn, kWaveInLine, 1};
    return true;
  }
  return false;
}

// Each destination has a single source line, at index 0. Its id is what controls() expects next.
bool PulseMixer::source(const MixerLine& destination, uint32_t index, MixerLine& line) {
  if (index != 0) return false;
  if (open_ == 0 && destination.id == kSpeakersLine) {
    line = {MixerLineType::WaveOut, kWaveOutLine, 0};
    return true;
  }
  if (open_ == 1 && destination.id == kWaveInLine) {
    line = {MixerLineType::Microphone, kMicLine, 0};
    return true;
  }
  return false;
}

// Entries beyond capacity are dropped without an error: the wave-output line with capacity 1
// yields just its volume control and count 1. Lines without controls, such as kWaveInLine, return
// false with count 0.
bool PulseMixer::controls(const MixerLine& line, MixerControl* out, uint32_t capacity,
                          uint32_t& count) {
  count = 0;
  if (open_ < 0) return false;
  auto add = [&](MixerControlType type, ControlId id) {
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
    case kMicLine:
      add(MixerControlType::Volume, kMicVolume);
      break;
    default:
      return false;
  }
  return true;
}

namespace {

// The volume and mute of a sink or source (pa_sink_info and pa_source_info alike).
template <class Info>
struct InfoQuery {
  PulseContext* context;
  bool ok = false;
  pa_cvolume volume{};
  int mute = 0;
  // libpulse calls this once for the device with eol 0 and again with eol set at the end of the
  // list, or with a negative eol on error. Only the first kind carries data, and the closing call
  // must not clear it.
  static void Callback(pa_context*, const Info* i, int eol, void* p) {
    auto* q = static_cast<InfoQuery*>(p);
    if (i && eol == 0) q->ok = true, q->volume = i->volume, q->mute = i->mute;
    q->context->signal();
  }
};

}  // namespace

// Callers have checked that a mixer is open, so anything but 0 means the source. Reconnects if the
// server went away.
bool PulseMixer::query(DeviceState& state) {
  PulseContext::Lock lock(context_);
  if (!context_.connect()) return false;
  // Waits before looking at q, which the callback fills on the mainloop thread.
  auto take = [&](auto& q, pa_operation* op) {
    if (!context_.wait(op) || !q.ok) return false;
    state.ok = true;
    state.volume = q.volume;
    state.mute = q.mute;
    state.channels = q.volume.channels;
    return true;
  };
  if (open_ == 0) {
    InfoQuery<pa_sink_info> q{&context_};
    return take(q, pa_context_get_sink_info_by_name(context_.context(), device_.c_str(),
                                                    &InfoQuery<pa_sink_info>::Callback, &q));
  }
  InfoQuery<pa_source_info> q{&context_};
  return take(q, pa_context_get_source_info_by_name(context_.context(), device_.c_str(),
                                                    &InfoQuery<pa_source_info>::Callback, &q));
}

bool PulseMixer::read(const MixerControl& control, uint32_t& value) {
  if (open_ < 0) return false;
  DeviceState state;
  if (!query(state)) return false;
  // The channels are averaged: 65536 and 32768 give 49152, read as 49151. Only the control's type
  // is used, so both mute controls of mixer 0 read the same sink mute.
  if (control.type == MixerControlType::Volume)
    value = FromServerVolume(pa_cvolume_avg(&state.volume));
  else if (control.type == MixerControlType::Mute)
    value = state.mute ? 1 : 0;
  else
    return false;
  return true;
}

bool PulseMixer::write(const MixerControl& control, uint32_t value) {
  if (open_ < 0) return false;
  DeviceState state;
  // Supplies the channel count for the volume and restores the connection before context() is used
  // below.
  if (!query(state)) return false;
  PulseContext::Lock lock(context_);
  Waiter w{&context_};
  pa_operation* op = nullptr;
  pa_context* c = context_.context();
  if (control.type == MixerControlType::Volume) {
    // Out-of-range values are refused here, before any request is sent, rather than clamped.
    if (value > 65535) return false;
    pa_cvolume v;
    // Every channel gets the same volume, so a balance set elsewhere is evened out.
    pa_cvolume_set(&v, state.channels ? state.channels : 1, ToServerVolume(value));
    op = open_ == 0
             ? pa_context_set_sink_volume_by_name(c, device_.c_str(), &v, SuccessCallback, &w)
             : pa_context_set_source_volume_by_name(c, device_.c_str(), &v, SuccessCallback, &w);
  } else if (control.type == MixerControlType::Mute) {
    if (value > 1) return false;
    op = open_ == 0
             ? pa_context_set_sink_mute_by_name(c, device_.c_str(), int(value), SuccessCallback, &w)
             : pa_context_set_source_mute_by_name(c, device_.c_str(), int(value), SuccessCallback,
                                                  &w);
  } else {
    return false;
  }
  // Both are needed: the operation can finish although the server refused the change.
  return context_.wait(op) && w.ok;
}

}  // namespace platform
