// The mixer control on the simulated mixer: finding the two mixers, which controls
// each operation sets, and the 1/0 results.

#include <gtest/gtest.h>

#include "audio/mixer_control.h"
#include "platform/sim/sim_audio_system.h"

using audio::c_mixer_control;
using platform::SimFault;
using platform::SimMixer;

namespace {

// Tests act through mixer and then read the controls straight from m, so they see what reached the
// simulated mixer and not what the class reports about itself. sim is declared first because m and
// mixer are both bound to it while the fixture is constructed.
struct MixerTest : ::testing::Test {
  platform::SimAudioSystem sim;
  SimMixer& m = sim.simMixer();
  c_mixer_control mixer{sim};

  // Comes before the volume calls, which give 0 while the mixer ids are unset. A failed ASSERT
  // leaves just this helper; the calling test goes on.
  void Find() {
    ASSERT_EQ(mixer.Find_OutMixer(), 1);
    ASSERT_EQ(mixer.Find_InMixer(), 1);
    EXPECT_EQ(mixer.m_OutMixerId, 0u);
    EXPECT_EQ(mixer.m_InMixerId, 1u);
  }
};

// TestBody is pure virtual in ::testing::Test, so MixerTest cannot be a local variable; the empty
// body allows one fixture per table row.
struct MixerProbe : MixerTest {
  void TestBody() override {}
};

TEST_F(MixerTest, StartUpOrderSetsTheStoredVolumes) {
  Find();
  EXPECT_EQ(mixer.Unmute_Speakers(), 1);
  EXPECT_EQ(mixer.Set_PlayVolume(40000), 1);
  EXPECT_EQ(mixer.Set_MicVolume(12345), 1);
  EXPECT_EQ(m.value(SimMixer::kSpeakersMute), 0u);
  EXPECT_EQ(m.value(SimMixer::kWaveOutVolume), 40000u);
  // Set_PlayVolume sees to the wave output's mute as well as its volume.
  EXPECT_EQ(m.value(SimMixer::kWaveOutMute), 0u);
  EXPECT_EQ(m.value(SimMixer::kMicVolume), 12345u);
  // The microphone's mute and the line input are not the microphone's volume.
  EXPECT_EQ(m.value(SimMixer::kMicMute), 1u);
  EXPECT_EQ(m.value(SimMixer::kLineInVolume), 32768u);
  EXPECT_FALSE(m.isOpen());
}

TEST_F(MixerTest, TheVolumesAreReadBackWithoutChangingAnything) {
  Find();
  ASSERT_EQ(mixer.Set_PlayVolume(40000), 1);
  ASSERT_EQ(mixer.Set_MicVolume(12345), 1);
  uint32_t play = 0, mic = 0;
  EXPECT_EQ(mixer.Get_PlayVolume(play), 1);
  EXPECT_EQ(mixer.Get_MicVolume(mic), 1);
  EXPECT_EQ(play, 40000u);
  EXPECT_EQ(mic, 12345u);  // the microphone's volume, not the line input's
  EXPECT_EQ(m.value(SimMixer::kMicMute), 1u);
  EXPECT_FALSE(m.isOpen());
  c_mixer_control none{sim};  // no mixer found: nothing read
  uint32_t untouched = 7;
  EXPECT_EQ(none.Get_PlayVolume(untouched), 0);
  // A failed read leaves the caller's variable alone: still 7.
  EXPECT_EQ(untouched, 7u);
}

TEST_F(MixerTest, TheScaleEndsPassUnchanged) {
  Find();
  for (uint32_t v : {0u, 65535u}) {
    EXPECT_EQ(mixer.Set_PlayVolume(v), 1);
    EXPECT_EQ(mixer.Set_MicVolume(v), 1);
    EXPECT_EQ(m.value(SimMixer::kWaveOutVolume), v);
    EXPECT_EQ(m.value(SimMixer::kMicVolume), v);
  }
}

TEST_F(MixerTest, AFailedMuteFailsThePlayVolumeThoughTheVolumeWasSet) {
  Find();
  // The volume is written before the mute, so the fault strikes when 777 is already in place; the
  // call gives 0 and does not take it back.
  sim.failNext(SimFault::MixerWriteMute);
  EXPECT_EQ(mixer.Set_PlayVolume(777), 0);
  EXPECT_EQ(m.value(SimMixer::kWaveOutVolume), 777u);
  EXPECT_FALSE(m.isOpen());
}

TEST_F(MixerTest, FailuresGiveZero) {
  struct Case {
    const char* name;
    std::function<void(MixerTest&)> setUp;
  } cases[] = {
      {"no microphone line", [](MixerTest& t) { t.m.setMicrophone(false); }},
      {"no mixer at all", [](MixerTest& t) { t.m.setPresent(false); }},
      {"mixer will not open", [](MixerTest& t) { t.sim.failNext(SimFault::MixerOpen); }},
      {"no capabilities", [](MixerTest& t) { t.sim.failNext(SimFault::MixerCapabilities); }},
      {"no line", [](MixerTest& t) { t.sim.failNext(SimFault::MixerLine); }},
      {"no controls", [](MixerTest& t) { t.sim.failNext(SimFault::MixerControls); }},
      {"volume unreadable", [](MixerTest& t) { t.sim.failNext(SimFault::MixerRead, -1); }},
      {"volume write", [](MixerTest& t) { t.sim.failNext(SimFault::MixerWriteVolume); }},
  };
  for (auto& c : cases) {
    MixerProbe t;
    // The mixers are found before the fault is set up, so the 0 below comes from Set_MicVolume's
    // own steps and not from a missing id.
    t.Find();
    c.setUp(t);
    EXPECT_EQ(t.mixer.Set_MicVolume(100), 0) << c.name;
    EXPECT_FALSE(t.m.isOpen()) << c.name;
  }
}

TEST_F(MixerTest, NotFoundMixersDisableTheVolumes) {
  // Finding the output mixer involves opening the playback device, so a refused open is enough to
  // leave m_OutMixerId at kNoMixer.
  sim.failNext(SimFault::OpenPlayback);
  EXPECT_EQ(mixer.Find_OutMixer(), 0);
  sim.failNext(SimFault::MixerOf);
  EXPECT_EQ(mixer.Find_InMixer(), 0);
  EXPECT_EQ(mixer.m_OutMixerId, audio::kNoMixer);
  EXPECT_EQ(mixer.Set_PlayVolume(1), 0);
  EXPECT_EQ(mixer.Set_MicVolume(1), 0);
  EXPECT_EQ(mixer.Unmute_Speakers(), 0);
}

}  // namespace
