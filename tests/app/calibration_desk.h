#pragma once
// A desk for the calibration and filter-settings tests: the studio's frame and view
// over a book folder of one short book, on the simulated devices with the manual
// clock. The microphone is a MicSource: what it plays is switched by the test (room
// noise, speech, silence) and every sample it has given is kept, so a test knows
// exactly which samples a calibration measured.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <array>
#include <cstring>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "correction/rb_filter.h"
#include "platform/sample_source.h"
#include "support/desk_fixture.h"

namespace calib_test {

constexpr size_t kBufferSamples = 2205;  // one 0.1 s device buffer

// A reproducible value in -amplitude..amplitude for sample index i.
inline int16_t NoiseAt(uint64_t i, int amplitude) {
  uint64_t x = (i + 1) * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 32;
  return int16_t(int64_t(x % uint64_t(2 * amplitude + 1)) - amplitude);
}

// Room noise whose level changes from buffer to buffer (so that a different count
// of measured buffers gives a different average).
inline int16_t RoomNoise(uint64_t i) {
  const int amplitude = 40 + 15 * int((i / kBufferSamples) % 5);
  return NoiseAt(i, amplitude);
}

// Speech-like bursts: 0.3 s of a loud tone, then 0.4 s of quiet room noise; each
// burst is one measured segment once the room noise has been measured.
inline int16_t Speech(uint64_t i) {
  const uint64_t inCycle = i % 15435;
  if (inCycle < 6615) return int16_t(inCycle % 50 < 25 ? 12000 : -12000);
  return NoiseAt(i, 50);
}

// Whether the filter passes loud noise through untouched apart from its one-buffer
// delay, as it does with the neutral values.
inline bool PassesUntouched(correction::RBFilter& filter) {
  std::array<uint8_t, 4410> a{}, b{}, out{};
  for (size_t i = 0; i < kBufferSamples; ++i) {
    const int16_t x = NoiseAt(i, 30000), y = NoiseAt(i + 9999, 30000);
    std::memcpy(a.data() + 2 * i, &x, 2);
    std::memcpy(b.data() + 2 * i, &y, 2);
  }
  platform::WaveHeader inA{a.data(), 4410}, inB{b.data(), 4410}, o{out.data(), 4410};
  int peak = 0;
  if (filter.Process(&inA, &o, peak) != 0 || filter.Process(&inB, &o, peak) != 0) return false;
  return o.bufferLength == 4410 && out == a;
}

class MicSource final : public platform::SampleSource {
 public:
  std::function<int16_t(uint64_t)> signal = RoomNoise;
  std::vector<int16_t> given;  // every sample given so far, in order

  void read(int16_t* out, size_t n) override {
    for (size_t k = 0; k < n; ++k) {
      out[k] = signal ? signal(given.size()) : 0;
      given.push_back(out[k]);
    }
  }
};

// A book of 3 s: silence, a tone, silence.
inline std::vector<int16_t> ShortBook() {
  std::vector<int16_t> out(3 * 22050, 0);
  for (size_t i = 22050; i < 2 * 22050; ++i) out[i] = int16_t(i % 50 < 25 ? 9000 : -9000);
  return out;
}

struct Desk : desk_test::Desk {
  // root: a private folder; the book folder is root/book with one file a.wav.
  // presets: values put into the settings store before the desk starts.
  explicit Desk(const std::string& root, bool openBook = true,
                const std::function<void(platform::Registry&)>& presets = {})
      : Desk(root, std::make_shared<MicSource>(), openBook, presets) {}
  // Runs a whole noise measurement from the menu; the sample count the microphone
  // had given when it started.
  size_t measureNoise() {
    prompter.expect("騒音測定を実行しますか？", platform::Answer::Yes);
    prompter.expect("測定結果は", platform::Answer::Ok);
    const size_t start = mic->given.size();
    view().OnCommand(32791);
    deliverUntil([&] { return view().m_CaptureMode == 15; }, 40);
    return start;
  }

  std::shared_ptr<MicSource> mic;

 private:
  Desk(const std::string& root, std::shared_ptr<MicSource> source, bool openBook,
       const std::function<void(platform::Registry&)>& presets)
      : desk_test::Desk(root, root + "/book", Options(root, source, openBook, presets)),
        mic(std::move(source)) {}
  static desk_test::DeskOptions Options(const std::string& root, std::shared_ptr<MicSource> source,
                                        bool openBook,
                                        const std::function<void(platform::Registry&)>& presets) {
    desk_test::DeskOptions o;
    o.extraFolders = {"/book"};
    o.presets = [root, presets](platform::Registry& settings) {
      if (!std::filesystem::exists(root + "/book/a.wav"))
        desk_test::WriteWav(root + "/book/a.wav", ShortBook());
      if (presets) presets(settings);
    };
    o.audio.input = std::move(source);
    o.checkpointMs = 10;
    if (openBook) o.open = desk_test::DeskOptions::Open::Selected;
    return o;
  }
};

}  // namespace calib_test
