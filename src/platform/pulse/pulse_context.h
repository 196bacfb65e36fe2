#pragma once
// PulseContext: one connection to the PulseAudio server: a pa_threaded_mainloop
// with one pa_context, connected on first use (no autospawn; $PULSE_SERVER or the
// user's default server). The mainloop thread runs every stream callback with the
// mainloop lock held; engine-thread code takes the same lock (Lock) around every
// call into libpulse, so the lock also guards the devices' queues.
//
// Made and destroyed on the engine thread; the streams on it must be gone first.

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <string>

#include "platform/pcm_format.h"

namespace platform {

class PulseContext {
 public:
  explicit PulseContext(std::string clientName);
  ~PulseContext();
  PulseContext(const PulseContext&) = delete;
  PulseContext& operator=(const PulseContext&) = delete;

  // The mainloop lock for engine-thread code (never taken inside a callback).
  class Lock {
   public:
    explicit Lock(PulseContext& c) : loop_(c.loop_) {
      if (loop_) pa_threaded_mainloop_lock(loop_);
    }
    ~Lock() {
      if (loop_) pa_threaded_mainloop_unlock(loop_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // Connects when not connected (again after the server went away). True when the
  // context is ready. Call with the lock held.
  bool connect();
  bool ready() const;
  pa_context* context() const { return context_; }
  pa_threaded_mainloop* loop() const { return loop_; }

  // With the lock held: waits for op to finish (it finishes early if the server goes
  // away) and unrefs it; false when op is null or was cancelled.
  bool wait(pa_operation* op);
  // With the lock held: waits until a stream being connected is ready; false when it
  // failed (the stream's state callback must call signal()).
  bool waitReady(pa_stream* stream);
  // Wakes wait() and connect(); for callbacks.
  void signal() { pa_threaded_mainloop_signal(loop_, 0); }

  // With the lock held: the names of the server's default sink and source ("" if none
  // or the server does not answer).
  bool defaultDevices(std::string& sink, std::string& source);

 private:
  static void StateCallback(pa_context* c, void* self);

  std::string clientName_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

// The libpulse sample format of a device format; false for one it cannot take.
bool ToPulseSample(const PcmFormat& format, pa_sample_spec& sample);

}  // namespace platform
