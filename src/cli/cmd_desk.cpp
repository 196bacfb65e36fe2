// moriva-tool desk: the recording engine driven by commands on stdin, one per line,
// as the desk drives it: open a book file for recording and editing, then play,
// record, pause, mark, cut, undo... and print what the engine holds. With the
// simulated devices time only passes with `run`, so every run is exact. What the
// desk prints of the run comes from what it heard through its EngineListener, as
// the studio's view learns it.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_engine.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "base/wave_layout.h"
#include "cli/tool.h"
#include "cli/audio_session.h"
#include "platform/console/console_prompter.h"
#include "platform/posix/memory_registry.h"
#include "platform/sim/sim_capture_device.h"

namespace cli {
namespace {

using base::ResultCode;

// Caps a `run` given without a count, so that with the manual clock, where a notification is
// always to be had, the loop still ends. A count typed by the user may go up to 100 times this,
// 10,000,000.
constexpr int kRunLimit = 100000;

// What the desk heard from the engine (on this thread, from inside engine calls).
class DeskListener final : public audio::EngineListener {
 public:
  // Moves only the position and leaves the rest of the last heard state standing; RunStateChanged
  // replaces the whole of it.
  void PositionChanged(uint32_t position) override { run.m_CurPos = position; }
  void RunStateChanged(const base::RunState& state) override { run = state; }
  // The code passed in is dropped here, since Dispatch takes its result from what Handle returns.
  void RunEnded(base::ResultCode) override { ended = true; }
  void CheckpointMade() override { checkpoint = true; }

  base::RunState run;       // the run state as last heard
  bool ended = false;       // the run ended by itself (cleared by the desk)
  bool checkpoint = false;  // an undo checkpoint is to be shown (cleared by the desk)
};

// Holds references only, so the context, session, engine and listener must outlive it; DeskCommand
// declares them all before its Desk.
struct Desk {
  ToolContext& context;
  AudioSession& session;
  audio::c_audio_engine& engine;
  DeskListener& heard;
  std::string book;
  // Handed to the engine with every notification, not just at the start of a run.
  uint32_t leadIn = 0;
  // In milliseconds; 0 leaves the pause out.
  int checkpointPauseMs = 1000;

  std::FILE* out() { return context.out; }
  void Result(ResultCode r) { std::fprintf(out(), "result=%d\n", r); }

  // The next notification: the manual clock posts exactly one; real devices are
  // waited for (at most 2 s: nothing comes when no device runs).
  bool Next(platform::DeviceEvent& e) { return session.next(e, std::chrono::milliseconds(2000)); }

  // The flag is cleared first because the listener is called from inside Handle: if it is set
  // afterwards, this very notification ended the run. stopNow stays false when Handle fails, so
  // the caller reports that error instead of stopping normally.
  ResultCode Dispatch(const platform::DeviceEvent& e, bool& stopNow) {
    heard.ended = false;
    const ResultCode r = engine.Handle(e, leadIn).code;
    stopNow = r == base::kRcOk && heard.ended;
    return r;
  }

  // The undo checkpoint is shown for a moment after an update: the desk pauses.
  void ShowCheckpoint() {
    // The flag is cleared even when the pause is 0, so a checkpoint never carries over to a later
    // command. Several checkpoints within one command give a single pause.
    if (!heard.checkpoint) return;
    heard.checkpoint = false;
    if (checkpointPauseMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(checkpointPauseMs));
  }

  void PrintStop(double shift, int32_t recorded) {
    std::fprintf(out(), "shift=%.0f\nrecorded=%d\n", shift, recorded);
  }

  // Shared by the `stop` command and by a run that ends by itself. Only the shift and the recorded
  // amount are passed on; the other figures Stop delivers are dropped.
  ResultCode StopRun(double& shift, int32_t& recorded) {
    uint32_t bytes = 0, count = 0;
    int32_t passed = 0;
    return engine.manager.Stop(bytes, passed, count, shift, recorded);
  }

  // Handles up to limit notifications and prints one result line whichever way it leaves. With
  // `run 3` and a run that ends on the second notification, two are dispatched, the run is stopped
  // and the third is not fetched.
  void Run(long limit) {
    ResultCode r = base::kRcOk;
    for (long i = 0; i < limit; ++i) {
      platform::DeviceEvent e;
      // Running out of notifications is no error: r is still kRcOk here, as any other code has
      // already left the loop.
      if (!Next(e)) break;
      bool stopNow = false;
      r = Dispatch(e, stopNow);
      if (r != base::kRcOk) break;
      // A run that ended by itself still has to be stopped through the manager. The result printed
      // is then that of Stop, and the return skips the result line below the loop.
      if (stopNow) {
        double shift = 0;
        int32_t recorded = 0;
        r = StopRun(shift, recorded);
        Result(r);
        PrintStop(shift, recorded);
        return;
      }
    }
    Result(r);
  }

  // The run state comes from what the listener last heard, while the data length, phrases, marks
  // and beeps are asked of the engine at this moment.
  void Print() {
    auto& m = engine.manager;
    const base::RunState& run = heard.run;
    std::fprintf(out(), "mode=%d\nstate=%d\ncur=%u\nstart=%u\nin=%d\npaused=%d\ndata_length=%u\n",
                 run.m_Mode, run.m_State, run.m_CurPos, run.m_StartPos, run.m_InPos, run.m_Paused,
                 engine.player.Get_DataLength());
    // Joins the values with single spaces: 0 and 4410 give `phrases=0 4410`. An empty list still
    // prints its key, as `phrases=`, so the set of lines is the same each time.
    auto list = [&](const char* key, const std::vector<uint32_t>& v) {
      std::string line;
      for (uint32_t x : v) line += (line.empty() ? "" : " ") + std::to_string(x);
      std::fprintf(out(), "%s=%s\n", key, line.c_str());
    };
    std::vector<uint32_t> phrases, marks;
    engine.phrase.Get_Phrase_List(phrases);
    engine.phrase.Get_Mark_List(marks);
    list("phrases", phrases);
    list("marks", marks);
    list("beeps", m.BeepLog());
    // Emptied once printed, so each `print` lists only the beeps since the one before.
    m.BeepLog().clear();
  }

  // Opens the book for recording and editing and builds its phrase table.
  ResultCode Open(int32_t openMode) {
    // The phrase table is built only if the file opened; otherwise the code of File_Open is
    // returned. `undo` comes through here as well as the start of the desk.
    auto& m = engine.manager;
    if (ResultCode r = m.File_Open(book, openMode, platform::kDefaultDevice, &session.queue()))
      return r;
    uint16_t initial = 0;
    return engine.phrase.Set_AllPhrase_info(book, initial);
  }
};

// Reads a phrase number, or "-" for none, which becomes 0xFFFF. On false, no is left untouched.
bool ParsePhrase(const std::string& text, uint16_t& no) {
  if (text == "-") {
    no = 0xFFFF;
    return true;
  }
  // The range stops at 0xFFFE so that a typed 65535 is refused rather than taken for "-".
  auto v = ParseInteger(text, 0, 0xFFFE);
  if (!v) return false;
  no = uint16_t(*v);
  return true;
}

// Checks the options and the book before any device is opened, then sets up the engine and reads
// commands until stdin ends. An engine error in a command shows only in its result line; the exit
// status becomes 2 only when a line could not be read.
int DeskCommand(ToolContext& context, const std::vector<std::string>& argv) {
  const Command& self = Commands().at("desk");
  Args args(argv, {"input", "separation", "speed", "lead-in", "checkpoint-pause", "correction"},
            {"realtime", "yes", "no"});
  if (!args.ok()) return UsageError(context, self, args.error());
  if (args.positional().size() != 1) return UsageError(context, self, "one book file expected");
  if (args.flag("yes") && args.flag("no"))
    return UsageError(context, self, "--yes or --no, not both");
  const std::string book = args.positional()[0];
  // An option that was not given yields its fallback; an empty optional means it was given but is
  // not a number within low..high, which the checks below turn into a usage error.
  auto number = [&](const char* name, long long low, long long high,
                    long long fallback) -> std::optional<long long> {
    auto text = args.value(name);
    if (!text) return fallback;
    return ParseInteger(*text, low, high);
  };
  auto separation = number("separation", 1, 29, 3);
  auto speed = number("speed", 1, 7, 2);
  auto leadIn = number("lead-in", 0, 600, 0);
  auto pause = number("checkpoint-pause", 0, 10000, 1000);
  // 29 is a single value outside the run 1 to 6, so the parsed range is narrowed here: 7 gets
  // through number() but is refused.
  if (!separation || !(*separation <= 6 || *separation == 29))
    return UsageError(context, self, "--separation must be 1 to 6 or 29");
  if (!speed) return UsageError(context, self, "--speed must be 1 to 7");
  if (!leadIn || !pause)
    return UsageError(context, self, "--lead-in 0..600, --checkpoint-pause 0..10000");
  const std::string correction = args.value("correction").value_or("neutral");
  if (correction != "neutral" && correction != "default")
    return UsageError(context, self, "--correction must be neutral or default");
  // With neither flag the prompter is left as the context set it up.
  if (args.flag("yes")) context.prompter.setAnswer(true);
  if (args.flag("no")) context.prompter.setAnswer(false);

  // The book must be there and readable; another format opens for playback only.
  int32_t openMode = 1;
  {
    // Lives only in this block, so the probe's file object is gone before the engine opens the
    // same book.
    platform::RiffFile f;
    base::WaveLayout layout;
    base::ResultCode code = f.open(book, platform::OpenMode::Read) == platform::kRiffOk
                                ? base::ReadWaveLayout(f, layout)
                                : base::kRcWaveOpen;
    if (code == base::kRcNotRecordingFormat) {
      std::fprintf(
          context.err,
          "moriva-tool desk: %s is not in the recording format: opened for playback only\n",
          book.c_str());
      // Kept for the whole session: an `undo` reopens the book with this mode too.
      openMode = 0;
    } else if (code != base::kRcOk) {
      std::fprintf(context.err, "moriva-tool desk: %s: %s\n", book.c_str(),
                   std::string(base::ResultMessage(code)).c_str());
      return 1;
    }
  }

  // The devices: with the simulated ones, capture comes from --input (silence
  // without it) and time passes only with `run` unless --realtime.
  if (context.audio != "sim" && args.value("input"))
    return UsageError(context, self, "--input goes with --audio=sim");
  // Starts from the global audio options; the desk's own choices are then laid over them.
  AudioSession::Settings audioSettings = AudioSession::FromContext(context);
  audioSettings.manualClock = !args.flag("realtime");
  audioSettings.toneWithoutInput = false;
  if (auto input = args.value("input")) {
    audioSettings.input = *input;
    audioSettings.inputName = "--input";
  }
  // Declared before the engine, which uses its audio system, and therefore destroyed after it.
  AudioSession session;
  std::string error;
  if (!session.open(context, audioSettings, error)) {
    std::fprintf(context.err, "moriva-tool desk: %s\n", error.c_str());
    return 1;
  }
  // Interrupting the desk ends it at once, as before any command had run.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);

  platform::MemoryRegistry settings;  // the filter's history stays in this run
  audio::c_audio_engine engine(context.reporter, context.shell, context.progress, session.audio(),
                               settings);
  DeskListener heard;
  // Attached before Init and the opening of the book, so that heard.run follows the engine from
  // the start.
  engine.SetListener(&heard);
  Desk desk{context, session, engine, heard, book, uint32_t(*leadIn), int(*pause)};
  auto& m = engine.manager;
  if (m.Init() != base::kRcOk) return 1;
  if (engine.filter.Open() != 0) return 1;
  // Rows are neutral and default; columns are target, noise gate, dynamics and limiter. The
  // default row, -6, 50, 100, 100, holds the values `correct` uses when its options are absent, so
  // change both together.
  const double settingsOf[2][4] = {{0, 0, 0, 0}, {-6, 50, 100, 100}};
  const double* s = settingsOf[correction == "default" ? 1 : 0];
  engine.filter.SetTarget(s[0]);
  engine.filter.SetNoiseGate(s[1]);
  engine.filter.SetDynamics(s[2]);
  engine.filter.SetLimiter(s[3]);
  // The reset and the separation come before desk.Open, because that call builds the phrase table.
  engine.phrase.Reset_Phrase_info();
  engine.phrase.Set_SilentZone(int32_t(*separation));
  m.Set_PlaySpeed(int32_t(*speed));
  if (ResultCode r = desk.Open(openMode)) {
    std::fprintf(context.err, "moriva-tool desk: %s could not be opened (%d)\n", book.c_str(), r);
    m.Term();
    return 1;
  }

  std::string line;
  int status = 0;
  while (std::getline(std::cin, line)) {
    // A '#' starts a comment anywhere in the line, even inside a word. A line left without words
    // is skipped and gets no result line.
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.empty()) continue;
    const std::string& c = w[0];
    // Reads word i into v; false when the word is missing, not a number or out of range, with v
    // unchanged. In the chain below a false lets the line fall through to the final else, so a
    // known command with a wrong argument is answered like an unknown one.
    auto num = [&](size_t i, long long low, long long high, long long& v) {
      if (i >= w.size()) return false;
      auto p = ParseInteger(w[i], low, high);
      if (!p) return false;
      v = *p;
      return true;
    };
    long long a = 0, b = 0, d = 0;
    // Answers with result=-1 so that the unreadable line still has its result, and reading goes
    // on. The status 2 sticks, whatever succeeds later.
    auto bad = [&]() {
      std::fprintf(context.err, "moriva-tool desk: cannot read '%s'\n", line.c_str());
      std::fprintf(desk.out(), "result=-1\n");
      status = 2;
    };
    // The largest uint32_t, so the casts of positions below lose nothing.
    constexpr long long kMax = 0xFFFFFFFFLL;
    if (c == "inout" && w.size() == 3) {
      // `inout 2 -` passes 2 and 0xFFFF.
      uint16_t in = 0, out = 0;
      if (!ParsePhrase(w[1], in) || !ParsePhrase(w[2], out)) {
        bad();
        continue;
      }
      desk.Result(engine.phrase.Set_InOut_PhraseNo(in, out));
    } else if (c == "play" && num(1, 0, kMax, a) && num(2, 0, 100, b)) {
      desk.Result(m.Play_Preparation(uint32_t(a), int32_t(b)));
    } else if (c == "rec" && num(1, 0, kMax, a) && num(2, 0, 100, b)) {
      desk.Result(m.Rec_Preparation(uint32_t(a), int32_t(b)));
    } else if (c == "pause" && num(1, 0, kMax, a) && num(2, 0, 1, b) && num(3, 0, 100, d)) {
      desk.Result(m.Pause(uint32_t(a), int32_t(b), int32_t(d)));
    } else if (c == "restart" && w.size() == 1) {
      desk.Result(m.Restart());
    } else if (c == "stop" && w.size() == 1) {
      double shift = 0;
      int32_t recorded = 0;
      desk.Result(desk.StopRun(shift, recorded));
      desk.PrintStop(shift, recorded);
    } else if (c == "phrase" && num(1, 0, 0xFFFE, a)) {
      desk.Result(m.Play_Phrase(uint16_t(a)));
    } else if (c == "mark" && num(1, 0, kMax, a) && num(2, 0, 1, b)) {
      // The choice rests on the state last heard: a mark set while the engine runs takes a
      // different path from one set at rest.
      const bool running = base::IsRunning(heard.run.m_State);
      desk.Result(running ? engine.phrase.Set_OnRec_Mark(uint32_t(a), int32_t(b))
                          : engine.phrase.Set_Mark(uint32_t(a), int32_t(b)));
    } else if (c == "split" && num(1, 0, kMax, a)) {
      desk.Result(engine.phrase.Split_Phrase(uint32_t(a)));
    } else if (c == "cut" && w.size() == 1) {
      double shift = 0;
      uint32_t start = 0, end = 0;
      desk.Result(m.Delete_Phrase(shift, start, end));
    } else if (c == "delete" && num(1, 0, kMax, a) && num(2, 0, kMax, b)) {
      double shift = 0;
      desk.Result(m.Delete_Range(uint32_t(a), uint32_t(b), shift));
    } else if (c == "filter" && w.size() == 5 && num(1, 0, kMax, a) && num(2, 0, kMax, b) &&
               num(4, -1000, 1000, d)) {
      // strtof leaves end at the first character it could not use, so anything but the terminator
      // there means trailing text: `0.5x` is refused. In `filter 0 44100 0.5 10` the range is 0 to
      // 44100, the factor 0.5 and d is 10.
      char* end = nullptr;
      const float factor = std::strtof(w[3].c_str(), &end);
      if (!end || *end) {
        bad();
        continue;
      }
      double shift = 0;
      desk.Result(m.Filter_Range(uint32_t(a), uint32_t(b), shift, factor, int32_t(d)));
    } else if (c == "undo" && w.size() == 1) {
      // The book is opened again only after a successful restore, which also rebuilds the phrase
      // table from the restored file. If the restore fails, its own code is reported.
      ResultCode r = m.File_Restore(&session.queue(), nullptr, 1);
      if (r == base::kRcOk) r = desk.Open(openMode);
      desk.Result(r);
    } else if (c == "speed" && num(1, 1, 7, a)) {
      desk.Result(m.Set_PlaySpeed(int32_t(a)));
    } else if (c == "drop" && w.size() == 2 && num(1, 0, kMax, a)) {
      // The simulated capture loses the next a bytes of input, as a sound server
      // that dropped data would.
      platform::SimAudioSystem* sim = session.simSystem();
      // Real devices have no simulated system to drop from, so the command counts as unreadable
      // there.
      if (!sim) {
        std::fprintf(context.err, "moriva-tool desk: drop goes with --audio=sim\n");
        bad();
        continue;
      }
      // Null as long as no capture device exists, which is reported as kRcRecNotOpen.
      platform::SimCaptureDevice* capture = sim->capture();
      if (capture) capture->dropNext(uint32_t(a));
      desk.Result(capture ? base::kRcOk : base::kRcRecNotOpen);
    } else if (c == "run" && (w.size() == 1 || num(1, 1, kRunLimit * 100, a))) {
      // The size is tested again because a bare `run` never reaches num and leaves a at 0.
      desk.Run(w.size() == 1 ? kRunLimit : long(a));
    } else if (c == "print" && w.size() == 1) {
      desk.Print();
    } else {
      bad();
      continue;
    }
    // Flushed before the checkpoint pause, so that a program reading through a pipe has the answer
    // before the desk sleeps.
    std::fflush(desk.out());
    desk.ShowCheckpoint();
  }
  m.Term();
  // heard is declared after the engine and so destroyed before it; detaching it here leaves the
  // engine no pointer to a dead listener. It follows Term, so what Term reports is still heard.
  engine.SetListener(nullptr);
  engine.filter.Close();
  return status;
}

// Constructed at program start, which enters the command under the name that DeskCommand looks
// itself up by.
RegisterCommand registration(
    {"desk",
     "desk [--audio=sim|pulse] [--realtime] [--input MIC.wav] [--separation C] [--speed T] "
     "[--yes|--no] BOOK.wav",
     "open BOOK for recording and editing and run desk commands read from stdin", DeskCommand});

}  // namespace
}  // namespace cli
