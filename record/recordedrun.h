// recordedrun: the run that the capture and the bench record: set-up, the demo, tear-down.
//
//   rendersetting render;
//   if (int status = beginrecordedrun(demo, render); status != 0) return status;
//   hostonpresent(myhook);                 // the recording's own present hook
//   int32_t status = 0;
//   bool finished = runrecordeddemo(render, status);
//   hostonpresent(nullptr);
//   endrecordedrun();
//
// A recorded run plays the whole demo on the virtual clock, offscreen, with the silent sound output:
// the program believes it runs in real time while every frame takes as long as it needs. The
// capture (record/capture.h) writes a video, or PNG frames and a WAV; the bench (record/bench.h)
// times every frame. A run that ends early on a fatal error of the demo (a missing file, ...) has
// printed the demo's own message; its caller then ends with status 1: there is no recording,
// whatever status the demo itself would have ended with.
#pragma once
#include <cstdint>
#include <string>

#include "demo/options.h"

// The data folder entered, the virtual clock from 0, the emulated PC reset, the display
// offscreen, the sound device kept closed. Returns 0, or the status of a data folder that cannot
// be entered. render is set to the size the show is drawn at (demo.render resolved, 0 x 0 for
// the exact mode), which runrecordeddemo takes.
int32_t beginrecordedrun(const demooptions& demo, rendersetting& render);

// Runs the demo with fatal exits caught, keyexpected cleared (no key will come: a scene that
// never ends is for the recording's hook to end); returns true when it ran to its end, false (the
// demo's message already printed) when it ended early, with that exit status in status.
bool runrecordeddemo(const rendersetting& render, int32_t& status);

// The last line the show printed in the run (the reason of a fatal error, which the show prints
// on standard output; the recording repeats it on standard error).
const std::string& recordedrunreason();

// Closes the offscreen display.
void endrecordedrun();
