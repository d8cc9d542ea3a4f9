// childprocess: posix_spawn with files for the output, and a bounded wait.
#include "tests/support/childprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

// Starts a program with its output sent to files, waits for it up to a time limit, and reads such
// files back as text. The pid from startprogram goes to finishprogram, which reaps the child, so
// each pid is good for one call. A failed start gives -1, which finishprogram passes on as -1.
extern char** environ;

pid_t startprogram(std::vector<std::string> args, const std::vector<std::string>& env,
                   const std::string& out, const std::string& err, int extrafd) {
  if (args.empty()) return -1;
  std::vector<std::string> environment(env);  // first: getenv finds these before the inherited
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  // These pointers lead into the strings of args and environment, so neither vector may change
  // before the spawn.
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child sees extrafd as descriptor 3, whatever its number here.
  if (extrafd >= 0) posix_spawn_file_actions_adddup2(&files, extrafd, 3);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

int finishprogram(pid_t pid, double seconds) {
  if (pid <= 0) return -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    // With WNOHANG, waitpid gives 0 while the child runs; death by a signal counts as -1.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  // SIGKILL can't be caught, so this wait ends and leaves no zombie.
  waitpid(pid, &status, 0);
  return -1;
}

bool onpath(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string p = path ? path : "";
  size_t start = 0;
  while (start <= p.size()) {
    // Without another colon the entry runs to the end: "/bin:/usr/bin" has colons at 4 and 13,
    // then start is 14 and the loop stops.
    const size_t colon = std::min(p.find(':', start), p.size());
    if (access((p.substr(start, colon - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = colon + 1;
  }
  return false;
}

// A file that can't be opened reads as an empty string.
std::string filetext(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
