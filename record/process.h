// process: starting programs without a shell, and waiting for them.
//
//   if (!programexists("ffmpeg")) ...                       // on the PATH, executable
//   std::string out;
//   int32_t status = runprogram({"soxi", "-s", "a.wav"}, &out);   // its exit status, its output
//
//   int err = 0;
//   pid_t pid = startprogram(args, pipefd, -1, err);       // its standard input from pipefd
//   ...  int32_t status = waitprogram(pid);
//
// Programs are started with fork and execvp and an argument list: no shell sees the arguments, so
// spaces, quotes and "$(...)" reach the program as they are. Every program runs in a process group
// of its own, so Ctrl-C on the terminal reaches only this one, and is sent SIGTERM when this one
// ends (PR_SET_PDEATHSIG), so that a recording killed outright leaves no ffmpeg behind.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// True when name (without a slash) is an executable file in one of the PATH's folders, or (with
// a slash) is itself an executable file.
bool programexists(const std::string& name);

// Starts args[0] from the PATH with stdinfd (if >= 0) as its standard input and stdoutfd (if >= 0)
// as its standard output. Returns the pid, or -1 with errno's reason in err.
pid_t startprogram(const std::vector<std::string>& args, int stdinfd, int stdoutfd, int& err);

// Waits for pid; its exit status, or -1 when it was ended by a signal (that signal in *signal,
// else 0 there).
int32_t waitprogram(pid_t pid, int32_t* signal = nullptr);

// Runs args[0] (searched on the PATH) with the arguments args, waits for it and returns its exit
// status; -1 when it could not be started or did not exit normally. When out is given, the
// program's standard output is read into it; otherwise it is the caller's.
int32_t runprogram(const std::vector<std::string>& args, std::string* out = nullptr);
