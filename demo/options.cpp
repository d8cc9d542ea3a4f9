// options: command-line options of the demo and the played run.
#include "demo/options.h"
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>

#include "demo/entry.h"
#include "demo/rendermode.h"
#include "pc/clock.h"
#include "pc/machine.h"

// Binds the command line straight to a demooptions and plays the show live from it. playdemo keeps
// a fixed order: data directory, real clock, machine reset, render size, host, and only then
// rundemo, with the host closed before the status is returned. A failed directory change ends the
// run before any of the rest is set up.
void adddemooptions(CLI::App& app, demooptions& options) {
  app.add_option("--data", options.data, "read the demo's files from DIR (default: the current directory)")
      ->option_text("DIR");
  app.add_flag("--fullscreen", options.host.fullscreen, "start in full screen (F11 or Alt+Enter toggles)");
  app.add_option("--scale", options.host.scale, "show every pixel N times larger (default: as large as fits)")
      ->option_text("N")
      ->check(CLI::Range(1, 64));
  app.add_flag("--no-aspect", options.host.noaspect, "square pixels instead of the 4:3 picture of a CRT");
  app.add_option("--fps-limit", options.host.fpslimit, "present at most N frames a second (0 = no limit)")
      ->option_text("N")
      ->check(CLI::Range(0, 100000));
}

int32_t enterdatadir(const demooptions& options) {
  if (options.data.empty()) return 0;
  if (chdir(options.data.c_str()) != 0) {
    std::fprintf(stderr, "cannot open the data directory %s\n", options.data.c_str());
    return 1;
  }
  return 0;
}

int32_t playdemo(const demooptions& options) {
  if (const int32_t status = enterdatadir(options); status != 0) return status;
  pcclockinit(pcclockreal);
  pcreset();
  hostoptions host = options.host;
  // Fills in a copy, since the options are const, and does so before hostopen so that the host
  // opens with the frame size settled.
  renderhost(host, 0);
  hostopen(host);
  const int32_t status = rundemo();
  hostclose();
  return status;
}
