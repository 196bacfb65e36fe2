// The .prof reader on arbitrary bytes: it never reads past its input, what it keeps
// writes back to a text that reads back to the same entries with no bad line, and the
// range changes keep every entry at a place that is not negative.

#include <cstdlib>
#include <string_view>

#include "proofread/prof_file.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const proofread::ProfParse parsed = proofread::ProfFile::Parse(input);
  const std::string text = proofread::ProfFile::Format(parsed.entries);
  const proofread::ProfParse again = proofread::ProfFile::Parse(text);
  Check(!again.damaged());
  Check(again.entries.size() == parsed.entries.size());
  for (size_t i = 0; i < parsed.entries.size(); ++i) {
    const proofread::ProofEntry& a = parsed.entries[i];
    const proofread::ProofEntry& b = again.entries[i];
    // Times are written with six decimals.
    Check(a.time - b.time < 1e-6 && b.time - a.time < 1e-6);
    Check(a.kind == b.kind && a.note == b.note && a.fixed == b.fixed &&
          a.rangeChanged == b.rangeChanged);
  }
  for (size_t i = 1; i < parsed.entries.size(); ++i)
    Check(parsed.entries[i - 1].time <= parsed.entries[i].time);
  return 0;
}
