#pragma once
// The sample arithmetic shared by the filter components: conversion back to a
// 16-bit sample (limit, then truncate toward zero), dB thresholds, and the checked
// logarithm and power that raise MathError instead of leaving their domain.
// Pure functions: safe on any thread.

#include <cmath>
#include <cstdint>

#include "correction/rb_filter_error.h"

namespace correction {

// Limits y to -32768..32767 and truncates toward zero. A NaN is an invalid
// operation: UnknownError.
inline int16_t ToSample(double y) {
  if (y > -32768.0 && y < 32767.0) return static_cast<int16_t>(static_cast<int>(y));
  if (y >= 32767.0) return 32767;
  if (y <= -32768.0) return -32768;
  Raise(RBFilterError::UnknownError);
}

// log10(x) for a finite x > 0, else MathError.
inline double Log10Checked(double x) {
  if (!(x > 0.0) || !std::isfinite(x)) Raise(RBFilterError::MathError);
  return std::log10(x);
}

// base^exponent for a finite base > 0 and a finite result, else MathError.
inline double PowChecked(double base, double exponent) {
  if (!(base > 0.0) || !std::isfinite(base) || !std::isfinite(exponent))
    Raise(RBFilterError::MathError);
  double r = std::pow(base, exponent);
  if (!std::isfinite(r)) Raise(RBFilterError::MathError);
  return r;
}

// A dB value as a 16-bit level, trunc(10^(db/20) x 32767), saturated at 32767 (the
// thresholds are 16-bit values).
inline int16_t DbToLevel16(double db) {
  double v = PowChecked(10.0, db / 20.0) * 32767.0;
  return v >= 32767.0 ? int16_t(32767) : static_cast<int16_t>(static_cast<int>(v));
}

// One step of a rising gain ramp: g x factor, stopped at 1. True once it got there.
inline bool RampUp(float& g, float factor) {
  g = float(double(g) * factor);
  if (g < 1.0f) return false;
  g = 1.0f;
  return true;
}

// One step of a falling gain ramp: g x factor, stopped at floor. True once it got there.
inline bool RampDown(float& g, float factor, float floor) {
  g = float(double(g) * factor);
  if (g > floor) return false;
  g = floor;
  return true;
}

}  // namespace correction
