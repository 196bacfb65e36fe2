#pragma once
// The WAV reader: finds the layout of a RIFF/WAVE file by chunk descent, as every
// part of the system that reads book files must. Never reads past the end of the
// file and never sizes an allocation from a length stored in the file.

#include "base/result_code.h"
#include "base/wave_format.h"
#include "platform/riff_file.h"

namespace base {

struct WaveLayout {
  WaveFormat format = kNoFormat;
  uint32_t fmtLength = 0;         // the "fmt " chunk's stored length
  uint16_t sampleTag = 0;         // how the samples are coded: the format tag, or for the
                                  // extensible form (0xFFFE) the tag its sub-format GUID
                                  // names (1 PCM, 3 IEEE float); 0 when that extension is
                                  // missing, cut off or not of the standard GUID family
  platform::ChunkInfo riff;       // the RIFF chunk as stored
  platform::ChunkInfo data;       // the "data" chunk as stored
  uint32_t dataOffset = 0;        // file offset of the first sample
  uint32_t dataLength = 0;        // bytes of samples the file really holds
  uint32_t storedDataLength = 0;  // the data chunk's stored length
  bool dataLast = false;          // nothing follows the data chunk (and its pad byte)
  bool canonical = false;         // exactly the 44-byte recording layout (PCM tag, byte rate
                                  // and block align too), data last, even, lengths right
  bool recovered = false;         // a stored length was wrong and was repaired here
  bool extraDataChunk = false;    // a second "data" chunk follows the first (it is not
                                  // part of dataLength; a rebuild would drop it)
};

// Reads the layout of the open file and leaves it positioned at the first sample.
// Gives 0 (recording format), 13 (another format, still readable), or the failure:
// 9 no RIFF/WAVE chunk, 10 no "fmt " chunk, 11 format block not readable (shorter than
// the 16 bytes of the PCM fields, or cut off), 12 no "data" chunk. No message, no log.
//
// Two repairs keep recorded audio reachable: a data length that runs past the end
// of the file is cut to the bytes present; a data length still 0 while samples
// follow it inside the RIFF chunk (a recording never finished) gets the samples that
// are there: to the end of the file when the RIFF length is 0 too, else to the end
// of the RIFF chunk. Repaired lengths are whole sample frames.
ResultCode ReadWaveLayout(platform::RiffFile& file, WaveLayout& out);

}  // namespace base
