/*
 * Checks the table of result messages and the predicate that picks out status codes, probing both
 * beyond 61, the last code that has a text.
 */
#include "base/result_code.h"

#include <gtest/gtest.h>

using namespace base;

namespace {

TEST(ResultCode, MessagesAreTheFixedTexts) {
  struct Case {
    ResultCode code;
    const char* message;
  } cases[] = {
      {0, "正常"},
      {1, "異常"},
      {5, "Ｗａｖｅファイルハンドル未設定"},
      {12, "ｄａｔａチャンク検索ＮＧ"},
      {15, "再生デバイスクエリーＮＧ（ヘッドフォンの接続を確認してください）"},
      {19, "再生終了"},
      {36, "録音デバイスクエリーＮＧ（マイクの接続を確認してください）"},
      {52, "ｗｉｎｄｏｗメッセージＮＧ"},
      {60, "ビープデータ確保ＮＧ（beep.dataが存在しないか、パスが正しくありません）"},
      {61, "同一ファイルハンドルＮＧ"},
  };
  for (auto c : cases) EXPECT_EQ(ResultMessage(c.code), c.message) << c.code;
  for (ResultCode c = 0; c <= 61; ++c) EXPECT_FALSE(ResultMessage(c).empty()) << c;
  for (ResultCode c : {-1, 62, 63, 64, 65, 10000}) EXPECT_TRUE(ResultMessage(c).empty()) << c;
}

TEST(ResultCode, StatusCodesAreExactlyTheOutcomes) {
  std::vector<ResultCode> status;
  // The scan runs past 61, so codes without a message must not count as status either; one
  // comparison of the ascending list catches missing and extra codes alike.
  for (ResultCode c = 0; c <= 65; ++c)
    if (IsStatusCode(c)) status.push_back(c);
  EXPECT_EQ(status, (std::vector<ResultCode>{13, 19, 24, 27, 29, 42, 43, 46, 47, 52}));
}

}  // namespace
