#pragma once
// The desk the Qt tests drive: the engine's services, the simulated devices on the
// manual clock, the frame with its view and key filter, over a book folder below a
// private root; and the WAV fixtures of the books they open. A Desk lives inside one
// test function, on the GUI thread; a test program with helpers of its own derives
// from it.

#include <QEvent>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/key_filter.h"
#include "app/main_frame.h"
#include "app/narra_booth_view.h"
#include "audio/audio_engine.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/posix/memory_registry.h"
#include "platform/registry.h"
#include "platform/sim/recording_progress.h"
#include "platform/sim/scripted_prompter.h"
#include "platform/sim/sim_audio_system.h"

class QWidget;

namespace desk_test {

// A canonical WAV file (PCM 16-bit) of the given format holding samples.
void WriteWav(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels = 1,
              uint32_t rate = 22050);

// Silence and tone (amplitude 12000) by turns, in tenths of a second: silence, tone,
// silence, ...; period sets the tone's pitch in samples.
std::vector<int16_t> Phrases(std::initializer_list<int> tenths, int period = 50);
// The same with the k-th tone at amplitude amps[k] (period 50).
std::vector<int16_t> Phrases(std::initializer_list<int> tenths, std::initializer_list<int> amps);

// Every byte of a file ("" when it cannot be read).
std::string ReadAll(const std::string& path);
// The bytes of a WAV file's "data" chunk (the chunks walked from the RIFF header).
std::string DataOf(const std::string& path);

// Devices whose microphone plays the samples of the WAV file at path (after its
// 44-byte header) once, then silence; path "": the devices' own silent microphone.
platform::SimAudioSystem::Options MicFile(const std::string& path);

// How a Desk is built where tests differ.
struct DeskOptions {
  // Folders made below root besides documents, data, program and share/moriva
  // ("/tmp", "/trash", "/book").
  std::vector<std::string> extraFolders;
  // Values put into the settings store before the frame exists.
  std::function<void(platform::Registry&)> presets;
  platform::SimAudioSystem::Options audio;
  bool failOnUnexpectedPrompt = false;  // a prompt nothing scripted fails the test
  bool startUp = true;                  // the view's StartUp before the frame is shown
  bool keyFilter = true;                // the desk's key filter on the application
  bool activate = true;                 // waits until the frame is the active window
  int checkpointMs = -1;                // the undo checkpoint's time (-1: the view's own)
  int testRecFlag = -1;                 // the view's m_TestRecFlag (-1: as restored)
  // After activation: opens the list's current file (Selected), or its first row's.
  enum class Open { None, Selected, FirstRow } open = Open::None;
};

// The options of a desk whose view's StartUp is left to the test.
DeskOptions NotStarted();
// The options of a desk that edits: a tmp folder of its own, the undo checkpoint
// shown for 10 ms.
DeskOptions Editing();

struct Desk {
  // root: a private folder for the desk's own folders; folder: the book folder.
  Desk(const std::string& root, const std::string& folder, const DeskOptions& options = {});
  virtual ~Desk();
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  app::CNarra_BoothView& view() { return frame->view(); }
  QWidget* c(int i) { return view().control(i); }
  bool on(int i) { return view().enabled(i); }
  // The text of a label of the desk.
  QString text(int i);
  const phrase::PhraseInfo& info() { return engine.phrase.Info(); }
  const base::RunState& run() { return engine.manager.State(); }

  // Opens the list's current file, as 決定 does.
  void openSelected();
  // Makes row the list's current row and opens its file.
  void open(int row = 0);

  // One key event to the focus widget (the view when none has focus).
  void send(QEvent::Type type, int k, Qt::KeyboardModifiers m = Qt::NoModifier, bool repeat = false,
            QWidget* to = nullptr);
  // A desk key, pressed and released, as the key filter gets it.
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, bool repeat = false,
           QWidget* to = nullptr);
  // An accelerator of the frame (Shift+X, Shift+Z), through the shortcut map.
  void accelerator(int k);
  // The position of a stopped desk, as a click on the waveform puts it.
  void at(int tenths) { view().OnWaveformClick(tenths); }

  // Posts the next n device notifications one at a time, each handled before the
  // next falls due (as the device re-queues a buffer only once it is handled).
  void deliver(int n);
  // Posts the next n device notifications together, then lets the view handle them.
  void deliverAtOnce(int n);
  // Delivers one notification at a time until done() or max; true when done.
  bool deliverUntil(const std::function<bool()>& done, int max = 600);
  // Lets the device notifications run until the run ends.
  void playToEnd();

  // A cut ends with the undo checkpoint on screen for a moment; the desk waits.
  // The offscreen platform has no window manager to give the frame back its
  // activation when that window closes: the test does.
  void checkpointGone();
  // The texts of every prompt since the last call.
  std::vector<std::string> prompts();

  platform::FileShell shell;
  platform::IconvText iconv;
  base::c_error_log log;
  platform::ScriptedPrompter prompter;
  base::c_reporter reporter;
  platform::RecordingProgress progress;
  platform::MemoryRegistry settings;
  platform::SimAudioSystem audio;
  audio::c_audio_engine engine;
  std::unique_ptr<app::CMainFrame> frame;
  std::unique_ptr<app::CKeyFilter> keys;
  std::string book;  // folder + "/" + the name of the file open after construction
};

}  // namespace desk_test
