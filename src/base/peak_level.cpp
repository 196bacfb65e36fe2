#include "base/peak_level.h"

#include <cmath>

namespace base {

int PeakLevelDb(int minimum, int maximum) {
  const double peak = -minimum > maximum ? -double(minimum) / 32768.0 : double(maximum) / 32767.0;
  if (!(peak > 0.0)) return kNoPeakDb;
  return int(20.0 * std::log10(peak));  // the conversion truncates toward zero
}

}  // namespace base
