// Seeds of the WAV reader: well-formed files and the malformed kinds it must refuse
// or repair.

#include "make_seeds.h"

namespace fuzzing {
namespace {

std::string Fmt(unsigned channels = 1, unsigned rate = 22050, unsigned bits = 16,
                std::string extra = "") {
  unsigned align = channels * bits / 8;
  return Chunk("fmt ", Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) +
                           Le16(bits) + extra);
}
std::string Data(unsigned n) { return Chunk("data", std::string(n, '\x11')); }
// A negative length means the true one is worked out from the body; 0 is written as given, which
// the "unfinished" seed uses.
std::string Riff(const std::string& body, long length = -1) {
  return "RIFF" + Le32(length < 0 ? unsigned(body.size() + 4) : unsigned(length)) + "WAVE" + body;
}

Seeds Make() {
  Seeds s;
  s.emplace_back("canonical", Riff(Fmt() + Data(4410)));
  s.emplace_back("stereo", Riff(Fmt(2, 44100) + Data(64)));
  s.emplace_back("fmt18", Riff(Fmt(1, 22050, 16, Le16(0)) + Data(10)));
  s.emplace_back("empty", "");
  s.emplace_back("riff-only", Riff(""));
  // The cut at 30 bytes falls inside the format chunk: 12 bytes of RIFF header, 8 of chunk header
  // and only 10 of the 16 body bytes remain.
  s.emplace_back("truncated-header", Riff(Fmt() + Data(100)).substr(0, 30));
  // This format body stops after the block alignment, so it has 14 bytes and no bits-per-sample
  // field.
  s.emplace_back(
      "fmt14",
      Riff(Chunk("fmt ", Le16(1) + Le16(1) + Le32(22050) + Le32(44100) + Le16(2)) + Data(4)));
  s.emplace_back("data-first", Riff(Data(8) + Fmt()));
  s.emplace_back("list-and-fact",
                 Riff(Fmt() + Chunk("fact", Le32(5)) + Chunk("LIST", "INFOabc") + Data(10)));
  s.emplace_back("list-after", Riff(Fmt() + Data(10) + Chunk("LIST", "INFO")));
  // Assembled by hand because Chunk always records the true size; here the data length claims
  // 0x7FFFFFFF bytes and 100 follow.
  s.emplace_back("data-past-end", "RIFF" + Le32(0xFFFFFFFF) + "WAVE" + Fmt() + "data" +
                                      Le32(0x7FFFFFFF) + std::string(100, 'a'));
  // Both the RIFF and data lengths are zero although 882 bytes of samples follow.
  s.emplace_back("unfinished", Riff(Fmt() + "data" + Le32(0) + std::string(882, 'b'), 0));
  s.emplace_back("odd-lengths", Riff(Chunk("junk", "x") + Fmt() + Chunk("data", "abc")));
  s.emplace_back("no-data", Riff(Fmt()));
  return s;
}

RegisterSeeds registration("fuzz_wav_reader", Make);

}  // namespace
}  // namespace fuzzing
