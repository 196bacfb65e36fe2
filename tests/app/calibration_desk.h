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

#include "app/key_filter.h"
#include "app/main_frame.h"
#include "app/narra_booth_view.h"
#include "audio/audio_engine.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "correction/rb_filter.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/posix/memory_registry.h"
#include "platform/sample_source.h"
#include "platform/sim/recording_progress.h"
#include "platform/sim/scripted_prompter.h"
#include "platform/sim/sim_audio_system.h"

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

inline void Put16(std::string& s, uint16_t v) { s.append({char(v & 0xFF), char(v >> 8)}); }
inline void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

inline void WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
  std::string s = "RIFF";
  const uint32_t data = uint32_t(samples.size() * 2);
  Put32(s, 36 + data);
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);
  Put16(s, 1);
  Put32(s, 22050);
  Put32(s, 44100);
  Put16(s, 2);
  Put16(s, 16);
  s += "data";
  Put32(s, data);
  s.append(reinterpret_cast<const char*>(samples.data()), data);
  std::ofstream(path, std::ios::binary) << s;
}

// A book of 3 s: silence, a tone, silence.
inline std::vector<int16_t> ShortBook() {
  std::vector<int16_t> out(3 * 22050, 0);
  for (size_t i = 22050; i < 2 * 22050; ++i) out[i] = int16_t(i % 50 < 25 ? 9000 : -9000);
  return out;
}

struct Desk {
  // root: a private folder; the book folder is root/book with one file a.wav.
  // presets: values put into the settings store before the desk starts.
  explicit Desk(const std::string& root, bool openBook = true,
                const std::function<void(platform::Registry&)>& presets = {})
      : shell(platform::FileShell::Folders{root + "/documents", root + "/data", root + "/tmp",
                                           root + "/program", root + "/trash"}),
        log(shell, iconv),
        reporter(log, prompter),
        mic(std::make_shared<MicSource>()),
        audio(Options(mic)),
        engine(reporter, shell, progress, audio, settings) {
    for (const char* d : {"/documents", "/data", "/program", "/share/moriva", "/book"})
      std::filesystem::create_directories(root + d);
    std::filesystem::copy_file(
        QCoreApplication::applicationDirPath().toStdString() + "/../../share/moriva/beep.data",
        root + "/share/moriva/beep.data", std::filesystem::copy_options::overwrite_existing);
    if (!std::filesystem::exists(root + "/book/a.wav")) WriteWav(root + "/book/a.wav", ShortBook());
    settings.set("SOFTWARE\\ORV\\Moriva\\V01", "Folder", platform::RegValue::Sz(root + "/book"));
    if (presets) presets(settings);
    frame = std::make_unique<app::CMainFrame>(
        app::ViewServices{engine, reporter, shell, settings, audio}, true);
    keys = std::make_unique<app::CKeyFilter>(*frame);
    qApp->installEventFilter(keys.get());
    view().StartUp();
    frame->show();
    QApplication::setActiveWindow(frame.get());
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    view().m_CheckpointMs = 10;
    if (openBook) QVERIFY(view().OpenSelectedFile());
    book = root + "/book/" + view().m_FileName;
  }
  ~Desk() {
    qApp->removeEventFilter(keys.get());
    frame->close();
  }
  static platform::SimAudioSystem::Options Options(std::shared_ptr<MicSource> mic) {
    platform::SimAudioSystem::Options o;
    o.input = std::move(mic);
    return o;
  }
  app::CNarra_BoothView& view() { return frame->view(); }
  QString text(int i) { return static_cast<QLabel*>(view().control(i))->text(); }
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &view();
    QKeyEvent press(QEvent::KeyPress, k, m), release(QEvent::KeyRelease, k, m);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
  }
  // Posts the next n device notifications, each handled before the next falls due.
  void deliver(int n) {
    for (int i = 0; i < n; ++i) {
      audio.deliver(1);
      QCoreApplication::processEvents();
    }
  }
  // Delivers one notification at a time until done() or max; true when done.
  bool deliverUntil(const std::function<bool()>& done, int max = 600) {
    for (int i = 0; i < max && !done(); ++i) deliver(1);
    return done();
  }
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

  platform::FileShell shell;
  platform::IconvText iconv;
  base::c_error_log log;
  platform::ScriptedPrompter prompter;
  base::c_reporter reporter;
  platform::RecordingProgress progress;
  platform::MemoryRegistry settings;
  std::shared_ptr<MicSource> mic;
  platform::SimAudioSystem audio;
  audio::c_audio_engine engine;
  std::unique_ptr<app::CMainFrame> frame;
  std::unique_ptr<app::CKeyFilter> keys;
  std::string book;
};

}  // namespace calib_test
