// quietstderr: standard error held back for the length of a scope, for library calls that print
// their own noise there (ALSA's errors, "XDG_RUNTIME_DIR is invalid" from the desktop and sound
// clients under SDL) where the program says what matters in its own line.
//
//   { quietstderr quiet; SDL_InitSubSystem(SDL_INIT_AUDIO); }
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

struct quietstderr {
  int saved = -1;
  quietstderr() {
    std::fflush(stderr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved >= 0) dup2(null, 2);
    close(null);
  }
  ~quietstderr() {
    if (saved < 0) return;
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
  }
  quietstderr(const quietstderr&) = delete;
  quietstderr& operator=(const quietstderr&) = delete;
};
