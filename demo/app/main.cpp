// main: build/nordlys, the demo program: options, then the run.
#include <CLI/CLI.hpp>

#include "demo/options.h"
#include "demo/record.h"

int main(int argc, char** argv) {
  CLI::App app{"Nordlys: a real-time audiovisual demo. Reads its files from the current directory; "
               "any key ends the show."};
  demooptions options;
  adddemooptions(app, options);
  recordoptions record;
  addrecordoptions(app, record);
  CLI11_PARSE(app, argc, argv);
  if (recordmode(record)) return runrecord(options, record);
  return playdemo(options);
}
