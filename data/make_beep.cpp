// make_beep OUT: writes the beep sample of the countdown: 0.1 s (2205 samples of
// 16-bit little-endian mono at 22050 Hz) of a 1 kHz tone at half of full scale,
// with 10 ms raised-cosine fades at both ends so that it starts and stops without
// a click. Run by the build; the file is installed with the program.

#include <cmath>
#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_beep OUT\n");
    return 2;
  }
  constexpr int kSamples = 2205, kRate = 22050, kFade = 220;
  constexpr double kHz = 1000.0, kPeak = 16384.0;
  unsigned char bytes[kSamples * 2];
  for (int i = 0; i < kSamples; ++i) {
    double envelope = 1.0;
    const int edge = i < kSamples - 1 - i ? i : kSamples - 1 - i;
    if (edge < kFade) envelope = 0.5 - 0.5 * std::cos(M_PI * edge / kFade);
    const long v = std::lround(kPeak * envelope * std::sin(2.0 * M_PI * kHz * i / kRate));
    const uint16_t u = uint16_t(int16_t(v));
    bytes[2 * i] = uint8_t(u & 0xFF);
    bytes[2 * i + 1] = uint8_t(u >> 8);
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(bytes, 1, sizeof bytes, f) != sizeof bytes || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
