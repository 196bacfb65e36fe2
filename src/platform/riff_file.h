#pragma once
// RiffFile: unbuffered access to one RIFF file over POSIX descriptors, with the
// chunk operations a WAV reader and writer need (descend, create, ascend).
//
// Owns one file descriptor; movable, not copyable. Not thread-safe: engine thread
// only. Positions are 64-bit internally; the RIFF sizes themselves are 32-bit.

#include <cstdint>
#include <string>

namespace platform {

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

// Error values of the file layer (0 is success). The numbers are those that the
// engine's callers report for file-layer failures (262: cannot write).
enum RiffError : int {
  kRiffOk = 0,
  kRiffFileNotFound = 257,
  kRiffOutOfMemory = 258,
  kRiffCannotOpen = 259,
  kRiffCannotClose = 260,
  kRiffCannotRead = 261,
  kRiffCannotWrite = 262,
  kRiffCannotSeek = 263,
  kRiffChunkNotFound = 265,
  kRiffAccessDenied = 268,
  kRiffInvalidFile = 272,
  kRiffNotRegular = 273,  // a FIFO, device, socket or folder in the file's place
};

// Bookkeeping of one chunk. For RIFF and LIST chunks `dataOffset` points at the
// form type, so `size` counts the form type too (the RIFF rule).
struct ChunkInfo {
  uint32_t id = 0;
  uint32_t size = 0;
  uint32_t formType = 0;
  uint32_t dataOffset = 0;
  uint32_t flags = 0;  // kChunkDirty once created by createChunk
};
constexpr uint32_t kChunkDirty = 0x10000;

enum class OpenMode {
  Read,       // existing file, read only
  ReadWrite,  // existing file, read and write
  Create,     // create or truncate, read and write
};

enum class Find {
  Next,   // the next chunk, whatever it is
  Chunk,  // the next chunk whose id is ck.id
  Riff,   // the next "RIFF" chunk of form type ck.formType
  List,   // the next "LIST" chunk of form type ck.formType
};

enum class Make { Chunk, Riff, List };

class RiffFile {
 public:
  RiffFile() = default;
  ~RiffFile();
  RiffFile(const RiffFile&) = delete;
  RiffFile& operator=(const RiffFile&) = delete;
  RiffFile(RiffFile&& other) noexcept;
  RiffFile& operator=(RiffFile&& other) noexcept;

  // Opens a regular file without ever blocking: a FIFO, device, socket or folder is
  // refused with kRiffNotRegular.
  int open(const std::string& path, OpenMode mode);
  bool isOpen() const { return fd_ >= 0; }
  // Closes the descriptor; kRiffCannotClose when the kernel reports a failure (the
  // descriptor is released in any case).
  int close();
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

  // whence: SEEK_SET, SEEK_CUR or SEEK_END. Gives the new position, or -1.
  int64_t seek(int64_t offset, int whence);
  int64_t tell() const;
  // Current length of the file in bytes, or -1.
  int64_t size() const;
  // Reads up to n bytes (fewer only at the end of the file); -1 on an error.
  int32_t read(void* buffer, int32_t n);
  // Reads up to n bytes at offset (fewer only at the end of the file) without moving
  // the file position (pread): a reader that shares the file with its owner leaves
  // the owner's position alone. -1 on an error.
  int32_t readAt(int64_t offset, void* buffer, int32_t n) const;
  // Writes n bytes; gives the number written (fewer or -1 on a failure, e.g. disk full).
  int32_t write(const void* buffer, int32_t n);

  // Finds a chunk from the current position, within the parent's data when a parent
  // is given, else within the file. The headers are read through a buffer, and runs
  // of zero bytes (holes included) are passed in one step, so any file is walked at
  // the speed of the disk. On success the file is positioned at the chunk's
  // data (after the form type for RIFF and LIST) and ck is filled in. Chunk lengths
  // are never trusted beyond the bounds: a walk that runs out gives kRiffChunkNotFound.
  int descend(ChunkInfo& ck, const ChunkInfo* parent, Find how);
  // Leaves a chunk. A chunk made by createChunk gets its real length written (from
  // the current position) and an odd length a pad byte; then the file is positioned
  // after the chunk (and its pad byte).
  int ascend(ChunkInfo& ck);
  // Writes a chunk header at the current position, announcing ck.size (and
  // ck.formType for RIFF and LIST), and marks the chunk dirty.
  int createChunk(ChunkInfo& ck, Make how);

  // Writes go straight to the kernel (there is no user-space buffer), so after a
  // process crash the file holds everything written. flush() only checks that the
  // file is open; sync() makes data and length durable against power loss (fdatasync).
  int flush();
  int sync();
  // Cuts or extends the file to length bytes.
  int truncate(int64_t length);
  // Copies n bytes from the current position of source to the current position of
  // this file, advancing both, in the kernel where it can. Gives the bytes copied
  // (fewer when source ends or a write fails), or -1.
  int64_t copyFrom(RiffFile& source, int64_t n);

 private:
  int fd_ = -1;
  std::string path_;
};

// Makes a rename or a file creation in folder durable (fsync on the folder).
int SyncFolder(const std::string& folder);

}  // namespace platform
