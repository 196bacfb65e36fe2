#pragma once
// c_wave_buffer_base: what the recorder and the player share: a private heap with
// the ten device buffer headers and ten data blocks of 5880 bytes (allocated once,
// reused for every notification), the open WAV file, its format block and its chunk
// records, and the count of buffers handed to the device.
//
// Owned by the recorder or player it is part of; engine thread only. The fields are
// public: the wave audio manager shares the player's book file with the recorder
// through them (Share_FileInfo).

#include <cstdint>
#include <memory>

#include "base/result_code.h"
#include "base/wave_format.h"
#include "platform/pcm_format.h"
#include "platform/riff_file.h"
#include "platform/wave_header.h"

namespace base {
class c_reporter;
}

namespace audio {

inline constexpr int kBufferCount = 10;
inline constexpr uint32_t kDataBlockBytes = 5880;  // 2940 samples: a block after speed change

// The device format of a format block.
platform::PcmFormat ToPcmFormat(const base::WaveFormat& f);

class c_wave_buffer_base {
 public:
  explicit c_wave_buffer_base(base::c_reporter& reporter);
  virtual ~c_wave_buffer_base();
  c_wave_buffer_base(const c_wave_buffer_base&) = delete;
  c_wave_buffer_base& operator=(const c_wave_buffer_base&) = delete;

  // Creates the private heap and clears the pointers, the file handle, the format
  // block, the queued count, the data offset and both chunk records. 2 on failure.
  base::ResultCode Heap_Create();
  // Ten headers and ten data blocks from the heap, zero-filled; 4 on the first that fails.
  base::ResultCode Buffer_Alloc();
  // Frees every header and data block and clears its pointer.
  base::ResultCode Buffer_Free();
  // 3 when there is no heap to destroy.
  base::ResultCode Heap_Destroy();
  // The open file; 5 (box) when none is open.
  base::ResultCode Get_FileHandle(platform::RiffFile*& file);
  // Forgets the file handle (without closing it), the queued count, the data offset
  // and the chunk records.
  void Clear_FileInfo();
  // Takes over the open file of another object (the player's book file), its data
  // offset and its chunk records, marked so that closing the file here rewrites both
  // chunk lengths. The file stays where it is; the caller positions it.
  void Share_FileInfo(const c_wave_buffer_base& owner);

  struct Heap;
  std::unique_ptr<Heap> m_hHeap;
  platform::WaveHeader* m_pHdr[kBufferCount] = {};
  uint8_t* m_pData[kBufferCount] = {};
  platform::RiffFile* m_hMmio = nullptr;  // the open file (null: none); may be another's
  base::WaveFormat m_Format;
  int32_t m_QueuedCount = 0;
  uint32_t m_DataOffset = 0;
  platform::ChunkInfo m_RiffChunk;
  platform::ChunkInfo m_DataChunk;

 protected:
  base::c_reporter& m_Reporter;
  platform::RiffFile m_File;  // the file this object opens itself
};

}  // namespace audio
