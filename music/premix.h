// premix: the soundtrack mixed ahead, once, on a thread of its own, for a process that runs the show
// from its start again and again (the watching mode's seeks): a module the player plays is mixed by
// the thread into a track of its ticks (the frames, and each row's position, row and loop count),
// and every later playback of the same module at the same rate and amplification reads the track
// instead of mixing. The ticks are music/tickmix.h's, so the frames are the player's own.
//
//   premixenable(true);                      // from now on playmodule uses tracks
//   ... runs of the show ...
//   premixenable(false);                     // the thread stopped, the tracks freed
//
// The thread mixes each track a lead (about 10 s) ahead of the furthest tick read; a read of a tick
// not mixed yet waits for it (the thread mixes hundreds of times faster than real time).
// Limits: 4 tracks; a track holds up to 2^24 frames (349 s at 48 kHz) and 2^16 ticks; past that
// premixtick returns false and the player mixes on its own from there. No thread on the page.
#pragma once
#include <cstddef>
#include <cstdint>

#include "music/tickmix.h"

struct premixtrack;

void premixenable(bool on);
bool premixenabled();

// The track of these module bytes at this rate and amplification, made (and its mixing begun) when
// it is new. Null when premixing is off or every track is taken.
premixtrack* premixfind(const uint8_t* bytes, size_t size, int32_t rate, int32_t amplification);

// Tick `index` of the track (its samples stay valid until premixenable(false)). False when the
// track cannot hold it, or the module could not be mixed.
bool premixtick(premixtrack* track, uint64_t index, mixedtick& tick);
