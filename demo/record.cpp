// record: options of the recorded runs, their checks, the shared set-up and the dispatch.
#include "demo/record.h"
#include <CLI/CLI.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "demo/bench.h"
#include "demo/capture.h"
#include "demo/entry.h"
#include "demo/outscale.h"
#include "demo/rendermode.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/hostaudio.h"
#include "pc/machine.h"
#include "pc/pcexit.h"

namespace {

// The options that only mean something with --capture or --frames (or, for the hold, --bench):
// given alone they must not quietly start the played run.
std::array<CLI::Option*, 5> recordonly{};

// The longest span a recording may ask for: a day of virtual time.
constexpr double maxseconds = 86400;

// The render mode's recordings present once per frame of the recording (the bench 70 a second).
int32_t recordslotrate = 70;

// Gives back false so that a check can print its message and refuse in a single return.
bool fail(const char* message) {
  std::fprintf(stderr, "nordlys: %s\n", message);
  return false;
}

// The first broken rule is the one reported, so the order matters: --json alone is told about
// --bench before the general message, which is left for options such as --fps given without an
// output.
bool checkoptions(const recordoptions& o) {
  const bool capturing = !o.capture.empty() || !o.frames.empty();
  if (o.bench && capturing) return fail("--bench runs without --capture or --frames");
  if (o.json && !o.bench) return fail("--json goes with --bench");
  if (!o.bench && !capturing) return fail("--fps, --size, --from, --to and --final-seconds go with --capture, --frames or --bench");
  // The defaults stand for not given: to starts at -1, so a --to of 0 or more counts here, while
  // an explicit --from 0 looks the same as none and passes.
  if (o.bench && (o.from != 0 || o.to >= 0 || !o.size.empty())) return fail("--from, --to and --size go with --capture or --frames");
  outsize size;
  // Parsed here only to refuse a bad size before the run starts; the numbers are dropped.
  if (!o.size.empty() && !parseoutsize(o.size.c_str(), size)) {
    return fail("--size wants WIDTHxHEIGHT, both even, 16..7680 by 16..4320 (for example 1280x960)");
  }
  // An empty span is refused too: --from 10 --to 10 fails.
  if (o.to >= 0 && o.to <= o.from) return fail("--to must come after --from");
  return true;
}

// An empty path stays empty, because emptiness is how checkoptions and recordmode see that an
// option was not given. If the absolute path cannot be worked out, the path is used as typed.
std::string fromstart(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.string();
}

}  // namespace

// The parser writes into o when it runs, so o must outlive the parse. The options kept in
// recordonly belong to app, so recordmode may be asked only while app exists.
void addrecordoptions(CLI::App& app, recordoptions& o) {
  CLI::Option* capture = app.add_option("--capture", o.capture,
                                        "record the whole show to a video (H.264 + AAC through ffmpeg) instead of playing it")
                             ->option_text("FILE.mp4");
  CLI::Option* frames = app.add_option("--frames", o.frames, "write every frame as a PNG and the sound as DIR/audio.wav")
                            ->option_text("DIR");
  CLI::Option* bench = app.add_flag("--bench", o.bench,
                                    "build every frame as fast as possible, no window, no sound; print the time per frame of each scene");
  app.add_flag("--json", o.json, "with --bench: print the results as one JSON object");
  app.add_flag("--window-check", o.windowcheck, "only try to open the window: status 0 when it opens, 1 when not");
  recordonly[0] = app.add_option("--fps", o.fps, "frames a second of the recording (default 70, the display's refresh)")
                      ->option_text("N")
                      ->check(CLI::Range(1, 240));
  recordonly[1] = app.add_option("--size", o.size, "size of the video (default 1280x960 for the 320x200 display)")
                      ->option_text("WxH");
  recordonly[2] = app.add_option("--from", o.from, "start the recording at this second of the show")
                      ->option_text("S")
                      ->check(CLI::Range(0.0, maxseconds));
  recordonly[3] = app.add_option("--to", o.to, "end the recording at this second of the show")
                      ->option_text("S")
                      ->check(CLI::Range(0.0, maxseconds));
  recordonly[4] = app.add_option("--final-seconds", o.finalseconds,
                                 "hold the final picture this long, then end as if a key were pressed (default 10)")
                      ->option_text("S")
                      ->check(CLI::Range(0.0, maxseconds));
  // The parser itself refuses these pairs; checkoptions repeats the rule for options filled in
  // without it.
  bench->excludes(capture);
  bench->excludes(frames);
}

bool recordmode(const recordoptions& o) {
  if (!o.capture.empty() || !o.frames.empty() || o.bench || o.json || o.windowcheck) return true;
  // Counts appearances, not values: --fps 70 equals the default and still has to count. The slots
  // are null until addrecordoptions has run.
  for (CLI::Option* option : recordonly) {
    if (option && option->count() > 0) return true;
  }
  return false;
}

int32_t runrecord(const demooptions& demo, const recordoptions& options) {
  // Comes before the checks, so --window-check needs no output option beside it.
  if (options.windowcheck) {
    const bool opened = hostopen(demo.host);
    hostclose();
    return opened ? 0 : 1;
  }
  if (!checkoptions(options)) return 1;
  recordoptions o = options;
  // Names from the command line mean the folder the program started in, also with --data.
  o.capture = fromstart(o.capture);
  o.frames = fromstart(o.frames);
  // Set before either run starts, since beginrecordedrun hands it to renderhost: in the render
  // mode --fps 30 gives 30 presents per virtual second.
  recordslotrate = o.bench ? 70 : o.fps;
  if (o.bench) return benchdemo(demo, o);
  return capturedemo(demo, o);
}

// The working directory may change here, so relative output names must be absolute by now, as
// runrecord makes them.
int32_t beginrecordedrun(const demooptions& demo) {
  if (const int32_t status = enterdatadir(demo); status != 0) return status;
  hostaudioallowdevice(false);
  pcclockinit(pcclockvirtual);
  pcreset();
  hostoptions host = demo.host;
  host.offscreen = true;
  renderhost(host, recordslotrate);
  hostopen(host);
  return 0;
}

bool runrecordeddemo(int32_t& status) {
  // Turns a fatal exit inside the demo into a thrown pcexitcall, which unwinds to the catch below
  // and gives the caller control back.
  setpcexithook(pcexitthrow);
  bool finished = true;
  try {
    status = rundemo();
  } catch (const pcexitcall& call) {
    status = call.status;
    finished = false;
  }
  // Both ways out pass here, so a later exit is not thrown where nothing catches it.
  setpcexithook(nullptr);
  std::fflush(stdout);
  return finished;
}
