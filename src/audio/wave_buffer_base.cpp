/*
 * Carves the device headers and data blocks out of one allocation and keeps the pointer to the
 * open wave file beside them. Heap_Create has to come before Buffer_Alloc, which fails without a
 * heap. Buffer_Free rewinds the heap for another Buffer_Alloc, and Heap_Destroy gives the memory
 * back. Failures go through the reporter's Box, whose result is returned.
 */
#include "audio/wave_buffer_base.h"

#include <cstring>
#include <new>

#include "base/reporter.h"

namespace audio {

using namespace base;

// The private heap: one block sized for the headers and data blocks, carved in
// order and released as a whole.
struct c_wave_buffer_base::Heap {
  static constexpr size_t kHeaderRoom = (sizeof(platform::WaveHeader) + 15) & ~size_t(15);
  // Room for exactly one set: a 5880-byte block takes 5888 after rounding up to 16, so a second
  // Buffer_Alloc without Buffer_Free in between fails.
  static constexpr size_t kSize =
      kBufferCount * (kHeaderRoom + ((kDataBlockBytes + 15) & ~size_t(15)));

  std::unique_ptr<std::byte[]> memory;
  size_t used = 0;

  void* allocate(size_t n) {
    n = (n + 15) & ~size_t(15);
    if (!memory || used + n > kSize) return nullptr;
    void* p = memory.get() + used;
    used += n;
    std::memset(p, 0, n);
    return p;
  }
};

platform::PcmFormat ToPcmFormat(const WaveFormat& f) {
  platform::PcmFormat p;
  p.formatTag = f.formatTag;
  p.channels = f.channels;
  p.samplesPerSec = f.samplesPerSec;
  p.avgBytesPerSec = f.avgBytesPerSec;
  p.blockAlign = f.blockAlign;
  p.bitsPerSample = f.bitsPerSample;
  return p;
}

c_wave_buffer_base::c_wave_buffer_base(c_reporter& reporter) : m_Reporter(reporter) {}

// Defined here because the unique_ptr needs the complete Heap type to delete it, and the header
// only declares it.
c_wave_buffer_base::~c_wave_buffer_base() = default;

ResultCode c_wave_buffer_base::Heap_Create() {
  m_hHeap.reset(new (std::nothrow) Heap);
  if (m_hHeap) m_hHeap->memory.reset(new (std::nothrow) std::byte[Heap::kSize]);
  if (!m_hHeap || !m_hHeap->memory) {
    m_hHeap.reset();
    return m_Reporter.Box(kRcHeapCreate);
  }
  for (int i = 0; i < kBufferCount; ++i) m_pHdr[i] = nullptr, m_pData[i] = nullptr;
  m_hMmio = nullptr;
  m_Format = WaveFormat{};
  m_QueuedCount = 0;
  m_DataOffset = 0;
  m_RiffChunk = {};
  m_DataChunk = {};
  return kRcOk;
}

ResultCode c_wave_buffer_base::Buffer_Alloc() {
  for (int i = 0; i < kBufferCount; ++i) {
    void* p = m_hHeap ? m_hHeap->allocate(sizeof(platform::WaveHeader)) : nullptr;
    if (!p) return m_Reporter.Box(kRcAlloc);
    m_pHdr[i] = new (p) platform::WaveHeader;
  }
  for (int i = 0; i < kBufferCount; ++i) {
    void* p = m_hHeap ? m_hHeap->allocate(kDataBlockBytes) : nullptr;
    if (!p) return m_Reporter.Box(kRcAlloc);
    m_pData[i] = static_cast<uint8_t*>(p);
  }
  return kRcOk;
}

ResultCode c_wave_buffer_base::Buffer_Free() {
  for (int i = 0; i < kBufferCount; ++i) m_pHdr[i] = nullptr, m_pData[i] = nullptr;
  // The memory itself stays; the next Buffer_Alloc carves the same addresses and zeroes them
  // again.
  if (m_hHeap) m_hHeap->used = 0;
  return kRcOk;
}

ResultCode c_wave_buffer_base::Heap_Destroy() {
  if (!m_hHeap) return m_Reporter.Box(kRcHeapDestroy);
  // Clears the block pointers first, so none is left pointing into the released memory.
  Buffer_Free();
  m_hHeap.reset();
  return kRcOk;
}

ResultCode c_wave_buffer_base::Get_FileHandle(platform::RiffFile*& file) {
  // Cleared first, so the caller holds null after a failure.
  file = nullptr;
  if (!m_hMmio || !m_hMmio->isOpen()) return m_Reporter.Box(kRcNoWaveFile);
  file = m_hMmio;
  return kRcOk;
}

void c_wave_buffer_base::Clear_FileInfo() {
  m_hMmio = nullptr;
  m_QueuedCount = 0;
  m_DataOffset = 0;
  m_RiffChunk = {};
  m_DataChunk = {};
}

void c_wave_buffer_base::Share_FileInfo(const c_wave_buffer_base& owner) {
  // Only the pointer is taken: the RiffFile stays the owner's and must outlive its use here.
  // m_Format and m_QueuedCount keep this object's own values.
  m_hMmio = owner.m_hMmio;
  m_DataOffset = owner.m_DataOffset;
  m_RiffChunk = owner.m_RiffChunk;
  m_DataChunk = owner.m_DataChunk;
  m_RiffChunk.flags |= platform::kChunkDirty;
  m_DataChunk.flags |= platform::kChunkDirty;
}

}  // namespace audio
