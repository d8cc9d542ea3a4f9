// main: build/nordlys, the demo program: options, then the played show, a recording or the bench.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>

#include "app/datafolder.h"
#include "app/dispatch.h"
#include "app/options.h"
#include "demo/entry.h"
#include "demo/rendercache.h"
#include "host/workers.h"
#include "pc/console.h"
#include "record/watch.h"

int main(int argc, char** argv) {
  CLI::App app{"Nordlys: a real-time audiovisual demo. Reads its files from the current directory "
               "(or the installed set); any key ends the show."};
  demooptions options;
  adddemooptions(app, options);
  recordoptions record;
  addrecordoptions(app, record);
  if (const int32_t status = parsecommandline(app, argc, argv); status >= 0) return status;
  if (options.rendercache == "list") return listrendercache(usercachefolder(), stdout);
  if (options.rendercache == "clean") return cleanrendercache(usercachefolder(), stdout);
  const bool recording = recordmode(record);
  if (recording && options.watch) {
    std::fprintf(stderr, "nordlys: --watch plays the show in the window: it goes without --capture, --frames and --bench\n");
    return 2;
  }
  if (recording) {
    if (const int32_t refused = refuserecord(options, record); refused != 0) return refused;
  }
  // No asset set here nor installed: the run's own message comes first, then where it looked.
  static datachoice data;
  data = choosedatafolder(options.data, ".", installeddata());
  options.data = data.folder;
  if (!data.found && !record.windowcheck) {
    std::atexit([] {
      std::fprintf(stderr, "nordlys: no asset set in %s; --data DIR reads the show's files from DIR\n",
                   data.looked.c_str());
    });
  }
  if (!readrenderoption(app, options, record)) return 2;
  // More threads than the machine has are allowed, but each then waits its turn for a core.
  if (options.threads > machinethreads() && record.partfirst < 0 && record.soundonly.empty()) {
    std::fprintf(stderr, "nordlys: --threads %i is more than the %i this machine runs at once: drawing will be slower\n",
                 options.threads, machinethreads());
  }
  startworkers(options.threads > 0 ? options.threads : machinethreads());
  // The bench's table, the JSON object and the show's lines must all reach standard output.
  if (recording) return pcfinishstdout("nordlys", runrecord(options, record));
  options.finalseconds = record.finalseconds;
  if (options.watch) return pcfinishstdout("nordlys", watchdemo(options));
  return pcfinishstdout("nordlys", playdemo(options));
}
