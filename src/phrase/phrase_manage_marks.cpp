// c_phrase_manage: marks and the split of a phrase.

#include <algorithm>

#include "phrase/phrase_manage.h"

namespace phrase {

// A position reaches the manager in bytes. Marks and phrase starts are places
// between whole sample frames: an odd position is taken as the frame it lies in
// (rounded down, as the desk's current position always lies in a frame), and one
// beyond the data is refused (48, logged and shown), so nothing outside the data is
// ever stored.
ResultCode c_phrase_manage::CheckPosition(const char* module, uint32_t& x) {
  if (x > DataLength()) return Fail(module, "パラメタ異常", base::kRcParameter, base::kRcParameter);
  x -= x % kFrameBytes;
  return base::kRcOk;
}

ResultCode c_phrase_manage::Set_Mark(uint32_t x, int32_t on) {
  if (ResultCode r = CheckPosition("Set_Mark", x); r != base::kRcOk) return r;
  Changed();
  std::vector<uint32_t>& marks = m_.mark_point;
  const std::vector<uint32_t>& t = m_.phrase_point;
  if (on == 1) {
    if (std::find(marks.begin(), marks.end(), x) == marks.end()) marks.push_back(x);
  } else if (!t.empty()) {
    // The marks of the phrase holding x; a mark on the phrase's last byte stays.
    const size_t i = FirstAbove(x);
    int64_t lo, hi;  // removed: lo <= m < hi
    if (i < t.size()) {
      lo = i == 0 ? 0 : t[i - 1];
      hi = int64_t(t[i]) - 1;
    } else {
      lo = t.back();
      hi = int64_t(DataLength()) + 1;
    }
    std::erase_if(marks, [lo, hi](uint32_t m) { return lo <= m && m < hi; });
  }
  std::sort(marks.begin(), marks.end());
  return base::kRcOk;
}

ResultCode c_phrase_manage::Clear_AllMark() {
  Changed();
  m_.mark_point.clear();
  return base::kRcOk;
}

ResultCode c_phrase_manage::Split_Phrase(uint32_t x) {
  std::vector<uint32_t>& t = m_.phrase_point;
  if (t.empty()) return base::kRcParameter;  // no table, no phrase to split
  if (ResultCode r = CheckPosition("Split_Phrase", x); r != base::kRcOk) return r;
  auto at = t.begin();
  for (; at != t.end(); ++at) {
    if (*at == x) return base::kRcAlreadyPhraseStart;
    if (*at > x) break;
  }
  t.insert(at, x);
  Changed();
  m_.last_in_phrase_no = m_.last_out_phrase_no = kNoPhrase;
  return base::kRcOk;
}

}  // namespace phrase
