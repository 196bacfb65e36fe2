#pragma once
// c_play_wave_file_operation: the player. Owns the open book file (read only, or
// read-write when the book is open for recording, so that the recorder can write
// into it) and one playback device. It plays a byte range of the data chunk through
// ten circulating buffers of 0.1 s, as silence in silence mode, with one buffer
// replaced by the beep sample on request, each buffer through the speed changer
// when the speed is not x1.00, and reports the end of the range (19).
//
// A file in another format plays at its own rate and channel count: a block is at
// most 2205 samples in whole frames, and 8-, 24- and 32-bit PCM and 32-bit float
// samples (plain or in the extensible form) are turned into 16-bit ones as the
// block is read, so the device is always opened for 16-bit PCM and the speed
// changer and silence mode work on 16-bit samples whatever the file holds.
//
// Made at start-up with the reporter, the audio system and the shell (the beep
// sample is found relative to the program), which outlive it. Engine thread only.
// Failures show the code's box and return the code; the player writes no log.

#include <cstdint>
#include <memory>
#include <string>

#include "audio/speed_changer.h"
#include "audio/wave_buffer_base.h"
#include "base/open_wave_view.h"
#include "base/wave_format.h"
#include "platform/audio_system.h"

namespace platform {
class Shell;
}

namespace audio {

inline constexpr uint32_t kNoBeep = 0xFFFF;
inline constexpr uint32_t kToDataEnd = 0xFFFFFFFF;  // m_EndPos: to the end of the data
inline constexpr uint32_t kBeepBytes = 4410;

class c_play_wave_file_operation : public c_wave_buffer_base, public base::OpenWaveView {
 public:
  c_play_wave_file_operation(base::c_reporter& reporter, platform::AudioSystem& audio,
                             platform::Shell& shell);
  ~c_play_wave_file_operation() override;

  // Clears the file and device fields, creates the heap and the buffers, and loads
  // the beep sample (60 when it is missing or shorter than 4410 bytes).
  base::ResultCode Play_Init();
  // Forgets the file and the device (the caller has closed them), clears the
  // positions and silence mode, resets the speed changer.
  base::ResultCode Play_Clear();

  // Opens path for reading (openMode 1: reading and writing) and reads its layout.
  // 0, or 13 when it is not the recording format (no box; it stays open and playable).
  base::ResultCode WaveFile_Open(const std::string& path, int32_t openMode);
  // 14 on failure (no box).
  base::ResultCode WaveFile_Close();

  base::ResultCode WaveOutDevice_Query(int deviceId);
  // Sets the speed changer from speedType (1..7) and opens the device in the file's
  // format (type 7: at twice its sample rate); finished buffers are posted to notify.
  base::ResultCode WaveOutDevice_Open(int deviceId, platform::EventSink* notify, int32_t speedType);
  base::ResultCode WaveOutDevice_Close();

  // Plays the data from byte start up to end (kToDataEnd: the end of the data);
  // beepIndex 0..9 makes that buffer the beep (kNoBeep: none). 19 when the range ran
  // out while the first buffers were filled.
  base::ResultCode PlayWave(uint32_t start, uint32_t end, int32_t silence, uint32_t beepIndex);
  // Refills a buffer that came back and queues it again; step = the source bytes a
  // buffer advances whatever the speed (4410 in the recording format, else the
  // block size of the file). 24: already taken back; 19: the range is used up (the
  // buffer stays out).
  base::ResultCode Cont_PlayWave(platform::DeviceHandle device, platform::WaveHeader* header,
                                 bool beep, uint32_t& step);
  // Stops at once and takes every buffer back; 0 at once with the device closed.
  base::ResultCode Play_Reset();
  // 1 pauses, anything else resumes.
  base::ResultCode Play_Pause(int32_t flag);
  base::ResultCode Get_OutDevice_Status() const;  // 27 open, 28 not
  // The open playback device (nullptr when none): where its notifications come from.
  const platform::PlaybackDevice* OutDevice() const { return m_hWaveOut.get(); }
  base::ResultCode Get_Play_Status() const;  // 29 buffers queued, 19 none
  base::ResultCode Set_PlayEnd(uint32_t end);
  base::ResultCode Set_SilenceMode(int32_t flag);
  uint32_t Get_ReadPos() const { return m_ReadPos; }
  uint32_t Get_EndPos() const { return m_EndPos; }

  // One block of at most 2205 samples into header, as 16-bit samples (19 when the
  // range is used up).
  base::ResultCode Read_Block(platform::WaveHeader* header, bool beep);
  // Source bytes per block of the open file (4410 in the recording format).
  uint32_t BlockBytes() const { return m_BlockBytes; }
  // The format the device is opened with at x1.00: the file's own block for 16-bit
  // PCM, else 16-bit PCM at the file's rate and channel count.
  platform::PcmFormat DeviceFormat() const;

  // OpenWaveView, for the phrase manager.
  base::ResultCode Get_FileHandle(platform::RiffFile*& file) override;
  uint32_t Get_DataLength() const override;
  uint32_t Get_DataOffset() const override;

  // Where the beep sample is read from: <program folder>/../share/moriva/beep.data.
  std::string BeepPath() const;
  // What is wrong with a format block that cannot be played (nullptr: nothing);
  // sampleTag is how its samples are coded (base::WaveLayout::sampleTag).
  static const char* FormatFault(const base::WaveFormat& f, uint16_t sampleTag);

  uint32_t m_DataLength = 0;
  std::unique_ptr<platform::PlaybackDevice> m_hWaveOut;
  uint32_t m_EndPos = 0;
  uint32_t m_ReadPos = 0;
  int32_t m_SilenceMode = 0;
  int16_t m_Beep[kBeepBytes / 2] = {};
  std::unique_ptr<c_speed_changer> m_pSpeed;

 private:
  // How the samples of the open file become the 16-bit samples of a block.
  enum class Coding : uint8_t { Pcm16, Pcm8, Pcm24, Pcm32, Float32 };
  static constexpr uint32_t kSourceBytes = base::kBlockBytes / 2 * 4;  // 2205 samples of 4 bytes

  // Passes the block in header through the speed changer when its ratio is not 1.0.
  void SpeedChange(platform::WaveHeader& header);
  // Turns bytes of m_Source into 16-bit samples at out; the bytes written.
  uint32_t ToSixteenBit(uint32_t bytes, uint8_t* out) const;
  base::ResultCode LoadBeep();

  Coding m_Coding = Coding::Pcm16;
  uint32_t m_BlockBytes = base::kBlockBytes;  // source bytes per block: whole frames
  uint32_t m_ReadAlign = 1;             // reads and starts in multiples of this (a frame; 1 in the
                                        // recording format, read as it always was)
  uint8_t m_Source[kSourceBytes] = {};  // a block as read, before it becomes 16-bit

  platform::AudioSystem& m_Audio;
  platform::Shell& m_Shell;
};

}  // namespace audio
