/*
 * Checks three small pieces that share no state: text conversion to and from code page 932, the
 * percentage of a progress bar, and the console's answers to prompts. The expected texts are
 * spelled out as bytes, so they do not depend on the encoding of the source.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/console/console_prompter.h"
#include "platform/posix/iconv_text.h"
#include "platform/progress.h"

using namespace platform;

namespace {

TEST(IconvText, ConvertsToAndFromCodePage932) {
  IconvText t;
  // "Class ：" : the full-width colon is 0x81 0x46.
  EXPECT_EQ(t.toCp932("Class \xEF\xBC\x9A"), "Class \x81\x46");
  // 録音終了
  const std::string text = "\xE9\x8C\xB2\xE9\x9F\xB3\xE7\xB5\x82\xE4\xBA\x86";
  EXPECT_EQ(t.toCp932(text), "\x98\x5E\x89\xB9\x8F\x49\x97\xB9");
  EXPECT_EQ(t.fromCp932(t.toCp932(text)), text);
  EXPECT_EQ(t.toCp932("\r\n"), "\r\n");
}

TEST(IconvText, WhatCannotBeConvertedBecomesAMark) {
  IconvText t;
  EXPECT_EQ(t.toCp932("a\xF0\x9F\x8E\xA4z"), "a?z");  // an emoji has no code page 932 form
  EXPECT_EQ(t.toCp932("a\xFFz"), "a?z");              // not UTF-8
  EXPECT_EQ(t.fromCp932("a\x81"), "a\xEF\xBF\xBD");   // cut-off double byte
}

TEST(ProgressPercent, WrapsLikeTheBar) {
  struct Case {
    int low, high, pos, percent;
  } cases[] = {{0, 20, 5, 25},   {0, 20, 20, 100}, {0, 100, 150, 50},
               {10, 20, 15, 50}, {0, 0, 0, -1},    {0, 3, 1, 33}};
  // At the top of the range the result stays 100, while 150 in 0..100 wraps to 50. One in three is
  // cut to 33, and an empty range gives -1.
  for (auto c : cases) EXPECT_EQ(ProgressPercent(c.low, c.high, c.pos), c.percent) << c.pos;
}

TEST(ConsolePrompter, AnswersQuestionsAsToldAndShowsEveryMessage) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  ConsolePrompter p(out);
  Prompt question{"delete?", "Moriva", Icon::Question, Buttons::YesNo, Answer::No};
  EXPECT_EQ(p.ask(question), Answer::No);
  p.setAnswer(true);
  EXPECT_EQ(p.ask(question), Answer::Yes);
  EXPECT_EQ(p.ask({"done", "Moriva", Icon::Warning, Buttons::Ok, Answer::Ok}), Answer::Ok);
  // open_memstream sets buffer and size on a flush or close, so they are read after this. The
  // memory then belongs to the test, which frees it.
  std::fclose(out);
  EXPECT_EQ(std::string(buffer, size),
            "Moriva: delete? -> no\nMoriva: delete? -> yes\nMoriva: done\n");
  std::free(buffer);
}

}  // namespace
