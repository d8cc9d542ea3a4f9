// noise: the forge's one seeded generator and the tileable noise its textures are made of.
//
//   forgerandom rng = makerandom(7);   float r = nextfloat(rng);        // [0, 1)
//   float n = fbm(x, y, 4, 6, seed);   // x, y in cells of the base period 4, wraps every 4 cells
//   worleycells w = worley(x, y, 8, seed);   // nearest and second-nearest feature distances
//
// Everything is a pure function of its arguments (the lattice is hashed, not tabled), so the
// same call gives the same bits on every run. Every noise wraps with the period given: a texture
// sampled at x = s * period for s in [0, 1) tiles seamlessly. Periods must be at least 1.
#pragma once
#include <atomic>
#include <cstdint>

struct forgerandom {
  uint64_t state;
};

forgerandom makerandom(uint64_t seed);
uint32_t nextu32(forgerandom& rng);
float nextfloat(forgerandom& rng);                  // [0, 1)
float nextrange(forgerandom& rng, float lo, float hi);  // [lo, hi)

// A 32-bit hash of a lattice point, the root of every noise below.
uint32_t hash3(int32_t x, int32_t y, uint32_t seed);

// Gradient noise, about -1 .. 1, lattice wrapping every period cells (periodx and periody cells
// for the stretched kind, as brushed metal wants).
float gradnoise(float x, float y, int period, uint32_t seed);
float gradnoisexy(float x, float y, int periodx, int periody, uint32_t seed);
// Octaves that fbm and ridged add beyond the ones asked for, while a picture is drawn finer than
// the exact set (0 for the exact set). The added ones are summed without changing the
// normalisation, so the larger forms stay as they were and only finer detail appears.
extern std::atomic<int> noisedetail;

// Sum of octaves of gradnoise, each twice the frequency and gain times the amplitude of the one
// before; normalised to about -1 .. 1. Wraps every period cells of the first octave.
float fbm(float x, float y, int period, int octaves, uint32_t seed, float gain = 0.5f);
// fbm of |noise| folded into ridges (1 at the crest), 0 .. 1.
float ridged(float x, float y, int period, int octaves, uint32_t seed);

struct worleycells {
  float f1;     // distance to the nearest feature point, in cells
  float f2;     // distance to the second nearest
  uint32_t id;  // hash of the nearest point's cell, stable across the wrap
};
// Cellular noise with one feature point per cell, wrapping every period cells.
worleycells worley(float x, float y, int period, uint32_t seed);

// Smooth step from 0 at e0 to 1 at e1.
float smoothstep(float e0, float e1, float x);
