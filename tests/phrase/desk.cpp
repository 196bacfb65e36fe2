/*
 * Builds the setting in which the phrase tests run and checks how a call reported its outcome.
 * Tests on samples go from a pattern through book.wav and the wave view to one manager; tests on
 * tables go through a written mark file to the other, whose view has only a length. Both managers
 * share one run state, reporter and progress recorder, so a test should work with one of them.
 */
#include "desk.h"

#include "base/result_code.h"

namespace phrase_testing {

std::vector<int16_t> PatternSamples(const std::string& pattern) {
  std::vector<int16_t> s;
  for (char c : pattern) {
    std::vector<int16_t> block(2205, 0);
    block[100] = 292;
    block[1500] = -292;
    // The negative peak sits on the block's last sample, so a search that stops one short misses
    // it.
    if (c == '+') block[700] = 293;
    if (c == '-') block[2204] = -293;
    s.insert(s.end(), block.begin(), block.end());
  }
  return s;
}

Desk::Desk()
    : services(dir.path()),
      wave(services.reporter),
      lengthOnly(services.reporter),
      onFile(run, wave, services.reporter, progress),
      onLength(run, lengthOnly, services.reporter, progress) {
  // Both managers start with separation 3, so a pause needs four silent blocks.
  onFile.Reset_Phrase_info();
  onFile.Set_SilentZone(3);
  onLength.Reset_Phrase_info();
  onLength.Set_SilentZone(3);
}

std::string Desk::OpenWav(const std::vector<int16_t>& samples) {
  const std::string path = dir.file("book.wav");
  testing_support::WriteFile(path, testing_support::RecordingWav(samples));
  // EXPECT is used because ASSERT can't return from a function with a result.
  EXPECT_EQ(wave.Open(path), base::kRcOk);
  return path;
}

phrase::c_phrase_manage& Desk::Table(const std::vector<uint32_t>& table,
                                     const std::vector<uint32_t>& marks, uint32_t dataLength) {
  const std::string path = dir.file("table.mrk");
  testing_support::WriteFile(path, phrase::MarkFile::Format(marks, 3, table));
  // Must be set before the read, which rejects positions beyond the data length.
  lengthOnly.length = dataLength;
  onLength.Clear_Phrase_info();
  EXPECT_EQ(onLength.Read_MarkFile(path), base::kRcOk);
  EXPECT_EQ(Phrases(onLength), table);
  return onLength;
}

void Desk::ExpectFailure(const std::string& module, const std::string& text,
                         base::ResultCode shown) {
  const std::string log = services.logText();
  EXPECT_NE(
      log.find("Class ：c_phrase_manage\r\nModule：" + module + "\r\nError ：" + text + "\r\n"),
      std::string::npos)
      << log;
  // ASSERT stops here when no box was shown, before the first prompt is accessed.
  ASSERT_EQ(services.prompter.prompts().size(), 1u);
  EXPECT_EQ(services.prompter.prompts()[0].text, std::string(base::ResultMessage(shown)));
}

void Desk::ExpectNoFailure() {
  EXPECT_EQ(services.logText(), "");
  EXPECT_EQ(services.prompter.prompts().size(), 0u);
}

std::vector<uint32_t> Marks(phrase::c_phrase_manage& pm) {
  std::vector<uint32_t> v;
  pm.Get_Mark_List(v);
  return v;
}

std::vector<uint32_t> Phrases(phrase::c_phrase_manage& pm) {
  std::vector<uint32_t> v;
  pm.Get_Phrase_List(v);
  return v;
}

}  // namespace phrase_testing
