/*
 * Finds out by trying whether a folder or a WAV can be written, and offers to lift a read-only
 * setting that stands in the way. Both probes tell the operator why they return 1, except when the
 * operator has just declined the offer.
 */
#include "files/write_access.h"

#include "audio/book_files.h"
#include "base/reporter.h"
#include "platform/riff_file.h"
#include "platform/shell.h"

namespace files {

namespace {

void Tell(base::c_reporter& reporter, const char* text) {
  reporter.Ask(text, platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
}

// Only Yes counts as consent; any other answer is a no.
bool AskYesNo(base::c_reporter& reporter, const char* text) {
  return reporter.Ask(text, platform::Icon::Question, platform::Buttons::YesNo,
                      platform::Answer::No) == platform::Answer::Yes;
}

bool OpensForWriting(const std::string& path) {
  platform::RiffFile file;
  return file.open(path, platform::OpenMode::ReadWrite) == platform::kRiffOk;
}

}  // namespace

int ProbeFolderWritable(const std::string& folder, platform::Shell& shell,
                        base::c_reporter& reporter,
                        const std::function<BookFolder::Probe()>& probe) {
  auto tryOnce = [&] { return probe ? probe() : BookFolder(folder).ProbeWrite(); };
  BookFolder::Probe result = tryOnce();
  if (result == BookFolder::Probe::Writable) return 0;
  // A folder refused for a reason other than its read-only setting skips the question and gets the
  // message below.
  if (result != BookFolder::Probe::ReadOnlyMedium && shell.isReadOnly(folder)) {
    if (!AskYesNo(reporter, "選択したフォルダは読取専用です。\n書込み可能に変更しますか？"))
      return 1;
    if (!shell.setReadOnly(folder, false)) {
      Tell(reporter, "書込み可能に変更出来ませんでした。\n再生機能のみ有効にします。");
      return 1;
    }
    // Lifting the setting does not prove that files can be created, so the probe decides again.
    result = tryOnce();
  }
  if (result != BookFolder::Probe::Writable) {
    Tell(reporter, "このフォルダは書込みが禁止されています。\n再生機能のみ有効にします。");
    return 1;
  }
  return 0;
}

int ProbeFileWritable(const std::string& path, platform::Shell& shell, base::c_reporter& reporter) {
  const audio::BookFiles files(path);
  // Runs only once the WAV itself can be edited; its outcome does not change the return value.
  auto sideFilesWritable = [&] {
    for (const std::string& side : {files.mark(), files.prof()})
      if (shell.exists(side) && shell.isReadOnly(side)) shell.setReadOnly(side, false);
  };
  // Tested before any open, so a read-only WAV brings the question even if the open would succeed.
  if (shell.isReadOnly(path)) {
    if (!AskYesNo(reporter, "選択したWaveファイルは読取専用です。\n書込み可能に変更しますか？"))
      return 1;
    if (!shell.setReadOnly(path, false) || !OpensForWriting(path)) {
      Tell(reporter, "書込み可能に変更出来ませんでした。\n編集機能を無効にします。");
      return 1;
    }
    sideFilesWritable();
    return 0;
  }
  if (!OpensForWriting(path)) {
    Tell(reporter, "書込み権限が無いため、編集機能を無効にします。");
    return 1;
  }
  sideFilesWritable();
  return 0;
}

}  // namespace files
