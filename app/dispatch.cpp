// dispatch: the recording options' checks, their paths from the starting folder, and the run.
#include "app/dispatch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/host.h"
#include "record/bench.h"
#include "record/capture.h"
#include "record/outscale.h"
#include "record/jobplan.h"
#include "record/parallel.h"

namespace {

bool fail(const char* message) {
  std::fprintf(stderr, "nordlys: %s\n", message);
  return false;
}

bool checkoptions(const recordoptions& o) {
  const bool capturing = !o.capture.empty() || !o.frames.empty() || !o.soundonly.empty();
  if (o.bench && capturing) return fail("--bench runs without --capture or --frames");
  if (o.json && !o.bench) return fail("--json goes with --bench");
  if (o.jobs != -1 && o.jobs != 1 && o.capture.empty()) return fail("--jobs goes with --capture");
  if (!o.hashes.empty() && !capturing && !o.bench) return fail("--hashes goes with --capture, --frames or --bench");
  if (!o.bench && !capturing) return fail("--fps, --size, --from and --to go with --capture, --frames or --bench");
  if (o.bench && !o.size.empty()) return fail("--size goes with --capture");
  // One run writes a video or frames: the second would be dropped.
  if (!o.capture.empty() && !o.frames.empty()) return fail("--capture and --frames are two recordings: ask for one at a time");
  // The frames are the display's own pixels; only the video is scaled.
  if (!o.frames.empty() && !o.size.empty()) return fail("--size goes with --capture; --frames writes the display's own size");
  if (o.partfirst >= 0 && (o.capture.empty() || o.partlast <= o.partfirst)) return fail("--part wants FIRST:LAST frames with --capture");
  if (o.overwrite && o.frames.empty()) return fail("--overwrite goes with --frames");
  outsize size;
  if (!o.size.empty() && !parseoutsize(o.size.c_str(), size)) {
    return fail("--size wants WIDTHxHEIGHT, both even, 16..7680 by 16..4320 (for example 1280x960)");
  }
  if (o.to >= 0 && o.to <= o.from) return fail("--to must come after --from");
  return true;
}

std::string fromstart(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.string();
}

}  // namespace

int32_t refuserecord(const demooptions& demo, const recordoptions& options) {
  // The statistics are of a show played in real time; a recording or the bench has its own.
  if (demo.stats && !fail("--stats goes with the played show, not with --capture, --frames, --bench or --window-check")) return 2;
  // The window check only opens the window: a recording or a bench asked with it would be dropped.
  if (options.windowcheck && (!options.capture.empty() || !options.frames.empty() || options.bench || options.json)) {
    fail("--window-check only tries to open the window: it goes without --capture, --frames and --bench");
    return 2;
  }
  if (!options.windowcheck && !checkoptions(options)) return 2;
  return 0;
}

int32_t runrecord(const demooptions& demo, const recordoptions& options) {
  if (const int32_t refused = refuserecord(demo, options); refused != 0) return refused;
  if (options.windowcheck) {
    const bool opened = hostopen(demo.host);
    hostclose();
    return opened ? 0 : 1;
  }
  recordoptions o = options;
  // Names from the command line mean the folder the program started in, also with --data.
  o.capture = fromstart(o.capture);
  o.frames = fromstart(o.frames);
  o.hashes = fromstart(o.hashes);
  o.soundonly = fromstart(o.soundonly);
  // The render mode presents once per frame of the recording (the bench at the design's 70).
  demooptions d = demo;
  d.host.slotrate = o.bench ? 70 : o.fps;
  if (o.bench) return benchdemo(d, o);
  // A video goes to several processes unless it is one of their shares, or one is asked for.
  if (o.jobs == -1) o.jobs = 0;
  if (!o.capture.empty() && o.partfirst < 0 && recordjobs(o.jobs) > 1) {
    // The outputs first, then the data folder: checked once here, or every process of the
    // recording would say so.
    if (!capturepossible(o)) return 2;
    std::error_code error;
    if (!d.data.empty() && !std::filesystem::is_directory(d.data, error)) {
      std::fprintf(stderr, "nordlys: cannot open the data directory %s (%s)\n", d.data.c_str(),
                   std::strerror(error ? error.value() : ENOTDIR));
      return 1;
    }
    return paralleldemo(d, o);
  }
  return capturedemo(d, o);
}
