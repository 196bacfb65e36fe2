// The speed changer: bit for bit the overlap-add of its definition, the fixed
// output counts, the silent start after a reset, and the bounded accumulator.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/speed_changer.h"
#include "speed_reference.h"

using audio::c_speed_changer;
using testing_support::SpeechLike;
using testing_support::SpeedReference;

namespace {

std::vector<float> Process(c_speed_changer& s, const std::vector<float>& block) {
  std::vector<float> out(2940, -12345.0f);
  uint32_t n = 0;
  EXPECT_EQ(s.Speed_Process(block.data(), out.data(), uint32_t(block.size()), n), 0);
  out.resize(n);
  return out;
}

c_speed_changer Make(int type) {
  c_speed_changer s;
  s.Set_SpeedType(type);
  s.Set_SpeedRatio(c_speed_changer::RatioOf(type));
  return s;
}

TEST(SpeedChanger, TypeTable) {
  struct {
    int type;
    int hop;
    uint32_t out;
  } cases[] = {{1, 750, 2940}, {3, 1250, 1764}, {4, 1499, 1470}, {5, 1750, 1260}, {6, 2000, 1102}};
  for (auto& c : cases) {
    EXPECT_EQ(c_speed_changer::HopOf(c_speed_changer::RatioOf(c.type)), c.hop) << c.type;
    EXPECT_EQ(c_speed_changer::OutputCount(c.type), c.out) << c.type;
  }
  EXPECT_EQ(c_speed_changer::RatioOf(6), 0.49977324263038);
  EXPECT_EQ(c_speed_changer::RatioOf(2), 1.0);
  EXPECT_EQ(c_speed_changer::RatioOf(7), 1.0);
}

// Every speed, over speech with pauses, in full blocks with a short block at the
// end of each range and a reset between ranges, as the player feeds it.
TEST(SpeedChanger, MatchesTheDefinitionToTheBit) {
  for (int type : {1, 3, 4, 5, 6}) {
    const std::vector<int16_t> speech = SpeechLike(22050 * 40, 1000u + uint32_t(type));
    c_speed_changer s = Make(type);
    for (int range = 0; range < 2; ++range) {
      SpeedReference ref(c_speed_changer::RatioOf(type), c_speed_changer::OutputCount(type));
      s.Speed_Reset();
      const size_t begin = size_t(range) * 22050 * 17, end = begin + 22050 * 20 + 777;
      for (size_t at = begin; at < end; at += 2205) {
        std::vector<float> block;
        for (size_t i = at; i < std::min(end, at + 2205); ++i) block.push_back(float(speech[i]));
        std::vector<float> want = ref.process(block);
        std::vector<float> got = Process(s, block);
        ASSERT_EQ(got.size(), want.size());
        ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0)
            << "type " << type << " block at " << at;
      }
    }
  }
}

TEST(SpeedChanger, FirstCallAfterResetIsSilenceAtEverySpeed) {
  const std::vector<int16_t> speech = SpeechLike(2205, 7);
  std::vector<float> block(speech.begin(), speech.end());
  for (int type : {1, 3, 4, 5, 6}) {
    c_speed_changer s = Make(type);
    std::vector<float> out = Process(s, block);
    ASSERT_EQ(out.size(), c_speed_changer::OutputCount(type));
    for (float v : out) ASSERT_EQ(v, 0.0f) << type;
  }
}

TEST(SpeedChanger, ConstantInputAtX125KeepsItsBacklogBounded) {
  c_speed_changer s = Make(3);
  std::vector<float> block(2205, 1000.0f);
  int32_t lowest = INT32_MAX, highest = 0;
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(Process(s, block).size(), 1764u);
    if (i > 10) lowest = std::min(lowest, s.m_OutEnd), highest = std::max(highest, s.m_OutEnd);
  }
  EXPECT_LT(highest - lowest, 2500);
}

TEST(SpeedChanger, ShortBlocksStillGiveTheFullCount) {
  for (uint32_t count : {0u, 1u, 2204u}) {
    c_speed_changer s = Make(4);
    std::vector<float> block(count, 100.0f);
    EXPECT_EQ(Process(s, block).size(), 1470u) << count;
  }
}

// A tail and an input that agree in sign everywhere: every lag with an overlap
// scores exactly 1. The first (smallest) lag must win, so the segment lands at -100.
TEST(SpeedChanger, EqualScoresKeepTheSmallerLag) {
  c_speed_changer s = Make(3);  // hop 1250: 1300 samples make exactly one segment
  s.m_OutPos = 5000;
  s.m_OutEnd = 5000 + 1000 + 99 + 50;  // overlaps of 249 (lag -100) down to 50 (lag 99)
  for (int i = 0; i < s.m_OutEnd; ++i) s.m_pOut[size_t(i)] = 300.0f;
  std::vector<float> block(1300, 700.0f);
  Process(s, block);
  EXPECT_EQ(s.m_OutEnd, 5000 - 100 + 2200 - 1764);
  EXPECT_EQ(s.m_InCount, 50u);
}

// About 55 minutes of uninterrupted x1.50 grows the backlog to the capacity; the
// oldest backlog is then dropped and nothing is written past the end.
TEST(SpeedChanger, LongPlayDiscardsTheOldestBacklogAtTheCapacity) {
  for (int type : {4, 6}) {
    c_speed_changer s = Make(type);
    const std::vector<int16_t> speech = SpeechLike(22050 * 30, 99);
    std::vector<float> block(2205);
    int32_t highest = 0;
    bool dropped = false;
    for (long i = 0; i < 10L * 60 * 110; ++i) {
      for (size_t k = 0; k < 2205; ++k)
        block[k] = float(speech[(size_t(i) * 2205 + k) % speech.size()]);
      const int32_t before = s.m_OutPos;
      ASSERT_EQ(Process(s, block).size(), c_speed_changer::OutputCount(type));
      ASSERT_LE(s.m_OutEnd, c_speed_changer::kCapacity);
      ASSERT_GE(s.m_OutPos, 0);
      highest = std::max(highest, s.m_OutPos);
      if (s.m_OutPos < before - 20000) dropped = true;
    }
    EXPECT_TRUE(dropped) << type;
    EXPECT_LE(highest + 1000 + 99 + 1200, c_speed_changer::kCapacity) << type;
  }
}

}  // namespace
