/*
 * Keeps the server connection and turns libpulse's asynchronous replies into blocking calls. The
 * caller holds the mainloop lock and sleeps in pa_threaded_mainloop_wait, which releases the lock
 * meanwhile; a callback on the mainloop thread stores its result and calls signal(), and the
 * caller checks its condition again. connect() comes before anything that uses context_.
 */
#include "platform/pulse/pulse_context.h"

#include "platform/pcm_format.h"

namespace platform {
namespace {

// How long connect() waits for a server that accepted the socket but says nothing.
constexpr pa_usec_t kConnectTimeout = 3 * PA_USEC_PER_SEC;

// Lives on the stack of defaultDevices(), which stays in wait() until the operation has ended, so
// the callback's pointer remains valid.
struct ServerInfo {
  PulseContext* self;
  std::string sink, source;
  bool answered = false;
};

}  // namespace

// If the thread cannot start, loop_ stays null: Lock then does nothing and connect() returns
// false.
PulseContext::PulseContext(std::string clientName) : clientName_(std::move(clientName)) {
  loop_ = pa_threaded_mainloop_new();
  if (loop_ && pa_threaded_mainloop_start(loop_) < 0) {
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }
}

PulseContext::~PulseContext() {
  if (!loop_) return;
  {
    Lock lock(*this);
    if (context_) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
  }
  // Has to run after the Lock above is released: stopping joins the mainloop thread, which may
  // need the lock to finish.
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

bool PulseContext::ready() const {
  return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool PulseContext::connect() {
  if (!loop_) return false;
  if (ready()) return true;
  // A pa_context cannot be connected a second time, so a failed or unfinished one is replaced.
  if (context_) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName_.c_str());
  if (!context_) return false;
  pa_context_set_state_callback(context_, &PulseContext::StateCallback, this);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  const pa_usec_t deadline = pa_rtclock_now() + kConnectTimeout;
  bool timedOut = false;
  struct Timer {
    PulseContext* self;
    bool* flag;
  } timer{this, &timedOut};
  // Wakes the loop below when the server stays silent. The callback writes to locals of this
  // function, so the event is freed before returning.
  pa_time_event* te = pa_context_rttime_new(
      context_, deadline,
      [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* p) {
        auto* t = static_cast<Timer*>(p);
        *t->flag = true;
        t->self->signal();
      },
      &timer);
  // A signal may come from any callback, so each wake-up checks the state again.
  for (;;) {
    pa_context_state_t s = pa_context_get_state(context_);
    if (s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s) || timedOut) break;
    pa_threaded_mainloop_wait(loop_);
  }
  if (te) pa_threaded_mainloop_get_api(loop_)->time_free(te);
  // After a timeout this is false, and the unfinished context is left for the next connect() to
  // replace.
  return ready();
}

void PulseContext::StateCallback(pa_context*, void* self) {
  static_cast<PulseContext*>(self)->signal();
}

// The lock is released while sleeping, so stream callbacks may change device state before this
// returns. Must not be called from a callback, which would block the thread that has to deliver
// the answer.
bool PulseContext::wait(pa_operation* op) {
  if (!op) return false;
  // Operations issued without a callback of their own still wake the wait.
  pa_operation_set_state_callback(
      op, [](pa_operation*, void* self) { static_cast<PulseContext*>(self)->signal(); }, this);
  while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
  bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
  pa_operation_unref(op);
  return done;
}

bool PulseContext::waitReady(pa_stream* stream) {
  for (;;) {
    pa_stream_state_t s = pa_stream_get_state(stream);
    if (s == PA_STREAM_READY) return true;
    if (!PA_STREAM_IS_GOOD(s)) return false;
    pa_threaded_mainloop_wait(loop_);
  }
}

bool PulseContext::defaultDevices(std::string& sink, std::string& source) {
  sink.clear();
  source.clear();
  if (!connect()) return false;
  ServerInfo info{this, {}, {}};
  pa_operation* op = pa_context_get_server_info(
      context_,
      [](pa_context*, const pa_server_info* i, void* p) {
        auto* out = static_cast<ServerInfo*>(p);
        // A null i means the request failed. The names are copied because libpulse's structure is
        // valid only during the callback.
        if (i) {
          out->sink = i->default_sink_name ? i->default_sink_name : "";
          out->source = i->default_source_name ? i->default_source_name : "";
          out->answered = true;
        }
        out->self->signal();
      },
      &info);
  // True means the server answered; either name can still be empty, so callers check the one they
  // need.
  if (!wait(op) || !info.answered) return false;
  sink = info.sink;
  source = info.source;
  return true;
}

// Takes 8-bit unsigned and 16-bit little-endian samples only; 24 bits, for example, is refused.
// blockAlign must equal FrameBytes, since the devices count in bytes. The channel limit also keeps
// the later uint8_t cast from truncating.
bool ToPulseSample(const PcmFormat& format, pa_sample_spec& sample) {
  if (format.formatTag != 1 || format.channels < 1 || format.channels > PA_CHANNELS_MAX ||
      format.blockAlign != FrameBytes(format))
    return false;
  switch (format.bitsPerSample) {
    case 8:
      sample.format = PA_SAMPLE_U8;
      break;
    case 16:
      sample.format = PA_SAMPLE_S16LE;
      break;
    default:
      return false;
  }
  sample.rate = format.samplesPerSec;
  sample.channels = uint8_t(format.channels);
  return pa_sample_spec_valid(&sample) != 0;
}

}  // namespace platform
