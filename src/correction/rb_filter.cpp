#include "correction/rb_filter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/peak_level.h"
#include "correction/gate.h"
#include "correction/leveler.h"
#include "correction/peak_envelope.h"
#include "correction/peak_limiter.h"
#include "correction/rb_filter_error.h"
#include "correction/sample_math.h"

namespace correction {
namespace {

using platform::WaveHeader;

// Runs body and turns whatever it raises into a result: an RBFilterError its value,
// exhausted memory OutOfMemory, anything else UnknownError.
template <class Body>
int Guard(Body&& body) noexcept {
  try {
    body();
    return int(RBFilterError::Success);
  } catch (RBFilterError error) {
    return int(error);
  } catch (const std::bad_alloc&) {
    return int(RBFilterError::OutOfMemory);
  } catch (...) {
    return int(RBFilterError::UnknownError);
  }
}

// The same for a getter: its value, or fallback on any failure.
template <class T, class Body>
T GuardValue(T fallback, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}

// Samples are read and written bytewise: a buffer need not be aligned.
inline int16_t LoadSample(const uint8_t* data, int i) {
  int16_t s;
  std::memcpy(&s, data + 2 * i, sizeof s);
  return s;
}
inline void StoreSample(uint8_t* data, int i, int16_t s) {
  std::memcpy(data + 2 * i, &s, sizeof s);
}

// Checks an input header (present, at most one buffer, even, data present) and gives
// its sample count.
int InputSamples(const WaveHeader* in) {
  if (in->bufferLength > RBFilter::kBufferBytes || in->bufferLength % 2 != 0)
    Raise(RBFilterError::InvalidArgument);
  if (in->bufferLength > 0 && in->data == nullptr) Raise(RBFilterError::InvalidArgument);
  return int(in->bufferLength / 2);
}

int CheckedInput(const WaveHeader* in) {
  if (in == nullptr) Raise(RBFilterError::InvalidArgument);
  return InputSamples(in);
}

// The buffer checks of Process and ProcessRange, in their order.
int CheckedBuffers(const WaveHeader* in, const WaveHeader* out) {
  if (in == nullptr || out == nullptr) Raise(RBFilterError::InvalidArgument);
  const int n = InputSamples(in);
  if (out->data == nullptr) Raise(RBFilterError::InvalidArgument);
  return n;
}

// A setter's argument within low..high (a NaN is not).
void RequireRange(double value, double low, double high) {
  if (!(value >= low && value <= high)) Raise(RBFilterError::InvalidArgument);
}

}  // namespace

RBFilter::RBFilter(platform::Registry& registry, const std::string& settingsKey)
    : store_(registry, settingsKey) {}

RBFilter::~RBFilter() = default;

void RBFilter::RequireOpen() const {
  if (!opened_) Raise(RBFilterError::NotOpened);
  if (closed_) Raise(RBFilterError::AlreadyClosed);
}

int RBFilter::SamplesToRun(int n) const {
  // Every buffer runs through as a full one, padded with zeros, so that the chain
  // always moves on by exactly one buffer and a short buffer comes out whole at the
  // next call; the empty buffer runs out what the previous one left inside.
  return n > 0 ? kBufferSamples : pending_;
}

void RBFilter::SetPending(int n) {
  if (n < 0 || n > kBufferSamples) Raise(RBFilterError::InvalidArgument);
  pending_ = n;
}

template <class T>
T& RBFilter::Need(const std::unique_ptr<T>& component) const {
  if (!component) Raise(RBFilterError::InvalidState);
  return *component;
}

int RBFilter::Open() {
  return Guard([&] {
    if (closed_) Raise(RBFilterError::AlreadyClosed);
    if (opened_) Raise(RBFilterError::AlreadyOpened);
    // What a failed earlier attempt left, dependants first.
    limiter_.reset();
    leveler_.reset();
    envelope_.reset();
    gate_.reset();
    gate_ = std::make_unique<Gate>();
    envelope_ = std::make_unique<PeakEnvelope>(PeakEnvelope::kBlock);
    envelope_->SetGain(1.0f);
    leveler_ = std::make_unique<Leveler>(*envelope_);
    limiter_ = std::make_unique<PeakLimiter>(*envelope_);
    output_delay_.Resize(kBufferSamples - envelope_->Lookahead() - gate_->Lookahead());
    std::optional<std::vector<float>> history;
    try {
      history = store_.LoadDCHistory();
    } catch (...) {
      history.reset();  // an unreadable store leaves the history empty
    }
    if (history) leveler_->LoadHistory(*history);
    silence_.fill(0);
    pending_ = 0;
    opened_ = true;
  });
}

int RBFilter::Close() {
  return Guard([&] {
    if (!opened_) Raise(RBFilterError::NotOpened);
    if (closed_) Raise(RBFilterError::AlreadyClosed);
    if (leveler_) {
      try {
        store_.SaveDCHistory(leveler_->HistoryCopy());
      } catch (...) {
        // The history is lost for the next run; the close goes on.
      }
    }
    gate_.reset();
    limiter_.reset();
    leveler_.reset();
    envelope_.reset();
    closed_ = true;
  });
}

int RBFilter::Process(const WaveHeader* in, WaveHeader* out, int& peakDb) {
  return Guard([&] {
    RequireOpen();
    const int n = CheckedBuffers(in, out);
    Gate& gate = Need(gate_);
    Leveler& leveler = Need(leveler_);
    PeakLimiter& limiter = Need(limiter_);
    const int count = SamplesToRun(n);
    // The input, padded with zeros, is taken in before the output is written: the
    // two may be the same area.
    int16_t* samples = samples_.data();
    if (n > 0) std::memcpy(samples, in->data, size_t(n) * 2);
    std::fill(samples + n, samples + count, int16_t(0));
    out->bufferLength = uint32_t(pending_) * 2;
    SetPending(n);
    // Stage by stage over the buffer: the limiter reads only the envelope's output
    // after each sample, which the leveler records, so this is the same as taking
    // each sample through all three stages in turn.
    gate.ProcessBlock(samples, count);
    leveler.ProcessBlock(samples, levels_.data(), envelope_levels_.data(), count);
    limiter.ProcessBlock(levels_.data(), envelope_levels_.data(), count);
    uint8_t* data = out->data;
    int mn = 0, mx = 0;
    for (int i = 0; i < count; ++i) {
      const int16_t y = output_delay_.Exchange(ToSample(levels_[size_t(i)]));
      StoreSample(data, i, y);
      mn = std::min(mn, int(y));
      mx = std::max(mx, int(y));
    }
    peakDb = base::PeakLevelDb(mn, mx);
    if (n == 0) Reset();
  });
}

int RBFilter::ProcessRange(const WaveHeader* in, WaveHeader* out, float gain, int mode) {
  return Guard([&] {
    RequireOpen();
    const int n = CheckedBuffers(in, out);
    const int count = std::max(pending_, n);  // undelayed: no need to run a full buffer
    const uint8_t* source = in->data;
    out->bufferLength = uint32_t(pending_) * 2;
    SetPending(n);
    uint8_t* data = out->data;
    if (n > 0) std::memmove(data, source, size_t(n) * 2);
    std::memset(data + 2 * n, 0, size_t(count - n) * 2);
    for (int i = 0; i < count; ++i) {
      double value = 0.0;
      if (mode == kRangeGain)
        value = double(LoadSample(data, i)) * double(gain);
      else if (mode == kRangeSilence)
        value = silence_[size_t(i)];
      StoreSample(data, i, ToSample(value));
    }
    if (n == 0) Reset();
  });
}

int RBFilter::MeasureNoise(const WaveHeader* in) {
  return Guard([&] {
    RequireOpen();
    const int n = CheckedInput(in);
    Gate& gate = Need(gate_);
    Leveler& leveler = Need(leveler_);
    for (int i = 0; i < n; ++i) gate.AddNoise(LoadSample(in->data, i));
    leveler.SetNoiseLevel(gate.ThresholdDb());
  });
}

int RBFilter::MeasureSpeech(const WaveHeader* in) {
  return Guard([&] {
    RequireOpen();
    const int n = CheckedInput(in);
    Leveler& leveler = Need(leveler_);
    for (int i = 0; i < n; ++i) leveler.Measure(LoadSample(in->data, i));
  });
}

double RBFilter::GetNoiseThresholdDb() {
  return GuardValue(0.0, [&] {
    RequireOpen();
    return Need(gate_).ThresholdDb();
  });
}

int RBFilter::ClearDCHistory() {
  return Guard([&] {
    RequireOpen();
    Need(leveler_).LoadHistory({});
  });
}

bool RBFilter::HasFullDCHistory() {
  return GuardValue(false, [&] {
    RequireOpen();
    return Need(leveler_).HistoryFull();
  });
}

int RBFilter::GetDCHistoryCount() {
  return GuardValue(0, [&] {
    RequireOpen();
    return Need(leveler_).HistoryCount();
  });
}

int RBFilter::SetTarget(double db) {
  return Guard([&] {
    RequireRange(db, -90.0, 0.0);
    RequireOpen();
    Leveler& leveler = Need(leveler_);
    PeakLimiter& limiter = Need(limiter_);
    leveler.SetTarget(db);
    limiter.SetTarget(db);
  });
}

int RBFilter::SetNoiseGate(double percent) {
  return Guard([&] {
    RequireRange(percent, 0.0, 100.0);
    RequireOpen();
    Need(gate_).SetDepth(percent);
  });
}

int RBFilter::SetDynamics(double percent) {
  return Guard([&] {
    RequireRange(percent, 0.0, 200.0);
    RequireOpen();
    Need(leveler_).SetDynamics(percent);
  });
}

int RBFilter::SetLimiter(double percent) {
  return Guard([&] {
    RequireRange(percent, 0.0, 100.0);
    RequireOpen();
    Need(limiter_).SetDepth(percent);
  });
}

void RBFilter::ClearNoiseMeasurement() {
  if (opened_ && !closed_ && gate_) gate_->ClearNoise();
}

double RBFilter::GetDCHistoryMean() {
  if (opened_ && !closed_ && leveler_) return leveler_->HistoryMean();
  return 0.0;
}

void RBFilter::CaptureSilence(const WaveHeader* in) {
  if (in == nullptr || in->data == nullptr) return;
  const size_t n = std::min<size_t>(in->bufferLength / 2, silence_.size());
  std::memcpy(silence_.data(), in->data, n * 2);
}

void RBFilter::Reset() {
  Need(gate_).Reset();
  Need(envelope_).Reset();
  Need(leveler_).Reset();
  Need(limiter_).Reset();
  output_delay_.Clear();
}

}  // namespace correction
