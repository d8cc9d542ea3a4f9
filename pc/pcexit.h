// pcexit: the one way the program ends the process early (a fatal error) or late (normal end).
//
// pcexit(status) flushes standard output and ends the process with that status. A test or a fuzz
// target installs a hook first; pcexit then calls the hook instead, which must not return (the
// supplied pcexitthrow throws pcexitcall, which the caller catches). So a designed fatal error is
// observable in-process without ending the test program.
#pragma once

struct pcexitcall {
  int status;
};

using pcexithook = void (*)(int status);

[[noreturn]] void pcexit(int status);
void setpcexithook(pcexithook hook);  // nullptr restores the real exit
[[noreturn]] void pcexitthrow(int status);  // a ready hook: throws pcexitcall{status}
