#pragma once
// ServerLock: serialises the tests that use the shared PulseAudio server.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testing_support {

// The server's null sink is shared: tests that play into it would hear each other,
// so each one holds a lock beside the server's socket (or in the tests' private
// temporary folder) while it runs, whichever process runs it.
class ServerLock {
 public:
  ServerLock() {
    const char* tmp = std::getenv("MORIVA_TEST_TMP");
    std::string path = tmp && *tmp ? std::string(tmp) + "/pulse-test.lock" : "";
    if (const char* server = std::getenv("PULSE_SERVER");
        server && std::string(server).rfind("unix:", 0) == 0) {
      std::string socket = std::string(server).substr(5);
      path = socket.substr(0, socket.rfind('/') + 1) + "moriva-test.lock";
    }
    if (path.empty()) return;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~ServerLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

}  // namespace testing_support
