// bench: the whole show on the virtual clock, as fast as frames can be built, timed scene by scene.
//
//   recordoptions o;  o.bench = true;  o.json = false;  o.finalseconds = 10;
//   int status = benchdemo(demooptions, o);    // prints the table (or the JSON object)
//
// Frames are built exactly as in a played run; presenting advances the virtual clock to the next
// refresh slot instead of waiting for it, and the sound goes to the silent output. The final
// picture is held for finalseconds of virtual time, then a key is pressed.
// Measured at every picture the display shows (the present hook), in real time:
//   - a frame's time runs from the present of the frame before it to its own present (the first
//     frame of a scene also carries the transition before it and is left out of the statistics);
//   - start-up runs from the start of the run to the first picture;
//   - a scene begins, in virtual time, where the previous picture left the clock when the scene
//     script started it, and ends where the next one begins (the first module switch's interlude
//     picture belongs to the end of scene 5); the final scene ends with the run.
// Frames built per scene are the scene script's own count (scenelog).
// Table: scene, name, frames, median and 99th percentile milliseconds per frame, frames a second
// (1000 over the mean milliseconds per frame), then start-up and the total. JSON: one object,
// {"scenes": [{"scene", "name", "frames", "median_ms", "p99_ms", "fps", "begin_s", "end_s",
// "startpos", "startrow"}, ... ten of them], "startup_ms", "total": {"frames", "seconds", "fps",
// "show_seconds"}, "render": "exact" or "WxH", "peak_rss_mb"}. The table's last line has those two.
// A span (--from S --to T): the run fast-forwards to S without drawing (demo/fastforward.h) and
// times only the pictures shown from S on, up to the first at or after T, where a key is pressed;
// a scene cut by the span begins (or ends) there and counts the frames built inside it, scenes
// outside it count none; start-up runs to the span's first picture; the total's seconds are the
// span's, its show seconds T - S (or up to the end of the run).
// A show cut short by another key (Ctrl-C counts as one) still prints what was measured, with
// "complete": false in the JSON, a line on standard error and status 130; a scene whose end its
// module never reaches ends it the same way, with status 1.
// With --hashes FILE, a line per picture shown in the span, "frame SLOT HASH" with the refresh slot
// it was shown in and the hash of its pixels as drawn, at the display's size (or the render size),
// in the format of record/framehash.h. The bench plays no sound, so there is no sound line; a
// frame's time leaves its hashing out. Status 1 when the file cannot be written.
// With --json the show's own console lines go to standard error, so that standard output holds
// the JSON object alone.
// Limits: 1 << 20 frame times are kept (over 4 hours at 70 a second); later frames are counted but
// not timed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>

#include "demo/options.h"
#include "record/framehash.h"
#include "record/recordoptions.h"

struct benchscene {
  int32_t scene = 0;
  uint32_t frames = 0;         // built, as the scene script counted them
  double medianms = 0;
  double p99ms = 0;
  double fps = 0;
  double realseconds = 0;      // real time of its timed frames
  double beginseconds = 0;     // virtual time
  double endseconds = 0;
  uint16_t startpos = 0, startrow = 0;  // the music's position when it began
  bool ran = false;
};

struct benchreport {
  benchscene scenes[10];       // scenes 1 .. 10
  double startupms = 0;
  uint64_t frames = 0;
  double realseconds = 0;
  double showseconds = 0;      // virtual time of the whole run
  bool complete = false;       // the final picture's hold ran out (no other key ended the show)
  double peakrssmb = 0;        // the process's peak resident memory at the end, MiB
  int32_t renderwidth = 0;     // the render size; 0 x 0 for the exact mode
  int32_t renderheight = 0;
  int32_t threads = 1;         // threads that drew (host/workers.h)
};

int32_t benchdemo(const demooptions& demo, const recordoptions& options);

// Runs the bench (after beginrecordedrun) and fills the report; false when the run ended early.
// render is beginrecordedrun's; from and to (seconds of the run; to < 0 for the end) give the span
// timed. With hashes, every picture shown in the span gets a line (record/framehash.h).
bool benchrun(benchreport& report, const rendersetting& render, double finalseconds, int32_t& status,
              double from = 0, double to = -1, hashfile* hashes = nullptr);

// Median (the mean of the middle two for an even count) and 99th percentile (nearest rank: the
// value at rank ceil(0.99 n)) of the samples, which are sorted in place. 0 for no samples.
void benchstats(std::span<float> samples, double& median, double& p99);

void printbenchtable(std::FILE* out, const benchreport& report);
void printbenchjson(std::FILE* out, const benchreport& report);
