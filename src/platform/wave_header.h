#pragma once
// WaveHeader: the description of one device buffer that travels between the engine
// and a capture or playback device. The engine owns the header and its data block;
// from queue() until its notification has been handled the device may write
// bytesRecorded and flags (it publishes them with release before posting).

#include <cstdint>

namespace platform {

enum WaveHeaderFlag : uint32_t {
  kWhdrDone = 0x01,      // the device has finished with the buffer
  kWhdrPrepared = 0x02,  // prepared for a device
  kWhdrInQueue = 0x10,   // handed to the device and not yet returned
};

struct WaveHeader {
  uint8_t* data = nullptr;     // the data block
  uint32_t bufferLength = 0;   // bytes of data to play, or room to record into
  uint32_t bytesRecorded = 0;  // bytes a capture device filled in
  uintptr_t user = 0;          // free for the owner
  uint32_t flags = 0;          // WaveHeaderFlag bits
  uint32_t loops = 0;          // unused, kept clear
};

inline bool IsPreparedAndDone(const WaveHeader& h) {
  return (h.flags & (kWhdrPrepared | kWhdrDone)) == (kWhdrPrepared | kWhdrDone);
}

}  // namespace platform
