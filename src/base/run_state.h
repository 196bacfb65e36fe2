#pragma once
// RunState: what the wave audio manager is running, in which phase, from where, and
// whether it is paused. The manager owns the one record and is its only writer;
// the phrase manager and the desks read it (a const reference) while it reports
// phrase numbers and follows a recording. Plain data, engine thread only. Positions are byte
// offsets into the data chunk of the book file (44100 bytes per second, buffers of 4410 bytes).

#include <cstdint>

namespace base {

// m_Mode: the run, chosen from IN, OUT and the OUT-to-end flag.
enum RunMode : int32_t {
  kModeNone = 0,
  kModePlay = 1,             // play from the position to the end (or one phrase)
  kModeOverwrite = 2,        // overwrite in place from the position, unlimited
  kModeRehearseInOut = 3,    // pre-roll, silence IN..OUT, then the OUT phrase
  kModeRehearseIn = 5,       // pre-roll, silence from IN to the end
  kModePlayToOut = 6,        // play up to OUT, then the whole OUT phrase
  kModeOverwriteInOut = 8,   // pre-roll, overwrite from IN limited to OUT - IN
  kModeReplaceInOut = 9,     // pre-roll, take replaces IN..OUT
  kModeOverwriteIn = 10,     // pre-roll, overwrite from IN, unlimited
  kModeOverwriteToOut = 11,  // overwrite from the position limited to OUT - position
  kModeReplaceToOut = 12,    // take replaces position..OUT
  kModeInsert = 13,          // pre-roll, take inserted before the IN phrase
  kModeCutPhrase = 14,       // remove IN..OUT (or IN to the end)
  kModeDeleteRange = 19,     // remove a byte range
  kModeFilterRange = 20,     // pass a byte range through the correction filter
};

// m_State: the phase of the run.
enum RunPhase : int32_t {
  kStateIdle = 0,             // nothing run since the file was opened
  kStateSilentLead = 1,       // pre-roll, silent lead with countdown beeps
  kStateLead = 2,             // pre-roll, audio before the IN point
  kStatePlayback = 3,         // playback (modes 1 and 6, first part)
  kStateRehearsal = 4,        // rehearsal silence with the microphone live
  kStatePostRoll = 5,         // post-roll playback (mode 3, mode 6 second part)
  kStateCapture = 6,          // capture running (writing off = standby or pause)
  kStateLimitedPostRoll = 7,  // post-roll after a limited overwrite stopped itself
  kStateStopped = 8,
};

inline bool IsInPlaceMode(int32_t mode) {
  return mode == kModeOverwrite || mode == kModeOverwriteInOut || mode == kModeOverwriteIn ||
         mode == kModeOverwriteToOut;
}
inline bool IsTakeMode(int32_t mode) {
  return mode == kModeReplaceInOut || mode == kModeReplaceToOut || mode == kModeInsert;
}
inline bool IsRecordMode(int32_t mode) { return IsInPlaceMode(mode) || IsTakeMode(mode); }
// Recordings that start at IN after the pre-roll (8, 9, 10, 13): the capture waits
// in standby until the pre-roll has played, and the recording starts at IN.
inline bool IsPreRollRecordMode(int32_t mode) {
  return mode == kModeOverwriteInOut || mode == kModeReplaceInOut || mode == kModeOverwriteIn ||
         mode == kModeInsert;
}
// Runs that begin with the 5-second pre-roll: the rehearsals and the recordings at IN.
inline bool IsPreRollMode(int32_t mode) {
  return mode == kModeRehearseInOut || mode == kModeRehearseIn || IsPreRollRecordMode(mode);
}
inline bool IsRehearsalMode(int32_t mode) {
  return mode == kModeRehearseInOut || mode == kModeRehearseIn;
}
// Limited overwrites (8, 11): they stop by themselves when the budget to OUT is used.
inline bool IsLimitedMode(int32_t mode) {
  return mode == kModeOverwriteInOut || mode == kModeOverwriteToOut;
}
// Runs whose playback notifications the manager handles: every run that plays
// something (a playback, a pre-roll, a post-roll).
inline bool PlaysBook(int32_t mode) {
  return mode == kModePlay || mode == kModePlayToOut || IsPreRollMode(mode) ||
         mode == kModeOverwriteToOut;
}
// Runs whose capture notifications the manager handles: every recording and the
// rehearsals (the microphone is live in the rehearsal silence).
inline bool CapturesInput(int32_t mode) { return IsRecordMode(mode) || IsRehearsalMode(mode); }
// The edits that rebuild the book file through a work file (a take, a cut, a range
// edit); the in-place recordings change the book file where it is.
inline bool IsRebuildMode(int32_t mode) {
  return IsTakeMode(mode) || mode == kModeCutPhrase || mode == kModeDeleteRange ||
         mode == kModeFilterRange;
}
// A run is going on: from the first phase of a run to its post-roll.
inline bool IsRunning(int32_t state) {
  return state >= kStateSilentLead && state <= kStateLimitedPostRoll;
}

struct RunState {
  uint32_t m_CurPos = 0;  // current position (what Get_NowTime reports)
  int32_t m_Mode = kModeNone;
  int32_t m_State = kStateIdle;
  uint32_t m_StartPos = 0;  // where the run started (record start or pre-roll start)
  int32_t m_InPos = -1;     // start of the IN phrase; -1 when no IN is set
  int32_t m_Paused = 0;     // 1 while paused (record standby included)

  // As after a file is opened: mode 0, state 0, positions 0, no IN, not paused.
  void Clear() { *this = RunState{}; }
  bool operator==(const RunState&) const = default;
};

}  // namespace base
