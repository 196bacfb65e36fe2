#pragma once
// The peak level of a run of 16-bit samples in whole dB: the one rule behind the
// phrase analysis (loud or silent), the meters' figures and the correction chain's
// output level. Pure function; any thread.

namespace base {

// The level of silence, and of a run without samples.
inline constexpr int kNoPeakDb = -96;

// 20 log10 of the larger magnitude of the run's smallest and largest sample, a
// negative one against 32768, a positive one against 32767, truncated toward zero;
// kNoPeakDb when that peak is not above 0.
int PeakLevelDb(int minimum, int maximum);

}  // namespace base
