// effectswide: the AVX2 bodies of the effects, eight pixels wide, for processors that have AVX2.
//
// Used by effects.cpp and anysize.cpp only. Each body does the whole multiples of eight pixels of its range and
// returns how many pixels it did; the caller finishes the rest with its SSE2 and plain loops.
// Callable only when fxuseavx2 (fx/effects.h) is true. Bit-exact with the plain loops.
#pragma once
#include <cstdint>

int32_t crossfadeavx2(const uint32_t* a, const uint32_t* b, uint32_t* destination, int32_t count,
                      int32_t weight);
// crossfadeavx2 with streaming stores, which go past the caches to memory without reading the
// destination's lines first; destination must be 32-byte aligned. Ends with a store fence, so
// the pixels are in memory's order before the caller hands its band back.
int32_t crossfadestreamavx2(const uint32_t* a, const uint32_t* b, uint32_t* destination, int32_t count,
                            int32_t weight);
// Pixels first .. first + count - 1 of a smear with rows stride pixels apart whose four neighbours
// all lie inside.
int32_t smearavx2(const uint32_t* source, uint32_t* destination, int32_t first, int32_t count,
                  int32_t offset, int32_t stride);
// The smear's average of right[n], left[n], up[n] and down[n] into destination[n] for n < count,
// the destination's fourth byte kept: the smear's body with its four neighbours from anywhere.
int32_t average4avx2(const uint32_t* right, const uint32_t* left, const uint32_t* up, const uint32_t* down,
                     uint32_t* destination, int32_t count);
// average4avx2 into pixels whose fourth bytes are 0, without reading them: the fourth byte 0, and
// with add, add saturating-added to each (addsat's bytes). streaming: streaming stores, destination
// 32-byte aligned, and a store fence at the end.
int32_t average4intoavx2(const uint32_t* right, const uint32_t* left, const uint32_t* up, const uint32_t* down,
                         const uint32_t* add, uint32_t* destination, int32_t count, bool streaming);
// The bitwise or of pixels[n] for the whole multiples of eight of count, done set to how many.
uint32_t orpixelsavx2(const uint32_t* pixels, int32_t count, int32_t& done);
int32_t addsatavx2(const uint32_t* source, uint32_t* destination, int32_t count);
int32_t mulmaskavx2(const uint32_t* mask, uint32_t* destination, int32_t count);
// mulmaskavx2 applied times times, from a mask of one byte a pixel.
int32_t mulmaskbytesavx2(const uint8_t* mask, uint32_t* destination, int32_t count, int32_t times);
// One row's run: from[n] onto to[n] for n < count, colour-keyed.
int32_t overlayavx2(const uint32_t* from, uint32_t* to, int32_t count);
// A run of opaque pixels: from[n]'s channels onto to[n], its fourth byte kept, for n < count.
int32_t keyedcopyavx2(const uint32_t* from, uint32_t* to, int32_t count);
