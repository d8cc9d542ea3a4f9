// process: programs started from the PATH with posix_spawnp and an argument list, no shell.
#include "record/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

extern char** environ;

bool programexists(const std::string& name) {
  if (name.empty()) return false;
  auto executable = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos) return executable(name);
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t colon = dirs.find(':', start);
    std::string_view dir = std::string_view(dirs).substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (dir.empty()) dir = ".";
    std::string candidate(dir);
    candidate += '/';
    candidate += name;
    if (executable(candidate)) return true;
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}

pid_t startprogram(const std::vector<std::string>& args, int stdinfd, int stdoutfd, int& err) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinfd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinfd, STDIN_FILENO);
  if (stdoutfd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutfd, STDOUT_FILENO);
  // A process group of its own: Ctrl-C on the terminal reaches this program only, which ends a
  // recording in order, instead of also stopping the child (ffmpeg) in the middle of it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  err = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -1;
}

int32_t waitprogram(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int32_t runprogram(const std::vector<std::string>& args, std::string* out) {
  if (args.empty()) return -1;
  int fds[2] = {-1, -1};
  if (out && pipe2(fds, O_CLOEXEC) != 0) return -1;
  int err = 0;
  const pid_t pid = startprogram(args, -1, out ? fds[1] : -1, err);
  if (out) close(fds[1]);
  if (pid < 0) {
    if (out) close(fds[0]);
    return -1;
  }
  if (out) {
    out->clear();
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out->append(buffer, size_t(n));
    }
    close(fds[0]);
  }
  return waitprogram(pid);
}
