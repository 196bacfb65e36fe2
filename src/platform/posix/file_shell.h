#pragma once
// FileShell: the Shell's file operations over POSIX calls (the trash by the
// freedesktop.org trash layout), with the per-user folders given at construction.
// Tests construct it on a temporary folder; the program uses QtShell, which finds
// the folders of the desktop session. Engine thread only.

#include "platform/shell.h"

namespace platform {

class FileShell : public Shell {
 public:
  struct Folders {
    std::string documents;
    std::string localAppData;
    std::string temp;     // made private (0700) on first use
    std::string program;  // "" = the folder of the running executable
    std::string trash;    // the home trash, e.g. $XDG_DATA_HOME/Trash ("" = refuse)
  };
  explicit FileShell(Folders folders);

  std::string documentsFolder() override { return folders_.documents; }
  std::string localAppDataFolder() override { return folders_.localAppData; }
  std::string tempFolder() override;
  std::string programFolder() override;

  bool exists(const std::string& path) override;
  bool isFolder(const std::string& path) override;
  bool createFolder(const std::string& path) override;
  bool isReadOnly(const std::string& path) override;
  bool setReadOnly(const std::string& path, bool readOnly) override;
  bool copyFile(const std::string& from, const std::string& to, bool failIfExists) override;
  bool deleteFile(const std::string& path) override;
  bool renameFile(const std::string& from, const std::string& to) override;
  bool moveToTrash(const std::string& path) override;

  // The folder of the running executable, from /proc/self/exe.
  static std::string ExecutableFolder();
  // Makes folder (and missing parents, mode 0700) a private folder of this user:
  // a real folder, not a link, owned by the user, mode 0700. False when it cannot be.
  static bool MakePrivateFolder(const std::string& folder);

 private:
  Folders folders_;
};

}  // namespace platform
