/*
 * Builds WAV files byte by byte in a temporary folder and checks what ReadWaveLayout makes of
 * them: the result code, where the samples start, how many bytes they take, the flags, and the
 * file position it leaves. Cases() is the table of whole files that the first test writes and
 * reads back; the following tests use small tables of their own for the sample tag and for chunks
 * after the samples. The last test reaches the same reader through WaveFileView, which adds
 * opening by path and handing out the file handle.
 */
#include "base/wave_layout.h"

#include <gtest/gtest.h>

#include "base/wave_file_view.h"
#include "support/test_support.h"

using namespace base;
using testing_support::Bytes;
using testing_support::FormatBlock;
using testing_support::RecordingWav;
using testing_support::RiffWave;
using testing_support::Services;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Takes 24 bytes, an 8-byte chunk header and 16 of format. After the 12-byte RIFF header a data
// chunk then starts at 36 and its samples at 44, the offset most cases expect.
Bytes Fmt() { return Bytes().chunk("fmt ", FormatBlock(1, 1, 22050, 16)); }
Bytes Data(size_t bytes) { return Bytes().chunk("data", Bytes().zeros(bytes)); }
// Takes the first piece by value, so the caller's block is unchanged, and appends the others left
// to right; their order is the chunk order in the file.
template <typename... More>
Bytes Plus(Bytes a, const More&... more) {
  (a.raw(more.str()), ...);
  return a;
}

// The fields after code are compared only for kRcOk and kRcNotRecordingFormat, so cases that fail
// otherwise leave them at their defaults.
struct Case {
  const char* name;
  std::string file;
  ResultCode code;
  uint32_t dataOffset = 0;
  uint32_t dataLength = 0;
  bool canonical = false;
  bool recovered = false;
};

std::vector<Case> Cases() {
  std::vector<Case> c;
  c.push_back({"canonical", RecordingWav(std::vector<int16_t>(2205, 7)), kRcOk, 44, 4410, true});
  c.push_back({"empty canonical", RecordingWav({}), kRcOk, 44, 0, true});
  // A format other than the recording one still gets a full layout, so offset and length are
  // checked along with the code.
  c.push_back({"stereo 44100 is readable but not the recording format",
               RiffWave(Plus(Bytes().chunk("fmt ", FormatBlock(1, 2, 44100, 16)), Data(16))),
               kRcNotRecordingFormat, 44, 16});
  c.push_back({"8-bit", RiffWave(Plus(Bytes().chunk("fmt ", FormatBlock(1, 1, 22050, 8)), Data(8))),
               kRcNotRecordingFormat, 44, 8});
  // The tag is 3 and the byte rate 1, yet the result is kRcOk: channels, sample rate and bits
  // decide whether the format matches.
  c.push_back(
      {"format tag and byte rate are not checked",
       RiffWave(Plus(Bytes().chunk("fmt ", Bytes().u16(3).u16(1).u32(22050).u32(1).u16(2).u16(16)),
                     Data(4))),
       kRcOk, 44, 4});
  c.push_back({"zero-length file", "", kRcNoRiff});
  c.push_back({"four bytes", "RIFF", kRcNoRiff});
  c.push_back({"not RIFF", std::string(64, 'x'), kRcNoRiff});
  c.push_back({"another RIFF form", Bytes().tag("RIFF").u32(4).tag("AVI ").str(), kRcNoRiff});
  // A length of 2 does not even cover the four bytes of WAVE. The file still passes as RIFF and
  // fails one step later, for want of a fmt chunk.
  c.push_back({"RIFF length too short for its form type",
               Bytes().tag("RIFF").u32(2).tag("WAVE").str(), kRcNoFmt});
  c.push_back({"no chunks at all", RiffWave(Bytes()), kRcNoFmt});
  c.push_back({"only data", RiffWave(Data(4)), kRcNoFmt});
  // The five fields add up to 2 + 2 + 4 + 4 + 2 = 14 bytes, which ends just before the bits per
  // sample.
  c.push_back(
      {"fmt of 14 bytes lacks the bits",
       RiffWave(Plus(Bytes().chunk("fmt ", Bytes().u16(1).u16(1).u32(22050).u32(44100).u16(2)),
                     Data(4))),
       kRcFormatRead});
  c.push_back(
      {"fmt of 0 bytes", RiffWave(Plus(Bytes().chunk("fmt ", Bytes()), Data(4))), kRcFormatRead});
  c.push_back(
      {"fmt cut off by the end of the file",
       Bytes().tag("RIFF").u32(100).tag("WAVE").tag("fmt ").u32(16).raw("\x01\x00\x01\x00").str(),
       kRcFormatRead});
  c.push_back(
      {"fmt of 18 bytes",
       RiffWave(Plus(Bytes().chunk("fmt ", Plus(FormatBlock(1, 1, 22050, 16), Bytes().u16(0))),
                     Data(6))),
       kRcOk, 46, 6});
  // The samples move by the 24 extra format bytes, from 44 to 68, so the offset has to come from
  // the chunk sizes and not from a fixed header.
  c.push_back(
      {"fmt of 40 bytes (extensible)",
       RiffWave(Plus(Bytes().chunk("fmt ", Plus(FormatBlock(1, 1, 22050, 16), Bytes().zeros(24))),
                     Data(6))),
       kRcOk, 68, 6});
  c.push_back({"no data chunk", RiffWave(Fmt()), kRcNoData});
  c.push_back({"data header cut off", RiffWave(Plus(Fmt(), Bytes().raw("da"))), kRcNoData});
  // The samples start at 12 + 8 = 20. The fmt chunk lies behind them, so the two searches cannot
  // simply follow each other forward through the file.
  c.push_back({"data before fmt", RiffWave(Plus(Data(8), Fmt())), kRcOk, 20, 8});
  c.push_back(
      {"LIST before data",
       RiffWave(Plus(Fmt(), Bytes().chunk("LIST", Bytes().tag("INFO").raw("abcd")), Data(10))),
       kRcOk, 60, 10});
  // The LIST body is 7 bytes, so the chunk takes 8 + 7 + 1 = 16. Without counting the pad byte the
  // search would look for the data header one byte early.
  c.push_back({"fact and an odd LIST with its pad byte",
               RiffWave(Plus(Fmt(), Bytes().chunk("fact", Bytes().u32(5)),
                             Bytes().chunk("LIST", Bytes().tag("INFO").raw("abc")), Data(10))),
               kRcOk, 36 + 12 + 16 + 8, 10});
  c.push_back({"LIST after data",
               RiffWave(Plus(Fmt(), Data(10), Bytes().chunk("LIST", Bytes().tag("INFO")))), kRcOk,
               44, 10});
  // A stated odd length that fits the file is reported as it stands; rounding down to whole
  // samples applies to recovered lengths.
  c.push_back({"odd data length", RiffWave(Plus(Fmt(), Data(3))), kRcOk, 44, 3});
  c.push_back({"data length past the end: the bytes present",
               Plus(Bytes().tag("RIFF").u32(36 + 8 + 100000).tag("WAVE").raw(Fmt().str()),
                    Bytes().tag("data").u32(100000).zeros(1000))
                   .str(),
               kRcOk, 44, 1000, false, true});
  // Of 1001 bytes present, 1000 make whole 16-bit samples. The stated length also tests the
  // arithmetic: 44 + 0xFFFFFFF0 wraps to 28 in 32 bits and would seem to lie inside the file.
  c.push_back({"data length past the end with half a sample",
               Plus(Bytes().tag("RIFF").u32(0xFFFFFFFF).tag("WAVE").raw(Fmt().str()),
                    Bytes().tag("data").u32(0xFFFFFFF0u).zeros(1001))
                   .str(),
               kRcOk, 44, 1000, false, true});
  c.push_back({"never finished: both lengths still 0",
               Plus(Bytes().tag("RIFF").u32(0).tag("WAVE").raw(Fmt().str()),
                    Bytes().tag("data").u32(0).zeros(8820))
                   .str(),
               kRcOk, 44, 8820, false, true});
  // A zero RIFF length alone does not make a file recovered; the data length is believed because
  // its bytes are there.
  c.push_back({"RIFF length 0 but data length written",
               Plus(Bytes().tag("RIFF").u32(0).tag("WAVE").raw(Fmt().str()),
                    Bytes().tag("data").u32(4410).zeros(4410))
                   .str(),
               kRcOk, 44, 4410});
  c.push_back({"unfinished with the RIFF length right: the samples inside the RIFF chunk",
               Plus(Bytes().tag("RIFF").u32(36 + 8820).tag("WAVE").raw(Fmt().str()),
                    Bytes().tag("data").u32(0).zeros(8820))
                   .str(),
               kRcOk, 44, 8820, false, true});
  // The RIFF length ends the samples here, not the end of the file: the eight trailing bytes are
  // left out, and 4411 is rounded down to 4410.
  c.push_back({"unfinished, RIFF length right, half a sample and bytes after the RIFF chunk",
               Plus(Bytes().tag("RIFF").u32(36 + 4411).tag("WAVE").raw(Fmt().str()),
                    Bytes().tag("data").u32(0).zeros(4411), Bytes().raw("trailing"))
                   .str(),
               kRcOk, 44, 4410, false, true});
  // Read as a chunk header, these bytes would be an id abcd with length 0x7FFF7FFF, far past the
  // end of the file. So they count as samples, all 12 of them.
  c.push_back({"unfinished: loud samples that do not read as a chunk",
               Plus(Bytes().tag("RIFF").u32(36 + 12).tag("WAVE").raw(Fmt().str()),
                    Bytes().tag("data").u32(0).raw("abcd").u32(0x7FFF7FFF).u32(0x7FFF7FFF))
                   .str(),
               kRcOk, 44, 12, false, true});
  // What follows the zero-length data chunk does read as a chunk, so the zero is taken as the true
  // length and nothing is recovered.
  c.push_back(
      {"an empty data chunk stays empty",
       Plus(Bytes().tag("RIFF").u32(36 + 8 + 10).tag("WAVE").raw(Fmt().str()),
            Bytes().tag("data").u32(0), Bytes().chunk("LIST", Bytes().tag("INFO").raw("ab")))
           .str(),
       kRcOk, 44, 0});
  return c;
}

TEST(ReadWaveLayout, MalformedAndUnusualFiles) {
  TempDir dir;
  int i = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("f" + std::to_string(i++) + ".wav");
    WriteFile(path, c.file);
    platform::RiffFile file;
    ASSERT_EQ(file.open(path, platform::OpenMode::Read), platform::kRiffOk);
    WaveLayout layout;
    ASSERT_EQ(ReadWaveLayout(file, layout), c.code);
    if (c.code != kRcOk && c.code != kRcNotRecordingFormat) continue;
    EXPECT_EQ(layout.dataOffset, c.dataOffset);
    EXPECT_EQ(layout.dataLength, c.dataLength);
    EXPECT_EQ(layout.canonical, c.canonical);
    EXPECT_EQ(layout.recovered, c.recovered);
    EXPECT_EQ(file.tell(), int64_t(c.dataOffset)) << "positioned at the first sample";
    // The sum is made in 64 bits, so a huge length cannot wrap and pass the check.
    EXPECT_LE(int64_t(layout.dataOffset) + layout.dataLength, file.size()) << "never past the end";
  }
}

// An extensible format block (40 bytes) whose sub-format GUID starts with data1 and
// goes on with tail (the standard family's twelve bytes unless given).
Bytes Extensible(uint16_t bits, uint32_t data1,
                 std::string_view tail = {"\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12}) {
  // The 22 counts the bytes after it: 2 for bits, 4 for the next field, and 4 + 12 for the GUID.
  // With the 16 basic bytes and the count itself that makes 40.
  return FormatBlock(0xFFFE, 2, 48000, bits).u16(22).u16(bits).u32(3).u32(data1).raw(tail);
}

// A tag of 0 stands for an extensible block that names no usable sub-format: a foreign GUID tail,
// an extension missing or cut short, or a data1 that does not fit. 0x10001 cut to 16 bits would be
// 1 and pass for PCM.
TEST(ReadWaveLayout, TheSampleTagIsTheFormatTagOrTheExtensiblesSubFormat) {
  TempDir dir;
  struct {
    const char* name;
    Bytes fmt;
    uint16_t sampleTag;
  } cases[] = {
      {"plain PCM", FormatBlock(1, 2, 44100, 16), 1},
      {"plain float", FormatBlock(3, 1, 44100, 32), 3},
      {"plain A-law", FormatBlock(6, 1, 8000, 8), 6},
      {"extensible PCM", Extensible(24, 1), 1},
      {"extensible float", Extensible(32, 3), 3},
      {"extensible of another GUID family", Extensible(16, 1, std::string(12, '\x11')), 0},
      {"extensible whose data1 is past 16 bits", Extensible(16, 0x10001), 0},
      {"extensible without its extension", FormatBlock(0xFFFE, 1, 22050, 16).u16(0), 0},
      {"extensible whose extension is cut short", FormatBlock(0xFFFE, 1, 22050, 16).u16(22).u16(16),
       0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.file("f.wav"), RiffWave(Plus(Bytes().chunk("fmt ", c.fmt), Data(12))));
    platform::RiffFile f;
    ASSERT_EQ(f.open(dir.file("f.wav"), platform::OpenMode::Read), 0);
    WaveLayout layout;
    const ResultCode r = ReadWaveLayout(f, layout);
    ASSERT_TRUE(r == kRcOk || r == kRcNotRecordingFormat) << r;
    EXPECT_EQ(layout.sampleTag, c.sampleTag);
    EXPECT_EQ(layout.dataLength, 12u);
    EXPECT_EQ(f.tell(), int64_t(layout.dataOffset)) << "positioned at the first sample";
  }
}

// The middle case has 3 data bytes and a pad byte; the pad does not count as something following
// the samples.
TEST(ReadWaveLayout, DataLastTellsWhetherAnythingFollowsTheSamples) {
  TempDir dir;
  struct {
    std::string file;
    bool last;
  } cases[] = {
      {RecordingWav({1, 2}), true},
      {RiffWave(Plus(Fmt(), Data(3))), true},
      {RiffWave(Plus(Fmt(), Data(4), Bytes().chunk("LIST", Bytes().tag("INFO")))), false},
  };
  for (auto& c : cases) {
    WriteFile(dir.file("f.wav"), c.file);
    platform::RiffFile f;
    ASSERT_EQ(f.open(dir.file("f.wav"), platform::OpenMode::Read), 0);
    WaveLayout layout;
    ASSERT_EQ(ReadWaveLayout(f, layout), kRcOk);
    EXPECT_EQ(layout.dataLast, c.last);
  }
}

// The first data chunk supplies the length, and a later one only sets the flag. It counts only
// inside the RIFF chunk, so the last case, with its extra chunk appended after the RIFF end,
// reports none.
TEST(ReadWaveLayout, ASecondDataChunkIsReported) {
  TempDir dir;
  struct {
    const char* name;
    std::string file;
    bool extra;
    uint32_t dataLength;
  } cases[] = {
      {"one data chunk", RecordingWav({1, 2}), false, 4},
      {"data and a LIST",
       RiffWave(Plus(Fmt(), Data(4), Bytes().chunk("LIST", Bytes().tag("INFO")))), false, 4},
      {"two data chunks", RiffWave(Plus(Fmt(), Data(4), Data(6))), true, 4},
      {"odd data, a LIST, then data",
       RiffWave(Plus(Fmt(), Data(3), Bytes().chunk("LIST", Bytes().tag("INFO")), Data(2))), true,
       3},
      {"a second data chunk outside the RIFF chunk",
       Plus(Bytes().raw(RiffWave(Plus(Fmt(), Data(4)))), Data(4)).str(), false, 4},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.file("f.wav"), c.file);
    platform::RiffFile f;
    ASSERT_EQ(f.open(dir.file("f.wav"), platform::OpenMode::Read), 0);
    WaveLayout layout;
    ASSERT_EQ(ReadWaveLayout(f, layout), kRcOk);
    EXPECT_EQ(layout.extraDataChunk, c.extra);
    EXPECT_EQ(layout.dataLength, c.dataLength);
    if (c.extra) {
      EXPECT_FALSE(layout.canonical);
    }
    // Finding a later data chunk means looking beyond the samples, yet the position must end up at
    // the first sample of the first chunk.
    EXPECT_EQ(f.tell(), int64_t(layout.dataOffset));
  }
}

TEST(WaveFileView, OpensByTheReaderAndRefusesWhatItCannotRead) {
  TempDir dir;
  Services s(dir.path());
  WaveFileView view(s.reporter);
  EXPECT_EQ(view.Open(dir.path()), kRcWaveOpen) << "a folder";
  EXPECT_EQ(view.Open(dir.file("missing.wav")), kRcWaveOpen);
  // An empty name has its own code, apart from a path that cannot be opened.
  EXPECT_EQ(view.Open(""), kRcFileName);
  WriteFile(dir.file("bad.wav"), RiffWave(Fmt()));
  EXPECT_EQ(view.Open(dir.file("bad.wav")), kRcNoData);
  EXPECT_EQ(view.Get_DataLength(), 0u);

  // Asking for a handle with no file open shows this message, so the expected prompt and its
  // answer have to be set up before the call.
  s.prompter.expect("Ｗａｖｅファイルハンドル未設定", platform::Answer::Ok);
  // Starts as a non-null junk value, which is never dereferenced, to prove that the failing call
  // itself sets the pointer to null.
  platform::RiffFile* handle = reinterpret_cast<platform::RiffFile*>(1);
  EXPECT_EQ(view.Get_FileHandle(handle), kRcNoWaveFile);
  EXPECT_EQ(handle, nullptr);

  // The same view is used again, so the failed opens above must not keep it from opening a good
  // file.
  WriteFile(dir.file("ok.wav"), RecordingWav(std::vector<int16_t>(10, 1)));
  ASSERT_EQ(view.Open(dir.file("ok.wav")), kRcOk);
  EXPECT_EQ(view.Get_DataLength(), 20u);
  EXPECT_EQ(view.Get_DataOffset(), 44u);
  ASSERT_EQ(view.Get_FileHandle(handle), kRcOk);
  EXPECT_TRUE(handle->isOpen());
}

}  // namespace
