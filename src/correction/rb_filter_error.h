#pragma once
// RBFilterError: the result codes of the voice-correction filter. Components raise
// a value with Raise(); RBFilter's guard turns it back into the int its operations
// return. Plain values: safe on any thread.

namespace correction {

enum class RBFilterError : int {
  Success = 0,          // done
  InvalidArgument = 1,  // parameter out of range or bad buffer
  OutOfMemory = 2,      // no storage left
  InvalidState = 3,     // a component is absent or a ring is empty
  MathError = 4,        // logarithm or power outside its domain, or an overflow
  NotOpened = 5,        // the operation needs an open filter
  AlreadyOpened = 6,    // Open called twice
  AlreadyClosed = 7,    // the filter has been closed
  UnknownError = 8,     // any other failure (an invalid floating-point operation)
};

// Throws the value itself; only RBFilter's guard catches it.
[[noreturn]] inline void Raise(RBFilterError error) { throw error; }

}  // namespace correction
