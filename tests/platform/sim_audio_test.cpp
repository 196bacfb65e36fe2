// The simulated devices: the manual clock posts exactly what real devices would, in
// their order; stop, reset and pause behave as the engine expects of a device; lost
// input is reported; the real-time clock paces itself; the plain event queue.

#include <gtest/gtest.h>

#include <thread>

#include "platform/event_queue.h"
#include "platform/sim/generator_source.h"
#include "platform/sim/samples_source.h"
#include "platform/sim/sim_audio_system.h"
#include "platform/sim/sim_capture_device.h"
#include "platform/sim/sim_playback_device.h"

using namespace platform;

namespace {

// The simulated clock counts in nanoseconds; this is one millisecond.
constexpr int64_t kMs = 1'000'000;
// 16-bit mono at 22050 Hz takes 44100 bytes a second, so the default 4410-byte buffer holds 2205
// samples and lasts 100 ms. Most of the expected times below rest on that.
const PcmFormat kMono22{1, 1, 22050, 44100, 2, 16};

// Owns the sample memory and the headers that point into it. Neither vector may be resized after
// construction: devices keep using the header addresses, and the tests compare events against
// them.
struct Buffers {
  explicit Buffers(int n, uint32_t length = 4410)
      : data(size_t(n), std::vector<uint8_t>(length)), headers(size_t(n)) {
    for (size_t i = 0; i < headers.size(); ++i) {
      headers[i].data = data[i].data();
      headers[i].bufferLength = length;
    }
  }
  std::vector<std::vector<uint8_t>> data;
  std::vector<WaveHeader> headers;
};

// ASSERT_EQ returns from the function it stands in, so a failure here ends this helper but not the
// test that called it.
void PrepareAndQueue(CaptureDevice& d, Buffers& b) {
  for (auto& h : b.headers) {
    ASSERT_EQ(d.prepare(h), kAudioOk);
    ASSERT_EQ(d.queue(h), kAudioOk);
  }
}
void PrepareAndQueue(PlaybackDevice& d, Buffers& b) {
  for (auto& h : b.headers) {
    ASSERT_EQ(d.prepare(h), kAudioOk);
    ASSERT_EQ(d.write(h), kAudioOk);
  }
}

// Empties the queue without waiting and keeps the order of posting. A second call therefore shows
// just what was posted since the first.
std::vector<DeviceEvent> Drain(EventQueue& q) {
  std::vector<DeviceEvent> events;
  DeviceEvent e;
  while (q.pop(e)) events.push_back(e);
  return events;
}

// Each sample holds its own position in the input, so the first sample of a buffer tells where
// that buffer was taken from. The remainder keeps the value inside int16_t; positions from 32000
// on start again at 0.
std::vector<int16_t> Counting(size_t n) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = int16_t(i % 32000);
  return s;
}

SimAudioSystem::Options Input(std::vector<int16_t> samples) {
  SimAudioSystem::Options o;
  o.input = std::make_shared<SamplesSource>(std::move(samples));
  return o;
}

TEST(SimCapture, DeliverPostsExactlyNFullBuffersOfTheInputInOrder) {
  SimAudioSystem sim(Input(Counting(22050)));
  EventQueue q;
  std::unique_ptr<CaptureDevice> dev;
  ASSERT_EQ(sim.openCapture(kDefaultDevice, kMono22, &q, dev), kAudioOk);
  Buffers b(3);
  PrepareAndQueue(*dev, b);
  ASSERT_EQ(dev->start(), kAudioOk);
  // Moves the manual clock on until two buffers have been posted, and returns how many were.
  EXPECT_EQ(sim.deliver(2), 2);
  EXPECT_EQ(sim.now(), 200 * kMs);
  std::vector<DeviceEvent> e = Drain(q);
  ASSERT_EQ(e.size(), 2u);
  // The second buffer has to start at sample 2205, right after the last sample of the first, 2204.
  // That shows nothing is skipped or repeated between buffers.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(e[size_t(i)].header, &b.headers[size_t(i)]);
    EXPECT_EQ(e[size_t(i)].kind, DeviceEventKind::CaptureData);
    EXPECT_EQ(e[size_t(i)].device, dev->handle());
    EXPECT_EQ(e[size_t(i)].lostBytes, 0u);
    EXPECT_TRUE(IsPreparedAndDone(b.headers[size_t(i)]));
    EXPECT_FALSE(b.headers[size_t(i)].flags & kWhdrInQueue);
    EXPECT_EQ(b.headers[size_t(i)].bytesRecorded, 4410u);
    auto* s = reinterpret_cast<int16_t*>(b.headers[size_t(i)].data);
    EXPECT_EQ(s[0], i * 2205);
    EXPECT_EQ(s[2204], i * 2205 + 2204);
  }
  EXPECT_EQ(sim.deliver(5), 1);  // only one buffer left queued
  // Nothing is queued any more, but the device is still started; reset ends that before close.
  EXPECT_EQ(dev->reset(), kAudioOk);
  EXPECT_EQ(dev->close(), kAudioOk);
}

TEST(SimCapture, TimeWithNoBufferQueuedLosesItsInputAndSaysSo) {
  SimAudioSystem sim(Input(Counting(22050 * 4)));
  EventQueue q;
  std::unique_ptr<CaptureDevice> dev;
  ASSERT_EQ(sim.openCapture(kDefaultDevice, kMono22, &q, dev), kAudioOk);
  Buffers b(1);
  PrepareAndQueue(*dev, b);
  dev->start();
  EXPECT_EQ(sim.runFor(600 * kMs), 1);  // one buffer at 100 ms, then 0.5 s with none
  Drain(q);
  // The finished header goes through unprepare and prepare before it is queued again, as a client
  // would reuse it.
  ASSERT_EQ(dev->unprepare(b.headers[0]), kAudioOk);
  ASSERT_EQ(dev->prepare(b.headers[0]), kAudioOk);
  ASSERT_EQ(dev->queue(b.headers[0]), kAudioOk);
  EXPECT_EQ(sim.deliver(1), 1);
  std::vector<DeviceEvent> e = Drain(q);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].lostBytes, 22050u);  // 0.5 s of input
  // 2205 samples went into the first buffer and 11025 passed during the 0.5 s without one, so this
  // buffer starts at 13230. That is below 32000, so Counting has not wrapped.
  EXPECT_EQ(reinterpret_cast<int16_t*>(b.headers[0].data)[0], 2205 + 11025);
  // One gap is one overrun, although five buffers' worth of input passed in it.
  EXPECT_EQ(dev->stats().overruns, 1u);
  EXPECT_EQ(dev->stats().lostBytes, 22050u);
  dev->reset();
}

TEST(SimCapture, ADropoutOnPurposeSkipsInputAndIsReportedWithTheNextBuffer) {
  SimAudioSystem sim(Input(Counting(22050 * 2)));
  EventQueue q;
  std::unique_ptr<CaptureDevice> dev;
  ASSERT_EQ(sim.openCapture(kDefaultDevice, kMono22, &q, dev), kAudioOk);
  Buffers b(2);
  PrepareAndQueue(*dev, b);
  dev->start();
  // The amount is in bytes: 1000 bytes are 500 samples, which is why the first buffer starts at
  // sample 500.
  sim.capture()->dropNext(1000);
  sim.deliver(2);
  std::vector<DeviceEvent> e = Drain(q);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].lostBytes, 1000u);
  // The loss is reported once, with the first buffer after it, and not carried into later ones.
  EXPECT_EQ(e[1].lostBytes, 0u);
  EXPECT_EQ(reinterpret_cast<int16_t*>(b.headers[0].data)[0], 500);
  EXPECT_EQ(dev->stats().dropouts, 1u);
  dev->reset();
}

TEST(SimCapture, StopHandsBackTheBufferBeingFilledAndResetAllTheRest) {
  SimAudioSystem sim(Input(Counting(22050)));
  EventQueue q;
  std::unique_ptr<CaptureDevice> dev;
  ASSERT_EQ(sim.openCapture(kDefaultDevice, kMono22, &q, dev), kAudioOk);
  Buffers b(4);
  PrepareAndQueue(*dev, b);
  dev->start();
  // 100 ms fill the first buffer and the other 30 ms go into the second, so stop finds headers[1]
  // partly filled.
  sim.runFor(130 * kMs);
  Drain(q);
  ASSERT_EQ(dev->stop(), kAudioOk);
  std::vector<DeviceEvent> e = Drain(q);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].header, &b.headers[1]);
  // 30 ms at 22050 Hz are 661.5 samples; only the 661 whole ones count, which makes 1322 bytes.
  EXPECT_EQ(b.headers[1].bytesRecorded, 2u * 661);  // 30 ms
  // Stop handed back one buffer, but headers 2 and 3 are still queued. Until reset returns them,
  // the device refuses to close and they cannot be unprepared.
  EXPECT_EQ(dev->close(), kAudioStillPlaying);
  EXPECT_EQ(dev->unprepare(b.headers[2]), kAudioStillPlaying);
  ASSERT_EQ(dev->reset(), kAudioOk);
  e = Drain(q);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].header, &b.headers[2]);
  EXPECT_EQ(e[1].header, &b.headers[3]);
  EXPECT_TRUE(IsPreparedAndDone(b.headers[3]));
  EXPECT_EQ(dev->close(), kAudioOk);
}

TEST(SimCapture, RefusesAnUnpreparedOrQueuedHeaderAndOtherFormats) {
  SimAudioSystem sim;
  EventQueue q;
  std::unique_ptr<CaptureDevice> dev;
  PcmFormat stereo = kMono22;
  stereo.channels = 2, stereo.blockAlign = 4;
  EXPECT_EQ(sim.queryCapture(kDefaultDevice, stereo), kAudioBadFormat);
  EXPECT_EQ(sim.queryCapture(3, kMono22), kAudioBadDeviceId);
  ASSERT_EQ(sim.openCapture(kDefaultDevice, kMono22, &q, dev), kAudioOk);
  WaveHeader h;
  std::vector<uint8_t> data(4410);
  h.data = data.data(), h.bufferLength = 4410;
  EXPECT_EQ(dev->queue(h), kAudioUnprepared);
  dev->prepare(h);
  EXPECT_EQ(dev->queue(h), kAudioOk);
  // A header can be in the queue once. While it is there, preparing it again is refused as well.
  EXPECT_EQ(dev->queue(h), kAudioStillPlaying);
  EXPECT_EQ(dev->prepare(h), kAudioStillPlaying);
  // h and data are destroyed before dev, being declared after it, so the device has to give the
  // header back first. The same holds for the Buffers in the other tests.
  dev->reset();
}

TEST(SimClock, CaptureAndPlaybackInterleaveInTimeOrderPlaybackFirstOnATie) {
  SimAudioSystem sim(Input(Counting(22050)));
  EventQueue q;
  std::unique_ptr<CaptureDevice> in;
  std::unique_ptr<PlaybackDevice> out;
  PcmFormat line = kMono22;
  line.samplesPerSec = 44100;  // buffers of 4410 bytes last 50 ms
  ASSERT_EQ(sim.openCapture(kDefaultDevice, kMono22, &q, in), kAudioOk);
  ASSERT_EQ(sim.openPlayback(kDefaultDevice, line, &q, out), kAudioOk);
  // Four playback buffers of 50 ms and two of the three capture buffers fall within 200 ms, which
  // makes the six events asked for. The third capture buffer stays queued until the reset.
  Buffers cb(3), pb(4);
  PrepareAndQueue(*in, cb);
  in->start();
  PrepareAndQueue(*out, pb);
  EXPECT_EQ(sim.deliver(6), 6);
  std::vector<DeviceEvent> e = Drain(q);
  std::vector<DeviceEventKind> kinds;
  for (auto& x : e) kinds.push_back(x.kind);
  using K = DeviceEventKind;
  // 50 play, 100 play + capture (tie: playback first), 150 play, 200 play + capture
  EXPECT_EQ(kinds, (std::vector<K>{K::PlaybackDone, K::PlaybackDone, K::CaptureData,
                                   K::PlaybackDone, K::PlaybackDone, K::CaptureData}));
  EXPECT_EQ(sim.now(), 200 * kMs);
  in->reset();
  out->reset();
}

TEST(SimPlayback, PlaysInOrderAtItsPacePausesAndResetsMidBuffer) {
  SimAudioSystem sim;
  EventQueue q;
  std::unique_ptr<PlaybackDevice> out;
  ASSERT_EQ(sim.openPlayback(kDefaultDevice, kMono22, &q, out), kAudioOk);
  Buffers b(3);
  // Fills each buffer with its own number, so the played bytes show which buffer they came from.
  for (size_t i = 0; i < 3; ++i) std::fill(b.data[i].begin(), b.data[i].end(), uint8_t(i + 1));
  b.headers[1].bufferLength = 2940;  // a speed-changed block: 1470 samples, 66.7 ms
  PrepareAndQueue(*out, b);
  EXPECT_EQ(sim.deliver(1), 1);
  EXPECT_EQ(sim.now(), 100 * kMs);
  ASSERT_EQ(out->pause(), kAudioOk);
  // The clock still runs while the device is paused: it goes from 100 ms to 600 ms.
  EXPECT_EQ(sim.runFor(500 * kMs), 0);  // nothing plays while paused
  ASSERT_EQ(out->restart(), kAudioOk);
  EXPECT_EQ(sim.deliver(1), 1);
  // 1470 samples last 66666666.67 ns, and the end is rounded up to the next whole nanosecond.
  EXPECT_EQ(sim.now(), 600 * kMs + 66666667);
  sim.runFor(40 * kMs);  // 40 ms into the third buffer
  ASSERT_EQ(out->reset(), kAudioOk);
  // Two buffers that finished and the one that reset cut short: each comes back with an event.
  EXPECT_EQ(Drain(q).size(), 3u);
  std::vector<SimPlayed> played = sim.playedBuffers();
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[1].length, 2940u);
  EXPECT_FALSE(played[2].complete);
  // 40 ms at 22050 Hz are 882 samples, or 1764 of the buffer's 4410 bytes.
  EXPECT_EQ(played[2].playedBytes, 2u * 882);
  std::vector<uint8_t> bytes = sim.played();
  EXPECT_EQ(bytes.size(), 4410u + 2940 + 1764);
  // Index 7350 is the first byte after the first two buffers, so it has to carry the third
  // buffer's fill value.
  EXPECT_EQ(bytes[4410 + 2940], 3);
  EXPECT_EQ(out->close(), kAudioOk);
}

TEST(SimPlayback, FeedingADryDeviceLateCountsAnUnderrun) {
  SimAudioSystem sim;
  EventQueue q;
  std::unique_ptr<PlaybackDevice> out;
  ASSERT_EQ(sim.openPlayback(kDefaultDevice, kMono22, &q, out), kAudioOk);
  Buffers b(1);
  PrepareAndQueue(*out, b);
  sim.deliver(1);
  out->unprepare(b.headers[0]);
  out->prepare(b.headers[0]);
  out->write(b.headers[0]);  // at once: no gap
  sim.deliver(1);
  // The manual clock stands still between sim calls, so the rewrite came at the very moment the
  // device ran dry and leaves no gap.
  EXPECT_EQ(out->stats().underruns, 0u);
  sim.runFor(30 * kMs);
  out->unprepare(b.headers[0]);
  out->prepare(b.headers[0]);
  out->write(b.headers[0]);  // 30 ms late
  EXPECT_EQ(out->stats().underruns, 1u);
  out->reset();
}

TEST(SimClock, TheRealTimeClockPostsBuffersAsTheyFallDue) {
  SimAudioSystem::Options o;
  o.realTime = true;
  o.input = GeneratorSource::Tone(1000, 22050, 1000);
  SimAudioSystem sim(o);
  EventQueue q;
  std::unique_ptr<CaptureDevice> dev;
  ASSERT_EQ(sim.openCapture(kDefaultDevice, kMono22, &q, dev), kAudioOk);
  Buffers b(2);
  PrepareAndQueue(*dev, b);
  EXPECT_EQ(sim.deliver(1), 0);  // the manual step does nothing here
  dev->start();
  DeviceEvent e;
  // The ten seconds are only a ceiling, so a clock that has stopped fails the test instead of
  // hanging it. The buffer is due after 100 ms.
  ASSERT_TRUE(q.wait(e, std::chrono::seconds(10)));
  EXPECT_EQ(e.header, &b.headers[0]);
  // Only a lower bound is checked, because a busy machine may wake the threads late.
  EXPECT_GE(sim.now(), 100 * kMs);  // never before it is due
  ASSERT_TRUE(q.wait(e, std::chrono::seconds(10)));
  EXPECT_EQ(e.header, &b.headers[1]);
  EXPECT_GE(sim.now(), 200 * kMs);
  dev->reset();
  dev->close();
}

TEST(SimFaults, FailNextFailsExactlyThatManyCalls) {
  SimAudioSystem sim;
  sim.failNext(SimFault::QueryPlayback, 2);
  EXPECT_NE(sim.queryPlayback(kDefaultDevice, kMono22), kAudioOk);
  EXPECT_NE(sim.queryPlayback(kDefaultDevice, kMono22), kAudioOk);
  EXPECT_EQ(sim.queryPlayback(kDefaultDevice, kMono22), kAudioOk);
  // A count of -1 keeps the fault on for every call until a count of 0 takes it off.
  sim.failNext(SimFault::QueryPlayback, -1);
  for (int i = 0; i < 5; ++i) EXPECT_NE(sim.queryPlayback(kDefaultDevice, kMono22), kAudioOk);
  sim.failNext(SimFault::QueryPlayback, 0);
  EXPECT_EQ(sim.queryPlayback(kDefaultDevice, kMono22), kAudioOk);
}

TEST(EventQueue, KeepsOrderAcrossThreadsAndBeyondItsRing) {
  // A ring of four against 1000 events makes sure the part beyond the ring is used.
  EventQueue q(4);
  std::vector<WaveHeader> h(1000);
  std::thread producer([&] {
    for (auto& x : h) q.post({DeviceEventKind::PlaybackDone, nullptr, &x, 0});
  });
  // Nothing is taken out before the join, so post must not block on a full ring, or the producer
  // would never end.
  producer.join();
  EXPECT_EQ(q.size(), 1000u);
  DeviceEvent e;
  for (auto& x : h) {
    ASSERT_TRUE(q.wait(e, std::chrono::milliseconds(10)));
    ASSERT_EQ(e.header, &x);
  }
  // An empty queue gives false once the timeout has passed.
  EXPECT_FALSE(q.wait(e, std::chrono::milliseconds(1)));
}

}  // namespace
