#include "platform/qt/qt_shell.h"

#include <QStandardPaths>

namespace platform {
namespace {

std::string Location(QStandardPaths::StandardLocation where) {
  return QStandardPaths::writableLocation(where).toStdString();
}

FileShell::Folders DesktopFolders() {
  FileShell::Folders f;
  f.documents = Location(QStandardPaths::DocumentsLocation);
  f.localAppData = Location(QStandardPaths::GenericDataLocation);
  std::string cache = Location(QStandardPaths::GenericCacheLocation);
  // Takes and work files live on disk in the user's own cache, not in a shared /tmp.
  if (!cache.empty()) f.temp = cache + "/ORV/Moriva/tmp";
  if (!f.localAppData.empty()) f.trash = f.localAppData + "/Trash";
  return f;
}

}  // namespace

QtShell::QtShell() : FileShell(DesktopFolders()) {}

std::string QtShell::SettingsFile() {
  std::string config = Location(QStandardPaths::GenericConfigLocation);
  return (config.empty() ? std::string(".") : config) + "/ORV/Moriva/settings.conf";
}

}  // namespace platform
