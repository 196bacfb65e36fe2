#pragma once
// c_phrase_manage: the phrase structure of the book file open in the main form: the
// phrase table (where each phrase starts), the MARKs, the IN and OUT phrases and the
// range of the last edit. It finds phrases by silence over a whole file and block by
// block while a recording runs, rebuilds the table and moves the marks after every
// recording, cut and range edit, and keeps all of it in the mark file beside the WAV.
//
// One instance lives as long as the program; start-up makes it with the run state of
// the wave audio manager and the player's open file (both only read), the reporter and
// the progress window. Passive: it calls nothing else. Engine thread only.
// Positions are byte offsets into the data chunk; phrase numbers index the table,
// 0xFFFF being none.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/open_wave_view.h"
#include "base/result_code.h"
#include "base/run_state.h"
#include "platform/progress.h"

namespace base {
class c_reporter;
}

namespace phrase {

using base::ResultCode;

inline constexpr uint16_t kNoPhrase = 0xFFFF;
inline constexpr uint32_t kFrameBytes = 2;  // one sample of the editable format

// The manager's data, in the order of its data model.
struct PhraseInfo {
  std::vector<uint32_t> phrase_point;  // the phrase table; entry 0 is 0
  std::vector<uint32_t> mark_point;    // the marks, ascending
  uint16_t in_phrase_no = kNoPhrase;
  uint16_t out_phrase_no = kNoPhrase;
  uint16_t last_in_phrase_no = kNoPhrase;  // the range of the last edit
  uint16_t last_out_phrase_no = kNoPhrase;
  int32_t silent_zone_count = 0;           // separation code c: c + 1 silent blocks split
  int32_t analysed_zone_count = 0;         // code of the last re-analysis; 0 = none
  uint32_t silent_block_count = 0;         // silent blocks in a row while recording
  std::vector<uint32_t> rec_phrase_point;  // starts found in the current recording
  std::vector<uint32_t> rec_mark_point;    // marks set in the current recording
  std::string mark_file_path;              // the mark file the next write replaces
  int32_t need_analysis = 1;               // 0: the next analysis is skipped once
  // The mark file could not be read to its end: it is left as it is on disk until
  // the marks or the table change.
  bool mark_file_unread = false;
  // The mark file has bad content and could not be moved aside: it is never written
  // over; each write tries to move it aside first.
  bool mark_file_damaged = false;
};

// What Read_MarkFile does with a mark file whose content is bad.
enum class DamagedMarkFile {
  SetAside,  // move it aside as "X.mrk.damaged-<time>"; the next write makes a fresh one
  Leave,     // leave it where it is, untouched, and give 57 (nothing will write it)
};

// The read function of the mark file reader (platform::ReadSome; a test may hand in a
// failing one).
using MarkFileRead = long (*)(int fd, void* buffer, unsigned long n);

class c_phrase_manage {
 public:
  c_phrase_manage(const base::RunState& run, base::OpenWaveView& wave, base::c_reporter& reporter,
                  platform::Progress& progress);

  const PhraseInfo& Info() const { return m_; }

  // Set-up and state.
  ResultCode Reset_Phrase_info();
  ResultCode Clear_Phrase_info();
  ResultCode Set_SilentZone(int32_t code);
  ResultCode Change_SilentZone(int32_t code, const std::string& wavPath);
  ResultCode Set_AllPhrase_info(const std::string& wavPath, uint16_t& initialPhrase);

  // During and after a recording.
  ResultCode Set_SilentZone_Count(uint32_t recordStart);
  ResultCode Get_OnRec_PhraseNo(uint32_t position, int32_t levelDb, int32_t& newPhrase);
  ResultCode Set_OnRec_Mark(uint32_t position, int32_t on);
  // After a limited overwrite (modes 8 and 11) stopped by itself at OUT.
  ResultCode Update_Phrase_info(uint32_t start, uint32_t end, int32_t mode);
  // After every recording, cut and range edit; shift is how far later audio moved.
  ResultCode Update_Phrase_info(uint32_t start, uint32_t end, uint32_t recordedBytes, int32_t mode,
                                double& shift);

  // The mark file. A file with bad content keeps what was read before the bad line
  // (message 57 once) and gives 0, as a read error does, which drops what was read
  // (message 56). written tells whether the file on disk was replaced (a failure that
  // has been shown still gives 0).
  ResultCode Read_MarkFile(const std::string& markPath,
                           DamagedMarkFile damaged = DamagedMarkFile::SetAside);
  void Set_MarkFileRead(MarkFileRead read) { markFileRead_ = read; }
  ResultCode Write_MarkFile();
  ResultCode Write_MarkFile(bool& written);

  // IN, OUT and queries.
  ResultCode Set_InOut_PhraseNo(uint16_t in, uint16_t out);
  ResultCode Get_InOut_Point(int32_t& inStart, uint16_t& inNo, int32_t& outStart, uint16_t& outNo);
  ResultCode Get_Last_InOut(uint16_t& inNo, int32_t& inStart, uint16_t& outNo, int32_t& outStart);
  ResultCode Get_PhraseNo(uint32_t position, uint16_t& phraseNo, int32_t& carriesMark);
  ResultCode Get_Phrase_Point(uint16_t phraseNo, uint32_t& start);
  ResultCode Get_Phrase_Count(uint32_t& count);
  ResultCode Get_Phrase_List(std::vector<uint32_t>& list);
  ResultCode Get_Mark_List(std::vector<uint32_t>& list);
  ResultCode Get_InPhrase_BuffCount(uint32_t phraseStart, uint32_t& length);
  ResultCode Get_Aft5S_Phrase_Point(uint32_t& start);
  ResultCode Get_Next_PhraseNo(uint16_t current, int32_t markSearch, int32_t back, uint16_t& newNo,
                               int32_t& carriesMark);

  // Marks and split. A position beyond the data gives 48 (logged and shown); an odd
  // one is taken as the start of its sample frame.
  ResultCode Set_Mark(uint32_t position, int32_t on);
  ResultCode Clear_AllMark();
  ResultCode Split_Phrase(uint32_t position);

 private:
  // Logs text, shows the message of shown and gives returned.
  ResultCode Fail(const char* module, std::string_view text, ResultCode shown, ResultCode returned);
  uint32_t DataLength() const { return wave_.Get_DataLength(); }
  // Rounds x down to a whole frame; 48 (logged, shown) when it lies beyond the data.
  ResultCode CheckPosition(const char* module, uint32_t& x);
  // A phrase number that indexes the table (an out-of-table number counts as unset).
  bool InTable(uint16_t no) const { return no != kNoPhrase && no < m_.phrase_point.size(); }
  // The start of the OUT phrase, or -1 when OUT is unset.
  int64_t OutStart() const {
    return InTable(m_.out_phrase_no) ? int64_t(m_.phrase_point[m_.out_phrase_no]) : -1;
  }
  // Index of the first table entry above x, or the table size.
  size_t FirstAbove(uint32_t x) const;
  // Whether some mark m has lo <= m < hi (sorted: marks are ascending).
  static bool AnyIn(const std::vector<uint32_t>& marks, int64_t lo, int64_t hi, bool sorted);
  // Removes the entries from index 1 on in [a, b) up to the first entry >= b; gives
  // 1 + the number of entries below a met on the way.
  size_t RemoveRange(uint32_t a, uint32_t b);
  void RebuildShifted(uint32_t a, uint32_t b, double d, bool fromZero);
  ResultCode AnalyseFile(const std::string& wavPath);
  // The marks or the table changed: a mark file that could not be read may be replaced.
  void Changed() { m_.mark_file_unread = false; }
  // Moves the damaged mark file at mark_file_path aside (logged); false when it stays.
  bool SetAsideDamaged(const char* module);
  bool ReadBlockLoud(const platform::RiffFile& file, int64_t offset, bool& loud);

  const base::RunState& run_;
  base::OpenWaveView& wave_;
  base::c_reporter& reporter_;
  platform::Progress& progress_;
  PhraseInfo m_;
  std::vector<int16_t> buffer_;  // one analysis chunk, allocated once
  MarkFileRead markFileRead_;
};

}  // namespace phrase
