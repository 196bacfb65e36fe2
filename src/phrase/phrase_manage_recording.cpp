// c_phrase_manage: phrase detection and MARK during a recording, and the table and
// mark updates after a recording, a cut or a range edit.

#include <algorithm>
#include <cmath>

#include "base/reporter.h"
#include "phrase/block_level.h"
#include "phrase/phrase_manage.h"

namespace phrase {

namespace {

bool AcceptedMode(int32_t mode) {
  switch (mode) {
    case base::kModeOverwrite:
    case base::kModeOverwriteInOut:
    case base::kModeReplaceInOut:
    case base::kModeOverwriteIn:
    case base::kModeOverwriteToOut:
    case base::kModeReplaceToOut:
    case base::kModeInsert:
    case base::kModeCutPhrase:
    case base::kModeDeleteRange:
      return true;
    default:
      return false;
  }
}

// v + d truncated toward zero, kept inside the range of a position.
uint32_t Shifted(uint32_t v, double d) {
  const double x = std::trunc(double(v) + d);
  if (!(x > 0)) return 0;
  return x >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(x);
}

uint32_t BlockBefore(uint32_t x) { return x < kBlockBytes ? 0 : x - kBlockBytes; }

constexpr int64_t kNone = -1;

// Index of the first (last) entry equal to v, or kNone (v may be kNone).
int64_t FirstEqual(const std::vector<uint32_t>& t, int64_t v) {
  auto it = std::find_if(t.begin(), t.end(), [v](uint32_t e) { return e == v; });
  return it == t.end() ? kNone : int64_t(it - t.begin());
}
int64_t LastEqual(const std::vector<uint32_t>& t, int64_t v) {
  auto it = std::find_if(t.rbegin(), t.rend(), [v](uint32_t e) { return e == v; });
  return it == t.rend() ? kNone : int64_t(t.rend() - it - 1);
}

// Sorts v, whose first `kept` entries are usually in order already: the appended rest
// is sorted and merged in, which keeps an update of a long table near linear.
void SortAfterAppend(std::vector<uint32_t>& v, size_t kept) {
  const auto mid = v.begin() + long(kept);
  std::sort(mid, v.end());
  if (std::is_sorted(v.begin(), mid))
    std::inplace_merge(v.begin(), mid, v.end());
  else
    std::sort(v.begin(), v.end());
}

// The table of a file always begins with phrase 0 at position 0.
void KeepPhraseZero(std::vector<uint32_t>& t) {
  if (t.empty() || t.front() != 0) t.insert(t.begin(), 0);
}

}  // namespace

ResultCode c_phrase_manage::Get_OnRec_PhraseNo(uint32_t p, int32_t levelDb, int32_t& newPhrase) {
  newPhrase = 0;
  if (run_.m_Paused == 1 || run_.m_State != base::kStateCapture) return base::kRcOk;
  // A recording from IN keeps the IN phrase's start, whatever its first block holds.
  if (base::IsPreRollRecordMode(run_.m_Mode) && m_.in_phrase_no != 0 && InTable(m_.in_phrase_no) &&
      uint64_t(p) == uint64_t(m_.phrase_point[m_.in_phrase_no]) + kBlockBytes) {
    m_.rec_phrase_point.push_back(p - kBlockBytes);
    m_.silent_block_count = 0;
    return base::kRcOk;
  }
  if (!IsLoudDb(levelDb)) {
    ++m_.silent_block_count;
    return base::kRcOk;
  }
  if (int64_t(m_.silent_block_count) < int64_t(m_.silent_zone_count) + 1) {
    m_.silent_block_count = 0;
    return base::kRcOk;
  }
  // p is the end of the loud block: the phrase begins one block before it, or with
  // the recording when the loud block is its first.
  const uint32_t block = BlockBefore(p);
  m_.rec_phrase_point.push_back(block == run_.m_StartPos ? block : BlockBefore(block));
  newPhrase = 1;
  m_.silent_block_count = 0;
  return base::kRcOk;
}

ResultCode c_phrase_manage::Set_OnRec_Mark(uint32_t x, int32_t on) {
  std::vector<uint32_t>& recMarks = m_.rec_mark_point;
  const std::vector<uint32_t>& recStarts = m_.rec_phrase_point;
  if (run_.m_State == base::kStateSilentLead || run_.m_State == base::kStateLead)
    return Set_Mark(BlockBefore(x), on);  // the pre-roll plays the stored file
  if (on == 1) {
    recMarks.push_back(BlockBefore(x));
  } else if (recStarts.empty() && !recMarks.empty()) {
    std::erase_if(recMarks, [x](uint32_t m) { return m <= x; });
  } else if (recStarts.empty()) {
    // Nothing recorded yet: the stored phrase just before the start loses its marks.
    uint32_t y = run_.m_StartPos;
    if (InTable(m_.in_phrase_no)) {
      const uint32_t in = m_.phrase_point[m_.in_phrase_no];
      y = in == 0 ? 0 : in - 1;  // IN at the very start: phrase 0 itself
    }
    return Set_Mark(y, 0);
  } else {
    auto above =
        std::find_if(recStarts.begin(), recStarts.end(), [x](uint32_t s) { return s > x; });
    int64_t lo, hi;  // removed: lo <= m < hi
    if (above != recStarts.end()) {
      lo = above == recStarts.begin() ? 0 : *(above - 1);
      hi = int64_t(*above) - 1;
    } else {
      lo = recStarts.back();
      hi = int64_t(1) << 33;
    }
    std::erase_if(recMarks, [lo, hi](uint32_t m) { return lo <= m && m < hi; });
  }
  std::sort(recMarks.begin(), recMarks.end());
  return base::kRcOk;
}

size_t c_phrase_manage::RemoveRange(uint32_t a, uint32_t b) {
  std::vector<uint32_t>& t = m_.phrase_point;
  if (t.size() < 2) return 1;
  auto first = t.begin() + 1;
  auto end = std::find_if(first, t.end(), [b](uint32_t e) { return e >= b; });
  auto kept = std::remove_if(first, end, [a](uint32_t e) { return e >= a; });
  const size_t k = 1 + size_t(kept - first);
  t.erase(kept, end);
  return k;
}

ResultCode c_phrase_manage::Update_Phrase_info(uint32_t a, uint32_t b, int32_t mode) {
  const char* module = "Update_Phrase_info";
  if (a > b) return Fail(module, "パラメタ異常1", base::kRcParameter, base::kRcParameter);
  if (!AcceptedMode(mode))
    return Fail(module, "パラメタ異常2", base::kRcParameter, base::kRcParameter);
  Changed();
  if (!base::IsLimitedMode(mode)) return base::kRcOk;
  std::vector<uint32_t>& t = m_.phrase_point;
  m_.last_in_phrase_no = m_.in_phrase_no;
  const int64_t outStart = OutStart();
  const size_t k = RemoveRange(a, b);
  if (m_.rec_phrase_point.empty()) {
    m_.last_out_phrase_no = uint16_t(k);
  } else {
    const std::vector<uint32_t>& rec = m_.rec_phrase_point;
    t.insert(t.begin() + long(std::min(k, t.size())), rec.begin(), rec.end());
    KeepPhraseZero(t);
    if (int64_t at = FirstEqual(t, outStart); at != kNone) m_.last_out_phrase_no = uint16_t(at);
  }
  return base::kRcOk;
}

void c_phrase_manage::RebuildShifted(uint32_t a, uint32_t b, double d, bool fromZero) {
  const std::vector<uint32_t>& t = m_.phrase_point;
  std::vector<uint32_t> table;
  table.reserve(t.size() + m_.rec_phrase_point.size() + 1);
  table.push_back(0);
  for (size_t i = fromZero ? 0 : 1; i < t.size(); ++i) {
    if (t[i] < a)
      table.push_back(t[i]);
    else if (t[i] >= b)
      table.push_back(Shifted(t[i], d));
  }
  const size_t kept = table.size();
  table.insert(table.end(), m_.rec_phrase_point.begin(), m_.rec_phrase_point.end());
  SortAfterAppend(table, kept);
  m_.phrase_point.swap(table);
}

ResultCode c_phrase_manage::Update_Phrase_info(uint32_t a, uint32_t b, uint32_t r, int32_t mode,
                                               double& shift) {
  if (!AcceptedMode(mode))
    return Fail("Update_Phrase_info", "パラメタ異常", base::kRcParameter, base::kRcParameter);
  Changed();
  std::vector<uint32_t>& t = m_.phrase_point;
  double d = 0;
  switch (mode) {
    case base::kModeReplaceInOut:
    case base::kModeReplaceToOut:
      d = double(a) + double(r) - double(b);
      break;
    case base::kModeInsert:
      d = double(r);
      break;
    case base::kModeCutPhrase:
    case base::kModeDeleteRange:
      d = double(a) - double(b);
      break;
    default:
      break;  // in place: nothing moves
  }
  shift = d;

  // The marks follow their audio; those of replaced or removed audio go.
  const bool aIsStart = std::find(t.begin(), t.end(), a) != t.end();
  const bool cutToEnd = mode == base::kModeCutPhrase && !InTable(m_.out_phrase_no);
  std::vector<uint32_t> marks;
  marks.reserve(m_.mark_point.size() + m_.rec_mark_point.size());
  for (uint32_t m : m_.mark_point) {
    if (m == a) {
      if (mode == base::kModeInsert)
        marks.push_back(Shifted(m, d));  // it stays with the phrase behind the take
      else if (!aIsStart)
        marks.push_back(m);
      continue;
    }
    const bool removed = (a < m && m < b) || (cutToEnd && m == b);
    if (!removed) marks.push_back(m >= b ? Shifted(m, d) : m);
  }
  const size_t kept = marks.size();
  marks.insert(marks.end(), m_.rec_mark_point.begin(), m_.rec_mark_point.end());
  SortAfterAppend(marks, kept);
  m_.mark_point.swap(marks);
  m_.rec_mark_point.clear();

  if (base::IsInPlaceMode(mode)) {
    if (!base::IsLimitedMode(mode) || run_.m_State == base::kStateCapture) {
      m_.last_in_phrase_no = m_.in_phrase_no;
      m_.last_out_phrase_no = m_.out_phrase_no;
      const int64_t outStart = OutStart();
      const size_t k = RemoveRange(a, b);
      if (m_.rec_phrase_point.empty()) {
        if (base::IsLimitedMode(mode)) m_.last_out_phrase_no = uint16_t(k);
      } else {
        const size_t entries = t.size();
        t.insert(t.end(), m_.rec_phrase_point.begin(), m_.rec_phrase_point.end());
        SortAfterAppend(t, entries);
        if (int64_t at = LastEqual(t, outStart); base::IsLimitedMode(mode) && at != kNone)
          m_.last_out_phrase_no = uint16_t(at);
      }
      KeepPhraseZero(t);
    }
  } else if (mode == base::kModeDeleteRange) {
    RebuildShifted(a, b, d, false);
    auto at = std::find_if(t.begin(), t.end(), [a](uint32_t e) { return e >= a; });
    if (at != t.end()) {
      const size_t index = size_t(at - t.begin());
      m_.last_out_phrase_no = index == 0 ? kNoPhrase : uint16_t(index - 1);
    }
  } else {
    m_.last_in_phrase_no = m_.in_phrase_no;
    m_.last_out_phrase_no = m_.out_phrase_no;
    RebuildShifted(a, b, d, mode == base::kModeInsert && m_.in_phrase_no == 0);
    if (int64_t at = LastEqual(t, Shifted(b, d)); at != kNone) m_.last_out_phrase_no = uint16_t(at);
  }

  m_.rec_phrase_point.clear();
  m_.silent_block_count = uint32_t(m_.silent_zone_count + 1);
  m_.in_phrase_no = m_.out_phrase_no = kNoPhrase;
  return base::kRcOk;
}

}  // namespace phrase
