#pragma once
// PeakEnvelope: a block-peak envelope that looks two blocks (550 samples) ahead.
// Each full block of B samples gives a breakpoint at its largest magnitude; the
// envelope interpolates linearly between breakpoints. Owns its block buffer; one
// instance is shared by the Leveler (which feeds it) and the PeakLimiter (which
// reads it). Engine thread only.

#include <cstdint>
#include <vector>

namespace correction {

class PeakEnvelope {
 public:
  static constexpr int kBlock = 275;
  static constexpr int kMaxBreakpointPosition = 2204;

  // A block of b samples; InvalidArgument outside 1..22050.
  explicit PeakEnvelope(int b = kBlock);
  // Takes s in and gives the envelope at the current position (0..32767).
  int16_t Process(int16_t s);
  // Block zeroed, breakpoints (0, 0.0), last output 0; the gain is kept.
  void Reset();
  // How far ahead the envelope looks: two blocks.
  int Lookahead() const { return 2 * block_length_; }
  // The gain the PeakLimiter applies to the envelope to predict the leveler's output.
  void SetGain(float gain) { gain_ = gain; }
  float Gain() const { return gain_; }
  // The value the last Process gave.
  int16_t LastOutput() const { return last_output_; }

 private:
  struct Breakpoint {
    int position = 0;    // in samples, relative to the current sample
    float level = 0.0f;  // 0..1 of full scale
  };
  // Moves the breakpoints on and places P2 at the full block's peak.
  void CloseBlock();
  // The envelope at position 0 on the line from a to c.
  static double Between(const Breakpoint& a, const Breakpoint& c);

  int block_length_;
  std::vector<int16_t> block_;
  int fill_ = 0;
  Breakpoint p0_, p1_, p2_;
  float gain_ = 1.0f;
  int16_t last_output_ = 0;
};

}  // namespace correction
