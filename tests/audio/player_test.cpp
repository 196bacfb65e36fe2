// The player on the simulated playback device: what it hands to the device for a
// range, the last short block, silence mode, the beep, the speeds and the line
// output, files in other formats, pause and reset, the beep sample file, and its
// failure codes.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/play_wave_file_operation.h"
#include "audio_fixture.h"
#include "base/result_code.h"
#include "platform/sim/sim_playback_device.h"
#include "speed_reference.h"

using audio::c_play_wave_file_operation;
using audio::kNoBeep;
using audio::kToDataEnd;
using platform::SimFault;
using namespace testing_support;

namespace {

// Runs the player against the simulated device that AudioTest provides together with the queue,
// the services and a temporary folder. The usual path is Open or OpenOther, PlayWave, then
// PlayOut, which keeps the refills going, and finally Played for what the device heard. The
// members are public because the table lambdas further down work on a fixture passed in from
// outside.
class PlayerTest : public AudioTest {
 public:
  PlayerTest() : player(services.reporter, sim, services.shell) {}

  // The order matters: the beep sample is loaded, the file opened, the device queried and then
  // opened for that file's format. Speed 2 hands the samples on unchanged, so tests that are not
  // about speed can compare Played with their input directly.
  void Open(const std::vector<int16_t>& samples, int speed = 2) {
    WriteFile(book, RecordingWav(samples));
    ASSERT_EQ(player.Play_Init(), 0);
    ASSERT_EQ(player.WaveFile_Open(book, 0), 0);
    ASSERT_EQ(player.WaveOutDevice_Query(-1), 0);
    ASSERT_EQ(player.WaveOutDevice_Open(-1, &queue, speed), 0);
  }
  // Hands notifications back to the player until the range has played; the results.
  std::vector<base::ResultCode> PlayOut(int limit = 100000) {
    // Delivers one finished buffer at a time and lets Cont_PlayWave refill it, so there is one
    // result per buffer. A small limit stops in the middle of a range with buffers still queued.
    // The step is expected to be a whole block for each buffer, even around a short last block or
    // once there is nothing left to read.
    std::vector<base::ResultCode> results;
    while (player.Get_Play_Status() == base::kRcPlaying && limit-- > 0) {
      for (auto& e : Deliver(1)) {
        uint32_t step = 0;
        results.push_back(player.Cont_PlayWave(e.device, e.header, false, step));
        EXPECT_EQ(step, wantStep);
      }
    }
    return results;
  }
  std::vector<int16_t> Played() {
    std::vector<uint8_t> b = sim.played();
    return AsSamples(std::string(b.begin(), b.end()));
  }

  // Opens a file in another format (13) at a speed.
  void OpenOther(const std::string& file, int speed = 2) {
    // kRcNotRecordingFormat is a remark and not a failure: the file stays open and can be played,
    // which is why the query and the device open must still give 0. BlockBytes depends on the
    // file's format, so wantStep is taken from the player in place of the recording format's 4410.
    WriteFile(book, file);
    ASSERT_EQ(player.Play_Init(), 0);
    ASSERT_EQ(player.WaveFile_Open(book, 0), base::kRcNotRecordingFormat);
    ASSERT_EQ(player.WaveOutDevice_Query(-1), 0);
    ASSERT_EQ(player.WaveOutDevice_Open(-1, &queue, speed), 0);
    wantStep = player.BlockBytes();
  }

  std::string book = dir.file("book.wav");
  c_play_wave_file_operation player;
  uint32_t wantStep = 4410;  // the source bytes each refill reports
};

// A WAV file of the given format block and sample bytes.
std::string WavOf(const Bytes& fmt, const Bytes& data) {
  return RiffWave(Bytes().chunk("fmt ", fmt).chunk("data", data));
}

// The extensible form of a format block: 22 bytes of extension ending in the
// sub-format GUID whose first four bytes are data1.
Bytes ExtensibleBlock(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t data1) {
  // The extension adds up to 22 bytes as 2 + 4 + 4 + 12. The last piece needs its explicit length
  // because it contains zero bytes, and a plain C string would end at the first of them.
  return FormatBlock(0xFFFE, channels, rate, bits)
      .u16(22)
      .u16(bits)
      .u32(channels == 1 ? 4 : 3)
      .u32(data1)
      .raw(std::string_view("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12));
}

// 16-bit samples that sweep the whole range, both signs.
std::vector<int16_t> Sweep(size_t n) {
  // The product is cut to 16 bits and then read as signed: i = 0 gives 11, and i = 125 gives
  // 32886, which becomes -32650. The values wrap about every 249 samples, so a block played twice,
  // skipped or shifted does not go unnoticed.
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = int16_t(uint16_t(i * 263 + 11));
  return s;
}

// The samples s coded as 8-, 16-, 24- or 32-bit PCM or 32-bit float, and what they
// are as 16-bit samples again (8 bits keep only the upper byte).
Bytes Coded(const std::vector<int16_t>& s, uint16_t bits, bool isFloat) {
  // The filler below the 16 kept bits (0x7F, or 0x7F7F) is just under half a step, so cutting it
  // off and rounding it both give the sample back. A conversion that mixes up the byte order does
  // not.
  Bytes b;
  for (int16_t v : s) {
    const auto u = uint16_t(v);
    if (isFloat) {
      // Exact: a 16-bit value fits a float's 24-bit mantissa and 32768 is a power of two, so the
      // float files can be compared sample for sample.
      const float f = float(v) / 32768.0f;
      uint32_t w;
      std::memcpy(&w, &f, 4);
      b.u32(w);
    } else if (bits == 8) {
      // 8-bit WAV samples are unsigned with their middle at 128: -32768 becomes 0, -1 becomes 127
      // and 32767 becomes 255.
      b.raw(std::string(1, char(uint8_t((v >> 8) + 128))));
    } else if (bits == 16) {
      b.u16(u);
    } else if (bits == 24) {
      b.raw(std::string{char(0x7F), char(uint8_t(u)), char(uint8_t(u >> 8))});
    } else {
      b.u16(0x7F7F).u16(u);
    }
  }
  return b;
}
// Clearing the low byte matches the trip through 8 bits for negative values too: -1 is stored as
// 127 and comes back as (127 - 128) * 256 = -256, which is also -1 & ~0xFF.
std::vector<int16_t> HeardAs(std::vector<int16_t> s, uint16_t bits) {
  if (bits == 8)
    for (int16_t& v : s) v = int16_t(v & ~0xFF);
  return s;
}

// Can be created inside a test, so each table row starts with its own folder, device and player.
// gtest does not call SetUp or TearDown on such an object; what it needs has to happen in
// constructors, destructors and the helpers.
class PlayerProbe : public PlayerTest {
  void TestBody() override {}
};

TEST_F(PlayerTest, PlaysTheRangeAndAShortLastBlock) {
  const std::vector<int16_t> s = Ramp(22050 * 3 + 500);
  Open(s);
  ASSERT_EQ(player.PlayWave(8820, kToDataEnd, 0, kNoBeep), 0);
  // The device is primed with ten buffers before the first notification; from then on one finished
  // buffer leads to one refill.
  EXPECT_EQ(player.m_QueuedCount, 10);
  std::vector<base::ResultCode> r = PlayOut();
  // 29 blocks after 8820 bytes; the last one is 1000 bytes. Refills stop at 19.
  ASSERT_EQ(r.size(), 29u);
  // Of the 29 blocks ten were queued by PlayWave, so 19 notifications find more data and give 0.
  // The ten buffers still out after that come back with nothing left to read, and those give
  // kRcPlayEnd.
  EXPECT_EQ(std::count(r.begin(), r.end(), 0), 19);
  EXPECT_EQ(std::count(r.begin(), r.end(), base::kRcPlayEnd), 10);
  EXPECT_EQ(Played(), std::vector<int16_t>(s.begin() + 4410, s.end()));
  EXPECT_EQ(sim.playedBuffers().back().length, 1000u);
  // The position counts from the start of the data and not from where the range began: 66650
  // samples make 133300 bytes.
  EXPECT_EQ(player.Get_ReadPos(), uint32_t(s.size() * 2));
}

TEST_F(PlayerTest, AnEmptyRangeQueuesNothing) {
  Open(Ramp(22050));
  // With start equal to end the status goes straight to kRcPlayEnd. No notification will follow,
  // so a caller must take the end from this result.
  EXPECT_EQ(player.PlayWave(4410, 4410, 0, kNoBeep), base::kRcPlayEnd);
  EXPECT_EQ(player.m_QueuedCount, 0);
  EXPECT_EQ(player.Get_Play_Status(), base::kRcPlayEnd);
  EXPECT_EQ(sim.deliver(1), 0);
}

TEST_F(PlayerTest, SilenceModePlaysZerosForTheWholeRangeOfShortData) {
  Open(Ramp(2205 + 10));  // a little more than one block
  // kRcPlayEnd from PlayWave means that the end of the range was reached while the first ten
  // buffers were being filled. The five queued blocks still have to play, and the status stays
  // kRcPlaying until they have come back.
  ASSERT_EQ(player.PlayWave(0, 22050, 1, kNoBeep), base::kRcPlayEnd);  // 5 blocks, then the end
  EXPECT_EQ(player.m_QueuedCount, 5);
  PlayOut();
  // The data holds 2215 samples, but silence mode follows the range asked for: 22050 bytes are
  // 11025 zeros.
  EXPECT_EQ(Played(), std::vector<int16_t>(11025, 0));
  EXPECT_EQ(sim.playedBuffers().size(), 5u);
}

TEST_F(PlayerTest, TheBeepReplacesTheBufferItIsAskedFor) {
  const std::vector<int16_t> s = Ramp(22050 * 2);
  Open(s);
  // The last argument is the zero-based index of the buffer that gets the beep, among those queued
  // by PlayWave itself.
  ASSERT_EQ(player.PlayWave(0, kToDataEnd, 0, 1), 0);  // the second of the first ten
  bool first = true;
  // PlayOut passes false for the beep on each refill, so this test needs a loop of its own.
  while (player.Get_Play_Status() == base::kRcPlaying) {
    for (auto& e : Deliver(1)) {
      uint32_t step;
      player.Cont_PlayWave(e.device, e.header, first, step);  // the first refill: block 10
      first = false;
    }
  }
  std::vector<int16_t> want = s;
  const std::vector<int16_t> beep = AsSamples(BeepBytes());
  std::copy(beep.begin(), beep.end(), want.begin() + 2205);
  // The first refill follows the ten primed blocks 0 to 9, so its beep lands at sample 10 * 2205.
  // The beep takes the place of the block's data and does not push it back: what comes after is
  // still at its own position.
  std::copy(beep.begin(), beep.end(), want.begin() + 10 * 2205);
  EXPECT_EQ(Played(), want);
}

TEST_F(PlayerTest, ABeepOnAShortBlockKeepsTheBlocksLength) {
  const std::vector<int16_t> s = Ramp(2205 + 50);
  Open(s);
  // 2255 samples make one full block and one of 50. The beep falls on the second and is cut to its
  // 50 samples, so the total length stays the same.
  ASSERT_EQ(player.PlayWave(0, kToDataEnd, 0, 1), base::kRcPlayEnd);  // two blocks, then the end
  EXPECT_EQ(player.m_QueuedCount, 2);
  Deliver(2);
  std::vector<int16_t> want(s.begin(), s.begin() + 2205);
  const std::vector<int16_t> beep = AsSamples(BeepBytes());
  want.insert(want.end(), beep.begin(), beep.begin() + 50);
  EXPECT_EQ(Played(), want);
}

TEST_F(PlayerTest, EverySpeedHandsTheDeviceTheSpeedChangedBlocks) {
  // The extra 1234 samples leave a part block after sixty whole ones, so the speed changer's
  // handling of the end is compared as well.
  const std::vector<int16_t> s = SpeechLike(22050 * 6 + 1234, 5);
  // Types 2 and 7 are left out because they hand the samples on unchanged; other tests cover them.
  for (int type : {1, 3, 4, 5, 6}) {
    PlayerProbe t;
    t.Open(s, type);
    ASSERT_EQ(t.player.PlayWave(0, kToDataEnd, 0, kNoBeep), 0);
    t.PlayOut();
    EXPECT_EQ(t.Played(), ReferencePlayback(s, type)) << type;
  }
}

TEST_F(PlayerTest, SpeedChangedSamplesStopAtMinus32767) {
  // At full negative scale the changed samples are limited to -32767, the mirror of 32767. The
  // limit belongs to the speed change: at speed 2 a sample of -32768 goes through as it is.
  Open(std::vector<int16_t>(22050, -32768), 3);
  ASSERT_EQ(player.PlayWave(0, kToDataEnd, 0, kNoBeep), 0);
  PlayOut();
  std::vector<int16_t> got = Played();
  EXPECT_EQ(std::count(got.begin(), got.end(), int16_t(-32768)), 0);
  EXPECT_GT(std::count(got.begin(), got.end(), int16_t(-32767)), 10000);
}

TEST_F(PlayerTest, LineOutputOpensTheDeviceAtTwiceTheRateAndPlaysTheDataUnchanged) {
  const std::vector<int16_t> s = Ramp(22050);
  // Type 7 gets its speed from the device's rate alone: 22050 samples at 44100 per second last
  // 500,000,000 ns on the simulated clock, and no sample is altered.
  Open(s, 7);
  const platform::PcmFormat f = sim.openedPlaybackFormats().back();
  EXPECT_EQ(f.samplesPerSec, 44100u);
  EXPECT_EQ(f.avgBytesPerSec, 44100u);
  EXPECT_EQ(f.blockAlign, 2u);
  ASSERT_EQ(player.PlayWave(0, kToDataEnd, 0, kNoBeep), 0);
  PlayOut();
  EXPECT_EQ(Played(), s);
  EXPECT_EQ(sim.now(), 500'000'000);  // one second of data in half a second
}

TEST_F(PlayerTest, EveryReadableFormatPlaysAtItsOwnRateAs16BitSamples) {
  // A block is counted in the file's own bytes and must not split a frame. For 24-bit stereo, 2205
  // samples allow 1102 whole frames, and 1102 * 6 gives 6612; for 24-bit mono it is 2205 * 3 =
  // 6615. Once converted to 16 bits, neither exceeds the 4410 bytes of a device buffer.
  struct Case {
    const char* name;
    Bytes fmt;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    bool isFloat;
    uint32_t blockBytes;  // whole frames of at most 2205 samples
  } cases[] = {
      {"8-bit mono", FormatBlock(1, 1, 22050, 8), 1, 22050, 8, false, 2205},
      {"16-bit stereo 44.1 kHz", FormatBlock(1, 2, 44100, 16), 2, 44100, 16, false, 4408},
      {"24-bit mono 48 kHz", FormatBlock(1, 1, 48000, 24), 1, 48000, 24, false, 6615},
      {"24-bit stereo", FormatBlock(1, 2, 44100, 24), 2, 44100, 24, false, 6612},
      {"32-bit PCM mono", FormatBlock(1, 1, 32000, 32), 1, 32000, 32, false, 8820},
      {"32-bit float mono", FormatBlock(3, 1, 44100, 32), 1, 44100, 32, true, 8820},
      {"extensible 16-bit stereo", ExtensibleBlock(2, 48000, 16, 1), 2, 48000, 16, false, 4408},
      {"extensible 24-bit mono", ExtensibleBlock(1, 96000, 24, 1), 1, 96000, 24, false, 6615},
      {"extensible float stereo", ExtensibleBlock(2, 44100, 32, 3), 2, 44100, 32, true, 8816},
  };
  const size_t frames = 5003;  // not whole blocks: the last one is short
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerProbe t;
    const std::vector<int16_t> s = Sweep(frames * c.channels);
    t.OpenOther(WavOf(c.fmt, Coded(s, c.bits, c.isFloat)));
    EXPECT_EQ(t.player.BlockBytes(), c.blockBytes);
    const platform::PcmFormat f = t.sim.openedPlaybackFormats().back();
    // Whatever the file holds, the device is opened for 16-bit PCM; the channels and the rate are
    // the file's. Conversion thus happens in the player, and the device does the timing.
    EXPECT_EQ(f.formatTag, 1u);
    EXPECT_EQ(f.bitsPerSample, 16u);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.samplesPerSec, c.rate);
    EXPECT_EQ(f.blockAlign, 2u * c.channels);
    EXPECT_EQ(f.avgBytesPerSec, c.rate * 2u * c.channels);
    const base::ResultCode first = t.player.PlayWave(0, kToDataEnd, 0, kNoBeep);
    // 5003 frames need three blocks in mono and five in stereo, fewer than the ten primed buffers,
    // so kRcPlayEnd is as good a start here as 0.
    ASSERT_TRUE(first == 0 || first == base::kRcPlayEnd) << first;
    t.PlayOut();
    EXPECT_EQ(t.Played(), HeardAs(s, c.bits));
    for (const platform::SimPlayed& b : t.sim.playedBuffers()) {
      EXPECT_LE(b.length, 4410u);
      EXPECT_EQ(b.length % (2u * c.channels), 0u) << "whole frames";
    }
    EXPECT_NEAR(double(t.sim.now()), double(frames) * 1e9 / c.rate, 1e6)
        << "at the file's own rate";
    // The read position stays in file bytes although the device gets 16-bit samples: 24-bit mono
    // ends at 5003 * 3 = 15009.
    EXPECT_EQ(t.player.Get_ReadPos(), frames * c.channels * c.bits / 8);
  }
}

TEST_F(PlayerTest, FloatSamplesBeyondFullScaleAreClippedAndNaNIsSilent) {
  Bytes data;
  for (float v : {0.5f, -0.25f, 1.5f, -3.0f, 1.0f, -1.0f, std::nanf("")}) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    data.u32(w);
  }
  OpenOther(WavOf(FormatBlock(3, 1, 44100, 32), data));
  ASSERT_EQ(player.PlayWave(0, kToDataEnd, 0, kNoBeep), base::kRcPlayEnd);
  PlayOut();
  // Samples are scaled by 32768, so 0.5 gives 16384. 1.0 would be 32768, one too many for 16 bits,
  // and is clipped to 32767, while -1.0 just fits as -32768.
  EXPECT_EQ(Played(), (std::vector<int16_t>{16384, -8192, 32767, -32768, 32767, -32768, 0}));
}

TEST_F(PlayerTest, AStartOrEndInsideAFrameIsTakenToTheFrameBefore) {
  // Float mono: 4 bytes a frame, 4408 bytes a block; starting at 4410 (the
  // recording format's block) would read every sample two bytes out of step.
  const std::vector<int16_t> s = Sweep(4000);
  OpenOther(WavOf(FormatBlock(3, 1, 44100, 32), Coded(s, 32, true)));
  // Both ends are rounded down to a multiple of the 4-byte frame: 4410 becomes 4408, which is
  // sample 1102, and 15999 becomes 15996, which leaves out the last sample.
  ASSERT_EQ(player.PlayWave(4410, 4000 * 4 - 1, 0, kNoBeep), base::kRcPlayEnd);
  PlayOut();
  EXPECT_EQ(Played(), std::vector<int16_t>(s.begin() + 1102, s.end() - 1));
  EXPECT_EQ(player.Get_ReadPos(), 3999u * 4);
}

TEST_F(PlayerTest, SpeedChangeTreatsEveryFormatAsIts16BitSamples) {
  // The speed changer sees the same samples whether the file holds them as 16-bit,
  // 24-bit or float samples; silence mode gives 16-bit zeros for 8-bit files too.
  const std::vector<int16_t> s = Sweep(2 * 22050);
  std::vector<std::vector<int16_t>> heard;
  for (auto [bits, isFloat] : {std::pair{16, false}, {24, false}, {32, true}}) {
    PlayerProbe t;
    const uint16_t tag = isFloat ? 3 : 1;
    t.OpenOther(
        WavOf(FormatBlock(tag, 2, 44100, uint16_t(bits)), Coded(s, uint16_t(bits), isFloat)), 3);
    ASSERT_EQ(t.player.PlayWave(0, kToDataEnd, 0, kNoBeep), 0);
    t.PlayOut();
    heard.push_back(t.Played());
  }
  // Guards the two comparisons below, which empty results would pass as well.
  ASSERT_GT(heard[0].size(), 30000u);
  EXPECT_EQ(heard[1], heard[0]);
  EXPECT_EQ(heard[2], heard[0]);

  PlayerProbe t;
  t.OpenOther(WavOf(FormatBlock(1, 1, 22050, 8), Coded(Sweep(4410), 8, false)));
  // The end of the range is in file bytes, one per sample here, so 4410 bytes become 4410 samples
  // of silence. Zeros written as 8-bit data would be full negative scale, since the middle is 128
  // there; the silence has to be made in the 16-bit output.
  ASSERT_EQ(t.player.PlayWave(0, 4410, 1, kNoBeep), base::kRcPlayEnd);
  t.PlayOut();
  EXPECT_EQ(t.Played(), std::vector<int16_t>(4410, 0));
}

TEST_F(PlayerTest, AFormatNoDeviceCanPlayIsReportedAsTheFilesFault) {
  // The fields of the format block: tag, channels, rate, byte rate, block align, bits.
  struct Case {
    uint16_t tag, channels;
    uint32_t rate, byteRate;
    uint16_t align, bits;
    uint16_t extra;  // bytes of extension after the 18-byte block (22 for the extensible form)
    const char* says;
  } cases[] = {
      {1, 1, 22050, 44100, 0, 16, 0, "ブロックサイズが不正です"},
      {1, 1, 22050, 44100, 3, 16, 0, "ブロックサイズが不正です"},
      {1, 1, 0, 44100, 2, 16, 0, "サンプリング周波数が0です"},
      {1, 0, 22050, 44100, 2, 16, 0, "チャンネル数が0です"},
      {1, 1, 22050, 44100, 2, 0, 0, "量子化ビット数が不正です"},
      {0xFFFE, 1, 22050, 44100, 2, 16, 22,
       "拡張形式（WAVE_FORMAT_EXTENSIBLE）で、PCMでも浮動小数点でもない"},
      {2, 1, 22050, 11100, 256, 4, 0, "PCM形式ではない"},
      {3, 1, 22050, 88200, 4, 24, 0, "ブロックサイズが不正です"},
      {3, 1, 44100, 88200, 2, 16, 0, "この量子化ビット数"},
      {3, 1, 44100, 352800, 8, 64, 0, "この量子化ビット数"},
      {1, 1, 44100, 352800, 8, 64, 0, "この量子化ビット数"},
  };
  ASSERT_EQ(player.Play_Init(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Bytes fmt;
    fmt.u16(c.tag).u16(c.channels).u32(c.rate).u32(c.byteRate).u16(c.align).u16(c.bits);
    if (c.extra) fmt.u16(c.extra).zeros(c.extra);
    Bytes body;
    // The data chunk is sound, so the format block is the one thing left to complain about.
    body.chunk("fmt ", fmt).chunk("data", Bytes().samples(Ramp(4410)));
    WriteFile(book, RiffWave(body));
    services.prompter.expect(c.says, platform::Answer::Ok);
    EXPECT_EQ(player.WaveFile_Open(book, 0), base::kRcFormatRead);
    EXPECT_EQ(services.prompter.pending(), 0u);
    // The same player is used for all rows. A file left open would make the next row fail with
    // kRcFileAlreadyOpen and hide the complaint under test.
    EXPECT_EQ(player.m_hMmio, nullptr) << "not left open";
  }
  for (const std::string& text : Boxes()) {
    EXPECT_EQ(text.find("ヘッドフォン"), std::string::npos) << text;
    // rfind with position 0 is a test for the prefix: the box speaks of reading the file's format,
    // and the check above makes sure it does not send the user to the headphones.
    EXPECT_EQ(text.rfind("Ｗａｖｅフォーマット読込みＮＧ（", 0), 0u) << text;
  }
}

TEST_F(PlayerTest, PauseHoldsTheDeviceAndResumeGoesOn) {
  Open(Ramp(22050));
  // Exactly ten blocks fill the ten buffers, and the result is 0 and not kRcPlayEnd: the end is
  // noticed when a further buffer finds no data.
  ASSERT_EQ(player.PlayWave(0, kToDataEnd, 0, kNoBeep), 0);
  ASSERT_EQ(player.Play_Pause(1), 0);
  EXPECT_TRUE(sim.playback()->paused());
  // A paused device finishes no buffer, so no notifications arrive and the refills stop by
  // themselves.
  EXPECT_EQ(sim.deliver(1), 0);
  ASSERT_EQ(player.Play_Pause(0), 0);
  EXPECT_EQ(PlayOut().size(), 10u);
  EXPECT_EQ(Played(), Ramp(22050));
}

TEST_F(PlayerTest, ResetTakesEveryBufferBackAndLateNotificationsAreRefused) {
  Open(Ramp(22050 * 3));
  ASSERT_EQ(player.PlayWave(0, kToDataEnd, 0, kNoBeep), 0);
  // Three buffers have been refilled by now, so ten are still with the device when the reset
  // comes.
  PlayOut(3);
  ASSERT_EQ(player.Play_Reset(), 0);
  EXPECT_EQ(player.m_QueuedCount, 0);
  EXPECT_EQ(player.Get_Play_Status(), base::kRcPlayEnd);
  std::vector<platform::DeviceEvent> late = Drain();
  // The reset clears the player's count at once, but the device's ten notifications are already on
  // their way. The player has to recognise them as stale; refilling on them would start the old
  // range again. The step is set to 0 so that a caller adding it up does not move on.
  EXPECT_EQ(late.size(), 10u);
  for (auto& e : late) {
    uint32_t step = 9;
    EXPECT_EQ(player.Cont_PlayWave(e.device, e.header, false, step), base::kRcBufferNotDone);
    EXPECT_EQ(step, 0u);
  }
  // The device plays again at once after a reset, even if it was paused.
  ASSERT_EQ(player.PlayWave(0, 4410, 0, kNoBeep), base::kRcPlayEnd);
  ASSERT_EQ(player.Play_Pause(1), 0);
  ASSERT_EQ(player.Play_Reset(), 0);
  // Discards what the reset handed back, so that the count below is of the new block alone.
  Drain();
  ASSERT_EQ(player.PlayWave(0, 4410, 0, kNoBeep), base::kRcPlayEnd);
  EXPECT_EQ(PlayOut().size(), 1u);
}

TEST_F(PlayerTest, BeepSampleMissingOrShortFailsInitWith60) {
  // The empty string stands for a removed file; 4409 bytes is one short of a whole block.
  for (std::string content : {std::string(), std::string(4409, 'x')}) {
    PlayerProbe t;
    if (content.empty())
      std::filesystem::remove(t.dir.path() + "/share/moriva/beep.data");
    else
      WriteFile(t.dir.path() + "/share/moriva/beep.data", content);
    t.services.prompter.expect(std::string(base::ResultMessage(base::kRcBeep)),
                               platform::Answer::Ok);
    EXPECT_EQ(t.player.Play_Init(), base::kRcBeep);
    EXPECT_EQ(t.services.prompter.pending(), 0u);
    EXPECT_EQ(t.services.logText(), "");  // the player shows, it does not log
  }
}

TEST_F(PlayerTest, TheBeepIsFoundBesideTheProgramNotInTheCurrentFolder) {
  EXPECT_EQ(player.BeepPath(), dir.path() + "/program/../share/moriva/beep.data");
}

// A plain TEST, because each row builds its own PlayerProbe and no fixture is shared.
TEST(PlayerFailures, ShowTheirCode) {
  struct Case {
    const char* name;
    std::function<base::ResultCode(PlayerTest&)> run;
    base::ResultCode code;
  };
  // Three seconds are thirty blocks, so a refill after the first ten buffers still has data to
  // read and gets as far as the step that is meant to fail.
  auto open = [](PlayerTest& t) { t.Open(Ramp(22050 * 3)); };
  auto play = [=](PlayerTest& t) {
    open(t);
    return t.player.PlayWave(0, kToDataEnd, 0, kNoBeep);
  };
  // The fault is armed after PlayWave has primed its buffers, so that it strikes in the refill and
  // not in the first ten.
  auto cont = [=](PlayerTest& t, SimFault fault) {
    play(t);
    t.sim.failNext(fault);
    std::vector<platform::DeviceEvent> e = t.Deliver(1);
    uint32_t step;
    return t.player.Cont_PlayWave(e[0].device, e[0].header, false, step);
  };
  // Also serves as a first step for rows that need an open file but no open device; those ignore
  // its result.
  auto file = [](PlayerTest& t, const std::string& bytes) {
    WriteFile(t.book, bytes);
    t.player.Play_Init();
    return t.player.WaveFile_Open(t.book, 0);
  };
  Case cases[] = {
      {"open twice",
       [=](PlayerTest& t) {
         open(t);
         return t.player.WaveFile_Open(t.book, 0);
       },
       base::kRcFileAlreadyOpen},
      {"empty path", [](PlayerTest& t) { return t.player.WaveFile_Open("", 0); },
       base::kRcFileName},
      {"missing", [](PlayerTest& t) { return t.player.WaveFile_Open(t.dir.file("none.wav"), 0); },
       base::kRcWaveOpen},
      {"no RIFF", [=](PlayerTest& t) { return file(t, "hello there"); }, base::kRcNoRiff},
      {"no fmt",
       [=](PlayerTest& t) { return file(t, RiffWave(Bytes().chunk("data", Bytes().zeros(4)))); },
       base::kRcNoFmt},
      {"short fmt",
       [=](PlayerTest& t) { return file(t, RiffWave(Bytes().chunk("fmt ", Bytes().zeros(8)))); },
       base::kRcFormatRead},
      {"no data",
       [=](PlayerTest& t) {
         return file(t, RiffWave(Bytes().chunk("fmt ", FormatBlock(1, 1, 22050, 16))));
       },
       base::kRcNoData},
      {"query",
       [=](PlayerTest& t) {
         file(t, RecordingWav({1}));
         t.sim.failNext(SimFault::QueryPlayback);
         return t.player.WaveOutDevice_Query(-1);
       },
       base::kRcPlayQuery},
      {"open device twice",
       [=](PlayerTest& t) {
         open(t);
         return t.player.WaveOutDevice_Open(-1, &t.queue, 2);
       },
       base::kRcPlayAlreadyOpen},
      {"speed type",
       [=](PlayerTest& t) {
         file(t, RecordingWav({1}));
         // The types in use run from 1 to 7; 8 is refused with the general code before a device is
         // opened.
         return t.player.WaveOutDevice_Open(-1, &t.queue, 8);
       },
       base::kRcFailed},
      {"open device",
       [=](PlayerTest& t) {
         file(t, RecordingWav({1}));
         t.sim.failNext(SimFault::OpenPlayback);
         return t.player.WaveOutDevice_Open(-1, &t.queue, 2);
       },
       base::kRcPlayOpen},
      {"prepare",
       [=](PlayerTest& t) {
         open(t);
         t.sim.failNext(SimFault::PlaybackPrepare);
         return t.player.PlayWave(0, kToDataEnd, 0, kNoBeep);
       },
       base::kRcPlayPrepare},
      {"write",
       [=](PlayerTest& t) {
         open(t);
         t.sim.failNext(SimFault::PlaybackWrite);
         return t.player.PlayWave(0, kToDataEnd, 0, kNoBeep);
       },
       base::kRcPlayWrite},
      {"read",
       [=](PlayerTest& t) {
         open(t);
         // Makes the player believe in data that the file does not have. The real data is 22050 *
         // 3 samples, 132300 bytes, and the start at 22050 * 6 is exactly its end, so the range
         // looks filled and the read comes back short.
         t.player.m_DataLength = 1000000;
         return t.player.PlayWave(22050 * 6, kToDataEnd, 0, kNoBeep);
       },
       base::kRcWaveRead},
      {"refill unprepare", [=](PlayerTest& t) { return cont(t, SimFault::PlaybackUnprepare); },
       base::kRcPlayUnprepare},
      {"refill prepare", [=](PlayerTest& t) { return cont(t, SimFault::PlaybackPrepare); },
       base::kRcPlayPrepare},
      {"refill write", [=](PlayerTest& t) { return cont(t, SimFault::PlaybackWrite); },
       base::kRcPlayWrite},
      {"no buffer queued",
       [=](PlayerTest& t) {
         play(t);
         // The device still holds its buffers and returns a finished one, but the player counts
         // none as queued. That is a different code from kRcBufferNotDone, which is for a header
         // that is not finished.
         t.player.m_QueuedCount = 0;
         std::vector<platform::DeviceEvent> e = t.Deliver(1);
         uint32_t s;
         return t.player.Cont_PlayWave(e[0].device, e[0].header, false, s);
       },
       base::kRcNoQueuedBuffer},
      {"reset",
       [=](PlayerTest& t) {
         play(t);
         t.sim.failNext(SimFault::PlaybackReset);
         return t.player.Play_Reset();
       },
       base::kRcPlayReset},
      {"pause",
       [=](PlayerTest& t) {
         play(t);
         t.sim.failNext(SimFault::PlaybackPause);
         return t.player.Play_Pause(1);
       },
       base::kRcPause},
      {"resume",
       [=](PlayerTest& t) {
         play(t);
         t.sim.failNext(SimFault::PlaybackRestart);
         // Resuming goes through to the device even though nothing was paused, which is how the
         // fault is reached.
         return t.player.Play_Pause(0);
       },
       base::kRcResume},
      {"pause closed", [](PlayerTest& t) { return t.player.Play_Pause(1); }, base::kRcPlayNotOpen},
      {"close device",
       [=](PlayerTest& t) {
         open(t);
         t.sim.failNext(SimFault::PlaybackClose);
         return t.player.WaveOutDevice_Close();
       },
       base::kRcPlayClose},
  };
  for (Case& c : cases) {
    PlayerProbe t;
    // The message must be announced before the run; pending() at 0 afterwards shows that the box
    // for this very code came up.
    t.services.prompter.expect(std::string(base::ResultMessage(c.code)), platform::Answer::Ok);
    EXPECT_EQ(c.run(t), c.code) << c.name;
    EXPECT_EQ(t.services.prompter.pending(), 0u) << c.name;
    EXPECT_EQ(t.services.logText(), "") << c.name;
  }
}

TEST_F(PlayerTest, StatusesAndTheViewOfTheOpenFile) {
  EXPECT_EQ(player.Get_OutDevice_Status(), base::kRcPlayNotOpen);
  EXPECT_EQ(player.Get_DataLength(), 0u);
  Open(Ramp(1000));
  EXPECT_EQ(player.Get_OutDevice_Status(), base::kRcPlayDeviceOpen);
  EXPECT_EQ(player.Get_DataLength(), 2000u);
  // The data follows 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data chunk header:
  // 44.
  EXPECT_EQ(player.Get_DataOffset(), 44u);
  platform::RiffFile* f = nullptr;
  EXPECT_EQ(player.Get_FileHandle(f), 0);
  EXPECT_TRUE(f && f->isOpen());
  EXPECT_EQ(player.WaveOutDevice_Close(), 0);
  EXPECT_EQ(player.WaveFile_Close(), 0);
  // Closing the file resets the length, so the view does not keep showing a file that is gone.
  EXPECT_EQ(player.Get_DataLength(), 0u);
}

}  // namespace
