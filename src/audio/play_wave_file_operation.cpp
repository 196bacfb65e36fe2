/*
 * Streams a byte range of an open wave file to a playback device through a fixed set of
 * circulating buffers. PlayWave fills and queues them, and Cont_PlayWave then refills each one the
 * device gives back until Read_Block finds the range used up. A block travels from file bytes
 * through ToSixteenBit, when it is not 16-bit PCM already, and SpeedChange to the device.
 * Positions are counted in source bytes from the start of the data, whatever the speed. Play_Init,
 * WaveFile_Open and WaveOutDevice_Open come before PlayWave, and Play_Reset takes the buffers back
 * before the device is closed.
 */
#include "audio/play_wave_file_operation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/reporter.h"
#include "base/wave_layout.h"
#include "platform/shell.h"

namespace audio {

using namespace base;

c_play_wave_file_operation::c_play_wave_file_operation(c_reporter& reporter,
                                                       platform::AudioSystem& audio,
                                                       platform::Shell& shell)
    : c_wave_buffer_base(reporter),
      m_pSpeed(std::make_unique<c_speed_changer>()),
      m_Audio(audio),
      m_Shell(shell) {}

c_play_wave_file_operation::~c_play_wave_file_operation() = default;

namespace {

constexpr uint16_t kPcmTag = 1;
constexpr uint16_t kFloatTag = 3;
constexpr uint16_t kExtensibleTag = 0xFFFE;

}  // namespace

// Returns the first fault found. WaveFile_Open relies on the zero checks, because it divides by
// the channel count and Read_Block takes a remainder by the frame size.
const char* c_play_wave_file_operation::FormatFault(const WaveFormat& f, uint16_t sampleTag) {
  if (f.formatTag == kExtensibleTag && sampleTag != kPcmTag && sampleTag != kFloatTag)
    return "拡張形式（WAVE_FORMAT_"
           "EXTENSIBLE）で、PCMでも浮動小数点でもないファイルは再生できません";
  if (f.formatTag != kPcmTag && f.formatTag != kFloatTag && f.formatTag != kExtensibleTag)
    return "PCM形式ではないファイルは再生できません";
  if (f.channels == 0) return "チャンネル数が0です";
  if (f.samplesPerSec == 0) return "サンプリング周波数が0です";
  if (f.bitsPerSample == 0 || f.bitsPerSample % 8 != 0) return "量子化ビット数が不正です";
  if (f.blockAlign != uint32_t(f.channels) * (f.bitsPerSample / 8))
    return "ブロックサイズが不正です";
  // m_Source has room for four bytes per sample, so wider samples are refused: 64-bit float fails
  // here, as does 40-bit PCM.
  const bool known = sampleTag == kFloatTag ? f.bitsPerSample == 32 : f.bitsPerSample <= 32;
  if (!known) return "この量子化ビット数のファイルは再生できません";
  return nullptr;
}

platform::PcmFormat c_play_wave_file_operation::DeviceFormat() const {
  // Extensible 16-bit PCM does not take this shortcut and gets a plain PCM description below. A
  // 24-bit stereo file at 48000 Hz becomes 4 bytes per frame and 192000 bytes per second.
  if (m_Format.formatTag == kPcmTag && m_Format.bitsPerSample == 16) return ToPcmFormat(m_Format);
  platform::PcmFormat p;
  p.formatTag = kPcmTag;
  p.channels = m_Format.channels;
  p.samplesPerSec = m_Format.samplesPerSec;
  p.blockAlign = uint16_t(m_Format.channels * 2u);
  p.avgBytesPerSec = m_Format.samplesPerSec * p.blockAlign;
  p.bitsPerSample = 16;
  return p;
}

std::string c_play_wave_file_operation::BeepPath() const {
  std::string folder = m_Shell.programFolder();
  if (folder.empty()) return {};
  return folder + "/../share/moriva/beep.data";
}

ResultCode c_play_wave_file_operation::LoadBeep() {
  const std::string path = BeepPath();
  platform::RiffFile file;
  // An unknown program folder gives an empty path and counts as a missing sample. A longer file
  // passes, with its first kBeepBytes bytes used.
  if (path.empty() || file.open(path, platform::OpenMode::Read) != platform::kRiffOk ||
      file.read(m_Beep, int32_t(kBeepBytes)) != int32_t(kBeepBytes))
    return m_Reporter.Box(kRcBeep);
  return kRcOk;
}

ResultCode c_play_wave_file_operation::Play_Init() {
  m_DataLength = 0;
  m_hWaveOut.reset();
  m_EndPos = m_ReadPos = 0;
  m_SilenceMode = 0;
  if (ResultCode r = Heap_Create()) return r;
  if (ResultCode r = Buffer_Alloc()) return r;
  return LoadBeep();
}

ResultCode c_play_wave_file_operation::Play_Clear() {
  m_DataLength = 0;
  m_hWaveOut.reset();
  m_EndPos = m_ReadPos = 0;
  m_SilenceMode = 0;
  m_pSpeed->Speed_Reset();
  m_Coding = Coding::Pcm16;
  m_BlockBytes = kBlockBytes;
  m_ReadAlign = 1;
  Clear_FileInfo();
  return kRcOk;
}

// The layout members are assigned after the last check, so a file refused for its layout or format
// leaves them as they were, with m_File closed.
ResultCode c_play_wave_file_operation::WaveFile_Open(const std::string& path, int32_t openMode) {
  if (m_hMmio && m_hMmio->isOpen()) return m_Reporter.Box(kRcFileAlreadyOpen);
  if (path.empty()) return m_Reporter.Box(kRcFileName);
  m_File.close();
  const auto mode = openMode == 1 ? platform::OpenMode::ReadWrite : platform::OpenMode::Read;
  if (m_File.open(path, mode) != platform::kRiffOk) return m_Reporter.Box(kRcWaveOpen);
  WaveLayout layout;
  const ResultCode r = ReadWaveLayout(m_File, layout);
  if (r != kRcOk && r != kRcNotRecordingFormat) {
    m_File.close();
    return m_Reporter.Box(r);
  }
  // A format block that no device could play is the file's fault: say what is wrong
  // with it rather than let the device query blame the headphones.
  if (const char* fault = FormatFault(layout.format, layout.sampleTag)) {
    m_File.close();
    m_Reporter.Ask(std::string(ResultMessage(kRcFormatRead)) + "（" + fault + "）",
                   platform::Icon::Warning, platform::Buttons::Ok, platform::Answer::Ok);
    return kRcFormatRead;
  }
  m_hMmio = &m_File;
  m_Format = layout.format;
  m_RiffChunk = layout.riff;
  m_DataChunk = layout.data;
  m_DataLength = layout.dataLength;
  m_DataOffset = layout.dataOffset;
  // A block is at most 2205 samples in whole frames: 4410 bytes in the recording format.
  const uint32_t sampleBytes = m_Format.bitsPerSample / 8u;
  const uint32_t frame = m_Format.channels * sampleBytes;
  // Dividing first keeps whole frames: 24-bit stereo has 6-byte frames, 2205 / 2 gives 1102 of
  // them, and the block is 6612 bytes.
  m_BlockBytes = kBlockBytes / 2 / m_Format.channels * frame;
  m_ReadAlign = r == kRcOk ? 1 : frame;
  // Float is tested before the sizes, since it shares the 4-byte sample with 32-bit PCM.
  if (layout.sampleTag == kFloatTag)
    m_Coding = Coding::Float32;
  else if (sampleBytes == 1)
    m_Coding = Coding::Pcm8;
  else if (sampleBytes == 3)
    m_Coding = Coding::Pcm24;
  else if (sampleBytes == 4)
    m_Coding = Coding::Pcm32;
  else
    m_Coding = Coding::Pcm16;
  return r;
}

ResultCode c_play_wave_file_operation::WaveFile_Close() {
  if (!m_hMmio) return kRcOk;
  // The recorder may have closed the shared book file already.
  const bool open = m_hMmio->isOpen();
  const int r = open ? m_hMmio->close() : platform::kRiffOk;
  // Dropped before the result is judged, so even a failed close leaves the player without a file.
  m_hMmio = nullptr;
  return r == platform::kRiffOk ? kRcOk : kRcWaveClose;
}

ResultCode c_play_wave_file_operation::WaveOutDevice_Query(int deviceId) {
  if (m_Audio.queryPlayback(deviceId, DeviceFormat()) != platform::kAudioOk)
    return m_Reporter.Box(kRcPlayQuery);
  return kRcOk;
}

ResultCode c_play_wave_file_operation::WaveOutDevice_Open(int deviceId, platform::EventSink* notify,
                                                          int32_t speedType) {
  if (m_hWaveOut) return m_Reporter.Box(kRcPlayAlreadyOpen);
  if (speedType < 1 || speedType > 7) return m_Reporter.Box(kRcFailed);
  m_pSpeed->Set_SpeedType(speedType);
  m_pSpeed->Set_SpeedRatio(c_speed_changer::RatioOf(speedType));
  platform::PcmFormat format = DeviceFormat();
  if (speedType == 7) format.samplesPerSec *= 2;  // the line output: everything else unchanged
  if (m_Audio.openPlayback(deviceId, format, notify, m_hWaveOut) != platform::kAudioOk) {
    m_hWaveOut.reset();
    return m_Reporter.Box(kRcPlayOpen);
  }
  return kRcOk;
}

ResultCode c_play_wave_file_operation::WaveOutDevice_Close() {
  if (!m_hWaveOut) return kRcOk;
  const int r = m_hWaveOut->close();
  m_hWaveOut.reset();
  return r == platform::kAudioOk ? kRcOk : m_Reporter.Box(kRcPlayClose);
}

ResultCode c_play_wave_file_operation::Read_Block(platform::WaveHeader* header, bool beep) {
  // Doubles let a position past the end go negative instead of wrapping: end 4410 and position
  // 5000 leave -590, which ends the range.
  const double limit = m_EndPos == kToDataEnd ? double(m_DataLength) : double(m_EndPos);
  const double left = limit - double(m_ReadPos);
  if (left < 1) return kRcPlayEnd;
  // With 6-byte frames and 20 bytes left, 18 are read; the next call has 2 left, rounds them to 0
  // and reports the end.
  uint32_t n = left < m_BlockBytes ? uint32_t(left) : m_BlockBytes;
  n -= n % m_ReadAlign;  // a frame cut off at the end is not played
  if (n == 0) return kRcPlayEnd;
  uint8_t* into = m_Coding == Coding::Pcm16 ? header->data : m_Source;
  if (!m_hMmio || m_hMmio->read(into, int32_t(n)) != int32_t(n)) return m_Reporter.Box(kRcWaveRead);
  m_ReadPos += n;
  header->bufferLength = m_Coding == Coding::Pcm16 ? n : ToSixteenBit(n, header->data);
  // Silent blocks are still read, so m_ReadPos and the end check advance as usual. The file itself
  // goes back to the start of the data, and its position no longer follows m_ReadPos.
  if (m_SilenceMode == 1) {
    std::memset(header->data, 0, header->bufferLength);
    m_hMmio->seek(m_DataOffset, SEEK_SET);
  }
  // Runs after the silence step, so the beep sounds in silence mode too. The data buffer must hold
  // kBeepBytes, while bufferLength stays: a last block of 1000 bytes plays the first 1000 bytes of
  // the beep.
  if (beep) {
    std::memset(header->data, 0, header->bufferLength);
    std::memcpy(header->data, m_Beep, kBeepBytes);
  }
  return kRcOk;
}

uint32_t c_play_wave_file_operation::ToSixteenBit(uint32_t bytes, uint8_t* out) const {
  const uint8_t* in = m_Source;
  // Writes the low byte first. Values from 32768 to 65535, as the wider PCM cases build them from
  // two bytes, turn negative in the cast: 0x8000 becomes -32768.
  auto put = [&](uint32_t i, int32_t v) {
    const auto u = uint16_t(int16_t(v));
    out[2 * i] = uint8_t(u), out[2 * i + 1] = uint8_t(u >> 8);
  };
  uint32_t count = 0;
  switch (m_Coding) {
    case Coding::Pcm16:
      return 0;
    case Coding::Pcm8:  // unsigned, 128 is silence
      count = bytes;
      for (uint32_t i = 0; i < count; ++i) put(i, (int32_t(in[i]) - 128) * 256);
      break;
    case Coding::Pcm24:  // the upper two bytes
      count = bytes / 3;
      for (uint32_t i = 0; i < count; ++i) put(i, int32_t(in[3 * i + 1] | in[3 * i + 2] << 8));
      break;
    case Coding::Pcm32:
      count = bytes / 4;
      for (uint32_t i = 0; i < count; ++i) put(i, int32_t(in[4 * i + 2] | in[4 * i + 3] << 8));
      break;
    case Coding::Float32:  // full scale is 1.0; beyond it is clipped, NaN is silence
      count = bytes / 4;
      for (uint32_t i = 0; i < count; ++i) {
        float v;
        std::memcpy(&v, in + 4 * i, 4);
        // NaN has to go first, since clamp would let it through to lrint. 0.5 gives 16384, and 1.0
        // would be 32768 and ends at 32767.
        v = std::isnan(v) ? 0.0f : std::clamp(v * 32768.0f, -32768.0f, 32767.0f);
        put(i, int32_t(std::lrint(v)));
      }
      break;
  }
  return count * 2;
}

// Must run between Read_Block and prepare, because it replaces the samples and sets a new
// bufferLength. The in array holds 2205 samples, the most Read_Block delivers.
void c_play_wave_file_operation::SpeedChange(platform::WaveHeader& header) {
  if (m_pSpeed->Get_SpeedRatio() == 1.0) return;
  float in[kBlockBytes / 2];
  float out[kDataBlockBytes / 2];
  const uint32_t count = header.bufferLength / 2;
  const auto* samples = reinterpret_cast<const int16_t*>(header.data);
  for (uint32_t i = 0; i < count; ++i) in[i] = float(samples[i]);
  uint32_t produced = 0;
  m_pSpeed->Speed_Process(in, out, count, produced);
  if (produced > kDataBlockBytes / 2) produced = kDataBlockBytes / 2;
  auto* dst = reinterpret_cast<int16_t*>(header.data);
  // Above 32767 gives 32767, below -32767 gives -32767 (not -32768), the rest is
  // truncated toward zero.
  for (uint32_t i = 0; i < produced; ++i) dst[i] = int16_t(std::clamp(out[i], -32767.0f, 32767.0f));
  header.bufferLength = produced * 2;
}

ResultCode c_play_wave_file_operation::PlayWave(uint32_t start, uint32_t end, int32_t silence,
                                                uint32_t beepIndex) {
  if (!m_hWaveOut) return kRcOk;
  if (!m_pHdr[0] || !m_pData[kBufferCount - 1]) return m_Reporter.Box(kRcAlloc);
  m_QueuedCount = 0;
  start -= start % m_ReadAlign;  // a start inside a frame would play it out of step
  m_ReadPos = start;
  if (m_hMmio) m_hMmio->seek(int64_t(m_DataOffset) + start, SEEK_SET);
  m_EndPos = end;
  m_SilenceMode = silence;
  for (uint32_t i = 0; i < uint32_t(kBufferCount); ++i) {
    platform::WaveHeader& h = *m_pHdr[i];
    h.data = m_pData[i];
    h.user = 0;
    h.flags = 0;
    h.loops = 0;
    // A range can end before all buffers are filled. 10000 bytes in blocks of 4410 fill 4410, 4410
    // and 1180; the fourth call returns kRcPlayEnd with three buffers queued.
    if (ResultCode r = Read_Block(&h, beepIndex != kNoBeep && i == beepIndex)) return r;
    SpeedChange(h);
    if (m_hWaveOut->prepare(h) != platform::kAudioOk) return m_Reporter.Box(kRcPlayPrepare);
    if (m_hWaveOut->write(h) != platform::kAudioOk) return m_Reporter.Box(kRcPlayWrite);
    ++m_QueuedCount;
  }
  return kRcOk;
}

ResultCode c_play_wave_file_operation::Cont_PlayWave(platform::DeviceHandle,
                                                     platform::WaveHeader* header, bool beep,
                                                     uint32_t& step) {
  step = 0;
  // A notice for a buffer that Play_Reset has already unprepared stops here without a box, and
  // step stays 0.
  if (!header || !platform::IsPreparedAndDone(*header)) return kRcBufferNotDone;
  step = m_BlockBytes;
  if (m_QueuedCount == 0) return m_Reporter.Box(kRcNoQueuedBuffer);
  if (!m_hWaveOut || m_hWaveOut->unprepare(*header) != platform::kAudioOk)
    return m_Reporter.Box(kRcPlayUnprepare);
  // Lowered before the refill, so once the range is used up each returning buffer brings the count
  // down and Get_Play_Status turns to kRcPlayEnd with the last.
  --m_QueuedCount;
  if (ResultCode r = Read_Block(header, beep)) return r;
  header->flags = 0;
  SpeedChange(*header);
  if (m_hWaveOut->prepare(*header) != platform::kAudioOk) return m_Reporter.Box(kRcPlayPrepare);
  if (m_hWaveOut->write(*header) != platform::kAudioOk) return m_Reporter.Box(kRcPlayWrite);
  ++m_QueuedCount;
  return kRcOk;
}

ResultCode c_play_wave_file_operation::Play_Reset() {
  if (!m_hWaveOut) return kRcOk;
  if (m_hWaveOut->reset() != platform::kAudioOk) return m_Reporter.Box(kRcPlayReset);
  // The device reset comes first so that its buffers come back as done; those not prepared are
  // skipped. A failure returns before the count is cleared.
  for (int i = 0; i < kBufferCount; ++i) {
    if (m_pHdr[i] && platform::IsPreparedAndDone(*m_pHdr[i]) &&
        m_hWaveOut->unprepare(*m_pHdr[i]) != platform::kAudioOk)
      return m_Reporter.Box(kRcPlayUnprepare);
  }
  m_QueuedCount = 0;
  m_pSpeed->Speed_Reset();
  return kRcOk;
}

ResultCode c_play_wave_file_operation::Play_Pause(int32_t flag) {
  if (!m_hWaveOut) return m_Reporter.Box(kRcPlayNotOpen);
  if (flag == 1) {
    if (m_hWaveOut->pause() != platform::kAudioOk) return m_Reporter.Box(kRcPause);
  } else if (m_hWaveOut->restart() != platform::kAudioOk) {
    return m_Reporter.Box(kRcResume);
  }
  return kRcOk;
}

ResultCode c_play_wave_file_operation::Get_OutDevice_Status() const {
  return m_hWaveOut ? kRcPlayDeviceOpen : kRcPlayNotOpen;
}

// Judged by the buffer count and not by the device, so paused playback still reports kRcPlaying.
ResultCode c_play_wave_file_operation::Get_Play_Status() const {
  return m_QueuedCount > 0 ? kRcPlaying : kRcPlayEnd;
}

// Takes effect at the next Read_Block; buffers already queued play out even if they lie past the
// new end.
ResultCode c_play_wave_file_operation::Set_PlayEnd(uint32_t end) {
  m_EndPos = end;
  return kRcOk;
}

ResultCode c_play_wave_file_operation::Set_SilenceMode(int32_t flag) {
  m_SilenceMode = flag;
  return kRcOk;
}

ResultCode c_play_wave_file_operation::Get_FileHandle(platform::RiffFile*& file) {
  return c_wave_buffer_base::Get_FileHandle(file);
}

// WaveFile_Close leaves m_DataLength as it is, so the open check is what makes the length 0
// without a file.
uint32_t c_play_wave_file_operation::Get_DataLength() const {
  return m_hMmio && m_hMmio->isOpen() ? m_DataLength : 0;
}

uint32_t c_play_wave_file_operation::Get_DataOffset() const { return m_DataOffset; }

}  // namespace audio
