/*
 * Follows a WAV file from creation to its final bytes. CreateEmptyWave writes a header with zero
 * lengths and leaves the file open, the caller appends samples straight through out.file, and
 * FinishWave puts in the lengths and closes it. WriteWaveHeader is also called on its own, to
 * rewrite a header and to name the step that failed. Most results are compared as whole files
 * against bytes built by hand.
 */
#include "base/wave_writer.h"

#include <gtest/gtest.h>

#include "base/wave_layout.h"
#include "support/test_support.h"

using namespace base;
using testing_support::Bytes;
using testing_support::FormatBlock;
using testing_support::ReadFile;
using testing_support::RecordingWav;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(WaveWriter, AnEmptyFileIsTheFortyFourByteHeader) {
  TempDir dir;
  WaveOut out;
  ASSERT_EQ(CreateEmptyWave(dir.file("new.wav"), out), 0);
  // The position is already behind the header, so samples can be appended without a seek.
  EXPECT_EQ(out.file.tell(), 44);
  ASSERT_EQ(FinishWave(out), 0);
  EXPECT_FALSE(out.file.isOpen());
  Bytes want;
  // The length of 36 is the 4 bytes of WAVE, 24 of the fmt chunk and 8 of the empty data chunk's
  // header.
  want.tag("RIFF").u32(36).tag("WAVE").tag("fmt ").u32(16).raw(FormatBlock(1, 1, 22050, 16).str());
  want.tag("data").u32(0);
  EXPECT_EQ(ReadFile(dir.file("new.wav")), want.str());
}

TEST(WaveWriter, AppendedSamplesAreSizedWhenFinished) {
  TempDir dir;
  WaveOut out;
  ASSERT_EQ(CreateEmptyWave(dir.file("new.wav"), out), 0);
  const std::vector<int16_t> samples = {1, -1, 32767, -32768, 0};
  const std::string bytes = Bytes().samples(samples).str();
  ASSERT_EQ(out.file.write(bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
  // Before FinishWave the lengths are 0 and the reader recovers the samples.
  {
    // Opened a second time while out is still open for writing: the ten bytes must be visible to
    // another reader before the file is finished.
    platform::RiffFile f;
    ASSERT_EQ(f.open(dir.file("new.wav"), platform::OpenMode::Read), 0);
    WaveLayout layout;
    ASSERT_EQ(ReadWaveLayout(f, layout), kRcOk);
    EXPECT_TRUE(layout.recovered);
    EXPECT_EQ(layout.dataLength, 10u);
  }
  ASSERT_EQ(FinishWave(out), 0);
  EXPECT_EQ(ReadFile(dir.file("new.wav")), RecordingWav(samples));
  EXPECT_EQ(FinishWave(out), 0) << "finishing a closed file does nothing";
}

TEST(WaveWriter, AnOddLengthGetsItsPadByte) {
  TempDir dir;
  WaveOut out;
  ASSERT_EQ(CreateEmptyWave(dir.file("odd.wav"), out), 0);
  ASSERT_EQ(out.file.write("abc", 3), 3);
  ASSERT_EQ(FinishWave(out), 0);
  const std::string file = ReadFile(dir.file("odd.wav"));
  // 44 bytes of header, 3 of data and 1 of padding. The RIFF length below counts the pad (48 - 8 =
  // 40), while the data length stays 3.
  ASSERT_EQ(file.size(), 48u);
  EXPECT_EQ(file.substr(4, 4), Bytes().u32(40).str());
  EXPECT_EQ(file.substr(40, 4), Bytes().u32(3).str());
}

TEST(WaveWriter, TheHeaderCarriesTheFormatItIsGiven) {
  // A device's format (what the line output plays: the rate doubled, or a stereo file
  // played as it is), and a take's header written again over an open file.
  struct {
    // Byte rate and frame size have to agree with the other fields, since the expected block is
    // built from channels, rate and bits alone: 44100 frames of 4 bytes give 176400.
    WaveFormat format;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
  } cases[] = {
      {kRecordingFormat, 1, 22050, 16},
      {WaveFormat{1, 1, 44100, 88200, 2, 16, 0}, 1, 44100, 16},
      {WaveFormat{1, 2, 44100, 176400, 4, 16, 0}, 2, 44100, 16},
  };
  for (auto& c : cases) {
    TempDir dir;
    WaveOut out;
    ASSERT_EQ(CreateEmptyWave(dir.file("dev.wav"), out, c.format), 0);
    ASSERT_EQ(out.file.write("abcd", 4), 4);
    // Written again at the start of the open file: the same header, the data kept.
    ASSERT_EQ(WriteWaveHeader(out.file, c.format, out.riff, out.data), HeaderStep::None);
    EXPECT_EQ(out.file.tell(), 44);
    // Rewriting the header left the position at 44, in front of the four data bytes; this moves it
    // to the end, where appending would have left it, before the file is finished.
    ASSERT_EQ(out.file.seek(0, SEEK_END), 48);
    ASSERT_EQ(FinishWave(out), 0);
    Bytes want;
    want.tag("RIFF").u32(40).tag("WAVE").tag("fmt ").u32(16);
    want.raw(FormatBlock(1, c.channels, c.rate, c.bits).str()).tag("data").u32(4).raw("abcd");
    EXPECT_EQ(ReadFile(dir.file("dev.wav")), want.str()) << c.rate << " " << c.channels;
  }
}

TEST(WaveWriter, AHeaderThatCannotBeWrittenSaysWhichStep) {
  TempDir dir;
  WriteFile(dir.file("ro.wav"), "");
  platform::RiffFile f;
  ASSERT_EQ(f.open(dir.file("ro.wav"), platform::OpenMode::Read), 0);
  platform::ChunkInfo riff, data;
  // The file is open for reading only, so the very first write fails and the step reported is the
  // RIFF header.
  EXPECT_EQ(WriteWaveHeader(f, kRecordingFormat, riff, data), HeaderStep::Riff);
  f.close();
  EXPECT_EQ(WriteWaveHeader(f, kRecordingFormat, riff, data), HeaderStep::Riff) << "a closed file";
  EXPECT_EQ(ReadFile(dir.file("ro.wav")), "");
}

TEST(WaveWriter, CreateReportsTheFileLayersError) {
  TempDir dir;
  WaveOut out;
  // A missing folder and a path that is itself a folder give different codes. Both leave out
  // closed, and the same object is used again for the successful create below.
  EXPECT_EQ(CreateEmptyWave(dir.file("no/folder/x.wav"), out), platform::kRiffFileNotFound);
  EXPECT_EQ(CreateEmptyWave(dir.path(), out), platform::kRiffCannotOpen);
  EXPECT_FALSE(out.file.isOpen());
  WriteFile(dir.file("old.wav"), std::string(1000, 'x'));
  ASSERT_EQ(CreateEmptyWave(dir.file("old.wav"), out), 0);
  ASSERT_EQ(FinishWave(out), 0);
  EXPECT_EQ(ReadFile(dir.file("old.wav")).size(), 44u) << "an existing file is truncated";
}

}  // namespace
