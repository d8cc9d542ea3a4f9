// main: build/nordlys, the demo program: options, then the played show, a recording or the bench.
#include <CLI/CLI.hpp>

#include "demo/app/dispatch.h"
#include "demo/app/options.h"
#include "demo/entry.h"
#include "pc/workers.h"

int main(int argc, char** argv) {
  CLI::App app{"Nordlys: a real-time audiovisual demo. Reads its files from the current directory; "
               "any key ends the show."};
  demooptions options;
  adddemooptions(app, options);
  recordoptions record;
  addrecordoptions(app, record);
  CLI11_PARSE(app, argc, argv);
  startworkers(options.threads > 0 ? options.threads : machinethreads());
  if (recordmode(record)) return runrecord(options, record);
  return playdemo(options);
}
