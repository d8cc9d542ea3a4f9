// rescale: bilinear resampling of a picture to another size, in 8-bit fixed point, at start-up.
//
//   rescalepic(quispic, quisframe, 320, 200, xres, yres);
//
// The source step per destination pixel is (sw * 256) / dw (and likewise vertically): 8 fractional
// bits. Each channel blends four source pixels with weights 255 - w and w and is shifted down by 16,
// so every value comes out about 255^2 / 65536 of its source (255 -> 253, 128 -> 127, 1 -> 0): a
// rescaled picture is a little darker than its source, also at a scale of 1.
//
// The right-hand neighbour of a sample is the next pixel in memory, so at the last column it is the
// first pixel of the next row. When enlarging, samples past the last source row take the last row
// again, and the neighbour of the very last pixel is that pixel: nothing outside the source is read.
// Limits: writes dw * dh pixels, fourth byte 0; does nothing when any size is 0 or less.
#pragma once
#include <cstdint>

void rescalepic(const uint32_t* source, uint32_t* destination, int32_t sw, int32_t sh, int32_t dw,
                int32_t dh);
