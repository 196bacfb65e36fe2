/*
 * Starts a program with its three standard streams joined to pipes, feeds it the input text and
 * gathers what it prints until both output streams end. Argument and environment arrays are built
 * first, then the child is spawned, and a single poll loop serves the pipes. The exit status is
 * collected last, after both outputs have closed.
 */
#include "support/run_tool.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input, const std::vector<std::string>& env) {
  ToolRun run;
  int in[2], out[2], err[2];
  // Close-on-exec drops the child's spare pipe ends, while the dup2 copies on 0, 1 and 2 survive.
  // Without it the child would hold in[1] itself and never see the end of its stdin.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> argvStore{program};
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into argvStore's strings, so the store must be complete before this loop
  // and stay unchanged until the spawn.
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  // An extra entry replaces one of the same name (the first of two would win).
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& extra : env) replaced = replaced || nameOf(extra) == nameOf(entry);
    if (!replaced) envStore.push_back(entry);
  }
  envStore.insert(envStore.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return run;
  }
  size_t written = 0;
  if (input.empty()) ::close(in[1]);
  bool inOpen = !input.empty();
  bool outOpen = true, errOpen = true;
  char buffer[65536];
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {out[0], POLLIN, 0};
    if (errOpen) fds[n++] = {err[0], POLLIN, 0};
    if (inOpen) fds[n++] = {in[1], POLLOUT, 0};
    if (::poll(fds, nfds_t(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in[1]) {
        ssize_t w = ::write(in[1], input.data() + written, input.size() - written);
        if (w > 0) written += size_t(w);
        if (w <= 0 || written == input.size()) {
          ::close(in[1]);
          inOpen = false;
        }
        continue;
      }
      // A hang-up also sets revents, so a finished stream gets here and read returns 0, which
      // retires it.
      ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
      if (r <= 0) {
        if (fds[i].fd == out[0])
          outOpen = false;
        else
          errOpen = false;
        continue;
      }
      (fds[i].fd == out[0] ? run.out : run.err).append(buffer, size_t(r));
    }
  }
  // Still open if the child closed both outputs before taking all the input.
  if (inOpen) ::close(in[1]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit code 3 gives 3; death by signal 9 gives 128 + 9 = 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace testing_support
