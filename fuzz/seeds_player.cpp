// Seeds of the player: short and long recordings, a short last block, other formats.

#include <cmath>

#include "make_seeds.h"

namespace fuzzing {
namespace {

std::string Wav(unsigned channels, unsigned rate, unsigned bits, const std::string& samples) {
  unsigned align = channels * bits / 8;
  std::string fmt =
      Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
  std::string body = Chunk("fmt ", fmt) + Chunk("data", samples);
  // The RIFF length also counts the four bytes of "WAVE", hence the 4 added to the chunks.
  return "RIFF" + Le32(unsigned(body.size() + 4)) + "WAVE" + body;
}

std::string Tone(size_t n) {
  std::string s;
  // The mask keeps the low 16 bits of negative samples, so -1 is stored as FF FF.
  for (size_t i = 0; i < n; ++i)
    s += Le16(unsigned(int(12000 * std::sin(double(i) / 7.0)) & 0xFFFF));
  return s;
}

Seeds Make() {
  Seeds s;
  s.emplace_back("one-second", Wav(1, 22050, 16, Tone(22050)));
  // 6632 samples make 13264 bytes: three runs of 4410 bytes and 34 left over.
  s.emplace_back("short-last-block", Wav(1, 22050, 16, Tone(2205 * 3 + 17)));
  s.emplace_back("empty-data", Wav(1, 22050, 16, ""));
  s.emplace_back("stereo", Wav(2, 44100, 16, Tone(4000)));
  // 3001 is odd, so Chunk adds a pad byte that the data length does not count.
  s.emplace_back("eight-bit", Wav(1, 11025, 8, std::string(3001, '\x90')));
  return s;
}

RegisterSeeds registration("fuzz_player", Make);

}  // namespace
}  // namespace fuzzing
