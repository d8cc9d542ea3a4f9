// main: build/nordlys, the demo program: options, then the played show, a recording or the bench.
#include <CLI/CLI.hpp>

#include "app/dispatch.h"
#include "app/options.h"
#include "demo/entry.h"
#include "host/workers.h"
#include "pc/console.h"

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
  if (recordmode(record)) return pcfinishstdout("nordlys", runrecord(options, record));
  options.finalseconds = record.finalseconds;
  return pcfinishstdout("nordlys", playdemo(options));
}
