// The recorder on the simulated capture device: the file it writes, the budget with
// and without limit mode, lead-in silencing, pausing, taking buffers back, and every
// failure with its code, its box and its log text.

#include <gtest/gtest.h>

#include "audio/rec_wave_file_operation.h"
#include "audio_fixture.h"
#include "base/result_code.h"
#include "platform/sim/sim_capture_device.h"

using audio::c_rec_wave_file_operation;
using platform::SimFault;
using namespace testing_support;

namespace {

// Runs one recorder through takes in simulated time and compares the result codes, counters, file
// bytes and logged errors with what the input predicts. The base fixture feeds the device a ramp,
// so a sample's value tells where in the input it was captured. OpenTake opens the file and then
// the device, RecWave starts the take, and Feed passes finished buffers to Cont_RecWave_Set, which
// stores and requeues them. Finish stops before it closes the device and the file, and the samples
// are read back only afterwards. The failure table at the end repeats these steps on a new fixture
// for each case.
class RecorderTest : public AudioTest {
 public:
  // The ramp holds 88200 samples, 40 buffers of 2205, and the longest take here uses 25, so the
  // input never runs out. The check is an EXPECT because gtest's ASSERT macros return from the
  // function and cannot be used in a constructor.
  RecorderTest() : AudioTest(Ramp(22050 * 4)), rec(services.reporter, sim) {
    EXPECT_EQ(rec.Rec_Init(), 0);
  }
  void OpenTake() {
    ASSERT_EQ(rec.WaveFile_Open(take), 0);
    ASSERT_EQ(rec.WaveInDevice_Query(platform::kDefaultDevice), 0);
    ASSERT_EQ(rec.WaveInDevice_Open(platform::kDefaultDevice, &queue), 0);
  }
  // Hands n buffers to the recorder as they come; the results in order.
  std::vector<base::ResultCode> Feed(int n, uint32_t leadIn = 0,
                                     std::vector<int32_t>* passed = nullptr) {
    std::vector<base::ResultCode> results;
    for (int i = 0; i < n; ++i) {
      // A round that delivers no event adds no result, so the vector can be shorter than n;
      // comparing it with a vector of n entries also checks that each buffer arrived.
      for (auto& e : Deliver(1)) {
        uint32_t bytes = 0;
        int32_t p = 0;
        results.push_back(rec.Cont_RecWave_Set(e.device, e.header, bytes, p, leadIn));
        if (passed) passed->push_back(p);
      }
    }
    return results;
  }
  // Call this after the file is closed. The first 44 bytes are the header, and substr throws if
  // the file is shorter than that.
  std::vector<int16_t> TakeSamples() {
    std::string file = ReadFile(take);
    return AsSamples(file.substr(44));
  }
  void Finish() {
    uint32_t a, c;
    int32_t b;
    EXPECT_EQ(rec.RecWave_Stop(a, b, c), 0);
    EXPECT_EQ(rec.WaveInDevice_Close(), 0);
    EXPECT_EQ(rec.WaveFile_Close(), 0);
  }

  std::string take = dir.file("take.wav");
  // Built after the base class and destroyed before it, so the reporter and the simulator it is
  // given outlive it.
  c_rec_wave_file_operation rec;
};

// A fresh recorder for each case of a table.
class RecorderProbe : public RecorderTest {
  // gtest declares TestBody pure virtual; this empty body lets the failure table create fixtures
  // itself. The framework does not run such objects, so only their constructor and destructor do
  // any setup or cleanup.
  void TestBody() override {}
};

TEST_F(RecorderTest, OpenThenCloseIsTheEmpty44ByteFile) {
  ASSERT_EQ(rec.WaveFile_Open(take), 0);
  EXPECT_EQ(rec.m_DataOffset, 44u);
  ASSERT_EQ(rec.WaveFile_Close(), 0);
  EXPECT_EQ(ReadFile(take), RecordingWav({}));
  EXPECT_EQ(rec.WaveFile_Close(), 0);  // nothing open: succeeds at once
}

TEST_F(RecorderTest, ATakeIsStoredAsCapturedAndTheFileIsFinished) {
  OpenTake();
  ASSERT_EQ(rec.RecWave(0xFFFFFFFF, 0, 1), 0);
  EXPECT_EQ(rec.Get_RecWave_Status(), base::kRcRecording);
  // 25 buffers are more than the ten in the queue, so this passes only if finished buffers are
  // requeued.
  EXPECT_EQ(Feed(25), std::vector<base::ResultCode>(25, 0));
  Finish();
  const std::vector<int16_t> want = Ramp(22050 * 4);
  EXPECT_EQ(ReadFile(take),
            RecordingWav(std::vector<int16_t>(want.begin(), want.begin() + 25 * 2205)));
}

// Lead-in is counted in buffers written, not captured. Captured buffers 1, 2, 5, 6 and 7 reach the
// file; the first three of these are silenced, so the sound starts at got[3 * 2205], which is
// input[5 * 2205].
TEST_F(RecorderTest, LeadInBuffersAreSilencedOnceEvenAcrossAPause) {
  OpenTake();
  ASSERT_EQ(rec.RecWave(0xFFFFFFFF, 0, 1), 0);
  Feed(2, 3);
  rec.Set_RecWrite(0);
  Feed(2, 3);  // paused: circulating, nothing written
  rec.Set_RecWrite(1);
  Feed(3, 3);
  Finish();
  const std::vector<int16_t> got = TakeSamples();
  const std::vector<int16_t> input = Ramp(22050 * 4);
  ASSERT_EQ(got.size(), 5u * 2205);
  for (size_t i = 0; i < 3 * 2205; ++i) ASSERT_EQ(got[i], 0) << i;
  // The fourth buffer written is the seventh captured, as captured.
  for (size_t i = 0; i < 2 * 2205; ++i) ASSERT_EQ(got[3 * 2205 + i], input[5 * 2205 + i]) << i;
}

TEST_F(RecorderTest, LimitModeNeverWritesPastTheBudget) {
  OpenTake();
  ASSERT_EQ(rec.RecWave(10000, 1, 1), 0);
  // The budget of 10000 bytes splits into 4410 + 4410 + 1180: the third buffer is cut short yet
  // still returns 0, and only the fourth, with nothing left to write, reports the end.
  EXPECT_EQ(Feed(4), (std::vector<base::ResultCode>{0, 0, 0, base::kRcRecEnd}));
  EXPECT_EQ(rec.Get_WrittenBytes(), 10000u);
  EXPECT_EQ(sim.capture()->queued(), 9u);  // the buffer that ended the take stays out
  Finish();
  EXPECT_EQ(ReadFile(take).size(), 44u + 4410 + 4410 + 1180);
}

TEST_F(RecorderTest, WithoutLimitWholeBuffersAreStoredAndPassingTheBudgetIsReported) {
  OpenTake();
  ASSERT_EQ(rec.RecWave(8000, 0, 1), 0);
  std::vector<int32_t> passed;
  EXPECT_EQ(Feed(3, 0, &passed), std::vector<base::ResultCode>(3, 0));
  // The totals after each buffer are 4410, 8820 and 13230 bytes; the second is the first above
  // 8000, and the flag stays set from then on.
  EXPECT_EQ(passed, (std::vector<int32_t>{0, 1, 1}));
  Finish();
  EXPECT_EQ(ReadFile(take).size(), 44u + 3 * 4410);
}

TEST_F(RecorderTest, StopTakesEveryBufferBackAndLateNotificationsAreRefused) {
  OpenTake();
  ASSERT_EQ(rec.RecWave(0xFFFFFFFF, 0, 1), 0);
  Feed(2);
  sim.runFor(50'000'000);  // halfway through the next buffer
  // Nonzero start values show that the stop itself clears bytes and passed.
  uint32_t bytes = 1, count = 0;
  int32_t passed = 1;
  ASSERT_EQ(rec.RecWave_Stop(bytes, passed, count), 0);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(passed, 0);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(rec.Get_RecWave_Status(), base::kRcRecEnd);
  std::vector<platform::DeviceEvent> late = Drain();
  ASSERT_EQ(late.size(), 10u);  // the partial buffer of stop, then the rest from reset
  // 50 ms at 22050 Hz is 1102.5 samples; only whole ones count, so 1102 samples or 2204 bytes.
  // This partial buffer is refused below and never reaches the file.
  EXPECT_EQ(late[0].header->bytesRecorded, 2204u);
  for (auto& e : late) {
    uint32_t b;
    int32_t p;
    EXPECT_EQ(rec.Cont_RecWave_Set(e.device, e.header, b, p, 0), base::kRcBufferNotDone);
  }
  EXPECT_EQ(rec.WaveInDevice_Close(), 0);
  EXPECT_EQ(rec.WaveFile_Close(), 0);
  EXPECT_EQ(ReadFile(take).size(), 44u + 2 * 4410);
}

TEST_F(RecorderTest, ANotificationForABufferNotDoneChangesNothing) {
  OpenTake();
  ASSERT_EQ(rec.RecWave(0xFFFFFFFF, 0, 1), 0);
  uint32_t bytes = 7;
  int32_t passed = 7;
  // Header 0 is still queued and not filled. The refusal clears both outputs, but the queue count
  // and the written bytes must stay as they were.
  EXPECT_EQ(rec.Cont_RecWave_Set(nullptr, rec.m_pHdr[0], bytes, passed, 0), base::kRcBufferNotDone);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(passed, 0);
  EXPECT_EQ(rec.m_QueuedCount, 10);
  EXPECT_EQ(rec.Get_WrittenBytes(), 0u);
  Finish();
}

TEST_F(RecorderTest, ClosedDeviceQueuesNothingAndStatusesAnswer) {
  EXPECT_EQ(rec.Get_InDevice_Status(), base::kRcRecNotOpen);
  EXPECT_EQ(rec.RecWave(1000, 1, 1), 0);
  EXPECT_EQ(rec.m_QueuedCount, 0);
  uint32_t a = 5, c = 0;
  int32_t b = 5;
  EXPECT_EQ(rec.RecWave_Stop(a, b, c), 0);
  // The stop reports ten buffers although none was queued, so this count does not tell how many
  // were recording.
  EXPECT_EQ(c, 10u);
  ASSERT_EQ(rec.WaveInDevice_Open(platform::kDefaultDevice, &queue), 0);
  EXPECT_EQ(rec.Get_InDevice_Status(), base::kRcRecDeviceOpen);
  EXPECT_EQ(rec.WaveInDevice_Close(), 0);
}

TEST_F(RecorderTest, ChunkReconfigSizesTheDataToEverythingBehindTheHeader) {
  ASSERT_EQ(rec.WaveFile_Open(take), 0);
  platform::RiffFile* f = nullptr;
  ASSERT_EQ(rec.Get_FileHandle(f), 0);
  const std::vector<int16_t> s = Ramp(3000);
  // Writing through the handle bypasses the recorder's own accounting, so the 6000 bytes can only
  // be found from the file itself.
  ASSERT_EQ(f->write(s.data(), 6000), 6000);
  rec.m_DataChunk = {};  // records that no longer describe the file
  ASSERT_EQ(rec.Chunk_Reconfig(), 0);
  EXPECT_EQ(f->tell(), 44);
  ASSERT_EQ(rec.WaveFile_Close(), 0);
  EXPECT_EQ(ReadFile(take), RecordingWav(s));
}

// Each failure point: what fails, the code, and the log text (the box shows the
// code's message).
TEST(RecorderFailures, LogTheirTextAndShowTheirCode) {
  struct Case {
    const char* name;
    std::function<base::ResultCode(RecorderTest&)> run;
    base::ResultCode code;
    const char* logged;
  };
  // Faults are armed after this returns; armed earlier, they would hit the first prepare or queue
  // call in RecWave instead of the requeue.
  auto started = [](RecorderTest& t) {
    t.OpenTake();
    return t.rec.RecWave(0xFFFFFFFF, 0, 1);
  };
  auto contSet = [](RecorderTest& t) {
    std::vector<base::ResultCode> r = t.Feed(1);
    // Keeps r[0] from being read when no buffer was delivered.
    return r.empty() ? -1 : r[0];
  };
  Case cases[] = {
      {"open twice",
       [](RecorderTest& t) {
         t.rec.WaveFile_Open(t.take);
         return t.rec.WaveFile_Open(t.take);
       },
       base::kRcFileAlreadyOpen, "ファイルハンドラ設定済エラー"},
      {"empty path", [](RecorderTest& t) { return t.rec.WaveFile_Open(""); }, base::kRcFileName,
       "Waveファイルパスエラー"},
      {"no folder",
       [](RecorderTest& t) { return t.rec.WaveFile_Open(t.dir.file("none/take.wav")); },
       base::kRcWaveOpen, "Waveファイルオープンエラー"},
      {"query",
       [](RecorderTest& t) {
         t.sim.failNext(SimFault::QueryCapture);
         return t.rec.WaveInDevice_Query(-1);
       },
       base::kRcRecQuery, "WaveInデバイスオープンエラー"},
      {"device open twice",
       [](RecorderTest& t) {
         t.rec.WaveInDevice_Open(-1, &t.queue);
         return t.rec.WaveInDevice_Open(-1, &t.queue);
       },
       base::kRcRecAlreadyOpen, "WaveInデバイス準備済エラー"},
      {"device open",
       [](RecorderTest& t) {
         t.sim.failNext(SimFault::OpenCapture);
         return t.rec.WaveInDevice_Open(-1, &t.queue);
       },
       base::kRcRecOpen, "WaveInデバイスオープンエラー"},
      {"prepare",
       [=](RecorderTest& t) {
         t.OpenTake();
         t.sim.failNext(SimFault::CapturePrepare);
         return t.rec.RecWave(100, 0, 1);
       },
       base::kRcRecPrepare, "録音デバイスバッファ登録準備エラー"},
      {"queue",
       [=](RecorderTest& t) {
         t.OpenTake();
         t.sim.failNext(SimFault::CaptureQueue);
         return t.rec.RecWave(100, 0, 1);
       },
       base::kRcRecQueue, "録音デバイスバッファ登録エラー"},
      {"requeue unprepare",
       [=](RecorderTest& t) {
         started(t);
         // Unprepare and prepare failures during a requeue share one code, so only the log text
         // tells them apart. The same unprepare fault at stop has its own code.
         t.sim.failNext(SimFault::CaptureUnprepare);
         return contSet(t);
       },
       base::kRcRecPrepare, "録音デバイスバッファ解放エラー"},
      {"requeue prepare",
       [=](RecorderTest& t) {
         started(t);
         t.sim.failNext(SimFault::CapturePrepare);
         return contSet(t);
       },
       base::kRcRecPrepare, "録音デバイスバッファ登録準備エラー"},
      {"requeue queue",
       [=](RecorderTest& t) {
         started(t);
         t.sim.failNext(SimFault::CaptureQueue);
         return contSet(t);
       },
       base::kRcRecQueue, "録音デバイスバッファ登録エラー"},
      {"no buffer queued",
       [=](RecorderTest& t) {
         started(t);
         // The device still holds its buffers; clearing the recorder's counter alone is enough to
         // trigger the error.
         t.rec.m_QueuedCount = 0;
         return contSet(t);
       },
       base::kRcNoQueuedBuffer, "準備済バッファなしエラー"},
      {"write",
       [=](RecorderTest& t) {
         started(t);
         platform::RiffFile* f;
         t.rec.Get_FileHandle(f);
         // Closes the file underneath the recorder, which still holds the handle, so the next
         // write fails.
         f->close();
         return contSet(t);
       },
       base::kRcWaveWrite, "Waveファイル書込みエラー"},
      {"stop",
       [=](RecorderTest& t) {
         started(t);
         t.sim.failNext(SimFault::CaptureStop);
         uint32_t a, c;
         int32_t b;
         return t.rec.RecWave_Stop(a, b, c);
       },
       base::kRcRecStop, "録音停止エラー"},
      {"reset",
       [=](RecorderTest& t) {
         started(t);
         t.sim.failNext(SimFault::CaptureReset);
         uint32_t a, c;
         int32_t b;
         return t.rec.RecWave_Stop(a, b, c);
       },
       base::kRcRecStop, "録音デバイス停止エラー"},
      {"unprepare at stop",
       [=](RecorderTest& t) {
         started(t);
         t.sim.failNext(SimFault::CaptureUnprepare);
         uint32_t a, c;
         int32_t b;
         return t.rec.RecWave_Stop(a, b, c);
       },
       base::kRcRecUnprepare, "録音デバイスバッファ解放エラー"},
      {"device close",
       [](RecorderTest& t) {
         t.rec.WaveInDevice_Open(-1, &t.queue);
         t.sim.failNext(SimFault::CaptureClose);
         return t.rec.WaveInDevice_Close();
       },
       base::kRcRecClose, "WaveInデバイスクローズエラー"},
  };
  for (Case& c : cases) {
    // A new fixture for each case, because a failed call leaves devices, files and log entries
    // behind that would affect the next one.
    auto t = std::make_unique<RecorderProbe>();
    // The answer must be queued before the run, since the box appears during it; pending() at 0
    // afterwards proves it was shown.
    t->services.prompter.expect(std::string(base::ResultMessage(c.code)), platform::Answer::Ok);
    EXPECT_EQ(c.run(*t), c.code) << c.name;
    EXPECT_EQ(t->services.prompter.pending(), 0u) << c.name;
    // Compares the whole list, so a second logged error fails the case too. As an ASSERT it also
    // ends the table at the first mismatch.
    ASSERT_EQ(t->LoggedErrors(), std::vector<std::string>{c.logged}) << c.name;
    if (std::string(c.name) == "device close") {
      EXPECT_EQ(t->rec.Get_InDevice_Status(), base::kRcRecNotOpen);  // forgotten all the same
    }
  }
}

}  // namespace
