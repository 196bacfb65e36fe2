#pragma once
// QtShell: the Shell of the desktop session. Folders come from the XDG locations
// (QStandardPaths); the file operations and the trash are FileShell's.
// Engine thread only.

#include "platform/posix/file_shell.h"

namespace platform {

class QtShell final : public FileShell {
 public:
  QtShell();

  // $XDG_CONFIG_HOME/ORV/Moriva/settings.conf: the settings file of this user.
  static std::string SettingsFile();
};

}  // namespace platform
