// process: programs started from the PATH with fork and execvp and an argument list, no shell.
#include "record/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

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
  err = 0;
  if (args.empty()) return err = EINVAL, -1;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child tells why it could not run the program through this pipe, which closes unread
  // when the program starts.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return err = errno, -1;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    err = errno;
    close(report[0]);
    close(report[1]);
    return -1;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to the exec.
    // A process group of its own: Ctrl-C on the terminal reaches this program only, which ends a
    // recording in order, instead of also stopping the child (ffmpeg) in the middle of it.
    setpgid(0, 0);
    // And it ends with this program: a recording killed outright leaves no ffmpeg running on.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    if (stdinfd >= 0) dup2(stdinfd, STDIN_FILENO);
    if (stdoutfd >= 0) dup2(stdoutfd, STDOUT_FILENO);
    execvp(argv[0], argv.data());
    const int why = errno;
    ssize_t written = write(report[1], &why, sizeof why);
    (void)written;
    _exit(127);
  }
  setpgid(pid, pid);  // also from here, so that it holds before either side goes on
  close(report[1]);
  int why = 0;
  ssize_t n;
  do {
    n = read(report[0], &why, sizeof why);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == ssize_t(sizeof why)) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    err = why;
    return -1;
  }
  return pid;
}

int32_t waitprogram(pid_t pid, int32_t* signal) {
  int status = 0;
  if (signal) *signal = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (signal && WIFSIGNALED(status)) *signal = WTERMSIG(status);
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
