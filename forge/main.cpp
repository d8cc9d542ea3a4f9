// nordlys-forge: writes the demo's asset set (pictures, raw maps, object sets, vmode.cfg and the
// soundtrack) into a data folder, and shows it: a contact sheet, track frames, the soundtrack.
//
//   nordlys-forge build/data                       # the whole set
//   nordlys-forge build/data --sheet sheet.png     # and a contact sheet of it
//   nordlys-forge build/data --frames frames/      # start, quarters, middle, end of every camera track
//   nordlys-forge build/data --listen listen/      # the modules rendered to WAV with spectrograms
//   nordlys-forge build/data --render 3840x2160    # and the pictures drawn at that render size
//   nordlys-forge --icons build/icons              # only the program's icons, 16 to 512 pixels
#include <CLI/CLI.hpp>

#include <cstdio>

#include "forge/assets.h"
#include "forge/gen/renderset.h"
#include "forge/icons.h"
#include "forge/music/soundtrack.h"
#include "forge/sheet.h"
#include "host/workers.h"
#include "video/rendersize.h"

int main(int argc, char** argv) {
  CLI::App app{"nordlys-forge: makes the Nordlys asset set"};
  std::string datadir = "data", sheetpath, framesdir, listendir, rendersize, iconsdir;
  app.add_option("datadir", datadir, "folder to write the asset set into")->capture_default_str();
  app.add_option("--sheet", sheetpath, "write a contact sheet PNG of the set");
  app.add_option("--frames", framesdir, "write frames of every camera track: start, quarters, middle, end");
  app.add_option("--listen", listendir, "render the soundtrack's modules to WAV and spectrograms");
  app.add_option("--render", rendersize, "also draw the render set for WxH into datadir/render/");
  app.add_option("--icons", iconsdir, "only write the program's icons (hicolor layout, 16 to 512 pixels) into this folder");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help prints the help; every other problem is one line that names the program.
    if (e.get_exit_code() == 0) return app.exit(e);
    std::fprintf(stderr, "nordlys-forge: %s\n", e.what());
    return e.get_exit_code();
  }
  if (!iconsdir.empty()) return writeicons(iconsdir) ? 0 : 1;
  int32_t renderw = 0, renderh = 0;
  if (!rendersize.empty() && !parsesize(rendersize, renderw, renderh)) {
    std::fprintf(stderr, "nordlys-forge: --render wants WxH, e.g. 1920x1080, not %s\n", rendersize.c_str());
    return 1;
  }
  // A size the render set refuses is refused before the whole asset set is written.
  if (!rendersize.empty() && !rendersizeok(renderw, renderh)) {
    std::fprintf(stderr, "nordlys-forge: cannot render at %s: W and H must be even, H from 200 to 4320, W from 4/3 x H to 21/9 x H\n",
                 rendersize.c_str());
    return 1;
  }

  // Every picture is drawn over one pool of the machine's threads.
  startworkers(machinethreads());
  // The pictures first and what looks at them, then the music and what listens to it.
  if (!writevisuals(datadir)) return 1;
  if (!sheetpath.empty() && !writesheet(sheetpath, datadir)) return 1;
  if (!framesdir.empty() && !writetrackframes(framesdir, datadir)) return 1;
  if (!rendersize.empty() && !makerenderset(datadir, renderw, renderh, stdout, "nordlys-forge")) return 1;
  if (!writesoundtrack(datadir)) return 1;
  if (!listendir.empty() && !listentosoundtrack(datadir, listendir)) return 1;
  return 0;
}
