#pragma once
// Result codes: the outcome of every audio and phrase operation (0 is success), and
// the fixed message of each code. Codes marked status are outcomes, not failures:
// they never show a message box nor write an error-log record.

#include <cstdint>
#include <string_view>

namespace base {

using ResultCode = int32_t;

enum : ResultCode {
  kRcOk = 0,           // success
  kRcFailed = 1,       // general failure; returned upward by an operation whose callee has already
                       // reported the real cause
  kRcHeapCreate = 2,   // private heap could not be created
  kRcHeapDestroy = 3,  // private heap could not be destroyed
  kRcAlloc = 4,        // a buffer could not be allocated
  kRcNoWaveFile = 5,   // no WAV file is open
  kRcFileAlreadyOpen = 6,      // a WAV file is already open on this object
  kRcFileName = 7,             // empty file name
  kRcWaveOpen = 8,             // WAV file could not be opened or created
  kRcNoRiff = 9,               // no RIFF/WAVE chunk
  kRcNoFmt = 10,               // no "fmt " chunk
  kRcFormatRead = 11,          // format block could not be read
  kRcNoData = 12,              // no "data" chunk (reading), or it could not be created (writing)
  kRcNotRecordingFormat = 13,  // the file is not in the recording format (status; no message box)
  kRcWaveClose = 14,           // WAV file could not be finished or closed
  kRcPlayQuery = 15,           // no playback device accepts the format
  kRcPlayAlreadyOpen = 16,     // playback device already open
  kRcPlayOpen = 17,            // playback device could not be opened
  kRcPlayClose = 18,           // playback device could not be closed
  kRcPlayEnd = 19,             // playback reached its end position (status)
  kRcWaveRead = 20,            // WAV data could not be read
  kRcPlayPrepare = 21,         // playback buffer could not be prepared
  kRcPlayWrite = 22,           // playback buffer could not be queued
  kRcNoQueuedBuffer = 23,      // a buffer notification arrived while no buffer was queued
  kRcBufferNotDone = 24,   // a buffer notification for a buffer that is not both prepared and done
                           // (status; ignored by callers)
  kRcPlayReset = 25,       // playback device could not be reset
  kRcPlayUnprepare = 26,   // playback buffer could not be unprepared
  kRcPlayDeviceOpen = 27,  // playback device is open (status)
  kRcPlayNotOpen = 28,     // playback device is not open
  kRcPlaying = 29,         // playback buffers are still queued (status)
  kRcPause = 30,           // playback could not be paused
  kRcResume = 31,          // playback could not be resumed
  kRcRiffWrite = 32,       // RIFF chunk could not be written
  kRcFmtWrite = 33,        // "fmt " chunk could not be written
  kRcFormatWrite = 34,     // format block could not be written
  kRcDataWrite = 35,       // (not produced)
  kRcRecQuery = 36,        // no capture device accepts the format
  kRcRecAlreadyOpen = 37,  // capture device already open
  kRcRecOpen = 38,         // capture device could not be opened
  kRcRecClose = 39,        // capture device could not be closed
  kRcRecPrepare = 40,      // capture buffer could not be prepared
  kRcRecQueue = 41,        // capture buffer could not be queued
  kRcRecDeviceOpen = 42,   // capture device is open (status)
  kRcRecNotOpen = 43,      // capture device is not open (status)
  kRcRecUnprepare = 44,    // capture buffer could not be unprepared
  kRcRecStop = 45,         // capture could not be stopped or reset
  kRcRecEnd = 46,          // the capture byte budget is used up, or no buffer is queued (status)
  kRcRecording = 47,       // capture buffers are still queued (status)
  kRcParameter = 48,       // bad argument
  kRcMode = 49,            // a mode that the requested operation does not accept
  kRcSequence = 50,        // operation not allowed in the current state
  kRcControl = 51,         // pause/resume not allowed in the current state
  kRcUnexpectedMessage =
      52,                  // a device notification that the current state does not expect (status)
  kRcPhraseNumber = 53,    // bad phrase number
  kRcFilePath = 54,        // bad file path
  kRcPhraseNotFound = 55,  // the phrase for a position could not be found
  kRcMarkFileOpen = 56,    // mark file could not be opened
  kRcMarkFileData = 57,    // mark file content is invalid
  kRcWaveWrite = 58,       // WAV data could not be written
  kRcFilter = 59,          // the voice-correction filter failed
  kRcBeep = 60,            // the beep sample could not be loaded
  kRcSameFile = 61,        // the file to be opened for editing is the file open for recording
  // Values without a message of their own.
  kRcFilterReported = 62,      // the filter failed; the message of 59 was already shown
  kRcAlreadyPhraseStart = 64,  // a split asked for at a position that is already a phrase start
  kRcCancelled = 65,           // the user cancelled the deletion of a book file
};

// The message of code (string 10000 + code), UTF-8; empty for a code without one.
std::string_view ResultMessage(ResultCode code);

// Whether code is a status (13, 19, 24, 27, 29, 42, 43, 46, 47, 52).
bool IsStatusCode(ResultCode code);

}  // namespace base
