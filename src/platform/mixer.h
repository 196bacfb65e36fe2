#pragma once
// Mixer: the volume controls of the default playback and capture devices, as lines
// and controls. A playback mixer has the speakers destination with the wave-output
// source among its connections; a capture mixer has the wave-input destination with
// the microphone source. Volumes are 0..65535 (a backend maps them linearly onto
// its own range); a mute control takes 0 or 1.
//
// Engine thread only. One mixer is open at a time, between open() and close(); the
// lines and controls found are valid until close().

#include <cstdint>

namespace platform {

class CaptureDevice;
class PlaybackDevice;

enum class MixerLineType : uint8_t { Speakers, WaveIn, WaveOut, Microphone, Other };
enum class MixerControlType : uint8_t { Volume, Mute, Other };

struct MixerLine {
  MixerLineType type = MixerLineType::Other;
  uint32_t id = 0;
  uint32_t connections = 0;  // destinations: number of source lines
};

struct MixerControl {
  MixerControlType type = MixerControlType::Other;
  uint32_t id = 0;
};

inline constexpr uint32_t kMaxMixerControls = 8;

class Mixer {
 public:
  virtual ~Mixer() = default;

  // How many mixers the platform offers (0: none).
  virtual uint32_t deviceCount() = 0;
  // The mixer that serves an open device.
  virtual bool mixerOf(const PlaybackDevice& device, uint32_t& id) = 0;
  virtual bool mixerOf(const CaptureDevice& device, uint32_t& id) = 0;

  virtual bool open(uint32_t id) = 0;
  virtual void close() = 0;
  // Reads the open mixer's capabilities (its number of destination lines).
  virtual bool capabilities(uint32_t& destinations) = 0;
  // The destination line of a component type (Speakers or WaveIn).
  virtual bool destination(MixerLineType type, MixerLine& line) = 0;
  // Source line number index (0 .. connections-1) of a destination.
  virtual bool source(const MixerLine& destination, uint32_t index, MixerLine& line) = 0;
  // The controls of a line, in order (at most capacity of them).
  virtual bool controls(const MixerLine& line, MixerControl* out, uint32_t capacity,
                        uint32_t& count) = 0;
  // Reads a control's details: its one uniform value.
  virtual bool read(const MixerControl& control, uint32_t& value) = 0;
  virtual bool write(const MixerControl& control, uint32_t value) = 0;
};

}  // namespace platform
