// main: build/nordlys, the demo program: options, then the played show, a recording or the bench.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "app/dispatch.h"
#include "app/options.h"
#include "demo/entry.h"
#include "host/workers.h"
#include "pc/console.h"
#include "record/watch.h"

int main(int argc, char** argv) {
  CLI::App app{"Nordlys: a real-time audiovisual demo. Reads its files from the current directory; "
               "any key ends the show."};
  demooptions options;
  adddemooptions(app, options);
  recordoptions record;
  addrecordoptions(app, record);
  CLI11_PARSE(app, argc, argv);
  if (!readrenderoption(app, options, record)) return 1;
  startworkers(options.threads > 0 ? options.threads : machinethreads());
  // The bench's table, the JSON object and the show's lines must all reach standard output.
  const bool recording = recordmode(record);
  if (options.watch && recording) {
    std::fprintf(stderr, "nordlys: --watch plays the show in the window: it goes without --capture, --frames and --bench\n");
    return 1;
  }
  if (recording) return pcfinishstdout("nordlys", runrecord(options, record));
  options.finalseconds = record.finalseconds;
  if (options.watch) return pcfinishstdout("nordlys", watchdemo(options));
  return pcfinishstdout("nordlys", playdemo(options));
}
