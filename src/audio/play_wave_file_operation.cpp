#include "audio/play_wave_file_operation.h"

#include <algorithm>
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

const char* c_play_wave_file_operation::FormatFault(const WaveFormat& f) {
  constexpr uint16_t kExtensible = 0xFFFE;
  if (f.formatTag == kExtensible) return "拡張形式（WAVE_FORMAT_EXTENSIBLE）のファイルは再生できません";
  if (f.formatTag != 1) return "PCM形式ではないファイルは再生できません";
  if (f.channels == 0) return "チャンネル数が0です";
  if (f.samplesPerSec == 0) return "サンプリング周波数が0です";
  if (f.bitsPerSample == 0 || f.bitsPerSample % 8 != 0) return "量子化ビット数が不正です";
  if (f.blockAlign != uint32_t(f.channels) * (f.bitsPerSample / 8)) return "ブロックサイズが不正です";
  return nullptr;
}

std::string c_play_wave_file_operation::BeepPath() const {
  std::string folder = m_Shell.programFolder();
  if (folder.empty()) return {};
  return folder + "/../share/moriva/beep.data";
}

ResultCode c_play_wave_file_operation::LoadBeep() {
  const std::string path = BeepPath();
  platform::RiffFile file;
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
  Clear_FileInfo();
  return kRcOk;
}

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
  if (const char* fault = FormatFault(layout.format)) {
    m_File.close();
    m_Reporter.Ask(std::string(ResultMessage(kRcFormatRead)) + "（" + fault + "）", platform::Icon::Warning,
                   platform::Buttons::Ok, platform::Answer::Ok);
    return kRcFormatRead;
  }
  m_hMmio = &m_File;
  m_Format = layout.format;
  m_RiffChunk = layout.riff;
  m_DataChunk = layout.data;
  m_DataLength = layout.dataLength;
  m_DataOffset = layout.dataOffset;
  return r;
}

ResultCode c_play_wave_file_operation::WaveFile_Close() {
  if (!m_hMmio) return kRcOk;
  // The recorder may have closed the shared book file already.
  const bool open = m_hMmio->isOpen();
  const int r = open ? m_hMmio->close() : platform::kRiffOk;
  m_hMmio = nullptr;
  return r == platform::kRiffOk ? kRcOk : kRcWaveClose;
}

ResultCode c_play_wave_file_operation::WaveOutDevice_Query(int deviceId) {
  if (m_Audio.queryPlayback(deviceId, ToPcmFormat(m_Format)) != platform::kAudioOk)
    return m_Reporter.Box(kRcPlayQuery);
  return kRcOk;
}

ResultCode c_play_wave_file_operation::WaveOutDevice_Open(int deviceId, platform::EventSink* notify,
                                                          int32_t speedType) {
  if (m_hWaveOut) return m_Reporter.Box(kRcPlayAlreadyOpen);
  if (speedType < 1 || speedType > 7) return m_Reporter.Box(kRcFailed);
  m_pSpeed->Set_SpeedType(speedType);
  m_pSpeed->Set_SpeedRatio(c_speed_changer::RatioOf(speedType));
  platform::PcmFormat format = ToPcmFormat(m_Format);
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
  const double limit = m_EndPos == kToDataEnd ? double(m_DataLength) : double(m_EndPos);
  const double left = limit - double(m_ReadPos);
  if (left < 1) return kRcPlayEnd;
  const uint32_t n = left < kBlockBytes ? uint32_t(left) : kBlockBytes;
  if (!m_hMmio || m_hMmio->read(header->data, int32_t(n)) != int32_t(n))
    return m_Reporter.Box(kRcWaveRead);
  m_ReadPos += n;
  header->bufferLength = n;
  if (m_SilenceMode == 1) {
    std::memset(header->data, 0, n);
    m_hMmio->seek(m_DataOffset, SEEK_SET);
  }
  if (beep) {
    std::memset(header->data, 0, n);
    std::memcpy(header->data, m_Beep, kBeepBytes);
  }
  return kRcOk;
}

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
  if (!header || !platform::IsPreparedAndDone(*header)) return kRcBufferNotDone;
  step = kBlockBytes;
  if (m_QueuedCount == 0) return m_Reporter.Box(kRcNoQueuedBuffer);
  if (!m_hWaveOut || m_hWaveOut->unprepare(*header) != platform::kAudioOk)
    return m_Reporter.Box(kRcPlayUnprepare);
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

ResultCode c_play_wave_file_operation::Get_Play_Status() const {
  return m_QueuedCount > 0 ? kRcPlaying : kRcPlayEnd;
}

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

uint32_t c_play_wave_file_operation::Get_DataLength() const {
  return m_hMmio && m_hMmio->isOpen() ? m_DataLength : 0;
}

uint32_t c_play_wave_file_operation::Get_DataOffset() const { return m_DataOffset; }

}  // namespace audio
