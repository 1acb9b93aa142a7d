/*
 * Starts outside programs with posix_spawnp and looks programs up on PATH. Both run functions turn
 * the arguments into a null-terminated pointer array, spawn the child and then wait for it. The
 * capturing one also puts a pipe in place of the child's standard output and drains it before
 * waiting. An empty argv, a failed pipe, spawn or wait, and death by a signal all come back as
 * nullopt.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace kb {
namespace {

std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  // The pointers borrow the strings' own buffers, so argv must outlive the result and stay
  // unchanged.
  for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

std::optional<int> WaitFor(pid_t pid) {
  int status = 0;
  // A signal may interrupt the wait, and only that error is retried.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace

std::optional<int> RunProcess(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  std::vector<char*> args = ArgvPointers(argv);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return std::nullopt;
  return WaitFor(pid);
}

std::optional<int> RunProcessCapture(const std::vector<std::string>& argv, std::string& output,
                                     size_t maxBytes) {
  output.clear();
  if (argv.empty()) return std::nullopt;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> args = ArgvPointers(argv);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before the read loop: while it is open, read never
  // reports the end of the output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Output beyond maxBytes is still read, then dropped, so the child does not block on a full
    // pipe. With maxBytes 10 and 8 bytes held, a read of 5 adds 2.
    size_t room = maxBytes - output.size();
    output.append(buffer, std::min(room, static_cast<size_t>(n)));
  }
  close(fds[0]);
  return WaitFor(pid);
}

bool ProgramOnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= lets a trailing ':' yield a last, empty entry: "/bin:" has size 5 and its second round
  // starts at 5.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty PATH entry is the working folder. (Built in one expression: g++ 12 warns falsely
    // with -Wrestrict on assigning "." to the string afterwards.)
    const std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
    std::string full = dir + "/" + name;
    struct stat st;
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

}  // namespace kb
