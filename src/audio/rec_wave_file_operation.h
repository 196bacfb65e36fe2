#pragma once
// c_rec_wave_file_operation: the recorder. Owns one capture device and the WAV
// file being written (or, during an in-place recording, writes into the book file
// the player holds open, which it borrows and never closes). It keeps the ten 0.1 s
// buffers circulating through the device, writes each filled buffer at its record
// position (optionally within a byte budget, the first buffers of a take optionally
// silenced), fills input the device lost with silence, writes the chunk lengths of a
// borrowed book file twice a second as it grows, and finally sizes the chunks. The
// recorder is the only writer of its file, its record position and its counters.
// The wave audio manager decides when; the calibration flows run a second instance
// with writing switched off.
//
// Made at start-up with the reporter and the audio system, which outlive it; engine
// thread only. Every failure writes one error-log record (class
// c_rec_wave_file_operation, the operation as module), shows the code's box and
// returns the code; 24 and 46 are returned silently.

#include <cstdint>
#include <memory>
#include <string>

#include "audio/wave_buffer_base.h"
#include "platform/audio_system.h"

namespace audio {

class c_rec_wave_file_operation : public c_wave_buffer_base {
 public:
  c_rec_wave_file_operation(base::c_reporter& reporter, platform::AudioSystem& audio);
  ~c_rec_wave_file_operation() override;

  // Clears the recorder fields, creates the heap, sets the recording format and
  // allocates the buffers; the first failing code.
  base::ResultCode Rec_Init();
  // Clears the recorder fields and the file information (the caller has closed the
  // device and the file).
  base::ResultCode Rec_Term();

  // Creates (truncating) path and writes the header up to the "data" chunk header;
  // the file is left at the data offset (44).
  base::ResultCode WaveFile_Open(const std::string& path);
  // Sizes the data and RIFF chunks, makes the file durable and closes it (a borrowed
  // book file is let go, not closed: its owner closes it); 0 at once when no file
  // is open.
  base::ResultCode WaveFile_Close();
  // Borrows the book file of owner (the player) for an in-place recording that
  // starts at byte start of its data: the buffers go there from now on.
  base::ResultCode Share_BookFile(const c_wave_buffer_base& owner, uint32_t start);
  // The next buffer goes to byte start of the data again (a resumed standby).
  base::ResultCode Set_RecordPosition(uint32_t start);
  bool Has_OpenFile() const { return m_hMmio != nullptr && m_hMmio->isOpen(); }
  // Whether the recorder writes into the file other holds.
  bool Shares_File(const c_wave_buffer_base& other) const {
    return m_hMmio != nullptr && m_hMmio == other.m_hMmio;
  }
  // Rewrites the header of the open file from offset 0 as WaveFile_Open does and
  // leaves the file at the data offset, so that WaveFile_Close sizes the data chunk
  // to everything behind the header.
  base::ResultCode Chunk_Reconfig();

  base::ResultCode WaveInDevice_Query(int deviceId);
  // Opens the capture device with the recording format; filled buffers are posted
  // to notify.
  base::ResultCode WaveInDevice_Open(int deviceId, platform::EventSink* notify);
  base::ResultCode WaveInDevice_Close();

  // Starts a take: queues the ten buffers (4410 bytes each) and starts the device.
  // 0 without doing anything when the device is not open.
  base::ResultCode RecWave(uint32_t budgetBytes, int32_t limitMode, int32_t writeEnable);
  // Handles one filled buffer and queues it again. 24: the buffer was already taken
  // back; 46: the budget of a limited take is used up (the buffer stays out).
  base::ResultCode Cont_RecWave_Set(platform::DeviceHandle device, platform::WaveHeader* header,
                                    uint32_t& bytesWritten, int32_t& passedBudget,
                                    uint32_t leadInBuffers);
  // Hands a filled buffer to the device again (unprepare, prepare, queue), as
  // Cont_RecWave_Set does after writing it.
  base::ResultCode Requeue(platform::WaveHeader* header);
  // The writing step of Cont_RecWave_Set.
  base::ResultCode Get_InDevice_Data(platform::WaveHeader* header, uint32_t& bytesWritten,
                                     int32_t& passedBudget, uint32_t leadInBuffers);
  // Stores silence for input the device lost before the buffer just written (a
  // dropout), rounded up to whole buffers so that positions stay on the 0.1 s grid;
  // in limit mode never past the budget. Logs the bytes lost and the bytes filled.
  // Nothing with writing off. 58 when the file cannot be written.
  base::ResultCode Fill_Dropout(uint32_t lostBytes, uint32_t& bytesWritten);
  // Stops the device and takes every buffer back; outputs 0, 0 and 10.
  base::ResultCode RecWave_Stop(uint32_t& bytes, int32_t& passedBudget, uint32_t& bufferCount);
  // 1: captured data goes to the file; 0: buffers circulate, nothing is written.
  base::ResultCode Set_RecWrite(int32_t flag);
  // 42 with the device open, 43 without.
  base::ResultCode Get_InDevice_Status() const;
  // 47 while any buffer is queued, 46 when none is.
  base::ResultCode Get_RecWave_Status() const;

  // Bytes stored since the take started (dropout fill included).
  uint32_t Get_WrittenBytes() const { return m_WrittenBytes; }
  int32_t Get_RecWrite() const { return m_WriteEnable; }
  // The open capture device (nullptr when none is), for its statistics.
  platform::CaptureDevice* InDevice() const { return m_hWaveIn.get(); }

 private:
  base::ResultCode Fail(const char* module, const char* text, base::ResultCode code);
  // Steps 3 to 6 of WaveFile_Open on the open file, logging under module.
  base::ResultCode WriteHeader(const char* module);
  // Writes n bytes at the record position (a borrowed file is positioned first: its
  // owner reads through the same file); false on any failure.
  bool WriteData(const void* data, int32_t n);
  // A borrowed book file gets its chunk lengths from its size, made durable, once
  // half a second has been written since the last time.
  void CheckpointHeader();
  void ClearFields();

  platform::AudioSystem& m_Audio;
  std::unique_ptr<platform::CaptureDevice> m_hWaveIn;
  uint32_t m_WrittenBytes = 0;
  uint32_t m_BudgetBytes = 0;
  int32_t m_LimitMode = 0;
  int32_t m_WriteEnable = 0;
  bool m_Borrowed = false;        // m_hMmio is the player's book file
  uint32_t m_RecordFilePos = 0;   // borrowed: the file offset the next buffer goes to
  uint32_t m_UnflushedBytes = 0;  // borrowed: written since the lengths were last written
};

}  // namespace audio
