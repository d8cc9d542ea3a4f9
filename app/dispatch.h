// dispatch: the recorded and measured runs of build/nordlys, chosen from the parsed options.
//
//   if (recordmode(record)) return runrecord(options, record);   // app/options.h
//   return playdemo(options);                                     // demo/entry.h
//
// runrecord refuses options that cannot work together (one line, status 2, before anything runs),
// then runs the capture (record/capture.h) or the bench (record/bench.h), or with --window-check
// only tries to open the window. Both hold the final picture, which waits for a key, for
// --final-seconds of virtual time and then press a key themselves. --no-aspect (of the window)
// also applies to the video. File names on the command line are taken relative to the folder the
// program started in, also with --data.
#pragma once
#include <cstdint>

#include "demo/options.h"
#include "record/recordoptions.h"

// The refusal of options that cannot work together: 2 after one line, else 0.
int32_t refuserecord(const demooptions& demo, const recordoptions& options);
// Runs the capture or the bench; returns the exit status.
int32_t runrecord(const demooptions& demo, const recordoptions& options);
