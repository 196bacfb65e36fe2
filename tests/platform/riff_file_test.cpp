#include "platform/riff_file.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

using namespace platform;
using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(RiffFile, CreatedChunksGetTheirRealLengthAndAPadByte) {
  TempDir dir;
  RiffFile f;
  ASSERT_EQ(f.open(dir.file("a.riff"), OpenMode::Create), kRiffOk);
  ChunkInfo riff;
  riff.formType = FourCC('T', 'E', 'S', 'T');
  ASSERT_EQ(f.createChunk(riff, Make::Riff), kRiffOk);
  ChunkInfo odd;
  odd.id = FourCC('o', 'd', 'd', ' ');
  odd.size = 99;  // announced wrongly on purpose
  ASSERT_EQ(f.createChunk(odd, Make::Chunk), kRiffOk);
  ASSERT_EQ(f.write("abc", 3), 3);
  ASSERT_EQ(f.ascend(odd), kRiffOk);
  EXPECT_EQ(odd.size, 3u);
  ASSERT_EQ(f.ascend(riff), kRiffOk);
  ASSERT_EQ(f.close(), kRiffOk);

  Bytes want;
  want.tag("RIFF").u32(4 + 8 + 3 + 1).tag("TEST").tag("odd ").u32(3).raw("abc").zeros(1);
  EXPECT_EQ(ReadFile(dir.file("a.riff")), want.str());
}

TEST(RiffFile, DescendSkipsOddChunksAndStaysInsideTheParent) {
  TempDir dir;
  Bytes inner;
  inner.chunk("LIST", Bytes().tag("INFO").raw("x"));  // odd body: padded
  inner.chunk("want", Bytes().raw("1234"));
  Bytes file;
  file.tag("RIFF").u32(uint32_t(inner.size() + 4)).tag("WAVE").raw(inner.str());
  file.chunk("late", Bytes().raw("zz"));  // outside the RIFF chunk
  WriteFile(dir.file("f"), file.str());

  RiffFile f;
  ASSERT_EQ(f.open(dir.file("f"), OpenMode::Read), kRiffOk);
  ChunkInfo riff;
  riff.formType = FourCC('W', 'A', 'V', 'E');
  ASSERT_EQ(f.descend(riff, nullptr, Find::Riff), kRiffOk);
  EXPECT_EQ(riff.dataOffset, 8u);

  ChunkInfo want;
  want.id = FourCC('w', 'a', 'n', 't');
  ASSERT_EQ(f.descend(want, &riff, Find::Chunk), kRiffOk);
  EXPECT_EQ(want.size, 4u);
  char body[4];
  ASSERT_EQ(f.read(body, 4), 4);
  EXPECT_EQ(std::string(body, 4), "1234");

  ChunkInfo late;
  late.id = FourCC('l', 'a', 't', 'e');
  ASSERT_EQ(f.seek(12, SEEK_SET), 12);
  EXPECT_EQ(f.descend(late, &riff, Find::Chunk), kRiffChunkNotFound);
  ASSERT_EQ(f.seek(0, SEEK_SET), 0);
  EXPECT_EQ(f.descend(late, nullptr, Find::Chunk), kRiffOk) << "found at the top level";
}

TEST(RiffFile, ALengthPastTheEndEndsTheWalk) {
  TempDir dir;
  Bytes file;
  file.tag("big ").u32(0xFFFFFFF0u).raw("tiny");
  WriteFile(dir.file("f"), file.str());
  RiffFile f;
  ASSERT_EQ(f.open(dir.file("f"), OpenMode::Read), kRiffOk);
  ChunkInfo ck;
  ck.id = FourCC('n', 'e', 'x', 't');
  EXPECT_EQ(f.descend(ck, nullptr, Find::Chunk), kRiffChunkNotFound);
  ASSERT_EQ(f.seek(0, SEEK_SET), 0);
  EXPECT_EQ(f.descend(ck, nullptr, Find::Next), kRiffOk);
  EXPECT_EQ(ck.size, 0xFFFFFFF0u) << "the length is reported, not trusted";
}

TEST(RiffFile, OpenRefusesFoldersAndMissingFiles) {
  TempDir dir;
  RiffFile f;
  EXPECT_EQ(f.open(dir.path(), OpenMode::Read), kRiffCannotOpen);
  EXPECT_EQ(f.open(dir.file("missing"), OpenMode::Read), kRiffFileNotFound);
  EXPECT_EQ(f.open(dir.file("no/such/folder"), OpenMode::Create), kRiffFileNotFound);
  EXPECT_FALSE(f.isOpen());
}

TEST(RiffFile, CreateTruncatesAndReadWriteKeeps) {
  TempDir dir;
  WriteFile(dir.file("f"), "0123456789");
  {
    RiffFile f;
    ASSERT_EQ(f.open(dir.file("f"), OpenMode::ReadWrite), kRiffOk);
    ASSERT_EQ(f.seek(2, SEEK_SET), 2);
    ASSERT_EQ(f.write("ab", 2), 2);
  }
  EXPECT_EQ(ReadFile(dir.file("f")), "01ab456789");
  {
    RiffFile f;
    ASSERT_EQ(f.open(dir.file("f"), OpenMode::Create), kRiffOk);
    EXPECT_EQ(f.size(), 0);
  }
}

}  // namespace

namespace {

TEST(RiffFile, CopyFromMovesBothPositions) {
  TempDir dir;
  WriteFile(dir.file("src"), "0123456789");
  platform::RiffFile in, out;
  ASSERT_EQ(in.open(dir.file("src"), platform::OpenMode::Read), platform::kRiffOk);
  ASSERT_EQ(out.open(dir.file("dst"), platform::OpenMode::Create), platform::kRiffOk);
  ASSERT_EQ(out.write("ab", 2), 2);
  ASSERT_EQ(in.seek(3, SEEK_SET), 3);
  EXPECT_EQ(out.copyFrom(in, 4), 4);
  EXPECT_EQ(in.tell(), 7);
  EXPECT_EQ(out.tell(), 6);
  EXPECT_EQ(out.copyFrom(in, 100), 3) << "only what the source holds";
  out.close();
  EXPECT_EQ(ReadFile(dir.file("dst")), "ab3456789");
}

}  // namespace
