// c_phrase_manage: set-up, IN and OUT, and the queries of the stopped desk.

#include "phrase/phrase_manage.h"

#include <algorithm>

#include "base/reporter.h"
#include "base/wave_format.h"
#include "phrase/block_level.h"
#include "platform/safe_file.h"

namespace phrase {

namespace {
constexpr const char* kClass = "c_phrase_manage";
// Room for each of the two recording lists, 64 KiB apiece at four bytes an entry. A longer
// recording still works, but growing a list then allocates.
constexpr size_t kRecordingEntries = 16384;
}  // namespace

c_phrase_manage::c_phrase_manage(const base::RunState& run, base::OpenWaveView& wave,
                                 base::c_reporter& reporter, platform::Progress& progress)
    : run_(run),
      wave_(wave),
      reporter_(reporter),
      progress_(progress),
      buffer_(kChunkBytes / 2),
      markFileRead_(platform::ReadSome) {
  Reset_Phrase_info();
}

// The code shown and the code returned are separate so that a failure can be reported while the
// caller carries on: Read_MarkFile shows kRcMarkFileOpen for a file it cannot open and still
// returns kRcOk.
ResultCode c_phrase_manage::Fail(const char* module, std::string_view text, ResultCode shown,
                                 ResultCode returned) {
  reporter_.Fail(kClass, module, text, shown);
  return returned;
}

ResultCode c_phrase_manage::Reset_Phrase_info() {
  // The tables of the recording under way keep their room: following a recording
  // (a phrase every second for more than four hours) allocates nothing.
  std::vector<uint32_t> recStarts = std::move(m_.rec_phrase_point);
  std::vector<uint32_t> recMarks = std::move(m_.rec_mark_point);
  m_ = PhraseInfo{};  // empty containers, no path, no numbers, codes and counter 0, analysis due
  // clear drops the entries but keeps the capacity moved out of m_, so the reserve below allocates
  // only on the first call, from the constructor.
  recStarts.clear();
  recMarks.clear();
  recStarts.reserve(kRecordingEntries);
  recMarks.reserve(kRecordingEntries);
  m_.rec_phrase_point = std::move(recStarts);
  m_.rec_mark_point = std::move(recMarks);
  return base::kRcOk;
}

// Empties everything for another book but carries the separation code over the reset. The silence
// count restarts at code + 1, the number of silent blocks that ends a phrase: code 4 gives 5.
ResultCode c_phrase_manage::Clear_Phrase_info() {
  const int32_t code = m_.silent_zone_count;
  Reset_Phrase_info();
  m_.silent_zone_count = code;
  m_.silent_block_count = uint32_t(code + 1);
  return base::kRcOk;
}

// Leaves the table and analysed_zone_count alone, so Write_MarkFile goes on writing the code of
// the last re-analysis when that is not 0.
ResultCode c_phrase_manage::Set_SilentZone(int32_t code) {
  m_.silent_zone_count = code;
  m_.silent_block_count = uint32_t(code + 1);
  return base::kRcOk;
}

ResultCode c_phrase_manage::Change_SilentZone(int32_t code, const std::string& wavPath) {
  Changed();
  m_.silent_zone_count = m_.analysed_zone_count = code;
  m_.silent_block_count = uint32_t(code + 1);
  uint16_t initial = kNoPhrase;
  Set_AllPhrase_info(wavPath, initial);  // a failure has been shown; the table keeps what was found
  // These numbers index the table as it was before the new separation, so the range of the last
  // edit is dropped.
  m_.last_in_phrase_no = m_.last_out_phrase_no = kNoPhrase;
  return base::kRcOk;
}

ResultCode c_phrase_manage::Set_InOut_PhraseNo(uint16_t in, uint16_t out) {
  if (out != kNoPhrase && out >= m_.phrase_point.size()) return base::kRcParameter;
  // kNoPhrase is the largest 16-bit value, so an unset OUT passes this test with any IN. With OUT
  // set, IN <= OUT also keeps IN inside the table; with OUT unset, IN is not checked against the
  // table.
  if (in != kNoPhrase && out < in) return base::kRcParameter;
  m_.in_phrase_no = in;
  m_.out_phrase_no = out;
  return base::kRcOk;
}

ResultCode c_phrase_manage::Get_InOut_Point(int32_t& inStart, uint16_t& inNo, int32_t& outStart,
                                            uint16_t& outNo) {
  auto report = [this](uint16_t no, int32_t& start, uint16_t& number) {
    if (InTable(no)) {
      number = no;
      start = int32_t(m_.phrase_point[no]);
    } else {
      number = kNoPhrase;
      start = -1;
    }
  };
  report(m_.in_phrase_no, inStart, inNo);
  report(m_.out_phrase_no, outStart, outNo);
  return base::kRcOk;
}

// Besides reporting the range of the last edit, this makes it the current IN and OUT. An IN beyond
// the table fails before any output or member is changed, whereas such an OUT merely counts as
// unset.
ResultCode c_phrase_manage::Get_Last_InOut(uint16_t& inNo, int32_t& inStart, uint16_t& outNo,
                                           int32_t& outStart) {
  const std::vector<uint32_t>& t = m_.phrase_point;
  const uint16_t lastIn = m_.last_in_phrase_no;
  if (lastIn != kNoPhrase && size_t(lastIn) + 1 > t.size()) return base::kRcPhraseNotFound;
  if (lastIn == kNoPhrase) {
    inNo = kNoPhrase;
    inStart = -1;
  } else {
    // With a table of 0, 0, 8000 phrase 0 has no length, so a last IN of 0 is reported as phrase
    // 1; the start is 0 either way.
    const bool emptyPhrase0 = lastIn == 0 && t.size() >= 2 && t[1] == t[0];
    inNo = emptyPhrase0 ? 1 : lastIn;
    inStart = int32_t(t[lastIn]);
  }
  const uint16_t lastOut = InTable(m_.last_out_phrase_no) ? m_.last_out_phrase_no : kNoPhrase;
  outNo = lastOut;
  outStart = lastOut == kNoPhrase ? -1 : int32_t(t[lastOut]);
  m_.in_phrase_no = lastIn;
  m_.out_phrase_no = lastOut;
  return base::kRcOk;
}

// The phrase holding x is the one before the result: in 0, 1000, 5000 an x of 1000 gives 2, hence
// phrase 1. A start belongs to its own phrase because the comparison is strict.
size_t c_phrase_manage::FirstAbove(uint32_t x) const {
  const std::vector<uint32_t>& t = m_.phrase_point;
  // A linear walk: the table may hold a stored order that is not ascending.
  return size_t(std::find_if(t.begin(), t.end(), [x](uint32_t e) { return e > x; }) - t.begin());
}

// The bounds are 64-bit so that a caller can pass the data length + 1 without wrapping. Pass
// sorted only for ascending marks: the binary search looks at just the first mark not below lo.
bool c_phrase_manage::AnyIn(const std::vector<uint32_t>& marks, int64_t lo, int64_t hi,
                            bool sorted) {
  if (lo >= hi) return false;
  if (sorted) {
    auto it = std::lower_bound(marks.begin(), marks.end(), lo,
                               [](uint32_t m, int64_t v) { return m < v; });
    return it != marks.end() && *it < hi;
  }
  return std::any_of(marks.begin(), marks.end(),
                     [lo, hi](uint32_t m) { return lo <= m && m < hi; });
}

ResultCode c_phrase_manage::Get_PhraseNo(uint32_t x, uint16_t& phraseNo, int32_t& carriesMark) {
  const std::vector<uint32_t>& t = m_.phrase_point;
  carriesMark = 0;
  if (t.empty()) {
    phraseNo = kNoPhrase;
    return base::kRcOk;
  }
  const size_t i = FirstAbove(x);
  int64_t lo, hi;  // the phrase is [lo, hi)
  if (i < t.size()) {
    lo = i == 0 ? 0 : t[i - 1];
    hi = t[i];
    phraseNo = uint16_t(i == 0 ? 0 : i - 1);
  } else {
    lo = t.back();
    // One past the data length, so that a mark exactly at the end of the data belongs to the last
    // phrase.
    hi = int64_t(DataLength()) + 1;
    phraseNo = uint16_t(t.size() - 1);
  }
  // Only the number is forced to 0; lo and hi still follow x, so the mark flag describes the
  // phrase at x.
  if (run_.m_State == base::kStateSilentLead) phraseNo = 0;
  const int32_t mode = run_.m_Mode;
  // While a pre-roll recording stands exactly at its IN position, no mark is reported. m_InPos is
  // tested for a negative value first, since -1 would turn into 4294967295 in the cast.
  const bool fromInJustBegun = base::IsPreRollRecordMode(mode) &&
                               run_.m_State == base::kStateCapture && run_.m_InPos >= 0 &&
                               uint32_t(run_.m_InPos) == run_.m_CurPos;
  if (!fromInJustBegun && AnyIn(m_.mark_point, lo, hi, false)) carriesMark = 1;
  return base::kRcOk;
}

ResultCode c_phrase_manage::Get_Phrase_Point(uint16_t phraseNo, uint32_t& start) {
  if (phraseNo >= m_.phrase_point.size()) return base::kRcParameter;
  start = m_.phrase_point[phraseNo];
  return base::kRcOk;
}

ResultCode c_phrase_manage::Get_Phrase_Count(uint32_t& count) {
  count = uint32_t(m_.phrase_point.size());
  return base::kRcOk;
}

ResultCode c_phrase_manage::Get_Phrase_List(std::vector<uint32_t>& list) {
  list = m_.phrase_point;
  return base::kRcOk;
}

ResultCode c_phrase_manage::Get_Mark_List(std::vector<uint32_t>& list) {
  list = m_.mark_point;
  return base::kRcOk;
}

ResultCode c_phrase_manage::Get_InPhrase_BuffCount(uint32_t x, uint32_t& length) {
  const std::vector<uint32_t>& t = m_.phrase_point;
  if (t.empty())
    return Fail("Get_InPhrase_BuffCount", "パラメタ異常", base::kRcParameter, base::kRcParameter);
  for (size_t i = 0; i < t.size(); ++i) {
    // The last entry is taken without comparing it, so an x that matches no earlier entry gets the
    // bytes from x to the end of the data.
    if (i + 1 == t.size()) {
      length = DataLength() - x;
      break;
    }
    if (t[i] != x) continue;
    if (x == 0 && t[1] == 0)  // an empty phrase 0: the length of phrase 1
      length = t.size() > 2 ? t[2] : DataLength();
    else
      length = t[i + 1] - x;
    break;
  }
  return base::kRcOk;
}

// Gives the start of the phrase that holds the point five seconds before IN. An IN less than five
// seconds into the data ends in error 2 or 3.
ResultCode c_phrase_manage::Get_Aft5S_Phrase_Point(uint32_t& start) {
  const std::vector<uint32_t>& t = m_.phrase_point;
  const char* module = "Get_Aft5S_Phrase_Point";
  if (m_.in_phrase_no == kNoPhrase || size_t(m_.in_phrase_no) + 1 > t.size())
    return Fail(module, "フレーズ取得エラー1", base::kRcPhraseNotFound, base::kRcPhraseNotFound);
  const uint32_t in = t[m_.in_phrase_no];
  if (in < kBlockBytes)
    return Fail(module, "フレーズ取得エラー2", base::kRcPhraseNotFound, base::kRcPhraseNotFound);
  const uint32_t fiveBefore =
      in - 5 * base::kBytesPerSecond;  // wraps below 5 s: no entry is above it
  const size_t i = FirstAbove(fiveBefore);
  if (i == t.size() || i == 0)
    return Fail(module, "フレーズ取得エラー3", base::kRcPhraseNotFound, base::kRcPhraseNotFound);
  start = t[i - 1];
  return base::kRcOk;
}

ResultCode c_phrase_manage::Get_Next_PhraseNo(uint16_t n, int32_t markSearch, int32_t back,
                                              uint16_t& newNo, int32_t& carriesMark) {
  const std::vector<uint32_t>& t = m_.phrase_point;
  const size_t size = t.size();
  // The size is tested first because size - 1 would wrap on an empty table.
  if (size == 0 || n > size - 1) return base::kRcParameter;
  if (back && n == 0) return base::kRcParameter;
  if (!back && n == size - 1) return base::kRcParameter;
  if (back && n == 1 && t[1] == 0) return base::kRcParameter;  // an empty phrase 0 is never entered
  const int64_t dataLength = DataLength();
  const std::vector<uint32_t>& marks = m_.mark_point;
  // Tested once here, so that the search over many phrases can use the binary search for each.
  const bool sorted = std::is_sorted(marks.begin(), marks.end());  // as stored, a file may not be
  if (!markSearch) {
    const size_t to = back ? n - 1 : n + 1;
    const int64_t lo = t[to];
    // Here hi is the last position inside the phrase, and the call adds 1 to make it exclusive.
    const int64_t hi = to + 1 < size ? int64_t(t[to + 1]) - 1 : dataLength;
    newNo = uint16_t(to);
    carriesMark = AnyIn(marks, lo, hi + 1, sorted) ? 1 : 0;
    return base::kRcOk;
  }
  if (!back) {
    for (size_t i = size_t(n) + 1; i < size; ++i) {
      // Here hi is exclusive. For a phrase from 1000 to 5000 it is 4999, which still takes in
      // 4998, the last whole frame; an empty phrase gives hi below lo and is passed over.
      const int64_t hi = i + 1 < size ? int64_t(t[i + 1]) - 1 : dataLength + 1;
      if (AnyIn(marks, t[i], hi, sorted)) {
        newNo = uint16_t(i);
        carriesMark = 1;
        return base::kRcOk;
      }
    }
  } else {
    // The decrement sits in the test, so i runs from n - 1 down to 0 without the unsigned index
    // wrapping inside the body.
    for (size_t i = size_t(n); i-- > 0;) {
      const int64_t lo = i == 0 ? 0 : t[i];
      const int64_t hi = t[i + 1] == 0 ? 0 : int64_t(t[i + 1]) - 1;
      if (AnyIn(marks, lo, hi, sorted)) {
        newNo = uint16_t(i);
        carriesMark = 1;
        return base::kRcOk;
      }
    }
  }
  // No phrase in that direction holds a mark; newNo and carriesMark keep the caller's values.
  return base::kRcPhraseNotFound;
}

}  // namespace phrase
