/*
 * Splits the source file at the start of the phrase after the one entered. OnOK calls Validate,
 * which passes the number out through its parameter and stores names and paths in members; then
 * both names are checked against the folder, phraseStart turns the number into a byte position,
 * and SplitBookFile writes the files. The first step that fails shows a message and leaves the
 * dialog open.
 */
#include "files/ui/split_dialog.h"

#include <QGuiApplication>

#include <cstdio>
#include <QLineEdit>

#include "audio/book_files.h"
#include "files/book_names.h"
#include "files/file_split.h"

namespace files {

SplitDialog::SplitDialog(Setup setup, base::c_reporter& reporter, platform::Progress& progress,
                         QWidget* parent)
    : BookFileDialog(reporter, "ファイル分割", kOk, kCancel, parent),
      m_Setup(std::move(setup)),
      m_Progress(progress) {
  AddGroup(kNamesGroup, "分割ファイル名", QRect(12, 11, 331, 86));
  AddLabel(kLabel1, "ファイル１", QRect(23, 32, 58, 21));
  AddLabel(kLabel2, "ファイル２", QRect(23, 65, 58, 21));
  AddEdit(kName1, QRect(86, 30, 245, 24));
  AddEdit(kName2, QRect(86, 63, 245, 24));
  AddGroup(kPhraseGroup, "分割フレーズ", QRect(12, 108, 331, 60));
  QLineEdit* phrase = AddEdit(kPhrase, QRect(37, 131, 70, 23));
  // Digits are typed directly, never through the input method.
  phrase->setAttribute(Qt::WA_InputMethodEnabled, false);
  phrase->setInputMethodHints(Qt::ImhDigitsOnly);
  AddLabel(kPhraseLabel, "フレーズまでをファイル１とします", QRect(114, 132, 193, 21));
  AddButtons(QRect(152, 185, 88, 21), QRect(256, 185, 88, 21));
  SetClientSize(361, 227);
  // setup was moved from above, so the texts come from m_Setup.
  SetText(kName1, m_Setup.name1);
  SetText(kName2, m_Setup.name2);
  SetText(kPhrase, m_Setup.phrase);
  edit(kName1)->setFocus();
}

bool SplitDialog::Validate(uint16_t& phrase) {
  m_Path1.clear();
  m_Path2.clear();
  const BookFolder folder(m_Setup.folder);
  const std::string typed1 = text(kName1), typed2 = text(kName2), number = text(kPhrase);
  if (typed1.empty()) return Fail("ファイル名が入力されていません。", kName1);
  if (typed2.empty()) return Fail("ファイル名が入力されていません。", kName2);
  if (number.empty()) return Fail("分割フレーズが入力されていません。", kPhrase);
  // Each name by the new-file rules; file 2's path may be one character longer.
  const NameCheck one = CheckNewName(typed1, folder, 258);
  const NameCheck two = CheckNewName(typed2, folder, 259);
  const struct {
    const NameCheck& check;
    int id;
  } both[] = {{one, kName1}, {two, kName2}};
  // The kind of problem is the outer loop, so it ranks before the field: a too long name 2 is
  // reported ahead of a forbidden character in name 1.
  for (NameProblem p : {NameProblem::TooLong, NameProblem::Forbidden, NameProblem::PathTooLong}) {
    for (const auto& b : both) {
      if (b.check.problem != p) continue;
      if (p == NameProblem::Forbidden) return Fail(ForbiddenNameMessage("ファイル名"), b.id);
      return Fail("ファイル名が長過ぎます。", b.id);
    }
  }
  // Names that differ only in the case of ".wav" would share their side files.
  if (audio::BookFiles::StripWav(one.path) == audio::BookFiles::StripWav(two.path))
    return Fail("ファイル１とファイル２は違う名前にして下さい。", kName1);
  if (number.find_first_not_of("0123456789") != std::string::npos)
    return Fail("分割フレーズに数値以外が入力されています。", kPhrase);
  // Leading zeros do not count: "0012" gives 12 and "000" gives 0. More than six significant
  // digits become 1000000, above any 16-bit limit, so std::stoul never meets a number it would
  // throw on.
  const size_t digits = number.find_first_not_of('0');
  const unsigned long value = digits == std::string::npos  ? 0
                              : number.size() - digits > 6 ? 1000000
                                                           : std::stoul(number);
  // The last phrase cannot be chosen, as nothing would be left for file 2: with limit 5 the values
  // 1 to 4 pass. This also keeps phrase and phrase + 1 within 16 bits.
  if (value < 1 || value + 1 > m_Setup.limit) {
    char message[128];
    std::snprintf(message, sizeof message, "分割フレーズは1～%ldの範囲で入力して下さい。",
                  long(m_Setup.limit) - 1);
    return Fail(message, kPhrase);
  }
  phrase = uint16_t(value);
  m_Name1 = one.name;
  m_Name2 = two.name;
  m_Path1 = one.path;
  m_Path2 = two.path;
  return true;
}

void SplitDialog::OnOK() {
  uint16_t phrase = 0;
  if (!Validate(phrase)) return;
  const BookFolder folder(m_Setup.folder);
  if (NameTaken(folder, m_Name1)) {
    Fail("同名のWaveファイルが存在します。", kName1);
    return;
  }
  if (NameTaken(folder, m_Name2)) {
    Fail("同名のWaveファイルが存在します。", kName2);
    return;
  }
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  uint32_t point = 0;
  // The cut lies where file 2 begins: for phrase 3 it is the start of phrase 4. An unset or
  // failing lookup ends the chain before SplitBookFile is called.
  const bool ok =
      m_Setup.phraseStart && m_Setup.phraseStart(uint16_t(phrase + 1), point) &&
      SplitBookFile(m_Setup.source, point, m_Path1, m_Path2, m_Progress, m_Reporter) == 0;
  // Restored before the message below, which would otherwise show the wait cursor.
  QGuiApplication::restoreOverrideCursor();
  if (!ok) {
    Fail("ファイル分割出来ませんでした。", 0);
    return;
  }
  accept();
}

void SplitDialog::OnCancel() {
  SetText(kName1, "");
  SetText(kName2, "");
  SetText(kPhrase, "");
  m_Path1.clear();
  m_Path2.clear();
  m_Setup.limit = 0;
  reject();
}

}  // namespace files
