// childprocess: starting other programs from a test (the demo itself, servers, recorders) and
// waiting for them with a time limit.
//
//   pid_t p = startprogram({"./nordlys", "--data", "data"}, {"SDL_AUDIODRIVER=dummy"}, out, err);
//   kill(p, SIGTERM);
//   int status = finishprogram(p, 30);   // its exit status; -1 when killed or ended by a signal
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Starts args[0] (looked up on PATH) with env added before the test's own environment, standard
// output and error into the files out and err; extrafd >= 0 is passed on as descriptor 3.
// Returns the process id, or -1 when it cannot start.
pid_t startprogram(std::vector<std::string> args, const std::vector<std::string>& env,
                   const std::string& out, const std::string& err, int extrafd = -1);
// Waits up to `seconds` for pid to end, then kills it. Its exit status, or -1.
int finishprogram(pid_t pid, double seconds);
// True when program is an executable on PATH.
bool onpath(const std::string& program);
// The whole content of a file ("" when it cannot be read).
std::string filetext(const std::string& path);
