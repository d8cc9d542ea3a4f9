// main: build/nordlys, the demo program: options, then the run.
#include <CLI/CLI.hpp>

#include "demo/options.h"

int main(int argc, char** argv) {
  CLI::App app{"Nordlys: a real-time audiovisual demo. Reads its files from the current directory; "
               "any key ends the show."};
  demooptions options;
  adddemooptions(app, options);
  CLI11_PARSE(app, argc, argv);
  return playdemo(options);
}
