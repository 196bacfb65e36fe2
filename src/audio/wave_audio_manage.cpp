// c_wave_audio_manage: set-up, the runs (start, pause, resume, stop), the small
// queries and what the listener hears. The notifications are in
// wave_audio_manage_notify.cpp, opening and closing the book and the forwarding of
// the file updates in wave_audio_manage_file.cpp.

#include "audio/wave_audio_manage.h"

#include "audio/play_wave_file_operation.h"
#include "audio/rec_wave_file_operation.h"
#include "base/reporter.h"
#include "base/wave_format.h"
#include "phrase/block_level.h"
#include "phrase/phrase_manage.h"

namespace audio {

using namespace base;

namespace {
constexpr const char* kClass = "c_wave_audio_manage";
// At the 44100 bytes per second this implies, 220500 bytes are the full five seconds heard before
// IN. An IN closer to the start of the book has too little audio in front of it, and silence makes
// up the difference.
constexpr uint32_t kLead = 220500;         // the pre-roll: 5 s
// 8820 bytes are 0.2 s. When the silence needed would be no longer than this, Play_Preparation
// leaves it out and starts directly with the audio.
constexpr uint32_t kLeadAudioOnly = 8820;  // IN at 4.8 s or later: no silence

}  // namespace

// m_Update receives *this while this object is still under construction, so its constructor may
// keep the reference but must not call back through it.
c_wave_audio_manage::c_wave_audio_manage(c_reporter& reporter, platform::Shell& shell,
                                         platform::Progress& progress,
                                         c_play_wave_file_operation& player,
                                         c_rec_wave_file_operation& recorder,
                                         phrase::c_phrase_manage& phrase,
                                         correction::RBFilter& filter)
    : m_Reporter(reporter),
      m_Shell(shell),
      m_Progress(progress),
      m_Player(player),
      m_Recorder(recorder),
      m_Phrase(phrase),
      m_Filter(filter),
      m_Update(reporter, shell, progress, player, phrase, filter, *this) {
  m_BeepLog.reserve(64);
}

// Compares the run state with the copy last told to the listener and reports the difference in two
// parts. The new position is copied into the old state before the second comparison, so a run that
// has merely advanced raises PositionChanged without RunStateChanged. m_Told is updated before
// either call, so a Publish made from inside the listener does not report the same change again.
void c_wave_audio_manage::Publish() {
  const RunState& now = *this;
  if (now == m_Told) return;
  const bool moved = now.m_CurPos != m_Told.m_CurPos;
  RunState before = m_Told;
  before.m_CurPos = now.m_CurPos;
  m_Told = now;
  if (moved) m_Listener->PositionChanged(now.m_CurPos);
  if (!(before == now)) m_Listener->RunStateChanged(now);
}

// Clears the caller's keepRunning flag before telling the listener why the run ended. The run
// state itself is left alone here.
void c_wave_audio_manage::EndRun(int32_t& keepRunning, ResultCode why) {
  keepRunning = 0;
  m_Listener->RunEnded(why);
}

ResultCode c_wave_audio_manage::Fail(const char* module, const char* text, ResultCode code) {
  return m_Reporter.Fail(kClass, module, text, code);
}

// Puts the fields back to "no book, no run". m_OutPos becomes -1 because a negative position means
// that no OUT is set; 0 would be a valid position.
void c_wave_audio_manage::ClearFields() {
  m_BookFile.clear();
  m_OpenMode = 0;
  RunState::Clear();
  m_PhaseCount = 0;
  m_OutPos = -1;
  m_DeviceId = 0;
  m_NotifyWnd = nullptr;
  m_SkipDone = 0;
  m_LastPeakDb = -96;
}

// Clears the fields first, then sets up the player and after it the recorder. The first failure
// ends the set-up, so the recorder is not touched when the player fails, and the caller gets
// kRcFailed in place of the specific code.
ResultCode c_wave_audio_manage::Init() {
  Published published{*this};
  ClearFields();
  // The speed type is a setting, not run state: x1.00 until the desk sets another.
  m_SpeedType = 2;
  // Replaces the -96 that ClearFields has just stored, so it has to come after that call.
  m_LastPeakDb = 0;
  if (m_Player.Play_Init() != kRcOk) return kRcFailed;
  if (m_Recorder.Rec_Init() != kRcOk) return kRcFailed;
  return kRcOk;
}

// True while the recorder writes through the file the player holds open. In that condition the
// player's file must not be closed on its own, which is why Stop and Set_PlaySpeed ask first.
bool c_wave_audio_manage::Sharing() const { return m_Recorder.Shares_File(m_Player); }

ResultCode c_wave_audio_manage::ShareBook(uint32_t start) {
  return m_Recorder.Share_BookFile(m_Player, start) == kRcOk ? kRcOk : kRcFailed;
}

// The budget is in bytes. With limit 1 the take ends when the budget is used up; with write 0 the
// buffers circulate but nothing is stored, which is how a record standby runs.
ResultCode c_wave_audio_manage::StartCapture(uint32_t budget, int32_t limit, int32_t write) {
  return m_Recorder.RecWave(budget, limit, write) == kRcOk ? kRcOk : kRcFailed;
}

// Starts a playback, or the pre-roll that leads up to IN. The mode and the IN and OUT points are
// checked first, then the start, the end and the first state are chosen, and one PlayWave call
// sets it going. For a plain playback the given position is the start; a pre-roll ignores it and
// works from IN.
ResultCode c_wave_audio_manage::Play_Preparation(uint32_t position, int32_t mode) {
  Published published{*this};
  if (mode != kModePlay && mode != kModePlayToOut && !IsPreRollMode(mode))
    return m_Reporter.Box(kRcMode);
  // Only from rest: a run going on keeps its positions.
  if (m_State != kStateIdle && m_State != kStateStopped) return m_Reporter.Box(kRcSequence);
  int32_t inStart = -1, outStart = -1;
  uint16_t inNo = 0, outNo = 0;
  if (m_Phrase.Get_InOut_Point(inStart, inNo, outStart, outNo) != kRcOk) return kRcFailed;
  m_InPos = inStart;
  m_OutPos = outStart;
  // A pre-roll ends at IN and a run to OUT needs OUT: without them there is no run.
  if ((IsPreRollMode(mode) && m_InPos < 0) || (mode == kModePlayToOut && m_OutPos < 0))
    return m_Reporter.Box(kRcParameter);
  // The modes that work between IN and OUT need them in this order. Equal points pass the test.
  if ((mode == kModeRehearseInOut || mode == kModeOverwriteInOut || mode == kModeReplaceInOut) &&
      m_OutPos < m_InPos)
    return m_Reporter.Box(kRcParameter);

  uint32_t start = 0;
  if (mode == kModePlay || mode == kModePlayToOut) {
    start = m_StartPos = position;
  } else if (uint32_t(m_InPos) / kBytesPerSecond >= 5) {
    // With at least five seconds of audio before IN, the phrase manager supplies the point where
    // the pre-roll begins, so no silence is needed.
    if (m_Phrase.Get_Aft5S_Phrase_Point(start) != kRcOk) return kRcFailed;
    m_StartPos = start;
  } else {
    // The audio will begin at byte 0, but the start reported for the run is IN.
    m_StartPos = uint32_t(m_InPos);
    start = 0;
  }

  uint32_t end = 0;
  int32_t silence = 0;
  if (mode == kModePlay || mode == kModePlayToOut) {
    m_State = kStatePlayback;
    end = mode == kModePlay ? kToDataEnd : uint32_t(m_OutPos);
  } else if (uint32_t(m_InPos) / kBytesPerSecond >= 5 ||
             kLead - uint32_t(m_InPos) <= kLeadAudioOnly) {
    // The pre-roll consists of audio alone, up to IN. IN at 4.9 s is byte 216090: 220500 - 216090
    // = 4410, which is within 8820, so the run plays from 0 to IN with no silence.
    m_State = kStateLead;
    end = uint32_t(m_InPos);
  } else {
    // Here end is a length of silence, not a position in the book. IN at 2 s is byte 88200, which
    // gives 220500 - 88200 = 132300 bytes, or 3 s of silence, to go with the 2 s of audio before
    // IN.
    m_State = kStateSilentLead;
    start = 0;
    end = kLead - uint32_t(m_InPos);
    silence = 1;
  }
  m_PhaseCount = 0;
  m_BeepLog.clear();
  ResultCode r = m_Player.PlayWave(start, end, silence, kNoBeep);
  // kRcPlayEnd from PlayWave counts as a successful start too.
  if (r != kRcOk && r != kRcPlayEnd) return kRcFailed;
  m_CurPos = start;
  m_Mode = mode;
  return kRcOk;
}

// Starts one of the three recordings that begin at a given position without a pre-roll. The two
// overwrite modes borrow the player's book file and write in place; the replace mode does not
// borrow it. Modes that begin at IN are refused here and go through Play_Preparation.
ResultCode c_wave_audio_manage::Rec_Preparation(uint32_t position, int32_t mode) {
  Published published{*this};
  if (mode != kModeOverwrite && mode != kModeOverwriteToOut && mode != kModeReplaceToOut)
    return Fail("Rec_Preparation", "録音モードエラー1", kRcMode);
  // A recording starts only from rest: during a playback or another recording it
  // would write into the book file with no backup taken.
  if (m_State != kStateIdle && m_State != kStateStopped)
    return Fail("Rec_Preparation", "シーケンスエラー", kRcSequence);
  // Rounds down to a whole block, so that recorded buffers line up with the block grid of the
  // book. With blocks of 4410 bytes, position 10000 becomes 8820.
  const uint32_t start = position - position % kBlockBytes;
  int32_t inStart = -1, outStart = -1;
  uint16_t inNo = 0, outNo = 0;
  if (m_Phrase.Get_InOut_Point(inStart, inNo, outStart, outNo) != kRcOk) return kRcFailed;
  m_InPos = inStart;
  m_OutPos = outStart;
  // Recording up to OUT needs an OUT that is not before the rounded start. This also keeps the
  // unsigned subtractions below from wrapping around.
  if (mode != kModeOverwrite && (m_OutPos < 0 || uint32_t(m_OutPos) < start))
    return m_Reporter.Box(kRcParameter);
  m_StartPos = start;
  if (m_Phrase.Set_SilentZone_Count(start) != kRcOk) return kRcFailed;

  uint32_t budget = 0;
  int32_t limit = 0;
  const uint32_t dataLength = m_Player.Get_DataLength();
  if (mode == kModeOverwrite) {
    if (ShareBook(start) != kRcOk) return kRcFailed;
    // The budget is what is left of the book from start, or 0 at or behind its end. limit stays 0,
    // so the recording may run on past the old end of the data.
    budget = dataLength > start ? dataLength - start : 0;
  } else if (mode == kModeOverwriteToOut) {
    if (ShareBook(start) != kRcOk) return kRcFailed;
    budget = uint32_t(m_OutPos) - start;
    limit = 1;
  } else {
    budget = uint32_t(m_OutPos) - start;
  }
  m_State = kStateCapture;
  if (StartCapture(budget, limit, 1) != kRcOk) return kRcFailed;
  m_Mode = mode;
  m_CurPos = start;
  return kRcOk;
}

// Does one of two things. From rest, with recordFlag 1, it opens a record standby in the given
// mode at the given position. During a run it halts what is going on, and position and mode are
// not used.
ResultCode c_wave_audio_manage::Pause(uint32_t position, int32_t recordFlag, int32_t mode) {
  Published published{*this};
  // Flag 0 is refused at rest and during a capture, flag 1 during a rehearsal or post-roll. The
  // pre-roll states, playback and the limited post-roll accept either flag.
  const bool refused =
      (m_State == kStateIdle && recordFlag == 0) ||
      ((m_State == kStateRehearsal || m_State == kStatePostRoll) && recordFlag == 1) ||
      ((m_State == kStateCapture || m_State == kStateStopped) && recordFlag == 0);
  if (refused) return m_Reporter.Box(kRcControl);

  switch (m_State) {
    case kStateIdle:
    case kStateStopped: {  // record standby: the capture runs, nothing is written
      if (!IsRecordMode(mode)) return m_Reporter.Box(kRcMode);
      const uint32_t start = position - position % kBlockBytes;
      if (IsInPlaceMode(mode) && ShareBook(start) != kRcOk) return kRcFailed;
      int32_t inStart = -1, outStart = -1;
      uint16_t inNo = 0, outNo = 0;
      if (m_Phrase.Get_InOut_Point(inStart, inNo, outStart, outNo) != kRcOk) return kRcFailed;
      m_InPos = inStart;
      m_OutPos = outStart;
      m_StartPos = start;
      if (m_Phrase.Set_SilentZone_Count(start) != kRcOk) return kRcFailed;
      const uint32_t dataLength = m_Player.Get_DataLength();
      // A point that is not set counts as 0, and gap turns a reversed range into 0 where a plain
      // unsigned subtraction would wrap to a huge budget.
      const uint32_t in = m_InPos < 0 ? 0 : uint32_t(m_InPos);
      const uint32_t out = m_OutPos < 0 ? 0 : uint32_t(m_OutPos);
      auto gap = [](uint32_t to, uint32_t from) { return to > from ? to - from : 0u; };
      uint32_t budget = 0;
      int32_t limit = 0;
      switch (mode) {
        case kModeOverwrite:
          budget = gap(dataLength, start);
          break;
        case kModeOverwriteInOut:
          // IN at byte 441000 and OUT at 661500 give 220500 bytes, 5 s. The limit keeps an
          // overwrite from running into the audio behind OUT; the replace modes get the same kind
          // of budget without the limit.
          budget = gap(out, in), limit = 1;
          break;
        case kModeReplaceInOut:
          budget = gap(out, in);
          break;
        case kModeOverwriteIn:
          budget = dataLength;
          break;
        case kModeOverwriteToOut:
          budget = gap(out, start), limit = 1;
          break;
        case kModeReplaceToOut:
          budget = gap(out, start);
          break;
        default:
          budget = 0;
          break;  // the insert
      }
      if (StartCapture(budget, limit, 0) != kRcOk) return kRcFailed;
      m_Mode = mode;
      m_State = kStateCapture;
      m_CurPos = m_StartPos = start;
      m_Paused = 1;
      return kRcOk;
    }
    case kStateSilentLead:
    case kStateLead:
      // A pre-roll is reset and not paused, because Restart plays it again from its beginning.
      if (m_Player.Play_Reset() != kRcOk) return kRcFailed;
      m_PhaseCount = 0;
      m_Paused = 1;
      return kRcOk;
    case kStatePlayback:
    case kStateRehearsal:
    case kStatePostRoll:
    case kStateLimitedPostRoll:
      if (m_Player.Play_Pause(1) != kRcOk) return kRcFailed;
      m_Paused = 1;
      return kRcOk;
    case kStateCapture:
      // The device keeps running and its buffers keep circulating; turning writing off is all that
      // a pause does to a capture, so Restart can continue by turning it on again.
      if (m_Recorder.Set_RecWrite(0) != kRcOk) return kRcFailed;
      m_Paused = 1;
      return kRcOk;
    default:
      return m_Reporter.Box(kRcControl);
  }
}

// Continues after Pause, depending on the state it left: a pre-roll begins anew, a capture gets
// its writing back, and a playback is released where it stood. At rest there is nothing to
// continue.
ResultCode c_wave_audio_manage::Restart() {
  Published published{*this};
  if (m_State == kStateIdle || m_State == kStateStopped) return m_Reporter.Box(kRcControl);
  if (m_State > kStateStopped) return m_Reporter.Box(kRcSequence);

  if (m_State == kStateSilentLead || m_State == kStateLead) {
    // The pre-roll starts again from its beginning.
    m_PhaseCount = 0;
    m_BeepLog.clear();
    ResultCode r;
    if (uint32_t(m_InPos) / kBytesPerSecond < 5) {
      m_State = kStateSilentLead;
      m_CurPos = 0;
      r = m_Player.PlayWave(0, kLead - uint32_t(m_InPos), 1, kNoBeep);
    } else {
      uint32_t start = 0;
      if (m_Phrase.Get_Aft5S_Phrase_Point(start) != kRcOk) return kRcFailed;
      m_State = kStateLead;
      m_CurPos = start;
      r = m_Player.PlayWave(start, uint32_t(m_InPos), 0, kNoBeep);
    }
    if (r != kRcOk && r != kRcPlayEnd) return kRcFailed;
  } else if (m_State == kStateCapture) {
    if (IsPreRollRecordMode(m_Mode) && m_Recorder.Get_WrittenBytes() == 0) {
      // Standby ends with the pre-roll; the recording starts when it is over.
      uint32_t bytes = 0, count = 0;
      int32_t passed = 0;
      ResultCode r = m_Recorder.RecWave_Stop(bytes, passed, count);
      if (r != kRcOk && r != kRcRecEnd) return kRcFailed;
      // Play_Preparation starts only from rest, so the capture state has to be given up before the
      // call. It then sets the state, the mode and the positions of the pre-roll.
      m_State = kStateStopped;
      m_Paused = 0;
      if (Play_Preparation(m_StartPos, m_Mode) != kRcOk) return kRcFailed;
    } else if ((m_Mode == kModeOverwrite || m_Mode == kModeOverwriteToOut) &&
               m_CurPos == m_StartPos && Sharing()) {
      // Nothing written since the standby began: the recording starts at its start.
      if (m_Recorder.Set_RecordPosition(m_StartPos) != kRcOk) return kRcFailed;
    }
    if (m_Recorder.Set_RecWrite(1) != kRcOk) return kRcFailed;
    m_SkipDone = 0;
  } else {
    if (m_Player.Play_Pause(0) != kRcOk) return kRcFailed;
  }
  m_Paused = 0;
  return kRcOk;
}

// Ends whatever run is going on and returns to rest. The outputs are zeroed first, so a call at
// rest returns 0 with defined values. Playback or capture is stopped according to the state,
// recorded audio is passed to File_UpDate, and a book file still shared after that is closed and
// reopened. The mode and state are cleared last, since the steps before may still depend on them.
ResultCode c_wave_audio_manage::Stop(uint32_t& bytes, int32_t& passedBudget, uint32_t& bufferCount,
                                     double& shift, int32_t& anythingRecorded) {
  Published published{*this};
  bytes = 0;
  passedBudget = 0;
  bufferCount = 0;
  shift = 0;
  anythingRecorded = 0;
  if (m_State == kStateIdle || m_State == kStateStopped) return kRcOk;
  // Taken before the recorder is stopped, because it decides below whether the file needs an
  // update.
  anythingRecorded = m_Recorder.Get_WrittenBytes() != 0 ? 1 : 0;

  switch (m_State) {
    case kStateSilentLead:
    case kStateLead:
    case kStatePlayback:
    case kStatePostRoll:
      if (m_Player.Play_Reset() != kRcOk) return kRcFailed;
      break;
    case kStateRehearsal:
      if (m_Player.Play_Reset() != kRcOk) return kRcFailed;
      // A rehearsal has the player and the recorder running together, so both are stopped.
      // kRcRecEnd is an accepted outcome, and no file update follows.
      if (ResultCode r = m_Recorder.RecWave_Stop(bytes, passedBudget, bufferCount);
          r != kRcOk && r != kRcRecEnd)
        return kRcFailed;
      break;
    case kStateCapture: {
      ResultCode r = m_Recorder.RecWave_Stop(bytes, passedBudget, bufferCount);
      if (r != kRcOk && r != kRcRecEnd) return kRcFailed;
      // A standby that stored nothing skips the update; if it had borrowed the book file, the
      // Sharing step below releases it.
      if (anythingRecorded) {
        m_CurPos += bytes;
        if (File_UpDate(shift, 0, 0, 0, 0) != kRcOk) return kRcFailed;
      }
      break;
    }
    case kStateLimitedPostRoll:
      if (m_Player.Play_Reset() != kRcOk) return kRcFailed;
      // The capture is already over in this state but its file update has not been made, so
      // stopping during this post-roll has to make it.
      if (File_UpDate(shift, 0, 0, 0, 0) != kRcOk) return kRcFailed;
      break;
    default:
      return Fail("Stop", "シーケンスエラー", kRcSequence);
  }

  if (Sharing()) {
    // An in-place run that wrote nothing: closing writes the chunk lengths again;
    // then everything is opened afresh.
    if (m_Recorder.WaveFile_Close() != kRcOk || m_Recorder.WaveInDevice_Close() != kRcOk ||
        m_Player.WaveOutDevice_Close() != kRcOk || ReopenBook() != kRcOk)
      return kRcFailed;
    // WaveFile_Close lets go of the borrowed file, so the two should be separate by now. If they
    // are not, the run is not marked as stopped.
    if (Sharing()) return m_Reporter.Box(kRcSameFile);
  }
  m_Mode = kModeNone;
  m_State = kStateStopped;
  m_Paused = 0;
  m_PhaseCount = 0;
  m_SkipDone = 0;
  return kRcOk;
}

ResultCode c_wave_audio_manage::Get_NowTime(uint32_t& position) const {
  position = m_CurPos;
  return kRcOk;
}

ResultCode c_wave_audio_manage::Get_StartTime(uint32_t& position) const {
  position = m_StartPos;
  return kRcOk;
}

ResultCode c_wave_audio_manage::Get_FilePath(std::string& path) const {
  path = m_BookFile;
  return kRcOk;
}

// Gives the bytes of the book that an edit affects, from a up to b. Overwrites end where the
// recording got to, capped at OUT if the mode has one: with m_CurPos 445410 and OUT 441000, b is
// 441000. Replacements cover the whole range up to OUT however much was recorded. For a mode
// without a range it returns false and leaves a and b untouched.
bool c_wave_audio_manage::ChangedRange(int32_t mode, int32_t inStart, int32_t outStart, uint32_t& a,
                                       uint32_t& b) const {
  const uint32_t in = inStart < 0 ? 0 : uint32_t(inStart);
  const uint32_t out = outStart < 0 ? 0 : uint32_t(outStart);
  switch (mode) {
    case kModeOverwrite:
      a = m_StartPos, b = m_CurPos;
      return true;
    case kModeOverwriteInOut:
      a = in, b = std::min(m_CurPos, out);
      return true;
    case kModeReplaceInOut:
      a = in, b = out;
      return true;
    case kModeOverwriteIn:
      a = in, b = m_CurPos;
      return true;
    case kModeOverwriteToOut:
      a = m_StartPos, b = std::min(m_CurPos, out);
      return true;
    case kModeReplaceToOut:
      a = m_StartPos, b = out;
      return true;
    case kModeInsert:
      // Without OUT an insert replaces nothing, so the range is empty and lies at IN.
      a = in, b = outStart < 0 ? in : out;
      return true;
    case kModeCutPhrase:
      // Without OUT the cut reaches to the end of the data.
      a = in, b = outStart < 0 ? m_Player.Get_DataLength() : out;
      return true;
    default:
      return false;
  }
}

ResultCode c_wave_audio_manage::Get_Edit_Range(uint32_t& start, uint32_t& end) {
  int32_t inStart = m_InPos, outStart = m_OutPos;
  // These two modes take IN and OUT afresh from the phrase manager; the others use the points
  // stored when the run was prepared.
  if (m_Mode == kModeInsert || m_Mode == kModeCutPhrase) {
    uint16_t inNo = 0, outNo = 0;
    if (m_Phrase.Get_InOut_Point(inStart, inNo, outStart, outNo) != kRcOk) return kRcFailed;
  }
  // The result is not passed on: in a mode without a range the caller's start and end stay as they
  // were and the call still returns kRcOk.
  ChangedRange(m_Mode, inStart, outStart, start, end);
  return kRcOk;
}

// Plays a single phrase as an ordinary playback. Unlike Play_Preparation it does not insist on
// rest: a playback in progress is reset first.
ResultCode c_wave_audio_manage::Play_Phrase(uint16_t phraseNo) {
  Published published{*this};
  uint32_t start = 0, length = 0;
  if (m_Phrase.Get_Phrase_Point(phraseNo, start) != kRcOk) return kRcFailed;
  if (m_Phrase.Get_InPhrase_BuffCount(start, length) != kRcOk) return kRcFailed;
  if (m_Player.Get_Play_Status() == kRcPlaying && m_Player.Play_Reset() != kRcOk) return kRcFailed;
  // Keeps the subtraction in the next call from reaching or passing below start. A playback that
  // was running has already been reset at this point.
  if (length <= kBlockBytes) return kRcNoQueuedBuffer;
  m_BeepLog.clear();
  // The end lies one block before the end of the phrase. With 4410-byte blocks, a phrase of 44100
  // bytes is given an end 39690 bytes after its start.
  ResultCode r = m_Player.PlayWave(start, start + length - kBlockBytes, 0, kNoBeep);
  if (r != kRcOk && r != kRcPlayEnd) return kRcFailed;
  m_State = kStatePlayback;
  m_Mode = kModePlay;
  m_PhaseCount = 0;
  m_CurPos = m_StartPos = start;
  return kRcOk;
}

// The speed type is handed over when the output device is opened, so a change with a book open
// means closing and reopening both the device and the file. The type is stored before that, so
// without a book it is simply kept.
ResultCode c_wave_audio_manage::Set_PlaySpeed(int32_t speedType) {
  Published published{*this};
  if (speedType < 1 || speedType > 7) return m_Reporter.Box(kRcParameter);
  m_SpeedType = speedType;
  if (m_BookFile.empty()) return kRcOk;
  // The recorder is writing through the player's file, so closing it here would take the file away
  // from a recording.
  if (Sharing()) return m_Reporter.Box(kRcSameFile);
  if (m_Player.WaveOutDevice_Close() != kRcOk || m_Player.WaveFile_Close() != kRcOk)
    return kRcFailed;
  m_Player.Play_Clear();
  ResultCode r = m_Player.WaveFile_Open(m_BookFile, m_OpenMode);
  // A book in another format than the recording one is still accepted for playback.
  if (r != kRcOk && r != kRcNotRecordingFormat) return kRcFailed;
  if (m_Player.WaveOutDevice_Query(m_DeviceId) != kRcOk ||
      m_Player.WaveOutDevice_Open(m_DeviceId, m_NotifyWnd, m_SpeedType) != kRcOk)
    return kRcFailed;
  return kRcOk;
}

// Opens the default capture device for 1 and closes it for any other value. A request that finds
// the device already in the wanted condition returns the status code, not kRcOk: kRcRecDeviceOpen
// or kRcRecNotOpen.
ResultCode c_wave_audio_manage::InDevice_Control(int32_t on) {
  if (on == 1) {
    if (m_Recorder.Get_InDevice_Status() == kRcRecDeviceOpen) return kRcRecDeviceOpen;
    if (m_Recorder.WaveInDevice_Query(platform::kDefaultDevice) != kRcOk ||
        m_Recorder.WaveInDevice_Open(platform::kDefaultDevice, m_NotifyWnd) != kRcOk)
      return kRcFailed;
    return kRcOk;
  }
  if (m_Recorder.Get_InDevice_Status() != kRcRecDeviceOpen) return kRcRecNotOpen;
  return m_Recorder.WaveInDevice_Close() == kRcOk ? kRcOk : kRcFailed;
}

// The samples are 16-bit, so the byte count is halved and an odd last byte is ignored. A header
// without data yields kNoPeakDb.
int c_wave_audio_manage::PeakDb(const platform::WaveHeader& header, uint32_t bytes) {
  if (!header.data) return phrase::kNoPeakDb;
  return phrase::BlockLevelDb(
      phrase::PeakRange(reinterpret_cast<const int16_t*>(header.data), bytes / 2));
}

}  // namespace audio
