/*
 * Records from a capture device into a wave file, which is either created here or borrowed from
 * another buffer owner and written from a chosen position. RecWave queues the buffers and starts
 * the device; Cont_RecWave_Set takes each finished one, has Get_InDevice_Data write it and Requeue
 * hand it back. m_WrittenBytes and m_BudgetBytes carry the limit across the captured blocks and
 * the silence that Fill_Dropout adds. m_Borrowed decides whether writes seek first, whether the
 * header is refreshed on the way and who closes the file. Rec_Init, a file and WaveInDevice_Open
 * come before RecWave, and RecWave_Stop before WaveFile_Close.
 */
#include "audio/rec_wave_file_operation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/reporter.h"
#include "base/wave_writer.h"

namespace audio {

using namespace base;
using platform::FourCC;

namespace {
constexpr const char* kClass = "c_rec_wave_file_operation";
}

c_rec_wave_file_operation::c_rec_wave_file_operation(c_reporter& reporter,
                                                     platform::AudioSystem& audio)
    : c_wave_buffer_base(reporter), m_Audio(audio) {}

c_rec_wave_file_operation::~c_rec_wave_file_operation() = default;

ResultCode c_rec_wave_file_operation::Fail(const char* module, const char* text, ResultCode code) {
  return m_Reporter.Fail(kClass, module, text, code);
}

// Covers the device and the state of the take and leaves the file handle alone. Resetting
// m_hWaveIn destroys the device object.
void c_rec_wave_file_operation::ClearFields() {
  m_hWaveIn.reset();
  m_WrittenBytes = 0;
  m_BudgetBytes = 0;
  m_LimitMode = 0;
  m_WriteEnable = 0;
  m_Borrowed = false;
  m_RecordFilePos = 0;
  m_UnflushedBytes = 0;
}

ResultCode c_rec_wave_file_operation::Rec_Init() {
  ClearFields();
  if (ResultCode r = Heap_Create()) return r;
  m_Format = kRecordingFormat;
  return Buffer_Alloc();
}

// Completes no chunk lengths, so WaveFile_Close has to run first for a file that was being
// written.
ResultCode c_rec_wave_file_operation::Rec_Term() {
  ClearFields();
  Clear_FileInfo();
  return kRcOk;
}

ResultCode c_rec_wave_file_operation::WaveFile_Open(const std::string& path) {
  const char* module = "WaveFile_Open";
  if (m_hMmio) return Fail(module, "ファイルハンドラ設定済エラー", kRcFileAlreadyOpen);
  if (path.empty()) return Fail(module, "Waveファイルパスエラー", kRcFileName);
  m_File.close();
  if (m_File.open(path, platform::OpenMode::Create) != platform::kRiffOk)
    return Fail(module, "Waveファイルオープンエラー", kRcWaveOpen);
  m_hMmio = &m_File;
  if (ResultCode r = WriteHeader(module)) {
    // A file whose header could not be written is not left open as a take.
    m_File.close();
    m_hMmio = nullptr;
    return r;
  }
  return kRcOk;
}

ResultCode c_rec_wave_file_operation::WriteHeader(const char* module) {
  platform::RiffFile& f = *m_hMmio;
  m_RiffChunk = {};
  m_DataChunk = {};
  if (f.seek(0, SEEK_SET) != 0) return Fail(module, "RIFFチャンク作成エラー", kRcRiffWrite);
  switch (base::WriteWaveHeader(f, m_Format, m_RiffChunk, m_DataChunk)) {
    case base::HeaderStep::None:
      break;
    case base::HeaderStep::Riff:
      return Fail(module, "RIFFチャンク作成エラー", kRcRiffWrite);
    case base::HeaderStep::Fmt:
      return Fail(module, "FMTチャンク作成エラー", kRcFmtWrite);
    case base::HeaderStep::FormatBlock:
      return Fail(module, "WAVEFORMAT作成エラー", kRcFormatWrite);
    case base::HeaderStep::Data:
      return Fail(module, "DATAチャンク検索エラー", kRcNoData);
  }
  m_DataOffset = m_DataChunk.dataOffset;
  return kRcOk;
}

ResultCode c_rec_wave_file_operation::WaveFile_Close() {
  const char* module = "WaveFile_Close";
  if (!m_hMmio) return kRcOk;
  platform::RiffFile& f = *m_hMmio;
  // The last write may have ended inside the data, as when part of a borrowed file is recorded
  // over, so the data chunk is closed from the end of the file. The inner chunk goes before the
  // RIFF chunk around it. Failures up to the sync keep m_hMmio, so the file still counts as open
  // here.
  if (f.seek(0, SEEK_END) < 0 || f.ascend(m_DataChunk) != platform::kRiffOk)
    return Fail(module, "Waveファイルクローズエラー1", kRcWaveClose);
  if (f.ascend(m_RiffChunk) != platform::kRiffOk)
    return Fail(module, "Waveファイルクローズエラー2", kRcWaveClose);
  if (f.flush() != platform::kRiffOk || f.sync() != platform::kRiffOk)
    return Fail(module, "Waveファイルクローズエラー3", kRcWaveClose);
  if (m_Borrowed) {
    // The player's book file: its owner closes it.
    m_hMmio = nullptr;
    m_Borrowed = false;
    return kRcOk;
  }
  int closed = f.close();
  m_hMmio = nullptr;
  if (closed != platform::kRiffOk) return Fail(module, "Waveファイルクローズエラー4", kRcWaveClose);
  return kRcOk;
}

// m_DataOffset has to come from the owner before Set_RecordPosition uses it. An owner without a
// file leaves m_Borrowed false and the call ends with kRcWaveWrite.
ResultCode c_rec_wave_file_operation::Share_BookFile(const c_wave_buffer_base& owner,
                                                     uint32_t start) {
  Share_FileInfo(owner);
  m_Borrowed = m_hMmio != nullptr;
  m_UnflushedBytes = 0;
  return Set_RecordPosition(start);
}

ResultCode c_rec_wave_file_operation::Set_RecordPosition(uint32_t start) {
  m_RecordFilePos = m_DataOffset + start;
  if (!m_hMmio || m_hMmio->seek(m_RecordFilePos, SEEK_SET) != int64_t(m_RecordFilePos))
    return m_Reporter.Box(kRcWaveWrite);
  return kRcOk;
}

bool c_rec_wave_file_operation::WriteData(const void* data, int32_t n) {
  if (!m_hMmio) return false;
  // The owner moves the position of a shared file with its own reads, so each write seeks to
  // m_RecordFilePos. That advances after a full write and stays put on failure. A file created
  // here is written on from where it stands.
  if (m_Borrowed && m_hMmio->seek(m_RecordFilePos, SEEK_SET) != int64_t(m_RecordFilePos))
    return false;
  if (m_hMmio->write(data, n) != n) return false;
  if (m_Borrowed) {
    m_RecordFilePos += uint32_t(n);
    m_UnflushedBytes += uint32_t(n);
  }
  return true;
}

void c_rec_wave_file_operation::CheckpointHeader() {
  // Half a second is five full blocks of 4410 bytes. A file created here skips this and gets its
  // lengths in WaveFile_Close.
  if (!m_Borrowed || m_UnflushedBytes < kBytesPerSecond / 2) return;
  // The book file keeps the recording layout (header of 44 bytes, data last), so its
  // lengths follow from its size; written, then made durable.
  platform::RiffFile* f = m_hMmio;
  m_UnflushedBytes = 0;
  const int64_t size = f ? f->size() : -1;
  if (size < int64_t(kHeaderBytes)) return;
  // An odd last byte is left out of the length. Data at 44 and a size of 100045 give 100001, then
  // 100000 for the data and 44 - 8 + 100000 = 100036 for the RIFF chunk.
  const uint32_t dataLength = uint32_t(size - m_DataOffset) & ~1u;
  const uint32_t riffLength = m_DataOffset - 8 + dataLength;
  auto le32 = [](uint32_t v, uint8_t* out) {
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
  };
  uint8_t bytes[4];
  le32(riffLength, bytes);
  bool ok = f->seek(4, SEEK_SET) == 4 && f->write(bytes, 4) == 4;
  le32(dataLength, bytes);
  const int64_t at = int64_t(m_DataOffset) - 4;
  ok = ok && f->seek(at, SEEK_SET) == at && f->write(bytes, 4) == 4;
  // The seek stands before ok so that it runs even after a failed write and puts the file back at
  // the recording position. A failure is not reported; it leaves out the sync.
  ok = f->seek(m_RecordFilePos, SEEK_SET) == int64_t(m_RecordFilePos) && ok;
  if (ok) f->sync();
}

ResultCode c_rec_wave_file_operation::Chunk_Reconfig() {
  if (!m_hMmio || !m_hMmio->isOpen()) return m_Reporter.Box(kRcNoWaveFile);
  return WriteHeader("Chunk_Reconfig");
}

ResultCode c_rec_wave_file_operation::WaveInDevice_Query(int deviceId) {
  if (m_Audio.queryCapture(deviceId, ToPcmFormat(m_Format)) != platform::kAudioOk)
    return Fail("WaveInDevice_Query", "WaveInデバイスオープンエラー", kRcRecQuery);
  return kRcOk;
}

ResultCode c_rec_wave_file_operation::WaveInDevice_Open(int deviceId, platform::EventSink* notify) {
  const char* module = "WaveInDevice_Open";
  if (m_hWaveIn) return Fail(module, "WaveInデバイス準備済エラー", kRcRecAlreadyOpen);
  if (m_Audio.openCapture(deviceId, ToPcmFormat(m_Format), notify, m_hWaveIn) !=
      platform::kAudioOk) {
    m_hWaveIn.reset();
    return Fail(module, "WaveInデバイスオープンエラー", kRcRecOpen);
  }
  return kRcOk;
}

ResultCode c_rec_wave_file_operation::WaveInDevice_Close() {
  if (!m_hWaveIn) return kRcOk;
  int r = m_hWaveIn->close();
  m_hWaveIn.reset();
  if (r != platform::kAudioOk)
    return Fail("WaveInDevice_Close", "WaveInデバイスクローズエラー", kRcRecClose);
  return kRcOk;
}

ResultCode c_rec_wave_file_operation::RecWave(uint32_t budgetBytes, int32_t limitMode,
                                              int32_t writeEnable) {
  const char* module = "RecWave";
  if (!m_hWaveIn) return kRcOk;
  if (!m_pHdr[0] || !m_pData[kBufferCount - 1]) return m_Reporter.Box(kRcAlloc);
  m_QueuedCount = 0;
  m_WrittenBytes = 0;
  m_BudgetBytes = budgetBytes;
  m_LimitMode = limitMode;
  m_WriteEnable = writeEnable;
  for (int i = 0; i < kBufferCount; ++i) {
    platform::WaveHeader& h = *m_pHdr[i];
    h.data = m_pData[i];
    h.bufferLength = kBlockBytes;
    h.bytesRecorded = 0;
    h.user = 0;
    h.flags = 0;
    h.loops = 0;
    if (m_hWaveIn->prepare(h) != platform::kAudioOk)
      return Fail(module, "録音デバイスバッファ登録準備エラー", kRcRecPrepare);
    if (m_hWaveIn->queue(h) != platform::kAudioOk)
      return Fail(module, "録音デバイスバッファ登録エラー", kRcRecQueue);
    ++m_QueuedCount;
  }
  m_hWaveIn->start();
  return kRcOk;
}

ResultCode c_rec_wave_file_operation::Cont_RecWave_Set(platform::DeviceHandle,
                                                       platform::WaveHeader* header,
                                                       uint32_t& bytesWritten,
                                                       int32_t& passedBudget,
                                                       uint32_t leadInBuffers) {
  const char* module = "Cont_RecWave_Set";
  bytesWritten = 0;
  passedBudget = 0;
  if (!header || !platform::IsPreparedAndDone(*header)) return kRcBufferNotDone;
  if (m_QueuedCount == 0) return Fail(module, "準備済バッファなしエラー", kRcNoQueuedBuffer);
  // Any nonzero result, kRcRecEnd included, leaves the buffer out of the queue but still counted;
  // RecWave_Stop unprepares it and clears the count.
  if (ResultCode r = Get_InDevice_Data(header, bytesWritten, passedBudget, leadInBuffers)) return r;
  return Requeue(header);
}

ResultCode c_rec_wave_file_operation::Requeue(platform::WaveHeader* header) {
  const char* module = "Cont_RecWave_Set";
  if (!m_hWaveIn || m_hWaveIn->unprepare(*header) != platform::kAudioOk)
    return Fail(module, "録音デバイスバッファ解放エラー", kRcRecPrepare);
  --m_QueuedCount;
  header->flags = 0;
  if (m_hWaveIn->prepare(*header) != platform::kAudioOk)
    return Fail(module, "録音デバイスバッファ登録準備エラー", kRcRecPrepare);
  if (m_hWaveIn->queue(*header) != platform::kAudioOk)
    return Fail(module, "録音デバイスバッファ登録エラー", kRcRecQueue);
  ++m_QueuedCount;
  return kRcOk;
}

ResultCode c_rec_wave_file_operation::Get_InDevice_Data(platform::WaveHeader* header,
                                                        uint32_t& bytesWritten,
                                                        int32_t& passedBudget,
                                                        uint32_t leadInBuffers) {
  bytesWritten = 0;
  passedBudget = 0;
  uint32_t n = std::min(header->bytesRecorded, header->bufferLength);
  if (m_LimitMode == 1) {
    // The subtraction cannot wrap, since in this mode captured blocks and dropout silence both
    // stop at the budget. With 10000 bytes, two blocks of 4410 leave 1180 for the third, and the
    // fourth ends with kRcRecEnd. An empty buffer ends it as well.
    n = std::min<uint32_t>(n, m_BudgetBytes - m_WrittenBytes);
    if (n == 0) return kRcRecEnd;
  }
  // With writing off the bytes are reported but neither stored nor counted in m_WrittenBytes, so
  // the budget is not used up.
  if (m_WriteEnable != 1) {
    bytesWritten = n;
    return kRcOk;
  }
  // Without the limit a short block is filled up with silence, 3000 recorded bytes with 1410
  // zeros, so blocks stay whole. Limit mode skips this, as padding could pass the budget.
  if (m_LimitMode != 1 && n < kBlockBytes) {
    std::memset(header->data + n, 0, kBlockBytes - n);
    n = kBlockBytes;
  }
  // With leadInBuffers 2 the blocks starting at 0 and 4410 are silenced, and the one at 8820 is
  // heard. The product is formed in 64 bits so that a large count does not wrap.
  if (uint64_t(m_WrittenBytes) < uint64_t(leadInBuffers) * kBlockBytes)
    std::memset(header->data, 0, n);
  if (!WriteData(header->data, int32_t(n)))
    return Fail("Get_InDevice_Data", "Waveファイル書込みエラー", kRcWaveWrite);
  m_WrittenBytes += n;
  // Outside limit mode the budget is no stop, just a signal; landing exactly on it does not count
  // as passed.
  if (m_WrittenBytes > m_BudgetBytes) passedBudget = 1;
  bytesWritten = n;
  CheckpointHeader();
  return kRcOk;
}

ResultCode c_rec_wave_file_operation::Fill_Dropout(uint32_t lostBytes, uint32_t& bytesWritten) {
  const char* module = "Fill_Dropout";
  bytesWritten = 0;
  if (lostBytes == 0 || m_WriteEnable != 1 || !m_hMmio) return kRcOk;
  // Rounds up to whole blocks: 5000 lost bytes become 8820. room then keeps m_WrittenBytes from
  // wrapping, or in limit mode from passing the budget, so the last piece may be shorter than a
  // block.
  uint64_t fill = (uint64_t(lostBytes) + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
  uint64_t room = uint64_t(UINT32_MAX) - m_WrittenBytes;
  if (m_LimitMode == 1) room = m_BudgetBytes > m_WrittenBytes ? m_BudgetBytes - m_WrittenBytes : 0;
  fill = std::min(fill, room);
  static const uint8_t kZeros[kBlockBytes] = {};
  for (uint64_t left = fill; left > 0;) {
    const int32_t n = int32_t(std::min<uint64_t>(left, kBlockBytes));
    if (!WriteData(kZeros, n)) {
      // The pieces that did get through are counted, so m_WrittenBytes includes them after a
      // failure.
      m_WrittenBytes += bytesWritten;
      return Fail(module, "Waveファイル書込みエラー", kRcWaveWrite);
    }
    bytesWritten += uint32_t(n);
    left -= uint64_t(n);
  }
  m_WrittenBytes += bytesWritten;
  CheckpointHeader();
  char text[128];
  std::snprintf(text, sizeof text, "録音データ欠落: %u バイトを無音で補完（0.1秒単位で %u バイト）",
                lostBytes, bytesWritten);
  m_Reporter.Write_ErrorLog(kClass, module, text);
  return kRcOk;
}

ResultCode c_rec_wave_file_operation::RecWave_Stop(uint32_t& bytes, int32_t& passedBudget,
                                                   uint32_t& bufferCount) {
  const char* module = "RecWave_Stop";
  // bytes and passedBudget come back 0 and bufferCount as kBufferCount, with or without a device.
  // What the buffers still hold is not written here; they are just unprepared.
  bytes = 0;
  passedBudget = 0;
  bufferCount = kBufferCount;
  if (!m_hWaveIn) return kRcOk;
  if (m_hWaveIn->stop() != platform::kAudioOk) return Fail(module, "録音停止エラー", kRcRecStop);
  if (m_hWaveIn->reset() != platform::kAudioOk)
    return Fail(module, "録音デバイス停止エラー", kRcRecStop);
  for (int i = 0; i < kBufferCount; ++i) {
    if (m_pHdr[i] && platform::IsPreparedAndDone(*m_pHdr[i]) &&
        m_hWaveIn->unprepare(*m_pHdr[i]) != platform::kAudioOk)
      return Fail(module, "録音デバイスバッファ解放エラー", kRcRecUnprepare);
  }
  m_QueuedCount = 0;
  return kRcOk;
}

ResultCode c_rec_wave_file_operation::Set_RecWrite(int32_t flag) {
  m_WriteEnable = flag;
  return kRcOk;
}

ResultCode c_rec_wave_file_operation::Get_InDevice_Status() const {
  return m_hWaveIn ? kRcRecDeviceOpen : kRcRecNotOpen;
}

// A buffer that ended with kRcRecEnd is still counted, so reaching the budget does not by itself
// change this status; RecWave_Stop does.
ResultCode c_rec_wave_file_operation::Get_RecWave_Status() const {
  return m_QueuedCount > 0 ? kRcRecording : kRcRecEnd;
}

}  // namespace audio
