#include "platform/riff_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

uint32_t GetLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Reads exactly n bytes unless the file ends; retries interrupted and short reads.
ssize_t ReadFully(int fd, void* buffer, size_t n) {
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < n) {
    ssize_t r = ::read(fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += size_t(r);
  }
  return ssize_t(done);
}

ssize_t WriteFully(int fd, const void* buffer, size_t n) {
  size_t done = 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (done < n) {
    ssize_t r = ::write(fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? ssize_t(done) : -1;
    }
    if (r == 0) break;
    done += size_t(r);
  }
  return ssize_t(done);
}

// A window of up to 64 KiB of the file, read with pread, through which the chunk
// walk sees its headers: a walk over many small chunks costs one system call per
// window, not two per chunk. Lives for one walk; leaves the file position alone.
class ReadWindow {
 public:
  explicit ReadWindow(int fd) : fd_(fd) {}

  // The bytes from pos on, with at least want of them held when the file has them.
  const uint8_t* at(int64_t pos, size_t want) {
    if (pos < start_ || pos + int64_t(want) > start_ + int64_t(held_)) load(pos);
    return bytes_ + (pos - start_);
  }
  // How many bytes from pos on are held (0 when pos is outside the window).
  size_t heldFrom(int64_t pos) const {
    if (pos < start_ || pos >= start_ + int64_t(held_)) return 0;
    return size_t(start_ + int64_t(held_) - pos);
  }
  // The end of the run of zero bytes that starts at pos (at most bound): holes are
  // found by the file system, zeros on disk by reading.
  int64_t zerosEnd(int64_t pos, int64_t bound, int64_t fileSize) {
    while (pos < bound) {
      const off_t data = ::lseek(fd_, off_t(pos), SEEK_DATA);
      if (data < 0) return errno == ENXIO ? std::min(bound, fileSize) : pos;  // a hole to the end
      if (int64_t(data) > pos) {
        pos = int64_t(data);  // a hole reads as zeros
        continue;
      }
      at(pos, 1);
      const size_t n = heldFrom(pos);
      if (n == 0) return pos;
      const uint8_t* p = bytes_ + (pos - start_);
      size_t i = 0;
      while (i < n && p[i] == 0) ++i;
      pos += int64_t(i);
      if (i < n) break;
    }
    return std::min(pos, bound);
  }

 private:
  void load(int64_t pos) {
    start_ = pos;
    held_ = 0;
    while (held_ < sizeof bytes_) {
      ssize_t r = ::pread(fd_, bytes_ + held_, sizeof bytes_ - held_, off_t(pos + int64_t(held_)));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      held_ += size_t(r);
    }
  }

  int fd_;
  int64_t start_ = 0;
  size_t held_ = 0;
  uint8_t bytes_[65536];
};

}  // namespace

RiffFile::~RiffFile() { close(); }

RiffFile::RiffFile(RiffFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

RiffFile& RiffFile::operator=(RiffFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

int RiffFile::open(const std::string& path, OpenMode mode) {
  if (fd_ >= 0) return kRiffCannotOpen;
  if (path.empty()) return kRiffFileNotFound;
  // Non-blocking, so that a FIFO or a device in the file's place cannot hang the open;
  // what is opened is then checked to be a regular file before anything is read.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case OpenMode::Read:
      flags |= O_RDONLY;
      break;
    case OpenMode::ReadWrite:
      flags |= O_RDWR;
      break;
    case OpenMode::Create:
      flags |= O_RDWR | O_CREAT;
      break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    switch (errno) {
      case ENOENT:
        return kRiffFileNotFound;
      case EACCES:
      case EPERM:
      case EROFS:
        return kRiffAccessDenied;
      case ENXIO:
        return kRiffNotRegular;  // a FIFO without a reader, a socket
      default:
        return kRiffCannotOpen;
    }
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return kRiffCannotOpen;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return kRiffNotRegular;
  }
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return kRiffCannotOpen;
  }
  // Only a file with contents is cut: truncating an empty file would mark it for a
  // flush on close on some file systems, for nothing.
  if (mode == OpenMode::Create && st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return kRiffCannotOpen;
  }
  fd_ = fd;
  path_ = path;
  return kRiffOk;
}

int RiffFile::close() {
  if (fd_ < 0) return kRiffOk;
  int r = ::close(fd_);
  fd_ = -1;
  path_.clear();
  return (r != 0 && errno != EINTR) ? kRiffCannotClose : kRiffOk;
}

int64_t RiffFile::seek(int64_t offset, int whence) {
  if (fd_ < 0) return -1;
  off_t r = ::lseek(fd_, off_t(offset), whence);
  return r < 0 ? -1 : int64_t(r);
}

int64_t RiffFile::tell() const {
  if (fd_ < 0) return -1;
  off_t r = ::lseek(fd_, 0, SEEK_CUR);
  return r < 0 ? -1 : int64_t(r);
}

int64_t RiffFile::size() const {
  if (fd_ < 0) return -1;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return int64_t(st.st_size);
}

int32_t RiffFile::read(void* buffer, int32_t n) {
  if (fd_ < 0 || n < 0) return -1;
  if (n == 0) return 0;
  return int32_t(ReadFully(fd_, buffer, size_t(n)));
}

int32_t RiffFile::readAt(int64_t offset, void* buffer, int32_t n) const {
  if (fd_ < 0 || n < 0 || offset < 0) return -1;
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < size_t(n)) {
    const ssize_t r = ::pread(fd_, p + done, size_t(n) - done, off_t(offset + int64_t(done)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += size_t(r);
  }
  return int32_t(done);
}

int32_t RiffFile::write(const void* buffer, int32_t n) {
  if (fd_ < 0 || n < 0) return -1;
  if (n == 0) return 0;
  return int32_t(WriteFully(fd_, buffer, size_t(n)));
}

int RiffFile::descend(ChunkInfo& ck, const ChunkInfo* parent, Find how) {
  if (fd_ < 0) return kRiffCannotRead;
  const int64_t fileSize = size();
  int64_t pos = tell();
  if (fileSize < 0 || pos < 0) return kRiffCannotSeek;
  int64_t bound = fileSize;
  if (parent) {
    int64_t parentEnd = int64_t(parent->dataOffset) + int64_t(parent->size);
    if (parentEnd < bound) bound = parentEnd;
    // A walk inside a RIFF or LIST starts after its form type.
    int64_t first = int64_t(parent->dataOffset) + ((parent->id == FourCC('R', 'I', 'F', 'F') ||
                                                    parent->id == FourCC('L', 'I', 'S', 'T'))
                                                       ? 4
                                                       : 0);
    if (pos < first) pos = first;
  }
  const uint32_t riffId = FourCC('R', 'I', 'F', 'F');
  const uint32_t listId = FourCC('L', 'I', 'S', 'T');
  if (bound > int64_t(UINT32_MAX)) bound = int64_t(UINT32_MAX);  // RIFF offsets are 32-bit
  // A header of zeros (id 0, length 0) only ever steps 8 bytes on; a whole run of them
  // is passed in one step, whether the zeros are in the file or a hole of it.
  const bool zeroCanMatch = how == Find::Next || (how == Find::Chunk && ck.id == 0);
  ReadWindow window(fd_);
  while (pos + 8 <= bound) {
    const uint8_t* head = window.at(pos, 12);
    const size_t held = window.heldFrom(pos);
    if (held < 8) return kRiffChunkNotFound;
    const uint32_t id = GetLE32(head);
    const uint32_t length = GetLE32(head + 4);
    if (id == 0 && length == 0 && !zeroCanMatch) {
      const int64_t zerosEnd = window.zerosEnd(pos, bound, fileSize);
      const int64_t steps = std::max<int64_t>(1, (zerosEnd - pos) / 8);
      pos += 8 * steps;
      continue;
    }
    bool container = (id == riffId || id == listId);
    uint32_t form = 0;
    // The form type is read whatever the length says: a RIFF chunk whose length was
    // never written (0) is still recognised, and its caller decides what it spans.
    if (container && pos + 12 <= fileSize && held >= 12) {
      form = GetLE32(head + 8);
    } else {
      container = false;
    }
    bool match = false;
    switch (how) {
      case Find::Next:
        match = true;
        break;
      case Find::Chunk:
        match = (id == ck.id);
        break;
      case Find::Riff:
        match = (id == riffId && container && form == ck.formType);
        break;
      case Find::List:
        match = (id == listId && container && form == ck.formType);
        break;
    }
    if (match) {
      ck.id = id;
      ck.size = length;
      ck.formType = container ? form : 0;
      ck.dataOffset = uint32_t(pos + 8);
      ck.flags = 0;
      int64_t dataStart = pos + 8 + (container ? 4 : 0);
      if (seek(dataStart, SEEK_SET) != dataStart) return kRiffCannotSeek;
      return kRiffOk;
    }
    pos += 8 + int64_t(length) + int64_t(length & 1u);
  }
  return kRiffChunkNotFound;
}

int RiffFile::ascend(ChunkInfo& ck) {
  if (fd_ < 0) return kRiffCannotWrite;
  if (ck.flags & kChunkDirty) {
    int64_t pos = tell();
    if (pos < int64_t(ck.dataOffset)) return kRiffCannotSeek;
    int64_t length = pos - int64_t(ck.dataOffset);
    if (length > int64_t(UINT32_MAX) - 1) return kRiffCannotWrite;
    if (length & 1) {
      uint8_t pad = 0;
      if (write(&pad, 1) != 1) return kRiffCannotWrite;
    }
    if (uint32_t(length) != ck.size) {
      uint8_t bytes[4];
      PutLE32(bytes, uint32_t(length));
      if (seek(int64_t(ck.dataOffset) - 4, SEEK_SET) < 0) return kRiffCannotSeek;
      if (write(bytes, 4) != 4) return kRiffCannotWrite;
      ck.size = uint32_t(length);
    }
    ck.flags &= ~kChunkDirty;
  }
  int64_t end = int64_t(ck.dataOffset) + int64_t(ck.size) + int64_t(ck.size & 1u);
  if (seek(end, SEEK_SET) != end) return kRiffCannotSeek;
  return kRiffOk;
}

int RiffFile::createChunk(ChunkInfo& ck, Make how) {
  if (fd_ < 0) return kRiffCannotWrite;
  int64_t pos = tell();
  if (pos < 0 || pos > int64_t(UINT32_MAX) - 12) return kRiffCannotSeek;
  uint8_t head[12];
  int n = 8;
  if (how == Make::Riff) ck.id = FourCC('R', 'I', 'F', 'F');
  if (how == Make::List) ck.id = FourCC('L', 'I', 'S', 'T');
  PutLE32(head, ck.id);
  PutLE32(head + 4, ck.size);
  if (how != Make::Chunk) {
    PutLE32(head + 8, ck.formType);
    n = 12;
  }
  if (write(head, n) != n) return kRiffCannotWrite;
  ck.dataOffset = uint32_t(pos + 8);
  ck.flags = kChunkDirty;
  return kRiffOk;
}

int RiffFile::flush() {
  // Writes go straight to the kernel; nothing is held back here.
  return fd_ < 0 ? kRiffCannotWrite : kRiffOk;
}

int RiffFile::sync() {
  if (fd_ < 0) return kRiffCannotWrite;
  return ::fdatasync(fd_) == 0 ? kRiffOk : kRiffCannotWrite;
}

int RiffFile::truncate(int64_t length) {
  if (fd_ < 0 || length < 0) return kRiffCannotWrite;
  return ::ftruncate(fd_, off_t(length)) == 0 ? kRiffOk : kRiffCannotWrite;
}

int64_t RiffFile::copyFrom(RiffFile& source, int64_t n) {
  if (fd_ < 0 || source.fd_ < 0 || n < 0) return -1;
  off_t in = ::lseek(source.fd_, 0, SEEK_CUR), out = ::lseek(fd_, 0, SEEK_CUR);
  if (in < 0 || out < 0) return -1;
  int64_t done = 0;
  bool kernel = true;
  while (done < n && kernel) {
    ssize_t r = ::copy_file_range(source.fd_, &in, fd_, &out, size_t(n - done), 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && done == 0 &&
        (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
      kernel = false;
      break;
    }
    if (r <= 0) break;
    done += r;
  }
  if (kernel) {
    if (::lseek(source.fd_, in, SEEK_SET) < 0 || ::lseek(fd_, out, SEEK_SET) < 0) return -1;
    return done;
  }
  uint8_t buffer[65536];
  while (done < n) {
    int32_t want = int32_t(std::min<int64_t>(n - done, int64_t(sizeof buffer)));
    int32_t got = source.read(buffer, want);
    if (got <= 0) break;
    int32_t put = write(buffer, got);
    if (put > 0) done += put;
    if (put != got) break;
  }
  return done;
}

int SyncFolder(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return kRiffCannotOpen;
  int r = ::fsync(fd);
  ::close(fd);
  return r == 0 ? kRiffOk : kRiffCannotWrite;
}

}  // namespace platform
