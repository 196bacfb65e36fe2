// The player on an arbitrary file: whatever the layout and format, playing it from
// start to end at a speed (taken from the input's length) hands the device blocks
// that fit the data blocks, as many as the data holds, and ends with 19.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/play_wave_file_operation.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "support.h"

namespace {

// A playback device that plays every buffer at once: the notification is posted
// when the buffer is written.
class InstantDevice final : public platform::PlaybackDevice {
 public:
  InstantDevice(const platform::PcmFormat& f, std::vector<platform::DeviceEvent>& events)
      : format_(f), events_(events) {}
  int prepare(platform::WaveHeader& h) override { return platform::PrepareHeader(h); }
  int unprepare(platform::WaveHeader& h) override { return platform::UnprepareHeader(h); }
  int write(platform::WaveHeader& h) override {
    if (int r = platform::CheckQueueable(h)) return r;
    if (h.bufferLength > audio::kDataBlockBytes) std::abort();
    h.flags |= platform::kWhdrDone;
    events_.push_back({platform::DeviceEventKind::PlaybackDone, handle(), &h, 0});
    return 0;
  }
  int pause() override { return 0; }
  int restart() override { return 0; }
  int reset() override { return 0; }
  int close() override { return 0; }
  const platform::PcmFormat& format() const override { return format_; }
  platform::DeviceStats stats() const override { return {}; }

 private:
  platform::PcmFormat format_;
  std::vector<platform::DeviceEvent>& events_;
};

class InstantAudio final : public platform::AudioSystem {
 public:
  std::vector<platform::DeviceEvent> events;
  int queryCapture(int, const platform::PcmFormat&) override { return platform::kAudioNoDevice; }
  int queryPlayback(int, const platform::PcmFormat&) override { return 0; }
  int openCapture(int, const platform::PcmFormat&, platform::EventSink*,
                  std::unique_ptr<platform::CaptureDevice>&) override {
    return platform::kAudioNoDevice;
  }
  int openPlayback(int, const platform::PcmFormat& f, platform::EventSink*,
                   std::unique_ptr<platform::PlaybackDevice>& d) override {
    d = std::make_unique<InstantDevice>(f, events);
    return 0;
  }
  platform::Mixer& mixer() override { std::abort(); }
};

class Silent final : public platform::Prompter {
 public:
  platform::Answer ask(const platform::Prompt& p) override { return p.defaultAnswer; }
};

std::string& FolderMade() {
  static std::string folder;
  return folder;
}

// A program folder of its own, with the beep sample beside it; removed at exit.
std::string ProgramFolder() {
  static std::string folder = [] {
    std::string root =
        std::filesystem::temp_directory_path().string() + "/moriva-fuzz-player-XXXXXX";
    if (!::mkdtemp(root.data())) std::abort();
    std::filesystem::create_directories(root + "/bin");
    std::filesystem::create_directories(root + "/share/moriva");
    if (FILE* f = std::fopen((root + "/share/moriva/beep.data").c_str(), "wb")) {
      std::vector<char> beep(4410, 1);
      std::fwrite(beep.data(), 1, beep.size(), f);
      std::fclose(f);
    }
    FolderMade() = root;
    std::atexit([] { std::filesystem::remove_all(FolderMade()); });
    return root;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::FileShell shell({"", "", "", ProgramFolder() + "/bin", ""});
  static platform::IconvText text;
  static base::c_error_log log(shell, text);
  static Silent prompter;
  static base::c_reporter reporter(log, prompter);

  fuzzing::MemoryFile input(data, size);
  InstantAudio audio;
  audio::c_play_wave_file_operation player(reporter, audio, shell);
  if (player.Play_Init() != base::kRcOk) std::abort();
  const base::ResultCode opened = player.WaveFile_Open(input.path(), 0);
  if (opened != base::kRcOk && opened != base::kRcNotRecordingFormat) return 0;
  if (player.WaveOutDevice_Open(-1, nullptr, int32_t(size % 7) + 1) != base::kRcOk) std::abort();
  base::ResultCode r = player.PlayWave(0, audio::kToDataEnd, 0, audio::kNoBeep);
  // Blocks of whole frames; outside the recording format a frame cut off at the end
  // is not played.
  const uint32_t frame = uint32_t(player.m_Format.channels) * (player.m_Format.bitsPerSample / 8u);
  const uint32_t align = opened == base::kRcOk || frame == 0 ? 1u : frame;
  const uint64_t playable = uint64_t(player.m_DataLength) / align * align;
  const uint64_t blocks = (playable + player.BlockBytes() - 1) / player.BlockBytes();
  uint64_t handled = 0;
  while (r == base::kRcOk || r == base::kRcPlayEnd) {
    if (audio.events.empty()) break;
    platform::DeviceEvent e = audio.events.front();
    audio.events.erase(audio.events.begin());
    uint32_t step;
    r = player.Cont_PlayWave(e.device, e.header, (handled % 5) == 2, step);
    if (++handled > blocks) std::abort();
  }
  if (r != base::kRcOk && r != base::kRcPlayEnd)
    std::abort();  // data the layout reported is readable
  if (player.Get_Play_Status() != base::kRcPlayEnd || handled != blocks) std::abort();
  player.WaveOutDevice_Close();
  player.WaveFile_Close();
  return 0;
}
