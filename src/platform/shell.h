#pragma once
// Shell: the per-user folders and the file operations the program needs.
// Paths are UTF-8 strings with '/' separators; file names are whatever bytes the
// file system holds. Engine thread only.

#include <string>

namespace platform {

class Shell {
 public:
  virtual ~Shell() = default;

  // The user's documents folder ("" when it cannot be determined).
  virtual std::string documentsFolder() = 0;
  // The user's local application-data folder ($XDG_DATA_HOME; "" when unknown).
  virtual std::string localAppDataFolder() = 0;
  // A private per-user temporary folder (mode 0700, owned by the user), created on
  // first use; "" when it cannot be made safe.
  virtual std::string tempFolder() = 0;
  // The folder that holds the running program.
  virtual std::string programFolder() = 0;

  virtual bool exists(const std::string& path) = 0;
  virtual bool isFolder(const std::string& path) = 0;
  // Creates one folder (its parent must exist); true when it exists afterwards.
  virtual bool createFolder(const std::string& path) = 0;
  // Read-only means the owner may not write the file.
  virtual bool isReadOnly(const std::string& path) = 0;
  virtual bool setReadOnly(const std::string& path, bool readOnly) = 0;
  // Copies a regular file; with failIfExists an existing target is left alone and the
  // copy fails. The copy is written beside the target and renamed into place, so a
  // failed copy never leaves a partial target.
  virtual bool copyFile(const std::string& from, const std::string& to, bool failIfExists) = 0;
  virtual bool deleteFile(const std::string& path) = 0;
  // Renames, replacing an existing target (atomically on the same file system).
  virtual bool renameFile(const std::string& from, const std::string& to) = 0;
  // Moves a file to the user's trash (the freedesktop.org trash layout).
  virtual bool moveToTrash(const std::string& path) = 0;
};

}  // namespace platform
