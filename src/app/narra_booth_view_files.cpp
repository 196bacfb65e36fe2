// CNarra_BoothView: the book folder, its file list, and opening a book file (format
// and write checks, the engine's File_Open, the phrase analysis, the displays).

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "app/narra_booth_view.h"
#include "app/qt_event_sink.h"
#include "app/ui/status_panel.h"
#include "audio/audio_engine.h"
#include "base/reporter.h"
#include "base/wave_file_view.h"
#include "platform/shell.h"

namespace app {
namespace {

platform::Answer Tell(base::c_reporter& reporter, const char* text, platform::Icon icon) {
  return reporter.Ask(text, icon, platform::Buttons::Ok, platform::Answer::Ok);
}

bool AskYesNo(base::c_reporter& reporter, const char* text) {
  return reporter.Ask(text, platform::Icon::Question, platform::Buttons::YesNo,
                      platform::Answer::No) == platform::Answer::Yes;
}

// Creates and removes the probe file; true when the folder took it.
bool ProbeOnce(const std::string& folder) {
  const std::string probe = folder + "/test.orv";
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A probe left behind by another program says nothing about the folder.
    return errno == EEXIST && ::access(folder.c_str(), W_OK) == 0;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

std::string WithoutWav(const std::string& name) {
  return name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
}

}  // namespace

void CNarra_BoothView::DeleteSideFiles(const std::string& base) {
  for (const char* suffix : {".wav.bak", ".mrk.bak", ".prof.bak", ".wav.wkbk", ".mrk.wkbk"}) {
    std::string path = base + suffix;
    if (m_Shell.exists(path)) m_Shell.deleteFile(path);
  }
}

int CNarra_BoothView::ProbeFolderWritable(const std::string& folder) {
  if (ProbeOnce(folder)) return 0;
  if (m_Shell.isReadOnly(folder)) {
    if (!AskYesNo(m_Reporter, "選択したフォルダは読取専用です。\n書込み可能に変更しますか？")) return 1;
    if (!m_Shell.setReadOnly(folder, false)) {
      Tell(m_Reporter, "書込み可能に変更出来ませんでした。\n再生機能のみ有効にします。",
           platform::Icon::Stop);
      return 1;
    }
  }
  if (!ProbeOnce(folder)) {
    Tell(m_Reporter, "このフォルダは書込みが禁止されています。\n再生機能のみ有効にします。",
         platform::Icon::Stop);
    return 1;
  }
  return 0;
}

void CNarra_BoothView::SetBookFolder(const std::string& folder) {
  m_PlayOnly = ProbeFolderWritable(folder);
  SetDisplayText(id::kFolder, QString::fromStdString(folder));
  ListBookFiles(folder);
  UpdateFileButtons();
}

void CNarra_BoothView::ListBookFiles(const std::string& folder) {
  auto* list = static_cast<QListWidget*>(control(id::kFileList));
  list->clear();
  QDir dir(QString::fromStdString(folder));
  const QStringList names = dir.entryList(QDir::Files | QDir::Readable | QDir::Hidden);
  for (const QString& name : names)
    if (name.toLower().endsWith(".wav")) list->addItem(name);
  if (list->count() == 0) {
    SetEnabled(id::kOpen, false);
  } else {
    list->setCurrentRow(0);
    SetEnabled(id::kOpen, true);
  }
  SetEnabled(id::kDelete, list->count() > 0);
  DisableDeskButtons();
}

int CNarra_BoothView::ReadWaveInfo(const std::string& path) {
  base::WaveFileView view(m_Reporter);
  base::ResultCode r = view.Open(path);
  if (r == base::kRcWaveOpen) return 1;
  if (r != base::kRcOk && r != base::kRcNotRecordingFormat) return -1;
  const base::WaveLayout& layout = view.Layout();
  // A byte rate below 10 gives no length in tenths: not an ordinary WAV file.
  if (layout.format.avgBytesPerSec < 10) return -1;
  m_EndPoint = layout.dataLength;
  m_TotalTenthDigit = int(layout.dataLength % 44100 / 4410);
  m_BytesPerSec = layout.format.avgBytesPerSec;
  m_FormatOk = layout.format.channels == 1 && layout.format.samplesPerSec == 22050 &&
               layout.format.bitsPerSample == 16;
  view.Close();
  return 0;
}

int CNarra_BoothView::ProbeFileWritable(const std::string& path) {
  const std::string base = WithoutWav(path);
  auto sideFilesWritable = [&] {
    for (const char* suffix : {".mrk", ".prof"})
      if (m_Shell.exists(base + suffix)) m_Shell.setReadOnly(base + suffix, false);
  };
  if (m_Shell.isReadOnly(path)) {
    if (!AskYesNo(m_Reporter, "選択したWaveファイルは読取専用です。\n書込み可能に変更しますか？")) return 1;
    int fd = m_Shell.setReadOnly(path, false) ? ::open(path.c_str(), O_RDWR | O_CLOEXEC) : -1;
    if (fd < 0) {
      Tell(m_Reporter, "書込み可能に変更出来ませんでした。\n編集機能を無効にします。",
           platform::Icon::Stop);
      return 1;
    }
    sideFilesWritable();
    ::close(fd);
    return 0;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    Tell(m_Reporter, "書込み権限が無いため、編集機能を無効にします。", platform::Icon::Stop);
    return 1;
  }
  sideFilesWritable();
  ::close(fd);
  return 0;
}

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
  m_TotalTenth = int(m_EndPoint / (m_BytesPerSec / 10));
  ShowTime(0, 0);
  m_NowPhraseNo = m_EndPoint != 0 ? 0 : 0xFFFF;
  m_FileName = name;
  return true;
}

bool CNarra_BoothView::OpenSelectedFile() {
  auto* list = static_cast<QListWidget*>(control(id::kFileList));
  if (list->selectedItems().size() != 1) return false;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  struct CursorBack {
    ~CursorBack() { QGuiApplication::restoreOverrideCursor(); }
  } cursorBack;
  const std::string name = list->selectedItems().front()->text().toStdString();
  if (name != m_FileName && fileOpen()) DeleteSideFiles(m_Folder + "/" + WithoutWav(m_FileName));
  if (!LoadBookFile(name)) return false;
  SetDisplayText(id::kFileName, QString::fromStdString(WithoutWav(name)));
  const std::string path = m_Folder + "/" + name;
  if (m_PlayOnly) m_EditLock = 1;
  else if (m_FormatOk) m_EditLock = ProbeFileWritable(path);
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
  const int32_t openMode = m_PlayOnly || m_EditLock ? 0 : 1;
  if (m_Engine.manager.File_Open(path, openMode, -1, m_Sink.get()) != base::kRcOk) {
    FatalErrorExit();
    return false;
  }
  uint16_t initial = 0xFFFF;
  if (m_Engine.phrase.Set_AllPhrase_info(path, initial) != base::kRcOk) {
    FatalErrorExit();
    return false;
  }
  m_NowPhraseNo = initial;
  if (!LookUpPhrase()) {
    FatalErrorExit();
    return false;
  }
  ReloadWaveform();
  ApplyColours();
  SetStatusMode(StatusPanel::kStopped);
  setFocus();
  return true;
}

void CNarra_BoothView::OpenFileAtPoint(const std::string& path, uint32_t point) {
  auto setPosition = [this](uint32_t at) {
    m_NowPoint = at;
    m_NowSec = m_BytesPerSec ? int(at / m_BytesPerSec) : 0;
    ShowTime(0, 0);
    uint16_t no = 0xFFFF;
    int32_t mark = 0;
    if (m_Engine.phrase.Get_PhraseNo(m_NowPoint, no, mark) != base::kRcOk) {
      FatalErrorExit();
      return;
    }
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
  if (OpenSelectedFile()) setPosition(point > m_EndPoint ? 0 : point);
}

void CNarra_BoothView::OnListKeyF2() {
  if (!enabled(id::kOpen)) return;
  ListBookFiles(m_Folder);
  if (fileOpen()) {
    UpdateFileButtons();
    EnableTransport();
  }
}

void CNarra_BoothView::ChooseFolder() {
  const std::string oldFolder = m_Folder;
  const std::string oldBase = WithoutWav(m_FileName);
  QString chosen = QFileDialog::getExistingDirectory(
      this, QString::fromUtf8("フォルダを選択して下さい"), QString::fromStdString(m_Folder));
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
  if (!oldFolder.empty() && !oldBase.empty()) DeleteSideFiles(oldFolder + "/" + oldBase);
  UpdateFileButtons();
  ClearTransportFlags();
  m_Flag_Stop = 1;
  m_Undo_Valid = 0;
  control(id::kSelect)->setFocus();
}

}  // namespace app
