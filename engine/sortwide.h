// sortwide: the depth sort's work sixteen keys at a time (AVX-512), for engine/sort.cpp. Callable
// only when sortusewide (engine/sort.h); each function does exactly what the plain path's
// partitions and small-part orders do, so the permutation stays the designed quicksort's.
#pragma once
#include <cstdint>

#include "engine/store.h"

// A part of five to sixteen faces, set aside by the quicksort for orderwideparts3d.
struct smallrange3d {
  int32_t lo, n;
};
constexpr int32_t widepart = 16;      // the longest part orderwideparts3d takes
constexpr int32_t widelength = 4096;  // the longest part partitionwide3d takes (its lists on the stack)

// True where the processor has what these functions use (sortusewide's start value).
bool processorhaswide3d();

// Sorts each of parts[0 .. count - 1] (2 .. widepart faces) of entry; threeorders is the
// small-part table's row for three faces (27 patterns, two bits a place).
void orderwideparts3d(sortentry3d* entry, const smallrange3d* parts, int count, const uint8_t* threeorders);

// One partition of entry[lo .. hi] around pivot; i and j as the partition's scans leave them.
// partitionshort3d takes 17 .. 32 faces, partitionfour3d 17 .. 64 (both held in registers),
// partitionwide3d 17 .. widelength.
void partitionshort3d(sortentry3d* entry, int lo, int hi, int32_t pivot, int& i, int& j);
void partitionfour3d(sortentry3d* entry, int lo, int hi, int32_t pivot, int& i, int& j);
void partitionwide3d(sortentry3d* entry, int lo, int hi, int32_t pivot, int& i, int& j);

// entry[k] = {facedepth[faceorder[k]], faceorder[k]} for k in lo .. hi, and back:
// faceorder[k] = entry[k].face.
void gatherwide3d(sortentry3d* entry, int lo, int hi);
void scatterwide3d(const sortentry3d* entry, int lo, int hi);
