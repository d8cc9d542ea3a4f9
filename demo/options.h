// options: the command line of build/nordlys and the run it starts.
//
//   CLI::App app{"..."};  demooptions options;
//   adddemooptions(app, options);   // --data, --fullscreen, --scale, --no-aspect, --fps-limit
//   CLI11_PARSE(app, argc, argv);
//   return playdemo(options);
//
// With no options the program behaves as designed: files from the current directory, the window
// as large as fits, 4:3, presents paced to the 70 Hz emulated refresh. Other modes (capture,
// bench) add their own options to the same app and call their own run instead of playdemo.
#pragma once
#include <cstdint>
#include <string>

namespace CLI {
class App;
}

#include "pc/host.h"

struct demooptions {
  std::string data;    // directory to change into first; empty = stay
  hostoptions host;
};

void adddemooptions(CLI::App& app, demooptions& options);

// Changes into options.data ("cannot open the data directory DIR" and status 1 when that fails),
// without touching anything else.
int32_t enterdatadir(const demooptions& options);

// The designed run on the real clock: power-on reset of the emulated PC, the window, rundemo,
// the window closed. Returns the exit status.
int32_t playdemo(const demooptions& options);
