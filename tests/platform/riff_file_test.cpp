/*
 * Checks RiffFile on small files whose bytes are known: chunks are written with createChunk, write
 * and ascend, then found again with descend. A ChunkInfo carries the wanted id or form type into
 * descend and brings the size and data offset back; it also serves as the parent that bounds a
 * later search. Reading, writing and searching start from one file position, so the cases seek
 * back before a new search, while readAt leaves that position alone.
 */
#include "platform/riff_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>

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
  // Ascending replaces the announced 99 by the 3 bytes really written, both in odd and in the
  // file, and adds a zero byte to make the body even. The inner chunk is closed before the outer
  // one, whose length has to include that pad.
  ASSERT_EQ(f.ascend(odd), kRiffOk);
  EXPECT_EQ(odd.size, 3u);
  ASSERT_EQ(f.ascend(riff), kRiffOk);
  ASSERT_EQ(f.close(), kRiffOk);

  Bytes want;
  // The outer length is 16: 4 for the form type, 8 for the inner header, 3 for the body and 1 for
  // the pad. The inner length stays 3, as a pad is not counted by its own chunk.
  want.tag("RIFF").u32(4 + 8 + 3 + 1).tag("TEST").tag("odd ").u32(3).raw("abc").zeros(1);
  EXPECT_EQ(ReadFile(dir.file("a.riff")), want.str());
}

TEST(RiffFile, DescendSkipsOddChunksAndStaysInsideTheParent) {
  TempDir dir;
  Bytes inner;
  // The body is 5 bytes, so a walk that forgot the pad would look for the next header one byte
  // early and miss "want".
  inner.chunk("LIST", Bytes().tag("INFO").raw("x"));  // odd body: padded
  inner.chunk("want", Bytes().raw("1234"));
  Bytes file;
  // The length is that of the inner chunks plus 4 for the WAVE tag: 26 + 4 = 30, so the RIFF chunk
  // ends at offset 8 + 30 = 38, where "late" begins.
  file.tag("RIFF").u32(uint32_t(inner.size() + 4)).tag("WAVE").raw(inner.str());
  file.chunk("late", Bytes().raw("zz"));  // outside the RIFF chunk
  WriteFile(dir.file("f"), file.str());

  RiffFile f;
  ASSERT_EQ(f.open(dir.file("f"), OpenMode::Read), kRiffOk);
  ChunkInfo riff;
  riff.formType = FourCC('W', 'A', 'V', 'E');
  ASSERT_EQ(f.descend(riff, nullptr, Find::Riff), kRiffOk);
  // The data begins right after the 8-byte header, so the form type counts as its first 4 bytes.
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
  // Offset 12 is the first inner chunk, past the header and the form type. The walk passes LIST
  // and "want" and stops at 38, the end of the parent, although "late" follows there.
  ASSERT_EQ(f.seek(12, SEEK_SET), 12);
  EXPECT_EQ(f.descend(late, &riff, Find::Chunk), kRiffChunkNotFound);
  ASSERT_EQ(f.seek(0, SEEK_SET), 0);
  EXPECT_EQ(f.descend(late, nullptr, Find::Chunk), kRiffOk) << "found at the top level";
}

TEST(RiffFile, ALengthPastTheEndEndsTheWalk) {
  TempDir dir;
  Bytes file;
  // The file is 12 bytes long while the chunk claims nearly 4 GiB, so there is no following header
  // to go to.
  file.tag("big ").u32(0xFFFFFFF0u).raw("tiny");
  WriteFile(dir.file("f"), file.str());
  RiffFile f;
  ASSERT_EQ(f.open(dir.file("f"), OpenMode::Read), kRiffOk);
  ChunkInfo ck;
  ck.id = FourCC('n', 'e', 'x', 't');
  EXPECT_EQ(f.descend(ck, nullptr, Find::Chunk), kRiffChunkNotFound);
  ASSERT_EQ(f.seek(0, SEEK_SET), 0);
  // Find::Next takes the chunk at the position whatever its id: "next" was asked for and "big " is
  // accepted.
  EXPECT_EQ(f.descend(ck, nullptr, Find::Next), kRiffOk);
  EXPECT_EQ(ck.size, 0xFFFFFFF0u) << "the length is reported, not trusted";
}

TEST(RiffFile, OpenRefusesFoldersAndMissingFiles) {
  TempDir dir;
  RiffFile f;
  EXPECT_EQ(f.open(dir.path(), OpenMode::Read), kRiffNotRegular);
  EXPECT_EQ(f.open(dir.file("missing"), OpenMode::Read), kRiffFileNotFound);
  // Create makes the file but not the folders above it.
  EXPECT_EQ(f.open(dir.file("no/such/folder"), OpenMode::Create), kRiffFileNotFound);
  EXPECT_FALSE(f.isOpen());
}

TEST(RiffFile, AFifoIsRefusedWithoutBlocking) {
  TempDir dir;
  const std::string fifo = dir.file("pipe.wav");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite, OpenMode::Create}) {
    // The open runs in a thread of its own, so that a blocked one shows up as a timeout instead of
    // hanging the test. The future of std::async waits for its task when destroyed, hence the
    // release before FAIL leaves the function.
    auto opened = std::async(std::launch::async, [&] {
      RiffFile f;
      return f.open(fifo, mode);
    });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Release the blocked open so that the test can end.
      int unblock = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
      opened.wait();
      ::close(unblock);
      FAIL() << "open blocked on a FIFO (mode " << int(mode) << ")";
    }
    EXPECT_EQ(opened.get(), kRiffNotRegular) << int(mode);
  }
}

// Runs of zero bytes, on disk or as holes, step the walk 8 bytes at a time: a chunk
// after them is found exactly where an 8-byte walk would meet it.
TEST(RiffFile, TheWalkOverZerosFindsWhatAnEightByteWalkFinds) {
  TempDir dir;
  struct {
    const char* name;
    int64_t zeros;  // bytes of zeros before the chunk
    bool hole;      // the zeros are a hole of a sparse file
    bool found;
  } cases[] = {
      {"no zeros", 0, false, true},
      {"8 zero bytes", 8, false, true},
      {"zeros on disk, a multiple of 8", 3 * 65536 + 8, false, true},
      {"zeros on disk, 4 off the walk", 3 * 65536 + 4, false, false},
      {"a hole, a multiple of 8", 64 << 20, true, true},
      {"a hole, 4 off the walk", (64 << 20) + 4, true, false},
      {"a hole, then zeros on disk", (64 << 20) + 65536 + 16, true, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("f");
    std::filesystem::remove(path);
    Bytes tail;
    // Only the zeros beyond the 64 MiB hole are written as real bytes, either 4 or 65536 + 16 of
    // them.
    if (c.hole && c.zeros > (64 << 20)) tail.zeros(size_t(c.zeros - (64 << 20)));
    if (!c.hole) tail.zeros(size_t(c.zeros));
    tail.chunk("want", Bytes().raw("1234")).chunk("last", Bytes().raw("zz"));
    {
      RiffFile w;
      ASSERT_EQ(w.open(path, OpenMode::Create), kRiffOk);
      if (c.hole) {
        // Writing after a seek past the end leaves the gap unwritten; it reads as zeros.
        ASSERT_EQ(w.seek(64 << 20, SEEK_SET), 64 << 20);
      }
      ASSERT_EQ(w.write(tail.str().data(), int32_t(tail.size())), int32_t(tail.size()));
    }
    RiffFile f;
    ASSERT_EQ(f.open(path, OpenMode::Read), kRiffOk);
    ChunkInfo want;
    want.id = FourCC('w', 'a', 'n', 't');
    // A zero header has length 0, so each step is 8 bytes. With 196612 zeros the walk reads its
    // last header at 196608: four zeros as the id and the letters "want" as the length. That
    // length leads far past the end and the chunk is missed.
    ASSERT_EQ(f.descend(want, nullptr, Find::Chunk), c.found ? kRiffOk : kRiffChunkNotFound);
    if (!c.found) continue;
    EXPECT_EQ(want.dataOffset, uint32_t(c.zeros + 8));
    EXPECT_EQ(f.tell(), c.zeros + 8);
    ChunkInfo last;
    last.id = FourCC('l', 'a', 's', 't');
    // The search for "last" has to go over the zeros and then over "want", which shows that normal
    // steps resume after the run.
    ASSERT_EQ(f.seek(0, SEEK_SET), 0);
    EXPECT_EQ(f.descend(last, nullptr, Find::Chunk), kRiffOk);
    ASSERT_EQ(f.seek(0, SEEK_SET), 0);
    ChunkInfo next;
    EXPECT_EQ(f.descend(next, nullptr, Find::Next), kRiffOk);
    EXPECT_EQ(next.dataOffset, 8u) << "a zero header is a chunk to Find::Next";
  }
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
  // Each file moves by the 4 bytes copied from its own position, the source from 3 to 7 and the
  // target from 2 to 6. The next copy then finds only 3 of the 100 bytes asked for.
  EXPECT_EQ(out.copyFrom(in, 4), 4);
  EXPECT_EQ(in.tell(), 7);
  EXPECT_EQ(out.tell(), 6);
  EXPECT_EQ(out.copyFrom(in, 100), 3) << "only what the source holds";
  out.close();
  EXPECT_EQ(ReadFile(dir.file("dst")), "ab3456789");
}

TEST(RiffFile, APositionedReadLeavesThePositionAlone) {
  TempDir dir;
  WriteFile(dir.file("f"), "0123456789");
  platform::RiffFile f;
  ASSERT_EQ(f.open(dir.file("f"), platform::OpenMode::Read), platform::kRiffOk);
  ASSERT_EQ(f.seek(2, SEEK_SET), 2);
  // A read across the end comes back short: from 8, only 2 of 4 bytes are there. A start exactly
  // at the end gives 0, which is no error, while a negative offset gives -1.
  struct {
    int64_t at;
    int32_t n;
    int32_t got;
    std::string bytes;
  } cases[] = {{5, 3, 3, "567"}, {8, 4, 2, "89"}, {10, 4, 0, ""}, {0, 0, 0, ""}, {-1, 2, -1, ""}};
  for (auto& c : cases) {
    char buffer[8] = {};
    EXPECT_EQ(f.readAt(c.at, buffer, c.n), c.got) << c.at;
    // The count of a failed read is -1 and would become a huge size_t, so it is raised to 0 first.
    EXPECT_EQ(std::string(buffer, size_t(std::max(c.got, 0))), c.bytes) << c.at;
    EXPECT_EQ(f.tell(), 2) << "the position stays where the owner left it";
  }
  char two[2];
  EXPECT_EQ(f.read(two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "23");
  f.close();
  EXPECT_EQ(f.readAt(0, two, 2), -1) << "a closed file reads nothing";
}

}  // namespace
