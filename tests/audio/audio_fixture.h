#pragma once
// What the recorder and player tests share: the reporting services on a temporary
// folder, simulated devices on the manual clock, the event queue they post to, a
// beep sample where the player looks for it, and small helpers.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/event_queue.h"
#include "platform/sim/samples_source.h"
#include "platform/sim/sim_audio_system.h"
#include "support/test_support.h"

namespace testing_support {

// A beep that is easy to recognise: sample i is 1000 + i.
inline std::string BeepBytes() {
  std::string b(4410, '\0');
  for (int i = 0; i < 2205; ++i) {
    int16_t v = int16_t(1000 + i);
    std::memcpy(&b[size_t(2 * i)], &v, 2);
  }
  return b;
}

inline std::vector<int16_t> Ramp(size_t n, int16_t start = 1) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = int16_t(start + int(i % 30000));
  return s;
}

inline std::vector<int16_t> AsSamples(const std::string& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

class AudioTest : public ::testing::Test {
 public:
  explicit AudioTest(std::vector<int16_t> input = {})
      : services(dir.path()), sim(Options(std::move(input))) {
    std::filesystem::create_directories(dir.path() + "/share/moriva");
    WriteFile(dir.path() + "/share/moriva/beep.data", BeepBytes());
  }

  static platform::SimAudioSystem::Options Options(std::vector<int16_t> input) {
    platform::SimAudioSystem::Options o;
    o.input = std::make_shared<platform::SamplesSource>(std::move(input));
    return o;
  }

  // Posts n notifications and gives them back in order.
  std::vector<platform::DeviceEvent> Deliver(int n) {
    EXPECT_EQ(sim.deliver(n), n);
    return Drain();
  }
  std::vector<platform::DeviceEvent> Drain() {
    std::vector<platform::DeviceEvent> events;
    platform::DeviceEvent e;
    while (queue.pop(e)) events.push_back(e);
    return events;
  }
  // The error log's "Error ：" lines, in order.
  std::vector<std::string> LoggedErrors() {
    std::vector<std::string> lines;
    std::string text = services.logText();
    for (size_t at = 0; (at = text.find("Error ：", at)) != std::string::npos;) {
      size_t end = text.find("\r\n", at);
      lines.push_back(
          text.substr(at + std::strlen("Error ："), end - at - std::strlen("Error ：")));
      at = end;
    }
    return lines;
  }
  // The texts of the message boxes shown, in order.
  std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (auto& p : services.prompter.prompts()) texts.push_back(p.text);
    return texts;
  }

  TempDir dir;
  Services services;
  platform::SimAudioSystem sim;
  platform::EventQueue queue;
};

}  // namespace testing_support
