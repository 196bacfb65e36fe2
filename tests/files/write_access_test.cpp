// The questions and messages that decide whether a book folder and a book file may be
// changed: the probe stands in for folders that refuse even the superuser.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/write_access.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using files::BookFolder;
using platform::Answer;

namespace {

// Looks at the permission bit only, not at whether a write would succeed, so the answer is the
// same for root.
bool OwnerWrite(const std::string& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}
// Adds or removes this one bit. Without the option, fs::permissions would replace all the others
// too and make the folder unreadable.
void SetOwnerWrite(const std::string& path, bool on) {
  fs::permissions(path, fs::perms::owner_write,
                  on ? fs::perm_options::add : fs::perm_options::remove);
}

}  // namespace

TEST(WriteAccess, FolderQuestionAndMessages) {
  using P = BookFolder::Probe;
  const char* kAsk = "選択したフォルダは読取専用です。";
  const char* kForbidden = "このフォルダは書込みが禁止されています。";
  // A result of 0 means the folder may be changed, 1 that it may not. After a Yes the write bit
  // stays set even if the next probe is refused; after a No it is left alone.
  struct Case {
    const char* what;
    bool readOnly;
    std::vector<P> probes;  // what the probe answers, in turn
    std::vector<std::pair<const char*, Answer>> prompts;
    int result;
    bool writableAfter;
  } cases[] = {
      {"writable", false, {P::Writable}, {}, 0, true},
      {"read-only, No", true, {P::Refused}, {{kAsk, Answer::No}}, 1, false},
      {"read-only, Yes", true, {P::Refused, P::Writable}, {{kAsk, Answer::Yes}}, 0, true},
      {"read-only, Yes, still refused",
       true,
       {P::Refused, P::Refused},
       {{kAsk, Answer::Yes}, {kForbidden, Answer::Ok}},
       1,
       true},
      {"refused without the attribute", false, {P::Refused}, {{kForbidden, Answer::Ok}}, 1, true},
      {"read-only medium: never asked",
       true,
       {P::ReadOnlyMedium},
       {{kForbidden, Answer::Ok}},
       1,
       false},
  };
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    testing_support::Services services(dir.path());
    const std::string book = dir.file("book");
    fs::create_directories(book);
    SetOwnerWrite(book, !c.readOnly);
    // Questions and answers are scripted before the call, since the prompter replies while the
    // call runs.
    for (const auto& [text, answer] : c.prompts) services.prompter.expect(text, answer);
    size_t next = 0;
    // Once the scripted answers are used up, any further probe is refused, so an unplanned retry
    // cannot succeed.
    auto probe = [&] { return next < c.probes.size() ? c.probes[next++] : P::Refused; };
    EXPECT_EQ(files::ProbeFolderWritable(book, services.shell, services.reporter, probe), c.result)
        << c.what;
    // Probes and prompts must both be used up: a probe that was skipped or a message that never
    // appeared fails here.
    EXPECT_EQ(next, c.probes.size()) << c.what;
    EXPECT_EQ(services.prompter.pending(), 0u) << c.what;
    EXPECT_EQ(OwnerWrite(book), c.writableAfter) << c.what;
  }
}

TEST(WriteAccess, ReadOnlyWavAsksAndMakesItsSideFilesWritable) {
  // The same files are set up for both answers: No has to leave both of them read-only, Yes has to
  // release both, with a single question.
  for (Answer answer : {Answer::No, Answer::Yes}) {
    testing_support::TempDir dir;
    testing_support::Services services(dir.path());
    const std::string wav = dir.file("Ch1.Wav"), mrk = dir.file("Ch1.mrk");
    testing_support::WriteFile(wav, testing_support::RecordingWav({1, 2}));
    testing_support::WriteFile(mrk, "");
    SetOwnerWrite(wav, false);
    SetOwnerWrite(mrk, false);
    services.prompter.expect("選択したWaveファイルは読取専用です。", answer);
    const int r = files::ProbeFileWritable(wav, services.shell, services.reporter);
    EXPECT_EQ(r, answer == Answer::Yes ? 0 : 1);
    EXPECT_EQ(OwnerWrite(wav), answer == Answer::Yes);
    EXPECT_EQ(OwnerWrite(mrk), answer == Answer::Yes) << "the side file follows the WAV";
    EXPECT_EQ(services.prompter.pending(), 0u);
  }
}

// No probe is passed, so the built-in one runs on a real folder. It must also clean up the file it
// writes.
TEST(WriteAccess, RealProbeOfAWritableFolder) {
  testing_support::TempDir dir;
  testing_support::Services services(dir.path());
  EXPECT_EQ(files::ProbeFolderWritable(dir.path(), services.shell, services.reporter), 0);
  EXPECT_FALSE(fs::exists(dir.file("test.orv")));
}
