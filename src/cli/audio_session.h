#pragma once
// AudioSession: what the audio commands of moriva-tool (play, record, speed) share:
// the AudioSystem chosen by --audio (pulse, or sim), the plain event queue its
// devices post to, the loop step that waits for the next notification, Ctrl-C, and
// DeviceWav, which writes what a device played as a WAV file in the device's format.
//
// With --audio=sim the environment sets the simulated devices up:
//   MORIVA_SIM_INPUT=FILE.wav  what the capture device records (a 440 Hz tone if unset)
//   MORIVA_SIM_OUTPUT=FILE.wav everything played is also written there
//   MORIVA_SIM_CLOCK=manual    run as fast as the engine goes instead of in real time
// Header only (the tool's build compiles the cmd_*.cpp files). Main thread only.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/error_log.h"
#include "base/wave_file_view.h"
#include "base/wave_format.h"
#include "base/wave_writer.h"
#include "cli/tool.h"
#include "platform/audio_system.h"
#include "platform/event_queue.h"
#include "platform/sim/generator_source.h"
#include "platform/sim/pcm_file_source.h"
#include "platform/sim/sim_audio_system.h"

namespace cli {

// A WAV file in the recording layout (44-byte header) whose format block is that of
// a device, filled with what the device played.
class DeviceWav {
 public:
  bool open(const std::string& path, const platform::PcmFormat& f) {
    if (base::CreateEmptyWave(path, out_) != 0) return false;
    base::WaveFormat w{f.formatTag,     f.channels, f.samplesPerSec, f.avgBytesPerSec, f.blockAlign,
                       f.bitsPerSample, 0};
    uint8_t block[16];
    base::EncodeWaveFormat16(w, block);
    ok_ = out_.file.seek(20, SEEK_SET) == 20 && out_.file.write(block, 16) == 16 &&
          out_.file.seek(base::kHeaderBytes, SEEK_SET) == base::kHeaderBytes;
    buffer_.reserve(1 << 18);
    return ok_;
  }
  bool isOpen() const { return out_.file.isOpen(); }
  void append(const uint8_t* data, size_t n) {
    buffer_.insert(buffer_.end(), data, data + n);
    if (buffer_.size() >= (1 << 18)) flush();
  }
  // Writes both chunk lengths and closes; false if anything failed on the way.
  bool finish() {
    if (!out_.file.isOpen()) return ok_;
    flush();
    return base::FinishWave(out_) == 0 && ok_;
  }

 private:
  void flush() {
    if (!buffer_.empty() &&
        out_.file.write(buffer_.data(), int32_t(buffer_.size())) != int32_t(buffer_.size()))
      ok_ = false;
    buffer_.clear();
  }
  base::WaveOut out_;
  std::vector<uint8_t> buffer_;
  bool ok_ = true;
};

class AudioSession {
 public:
  struct Settings {
    std::string backend = "pulse";               // "pulse" or "sim"
    bool manualClock = false;                    // sim: the tool advances the clock itself
    std::string playedPath;                      // sim: write everything played to this WAV file
    std::string input;                           // sim: what the capture device records
    std::string inputName = "MORIVA_SIM_INPUT";  // how messages name it
    bool toneWithoutInput = true;                // sim, no input: a 440 Hz tone (else silence)
  };

  // The settings of the tool's --audio choice and the MORIVA_SIM_* environment.
  static Settings FromContext(const ToolContext& context) {
    Settings s;
    s.backend = context.audio;
    if (const char* c = std::getenv("MORIVA_SIM_CLOCK"); c && std::string(c) == "manual")
      s.manualClock = true;
    if (const char* o = std::getenv("MORIVA_SIM_OUTPUT"); o && *o) s.playedPath = o;
    if (const char* i = std::getenv("MORIVA_SIM_INPUT"); i && *i) s.input = i;
    return s;
  }

  // Makes the audio system; false with a message in error when it cannot be set up.
  // The simulated devices are made here with their own options; any other backend
  // comes from the factory.
  bool open(ToolContext& context, const Settings& settings, std::string& error) {
    base::c_error_log* log = &context.log;
    auto logText = [log](std::string_view source, std::string_view text) {
      log->Write_ErrorLog(source, "audio device", text);
    };
    if (settings.backend == "sim") {
      platform::SimAudioSystem::Options sim;
      sim.log = logText;
      sim.realTime = !settings.manualClock;
      sim.keepPlayed = false;
      if (!openSimInput(context, settings, sim, error)) return false;
      if (!settings.playedPath.empty()) {
        playedPath_ = settings.playedPath;
        sim.onPlayed = [this](const platform::PcmFormat& f, const uint8_t* data, size_t n) {
          if (!played_.isOpen() && playedOk_) playedOk_ = played_.open(playedPath_, f);
          if (playedOk_) played_.append(data, n);
        };
      }
      auto system = std::make_unique<platform::SimAudioSystem>(std::move(sim));
      sim_ = system.get();
      manualClock_ = settings.manualClock;
      audio_ = std::move(system);
    } else {
      platform::AudioOptions options;
      options.log = logText;
      audio_ = platform::AudioSystem::create(settings.backend, options);
      if (!audio_) {
        error = "unknown audio backend '" + settings.backend + "'";
        return false;
      }
    }
    interrupted_ = false;
    std::signal(SIGINT, [](int) { interrupted_ = true; });
    std::signal(SIGTERM, [](int) { interrupted_ = true; });
    return true;
  }

  platform::AudioSystem& audio() { return *audio_; }
  // The simulated devices' system, whatever its clock (nullptr with real devices).
  platform::SimAudioSystem* simSystem() { return sim_; }
  platform::EventQueue& queue() { return queue_; }
  bool interrupted() const { return interrupted_; }

  // The next notification; false when none came within timeout (with the manual
  // clock: when no device has one due).
  bool next(platform::DeviceEvent& event, std::chrono::milliseconds timeout) {
    if (sim_ && manualClock_) {
      if (queue_.pop(event)) return true;
      return sim_->deliver(1) == 1 && queue_.pop(event);
    }
    return queue_.wait(event, timeout);
  }

  // Finishes the file of MORIVA_SIM_OUTPUT; false if it could not be written.
  bool finishPlayed() { return played_.finish() && playedOk_; }

 private:
  static bool openSimInput(ToolContext& context, const Settings& settings,
                           platform::SimAudioSystem::Options& options, std::string& error) {
    const std::string& input = settings.input;
    if (input.empty()) {
      if (settings.toneWithoutInput)
        options.input = platform::GeneratorSource::Tone(440.0, 22050, 8192);
      return true;
    }
    base::WaveFileView view(context.reporter);
    base::ResultCode r = view.Open(input);
    if (r != base::kRcOk) {
      error = settings.inputName + " " + input + ": " +
              (r == base::kRcNotRecordingFormat
                   ? std::string("not in the recording format (PCM mono 22050 Hz 16-bit)")
                   : std::string(base::ResultMessage(r)));
      return false;
    }
    auto source = std::make_shared<platform::PcmFileSource>();
    if (!source->open(input, view.Get_DataOffset(), view.Get_DataLength())) {
      error = settings.inputName + " " + input + ": cannot be read";
      return false;
    }
    options.input = source;
    return true;
  }

  static inline volatile std::sig_atomic_t interrupted_ = false;
  platform::EventQueue queue_;
  std::unique_ptr<platform::AudioSystem> audio_;
  platform::SimAudioSystem* sim_ = nullptr;  // audio_ when it is the simulated devices
  bool manualClock_ = false;
  std::string playedPath_;
  DeviceWav played_;
  bool playedOk_ = true;
};

}  // namespace cli
