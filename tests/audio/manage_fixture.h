#pragma once
// The wave audio manager on the simulated devices with the manual clock: a book file
// built from a pattern of blocks, a microphone input that is easy to tell from it,
// the whole engine wired as the desk wires it, and helpers that step time one
// notification at a time.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "base/wave_layout.h"
#include "platform/event_queue.h"
#include "platform/posix/memory_registry.h"
#include "platform/sim/recording_progress.h"
#include "platform/sim/samples_source.h"
#include "platform/sim/sim_audio_system.h"
#include "platform/sim/sim_capture_device.h"
#include "audio_fixture.h"
#include "support/test_support.h"

namespace manage_testing {

using testing_support::BeepBytes;
using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr uint32_t B = 4410;     // bytes of one block, 0.1 s
constexpr uint32_t S = 2205;     // samples of one block
constexpr uint32_t Sec = 44100;  // bytes of one second

// One block a character: '.' silence, '+' a loud block whose samples tell its index
// (book blocks are positive, microphone blocks negative).
inline std::vector<int16_t> BookBlocks(const std::string& pattern) {
  std::vector<int16_t> s;
  for (size_t b = 0; b < pattern.size(); ++b)
    for (uint32_t i = 0; i < S; ++i)
      s.push_back(pattern[b] == '+' ? int16_t(2000 + (b * 37 + i) % 20000) : int16_t(0));
  return s;
}
inline std::vector<int16_t> MicBlocks(size_t blocks) {
  std::vector<int16_t> s;
  for (size_t b = 0; b < blocks; ++b)
    for (uint32_t i = 0; i < S; ++i) s.push_back(int16_t(-(3000 + (b * 53 + i) % 20000)));
  return s;
}
inline std::string Bytes(const std::vector<int16_t>& s, size_t fromSample = 0,
                         size_t count = SIZE_MAX) {
  if (fromSample > s.size()) return {};
  count = std::min(count, s.size() - fromSample);
  return std::string(reinterpret_cast<const char*>(s.data() + fromSample), count * 2);
}

// Byte strings compared without printing them: the sizes and the first difference.
inline ::testing::AssertionResult Same(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return ::testing::AssertionFailure()
         << "got " << got.size() << " bytes, want " << want.size() << "; first difference at byte "
         << i << " (block " << i / B << ")";
}

class ManageTest : public ::testing::Test {
 protected:
  ManageTest() : services(dir.path()) {
    std::filesystem::create_directories(dir.path() + "/share/moriva");
    WriteFile(dir.path() + "/share/moriva/beep.data", BeepBytes());
    book = dir.file("book/001.wav");
    std::filesystem::create_directories(dir.file("book"));
  }
  ~ManageTest() override {
    if (engine) engine->manager.Term();
  }

  // Writes the book, starts the devices with mic as the input and opens the book for
  // recording and editing with its phrase table.
  void Open(const std::vector<int16_t>& bookSamples, std::vector<int16_t> mic = MicBlocks(400),
            int separation = 3) {
    WriteFile(book, testing_support::RecordingWav(bookSamples));
    original = ReadFile(book);
    Start(std::move(mic));
    engine->phrase.Reset_Phrase_info();
    engine->phrase.Set_SilentZone(separation);
    ASSERT_EQ(engine->manager.File_Open(book, 1, -1, &queue), base::kRcOk);
    uint16_t initial = 0;
    ASSERT_EQ(engine->phrase.Set_AllPhrase_info(book, initial), base::kRcOk);
  }
  void Start(std::vector<int16_t> mic) {
    if (engine) engine->manager.Term();
    engine.reset();
    queue.clear();  // what the devices of a previous engine posted
    platform::SimAudioSystem::Options o;
    o.input = std::make_shared<platform::SamplesSource>(std::move(mic));
    o.keepPlayed = keepPlayed;
    sim = std::make_unique<platform::SimAudioSystem>(o);
    engine = std::make_unique<audio::c_audio_engine>(services.reporter, services.shell, progress,
                                                     *sim, settings);
    auto& m = engine->manager;
    ASSERT_EQ(m.Init(), base::kRcOk);
    ASSERT_EQ(engine->filter.Open(), 0);
    for (int (correction::RBFilter::*set)(double) :
         {&correction::RBFilter::SetTarget, &correction::RBFilter::SetNoiseGate,
          &correction::RBFilter::SetDynamics, &correction::RBFilter::SetLimiter})
      ASSERT_EQ((engine->filter.*set)(0), 0);  // neutral: a pure delay of one buffer
  }

  // One notification; gives keepRunning (1 also when nothing was due).
  int32_t Step() {
    platform::DeviceEvent e;
    if (!queue.pop(e)) {
      if (sim->deliver(1) != 1 || !queue.pop(e)) return -1;
    }
    int32_t keep = 1;
    EXPECT_EQ(engine->Handle(e, 0, keep), base::kRcOk);
    return keep;
  }
  // n notifications, or until one ends the run; gives how many were handled.
  int Steps(int n) {
    for (int i = 0; i < n; ++i) {
      int32_t keep = Step();
      if (keep == -1) return i;
      if (keep == 0) {
        ended = true;
        return i + 1;
      }
    }
    return n;
  }
  // Until the run ends (keepRunning 0), at most limit notifications.
  int RunToEnd(int limit = 5000) {
    ended = false;
    return Steps(limit);
  }
  // Until the manager's state is `state`.
  int StepsUntilState(int32_t state, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (engine->manager.State().m_State == state) return i;
      if (Step() != 1) return -1;
    }
    return -1;
  }
  base::ResultCode Stop() {
    uint32_t bytes = 0, count = 0;
    int32_t passed = 0;
    return engine->manager.Stop(bytes, passed, count, shift, recorded);
  }
  void InOut(uint16_t in, uint16_t out) {
    ASSERT_EQ(engine->phrase.Set_InOut_PhraseNo(in, out), base::kRcOk);
  }
  // The samples of the book file on disk now.
  std::string DataOnDisk() {
    platform::RiffFile f;
    base::WaveLayout layout;
    if (f.open(book, platform::OpenMode::Read) != 0 ||
        base::ReadWaveLayout(f, layout) != base::kRcOk)
      return "<unreadable>";
    std::string data(layout.dataLength, '\0');
    f.read(data.data(), int32_t(data.size()));
    return data;
  }
  std::vector<uint32_t> Phrases() {
    std::vector<uint32_t> v;
    engine->phrase.Get_Phrase_List(v);
    return v;
  }

  testing_support::TempDir dir;
  testing_support::Services services;
  platform::RecordingProgress progress;
  platform::MemoryRegistry settings;
  platform::EventQueue queue;
  std::unique_ptr<platform::SimAudioSystem> sim;
  std::unique_ptr<audio::c_audio_engine> engine;
  std::string book;
  std::string original;  // the book file's bytes as written by Open
  double shift = 0;
  int32_t recorded = 0;
  bool ended = false;
  bool keepPlayed = true;  // the simulated output keeps what it played (played())
};

}  // namespace manage_testing
