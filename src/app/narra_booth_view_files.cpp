// CNarra_BoothView: the book folder, its file list, and opening a book file (format
// and write checks, the engine's File_Open, the phrase analysis, the displays).

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "app/narra_booth_view.h"
#include "app/progress_dialog.h"
#include "app/qt_event_sink.h"
#include "app/ui/status_panel.h"
#include "audio/audio_engine.h"
#include "audio/book_files.h"
#include "base/reporter.h"
#include "base/wave_file_view.h"
#include "files/book_delete.h"
#include "files/book_folder.h"
#include "files/ui/join_dialog.h"
#include "files/ui/new_file_dialog.h"
#include "files/ui/split_dialog.h"
#include "files/write_access.h"
#include "platform/safe_file.h"
#include "platform/shell.h"

namespace app {
namespace {

// The message carries a single Ok button, so callers in this file can ignore the answer that comes
// back.
platform::Answer Tell(base::c_reporter& reporter, const std::string& text, platform::Icon icon) {
  return reporter.Ask(text, icon, platform::Buttons::Ok, platform::Answer::Ok);
}

// The last four characters are cut without being looked at, so the argument must be a name from
// the WAV list: "ch1.wav" gives "ch1". A shorter name comes back whole, because size() - 4 is
// unsigned and would wrap around.
std::string WithoutWav(const std::string& name) {
  return name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
}

}  // namespace

// Takes a book path without its extension, with or without a folder in front. The folder is listed
// again so that the backups are removed under the file name as it is really spelled there.
void CNarra_BoothView::DeleteSideFiles(const std::string& base) {
  // The backups belong to the WAV of this base, whatever the letter case of its
  // ".wav"; without a WAV listed, to the usual spelling.
  const size_t slash = base.rfind('/');
  const std::string folder = slash == std::string::npos ? m_Folder : base.substr(0, slash);
  const std::string stem = slash == std::string::npos ? base : base.substr(slash + 1);
  bool found = false;
  // The loop goes on after a hit, because a case-sensitive file system can hold both "ch1.wav" and
  // "ch1.WAV", and both share the stem "ch1".
  for (const std::string& name : files::BookFolder(folder).ListWavFiles()) {
    if (audio::BookFiles::StripWav(name) != stem) continue;
    files::RemoveBookBackups(folder + "/" + name);
    found = true;
  }
  if (!found) files::RemoveBookBackups(base + ".wav");
}

int CNarra_BoothView::ProbeFolderWritable(const std::string& folder) {
  return files::ProbeFolderWritable(folder, m_Shell, m_Reporter);
}

// Does not store the folder: a caller that changes it must set m_Folder itself, as OpenFileAtPoint
// does. The write probe comes first so that m_PlayOnly already describes the new folder when the
// file buttons are updated.
void CNarra_BoothView::SetBookFolder(const std::string& folder) {
  m_PlayOnly = ProbeFolderWritable(folder);
  SetDisplayText(id::kFolder, QString::fromStdString(folder));
  ListBookFiles(folder);
  UpdateFileButtons();
}

// Rebuilds the list from the disk and leaves the desk as if no book were open, with the first row
// current. A caller that keeps its book open must follow with UpdateFileButtons and
// EnableTransport, as F2, split, join and delete do. clear() destroys the old items, so no item
// pointer may be kept across this call.
void CNarra_BoothView::ListBookFiles(const std::string& folder) {
  auto* list = static_cast<QListWidget*>(control(id::kFileList));
  list->clear();
  // The folder's order (letter case ignored) is the list's: the widget does not sort.
  list->setSortingEnabled(false);
  for (const std::string& name : files::BookFolder(folder).ListWavFiles())
    list->addItem(QString::fromStdString(name));
  if (list->count() == 0) {
    SetEnabled(id::kOpen, false);
  } else {
    // A current row gives Open and Delete something to work on at once.
    list->setCurrentRow(0);
    SetEnabled(id::kOpen, true);
  }
  SetEnabled(id::kDelete, list->count() > 0);
  DisableDeskButtons();
}

// Selects one row by name and reports whether it was found; without a match nothing stays
// selected. Exact spelling is tried on all rows before the looser prefix match, so with rows
// "CH1.wav" and "ch1.wav" a search for "ch1.wav" takes the second.
bool CNarra_BoothView::SelectListItem(const std::string& name) {
  auto* list = static_cast<QListWidget*>(control(id::kFileList));
  const QString wanted = QString::fromStdString(name);
  QListWidgetItem* found = nullptr;
  for (int i = 0; i < list->count() && !found; ++i)
    if (list->item(i)->text() == wanted) found = list->item(i);
  // This pass runs when no row matched exactly. It ignores letter case and accepts a name without
  // its extension, and the first such row wins: "ch1" can stop at "ch10.wav" if that is listed
  // first.
  for (int i = 0; i < list->count() && !found; ++i)
    if (list->item(i)->text().startsWith(wanted, Qt::CaseInsensitive)) found = list->item(i);
  // The list allows several selected rows, while OpenSelectedFile wants exactly one, so older
  // selections must go first.
  list->clearSelection();
  if (!found) return false;
  list->setCurrentItem(found);
  found->setSelected(true);
  return true;
}

// Returns 0 when the header was read, 1 when the file could not be opened and -1 when it is not a
// usable WAV. The members are written after the last check, so a failed read leaves the values of
// the book that is still open.
int CNarra_BoothView::ReadWaveInfo(const std::string& path) {
  base::WaveFileView view(m_Reporter);
  base::ResultCode r = view.Open(path);
  if (r == base::kRcWaveOpen) return 1;
  // Another sample format is let through here: such a file can still be played, and m_FormatOk
  // records the difference.
  if (r != base::kRcOk && r != base::kRcNotRecordingFormat) return -1;
  const base::WaveLayout& layout = view.Layout();
  // A byte rate below 10 gives no length in tenths: not an ordinary WAV file.
  if (layout.format.avgBytesPerSec < 10) return -1;
  m_EndPoint = layout.dataLength;
  // The tenths digit of the length for the recording format, where one second is 22050 samples of
  // 2 bytes, or 44100 bytes. A length of 101430 bytes leaves 13230 after two seconds, and 13230 /
  // 4410 gives 3, for 2.3 s.
  m_TotalTenthDigit = int(layout.dataLength % 44100 / 4410);
  m_BytesPerSec = layout.format.avgBytesPerSec;
  // Mono, 22050 Hz and 16 bits must all hold before editing is considered.
  m_FormatOk = layout.format.channels == 1 && layout.format.samplesPerSec == 22050 &&
               layout.format.bitsPerSample == 16;
  view.Close();
  return 0;
}

int CNarra_BoothView::ProbeFileWritable(const std::string& path) {
  return files::ProbeFileWritable(path, m_Shell, m_Reporter);
}

// Checks the header and resets position and lengths for the new book, but does not touch the
// engine; OpenSelectedFile does that afterwards. m_FileName is set last, so after a refusal it
// still names the previous book.
bool CNarra_BoothView::LoadBookFile(const std::string& name) {
  const std::string path = m_Folder + "/" + name;
  const int formatBefore = m_FormatOk;
  int r = ReadWaveInfo(path);
  if (r == 1) {
    m_FormatOk = formatBefore;
    Tell(m_Reporter, "アクセス権が無いため、Waveファイルは開けません。", platform::Icon::Stop);
    return false;
  }
  if (r == -1) {
    m_FormatOk = formatBefore;
    Tell(m_Reporter, "一般的なWaveファイルではありません。", platform::Icon::Stop);
    return false;
  }
  if (m_FormatOk) {
    // Provisional: OpenSelectedFile may still lock editing after the write probe or when the
    // engine refuses it.
    m_EditLock = 0;
  } else {
    Tell(m_Reporter, "フォーマット形式が違うため、再生機能のみ有効にします。",
         platform::Icon::Information);
    m_EditLock = 1;
  }
  m_NowSec = 0;
  m_NowPoint = 0;
  m_NowTenth = 0;
  m_TotalSec = int(m_EndPoint / m_BytesPerSec);
  // The byte rate is divided first, which is why ReadWaveInfo turns down rates below 10: the
  // divisor would be zero. At 44100 bytes per second, 101430 / 4410 gives 23 tenths.
  m_TotalTenth = int(m_EndPoint / (m_BytesPerSec / 10));
  ShowTime(0, 0);
  // 0xFFFF stands for "no phrase" throughout; a WAV without data has none.
  m_NowPhraseNo = m_EndPoint != 0 ? 0 : 0xFFFF;
  m_FileName = name;
  return true;
}

// Opens the one selected row and returns true when the book is ready. The order matters: header
// check, edit lock, engine, phrase analysis, then the displays, since each step uses what the one
// before it set. The engine can still refuse editing after the lock has been worked out, so the
// lock and the buttons may be corrected on the way.
bool CNarra_BoothView::OpenSelectedFile() {
  auto* list = static_cast<QListWidget*>(control(id::kFileList));
  if (list->selectedItems().size() != 1) return false;
  if (ProofRefusesFileChange()) return false;  // the proofreading add or edit screen is open
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // The destructor gives the cursor back on every return below, the failures included.
  struct CursorBack {
    ~CursorBack() { QGuiApplication::restoreOverrideCursor(); }
  } cursorBack;
  const std::string name = list->selectedItems().front()->text().toStdString();
  // Going to another book drops the undo backups of the one that was open. Opening the same book
  // again skips this step.
  if (name != m_FileName && fileOpen()) files::RemoveBookBackups(m_Folder + "/" + m_FileName);
  if (!LoadBookFile(name)) return false;
  SetDisplayText(id::kFileName, QString::fromStdString(WithoutWav(name)));
  const std::string path = m_Folder + "/" + name;
  // A book of another format matches neither branch and keeps the lock that LoadBookFile set. The
  // probe's result is used directly as the lock, so nonzero means the file cannot be written.
  if (m_PlayOnly)
    m_EditLock = 1;
  else if (m_FormatOk)
    m_EditLock = ProbeFileWritable(path);
  // IN and OUT are phrase numbers of the previous book and would point at unrelated phrases in
  // this one.
  m_InPhraseNo = m_OutPhraseNo = 0xFFFF;
  m_OutToEnd = 0;
  SetDisplayText(id::kInNo, QStringLiteral("-"));
  SetDisplayText(id::kOutNo, QStringLiteral("-"));
  m_OutToEnd_Rec = 0;
  m_NowPhraseMark = 0;
  UpdateFileButtons();
  m_Flag_Stop = 1;
  EnableTransport();
  m_Undo_Valid = 0;
  // Mode 1 asks the engine for editing, mode 0 for playback alone. Either the folder's lock or the
  // file's own is enough for mode 0.
  const int32_t openMode = m_PlayOnly || m_EditLock ? 0 : 1;
  base::ResultCode opened = m_Engine.manager.File_Open(path, openMode, -1, m_Sink.get());
  if (opened == audio::kRcEditRefused && openMode == 1) {
    // Editing was refused (another desk edits it, the take folder cannot be used, a
    // second data chunk); the engine has said why. The book still opens for playback.
    m_EditLock = 1;
    UpdateFileButtons();
    opened = m_Engine.manager.File_Open(path, 0, -1, m_Sink.get());
  }
  if (opened != base::kRcOk && !m_FormatOk) {
    // A file of another format that the playback device does not take (the engine
    // has said so): it is not opened, and the desk goes on.
    ClearFileState();
    DisableDeskButtons();
    UpdateFileButtons();
    return false;
  }
  // A book in the recording format that does not open even for playback leaves the desk without a
  // usable engine state, so this ends the program instead of returning to the list.
  if (opened != base::kRcOk) {
    FatalErrorExit();
    return false;
  }
  uint16_t initial = 0xFFFF;
  if (m_Engine.phrase.Set_AllPhrase_info(path, initial) != base::kRcOk) {
    FatalErrorExit();
    return false;
  }
  // The analysis decides the starting phrase and replaces the provisional number from
  // LoadBookFile. LookUpPhrase comes after it because it works from the members set here.
  m_NowPhraseNo = initial;
  if (!LookUpPhrase()) {
    FatalErrorExit();
    return false;
  }
  ReloadWaveform();
  ApplyColours();
  SetStatusMode(StatusPanel::kStopped);
  ProofAfterOpen();  // the notes of a file that has them, prepared in a hidden list
  setFocus();
  return true;
}

// Goes to a byte position in a book, opening that book first if it is not the open one. A point
// beyond the end is not clamped: in the open book the position stays where it was, and in a newly
// opened one it becomes 0. A point equal to the end is accepted.
void CNarra_BoothView::OpenFileAtPoint(const std::string& path, uint32_t point) {
  auto setPosition = [this](uint32_t at) {
    m_NowPoint = at;
    // Whole seconds, rounded down: byte 110250 at 44100 bytes per second is second 2. The test
    // covers a desk where no byte rate has been read yet.
    m_NowSec = m_BytesPerSec ? int(at / m_BytesPerSec) : 0;
    ShowTime(0, 0);
    uint16_t no = 0xFFFF;
    int32_t mark = 0;
    if (m_Engine.phrase.Get_PhraseNo(m_NowPoint, no, mark) != base::kRcOk) {
      FatalErrorExit();
      return;
    }
    // Without a phrase at this point the number on display is left alone.
    if (no != 0xFFFF && m_EndPoint != 0) {
      m_NowPhraseNo = no;
      m_NowPhraseMark = mark;
      ShowPhraseNo();
    }
  };
  if (fileOpen() && path == m_Folder + "/" + m_FileName) {
    setPosition(point > m_EndPoint ? m_NowPoint : point);
    setFocus();
    return;
  }
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The open file is let go: its undo backups go with it.
  if (fileOpen()) files::RemoveBookBackups(m_Folder + "/" + m_FileName);
  // A path in the root, such as "/ch1.wav", has its slash at 0 and needs "/" as its folder, since
  // the part before the slash is empty. A bare name stays in the current folder.
  m_Folder = slash == std::string::npos ? m_Folder : (slash == 0 ? "/" : path.substr(0, slash));
  ClearFileState();
  SetBookFolder(m_Folder);
  auto* list = static_cast<QListWidget*>(control(id::kFileList));
  list->clearSelection();
  QListWidgetItem* found = nullptr;
  for (int i = 0; i < list->count() && !found; ++i)
    if (list->item(i)->text().startsWith(QString::fromStdString(name), Qt::CaseInsensitive))
      found = list->item(i);
  if (!found) {
    Tell(m_Reporter, "該当するファイルが見つかりませんでした。", platform::Icon::Stop);
    return;
  }
  list->setCurrentItem(found);
  found->setSelected(true);
  // The position can be set after a successful open alone, because m_EndPoint and the phrase table
  // then belong to this book.
  if (OpenSelectedFile()) setPosition(point > m_EndPoint ? 0 : point);
}

// Reads the folder again while the open book stays open. Listing turns the desk's buttons off, so
// they are brought back when there is a book.
void CNarra_BoothView::OnListKeyF2() {
  if (!enabled(id::kOpen)) return;
  ListBookFiles(m_Folder);
  if (fileOpen()) {
    UpdateFileButtons();
    EnableTransport();
  }
}

void CNarra_BoothView::ChooseFolder() {
  // Both are copied now because m_Folder is overwritten and the file state cleared before the old
  // backups are removed.
  const std::string oldFolder = m_Folder;
  const std::string oldName = m_FileName;
  QString chosen = QFileDialog::getExistingDirectory(
      this, QString::fromUtf8("フォルダを選択して下さい"), QString::fromStdString(m_Folder));
  // Cancelling gives an empty path; the folder, the list and the open book stay as they were.
  if (chosen.isEmpty()) {
    control(id::kSelect)->setFocus();
    return;
  }
  std::string folder = QDir::cleanPath(chosen).toStdString();
  m_Folder = folder;
  m_PlayOnly = ProbeFolderWritable(m_Folder);
  SetDisplayText(id::kFolder, QString::fromStdString(m_Folder));
  ListBookFiles(m_Folder);
  ClearFileState();
  if (!oldFolder.empty() && !oldName.empty()) files::RemoveBookBackups(oldFolder + "/" + oldName);
  UpdateFileButtons();
  ClearTransportFlags();
  m_Flag_Stop = 1;
  // The backups were removed above, so there is nothing left to undo to.
  m_Undo_Valid = 0;
  control(id::kSelect)->setFocus();
}

// The book's file commands ----------------------------------------------------------

void CNarra_BoothView::OnNewFile() {
  // Creating a file writes into the folder, so a play-only folder rules it out.
  if (m_PlayOnly || busy()) return;
  files::NewFileDialog dialog(m_Folder, m_Reporter, this);
  if (dialog.exec() == QDialog::Accepted) {
    ListBookFiles(m_Folder);
    // The new book is opened right away, provided the refreshed list shows it.
    if (SelectListItem(dialog.name())) OpenSelectedFile();
  }
  control(id::kNew)->setFocus();
}

// Splits the open book into two new files through the dialog. The engine supplies the upper phrase
// limit and the start point of each phrase the dialog asks about.
void CNarra_BoothView::OnSplitFile() {
  if (!fileOpen() || m_PlayOnly || !m_FormatOk || busy()) return;
  if (m_NowPhraseNo == 0xFFFF) {
    Tell(m_Reporter, "音声データの無いWaveファイルは分割出来ません。", platform::Icon::Stop);
    return;
  }
  uint16_t limit = 0xFFFF;
  int32_t mark = 0;
  // The phrase at the very end of the data gives the highest number the dialog may accept. A limit
  // of 0xFFFF or below 2 leaves no place to cut.
  if (m_Engine.phrase.Get_PhraseNo(m_EndPoint, limit, mark) != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  if (limit == 0xFFFF || limit < 2) {
    Tell(m_Reporter, "2つ以上のフレーズが無いWaveファイルは分割出来ません。", platform::Icon::Stop);
    return;
  }
  const std::string base = audio::BookFiles::StripWav(m_FileName);
  files::SplitDialog::Setup setup;
  setup.folder = m_Folder;
  setup.source = m_Folder + "/" + m_FileName;
  // A book with the base "ch1" proposes "ch1_1" and "ch1_2".
  setup.name1 = base + "_1";
  setup.name2 = base + "_2";
  setup.phrase = std::to_string(m_NowPhraseNo);
  setup.limit = limit;
  setup.phraseStart = [this](uint16_t phrase, uint32_t& start) {
    return m_Engine.phrase.Get_Phrase_Point(phrase, start) == base::kRcOk;
  };
  ProgressDialog progress;  // owned by the split dialog while it runs
  files::SplitDialog dialog(std::move(setup), m_Reporter, progress, this);
  if (dialog.exec() == QDialog::Accepted) {
    // The open file stays open and selected.
    ListBookFiles(m_Folder);
    SelectListItem(m_FileName);
    UpdateFileButtons();
    EnableTransport();
  }
  control(id::kSplit)->setFocus();
}

void CNarra_BoothView::OnJoinFile() {
  if (m_PlayOnly || busy()) return;
  auto* list = static_cast<QListWidget*>(control(id::kFileList));
  QList<QListWidgetItem*> selected = list->selectedItems();
  if (selected.size() >= 3) return;
  // selectedItems() promises no order, so the rows are sorted: with rows 5 and 2 selected, row 2
  // becomes the first part of the joined book.
  std::sort(selected.begin(), selected.end(),
            [list](QListWidgetItem* a, QListWidgetItem* b) { return list->row(a) < list->row(b); });
  // With fewer than two files selected, the missing part is handed over as an empty path. The
  // items are read here before the list is rebuilt, which destroys them.
  auto pathOf = [this, &selected](int i) {
    return i < selected.size() ? m_Folder + "/" + selected[i]->text().toStdString() : std::string();
  };
  ProgressDialog progress;  // owned by the join dialog while it runs
  files::JoinDialog dialog(m_Folder, pathOf(0), pathOf(1), m_Reporter, progress, this);
  if (dialog.exec() == QDialog::Accepted) {
    ListBookFiles(m_Folder);
    SelectListItem(dialog.name());
    if (fileOpen()) {
      UpdateFileButtons();
      EnableTransport();
    }
  }
  list->setFocus();
}

// Moves one book to the trash. Read-only attributes are cleared first and given back on a refusal
// or a failed delete. A book the engine holds open is deleted through the engine, any other
// directly, because only the open one needs the engine and the proofreading screen to let go of
// it.
void CNarra_BoothView::OnDeleteFile() {
  if (m_PlayOnly || busy()) return;
  auto* list = static_cast<QListWidget*>(control(id::kFileList));
  if (list->selectedItems().size() != 1) return;
  QListWidgetItem* item = list->selectedItems().front();
  // Row and name are copied because refreshing the list destroys the item.
  const int index = list->row(item);
  const std::string name = item->text().toStdString();
  const std::string path = m_Folder + "/" + name;
  const audio::BookFiles book(path);
  // The WAV, the mark file and the proofreading file: which exist, and which had
  // their read-only attribute cleared for the delete.
  struct Entry {
    std::string path;
    bool exists = false, cleared = false, stuck = false;
  } entries[3] = {{path}, {book.mark()}, {book.prof()}};
  bool stuck = false;
  for (Entry& e : entries) {
    e.exists = platform::KindOf(e.path) != platform::EntryKind::None;
    if (e.exists && m_Shell.isReadOnly(e.path)) {
      e.cleared = m_Shell.setReadOnly(e.path, false);
      stuck = stuck || !e.cleared;
    }
  }
  // Restores just the attributes cleared above, and skips files that have gone in the meantime.
  auto giveBack = [&] {
    for (const Entry& e : entries)
      if (e.cleared && platform::KindOf(e.path) != platform::EntryKind::None)
        m_Shell.setReadOnly(e.path, true);
  };
  // After a delete the row above the removed one is selected: deleting row 3 selects row 2. For
  // row 0, the first row chosen by ListBookFiles stays.
  auto selectBefore = [&] {
    ListBookFiles(m_Folder);
    if (index > 0 && index - 1 < list->count()) {
      list->clearSelection();
      list->setCurrentRow(index - 1);
      list->item(index - 1)->setSelected(true);
    }
    list->setFocus();
  };
  // One attribute that cannot be cleared stops the whole delete, so a book is not left half
  // removed.
  if (stuck) {
    giveBack();
    Tell(m_Reporter, "ファイルの属性を書込み可能に変更出来なかったため\n削除出来ませんでした。",
         platform::Icon::Stop);
    return;
  }
  std::string openPath;
  m_Engine.manager.Get_FilePath(openPath);
  // The engine holds a book that is a link at its real path.
  const bool isOpen =
      fileOpen() && !openPath.empty() && (openPath == path || openPath == platform::RealPath(path));
  // The WAV has gone since the list was made, so there is nothing to ask about and refreshing the
  // list is enough.
  if (!entries[0].exists) {
    ListBookFiles(m_Folder);
    if (fileOpen()) {
      UpdateFileButtons();
      EnableTransport();
    }
    return;
  }
  // The desktop's trash asks nothing itself: the desk asks before anything moves.
  if (m_Reporter.Ask("「" + name + "」をごみ箱に移動しますか？", platform::Icon::Question,
                     platform::Buttons::YesNo, platform::Answer::No) != platform::Answer::Yes) {
    giveBack();
    return;
  }
  if (!isOpen) {
    if (!files::TrashBookFile(m_Shell, path)) {
      giveBack();
      Tell(m_Reporter, "指定されたWaveファイルは削除出来ませんでした。", platform::Icon::Stop);
      return;
    }
    selectBefore();
    // Another book may still be open; listing turned its buttons off.
    if (fileOpen()) {
      UpdateFileButtons();
      EnableTransport();
    }
    return;
  }
  if (m_Engine.manager.File_Delete(m_Sink.get(), proofCloser()) != base::kRcOk) {
    giveBack();
    Tell(m_Reporter, "指定されたWaveファイルは削除出来ませんでした。", platform::Icon::Stop);
    return;
  }
  files::RemoveBookBackups(path);  // the working copy of the mark file too
  // The desk now has no book: the screen and state that belonged to it go, and the transport
  // returns to stopped with no undo.
  DestroyProofScreen();
  selectBefore();
  ClearFileState();
  UpdateFileButtons();
  ClearTransportFlags();
  m_Flag_Stop = 1;
  m_Undo_Valid = 0;
}

}  // namespace app
