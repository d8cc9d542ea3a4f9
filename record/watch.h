// watch: the show in the window with pause, seeking and the time bar (--watch).
//
//   return watchdemo(options);   // instead of playdemo: the keys of host/hostwatch.h steer it
//
// The show runs on the virtual clock (record/seek.h), paced by what the sound device has played,
// as the page's host does: every present's picture waits in a short queue until its moment is
// heard, and the show runs at most watchlead ahead of the ear. A seek lands on the frame that
// `--frames DIR --from S` writes first; paused, that picture is held and the sound is silent;
// resumed, the frames and the mix go on from there exactly as in play. Escape, Q or closing the
// window ends the show in order. With --stats the seeks are counted, with their median and worst
// wall time.
#pragma once
#include <cstdint>

#include "demo/options.h"

// The show may run this far ahead of what has been heard (0.1 s): the mix's lead.
constexpr uint64_t watchlead = 119318;

int32_t watchdemo(const demooptions& options);
