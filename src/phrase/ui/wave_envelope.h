#pragma once
// CWaveEnvelope: the per-column envelope of a WAV file that the waveform draws from:
// one (max, min) pair of 16-bit samples per column of columnBytes bytes (0.1 s), the
// max the largest sample >= 0 (0 if none), the min the smallest sample <= 0 (0 if
// none), and the largest sample magnitude of everything read (0..32768). Four bytes
// per column, so an hour of the recording format costs 144 KB.
//
// Owns the envelope only; the file is open only inside Load, which reads the data
// chunk front to back in large blocks. Owned by CWaveformCtrl and lives as long as
// its waveform. Any thread, one at a time (the GUI thread in the studio).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace phrase {

class CWaveEnvelope {
 public:
  // Reads `columns` whole columns of `columnBytes` bytes from the data chunk of the
  // WAV file at path (found by chunk descent). False, with the envelope empty, when
  // the file cannot be opened or parsed or holds fewer bytes than asked for.
  bool Load(const std::string& path, uint32_t columnBytes, int32_t columns);
  void Clear();

  int32_t Columns() const { return int32_t(pairs_.size() / 2); }
  int16_t Max(int32_t column) const { return pairs_[size_t(column) * 2]; }
  int16_t Min(int32_t column) const { return pairs_[size_t(column) * 2 + 1]; }
  // Largest sample magnitude read: the larger of the largest sample and the negated
  // smallest (a sample of -32768 gives 32768).
  int32_t PeakAbs() const { return peakAbs_; }
  // Bytes held for the envelope.
  size_t MemoryBytes() const { return pairs_.capacity() * sizeof(int16_t); }

 private:
  std::vector<int16_t> pairs_;  // max, min of column 0, max, min of column 1, ...
  int32_t peakAbs_ = 0;
};

}  // namespace phrase
