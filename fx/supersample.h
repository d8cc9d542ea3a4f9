// supersample: the passes between a frame of W x H and its supersampled copy of nW x nH
// (n = 2 .. 4), a band of the small frame's rows [row0, row1) at a time, so bands may run on
// separate threads.
//
//   spreadsized(frame, big, w, n, 0, h);     // every pixel into its n x n block (what the 3D frame
//                                            // draws over keeps its exact value)
//   ...draw at nW x nH into big...
//   boxdownsized(big, frame, w, n, 0, h);    // each n x n block's mean into its pixel
//
// The box filter averages each byte of the pixels (the fourth too) in the values as stored,
// rounding half up: a block of one value gives that value back, so what no face covers comes out
// as it went in. Integer only; no allocation.
#pragma once
#include <cstdint>

void spreadsized(const uint32_t* frame, uint32_t* big, int32_t width, int32_t n, int32_t row0, int32_t row1);
void boxdownsized(const uint32_t* big, uint32_t* frame, int32_t width, int32_t n, int32_t row0, int32_t row1);
