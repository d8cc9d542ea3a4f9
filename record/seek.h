// seek: the show run on the virtual clock from any moment, forward or back, in the process that
// watches it: the native watching mode (record/watch.h) and, through the same calls, the page.
//
//   seekbegin(demo, host, render);            // once: data folder, virtual clock, the host opened
//   seeklayout layout;  seekscan(render, layout);   // each scene's start and the show's length
//   seekrun(render, moment, myhook, status);  // the show from the start, frames before moment skipped;
//                                              // myhook may throw seekabort{} to end it at once
//
// A moment is a tick of the 70-a-second frame grid that a recording uses: seekmoment(S) is the
// start of the first frame that `--frames DIR --from S` writes, and the picture of that frame is
// the one presented last at or before it. seekrun reaches it the way a recording does (every frame
// before it advances the show's state without drawing, demo/fastforward.h), but draws only the last
// two slots before it; when the picture of the moment was presented earlier than that (a scene's
// end, the flash scenes' row 16), the run reports a miss (seekmissed) and is made again with the
// recording's margin, so the picture is always the recording's. Scene 2 draws over its previous
// frame: its working frame is kept every few frames of a run that drew it (demo/workframes.h), so a
// later seek draws at most those few frames of its chain. The music is mixed by the player as in
// every recorded run, so the sound from the moment is the recording's sample for sample.
#pragma once
#include <cstdint>

#include "demo/options.h"
#include "host/hostshared.h"

// The frame grid of the moments: 70 a second, a recording's default.
constexpr int32_t seekfps = 70;

struct seekabort {};

// The tick of the first frame a recording from `seconds` writes; the frame index of a tick (the
// first frame starting at or after it) and the start of a frame.
uint64_t seekmoment(double seconds);
int64_t seekframeat(uint64_t tick);
uint64_t seekframestart(int64_t frame);

struct seeklayout {
  uint64_t scenestart[12] = {};  // tick of the first present of scene 1 .. 10
  uint64_t finalstart = 0;       // of the final picture
  uint64_t length = 0;           // the final picture's start plus its hold: the last frame's end
  uint64_t lastframe = 0;        // the start of the last frame of a recording of the whole show
};

// The data folder entered, the virtual clock, the host opened as asked (a window, or offscreen).
int32_t seekbegin(const demooptions& demo, hostoptions host, rendersetting& render);
void seekend();

// Runs the show with nothing drawn up to the final picture and notes each scene's start; the
// length holds the final picture for finalseconds. False (with the demo's message printed) when
// the show ends early on an error, with its status.
bool seekscan(const rendersetting& render, double finalseconds, seeklayout& layout, int32_t& status);

// Runs the show from the start with the frames before `moment` skipped, the hook on every present.
// Returns 0 when the hook ended it with seekabort (the show shut down in order) or the show ended,
// else the status of a fatal error (its message printed).
int32_t seekrun(const rendersetting& render, uint64_t moment, hostpresenthook hook);
// Set by the hook when the picture of its moment was skipped: the run is to be made again with
// seekwide set, which draws the recording's margin before the moment.
extern bool seekmissed;
extern bool seekwide;

// The show time of a moment in seconds.
inline double seekseconds(uint64_t tick) { return double(tick) / 1193180.0; }
