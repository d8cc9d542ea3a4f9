// tickmix: one tick of a module mixed by libxmp, timed so that the ticks never drift: shared by the
// player's own mix and the soundtrack mixed ahead (music/premix.h), so both give the same frames.
//
//   tickmixer m;  tickmixstart(m, context, 48000);     // after xmp_start_player(context, 48000, 0)
//   mixedtick t;  tickmixone(m, t);                    // t.frames stereo frames at t.samples
//
// A tick lasts 2.5 / tempo seconds. libxmp cuts every tick to whole frames (470 for 470.59 at
// tempo 255), which would run the music up to 0.13 % fast; its tempo factor stretches each tick by
// a hair instead, so that the ticks mixed so far add up to their exact length rounded down.
#pragma once
#ifdef __EMSCRIPTEN__
#include <emscripten.h>  // before xmp.h, which includes it inside its extern "C" block
#endif
#include <xmp.h>

#include <cstdint>

struct tickmixer {
  xmp_context xmp = nullptr;
  int32_t rate = 0;
  // The tempo segment: ticks since the tempo last changed, counted from where it began.
  double segmentstart = 0.0;
  uint64_t segmentticks = 0;
  int32_t tempo = 125;
  uint64_t mixed = 0;  // frames mixed since the start
};

struct mixlevels {
  int32_t peak = 0;      // the loudest sample value (absolute)
  uint32_t clipped = 0;  // sample values at full scale
};

struct mixedtick {
  const int16_t* samples = nullptr;  // null: the mixer gave nothing (it has stopped), frames of silence
  uint64_t frames = 0;
  bool rowstart = false;  // the tick is a row's first: pos, row (index + 1) and loops are its own
  uint16_t pos = 0, row = 0;
  int32_t loops = 0;
  mixlevels levels;       // of the samples, when measured
  bool measured = false;
};

// Master volume for the player's amplification a (0..500): s x v x a / 250 for an 8-bit sample s
// at channel volume v, on the side it is panned to.
void tickmixamplify(xmp_context xmp, int32_t amplification);
void tickmixstart(tickmixer& m, xmp_context xmp, int32_t rate);
void tickmixone(tickmixer& m, mixedtick& tick);
mixlevels tickmixlevels(const int16_t* stereo, uint64_t frames);
