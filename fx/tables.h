// tables: the two 256 x 256 byte lookup tables of the per-channel colour arithmetic, and the
// subdivision length of the perspective-correct rasterizers.
//
// Call maketables() once at start-up, before anything reads the tables; nothing writes them after.
// Until then both tables are all zero and subdivlength is 0.
//
//   multable[i][j]   = (i * j) >> 8           weight i scales channel value j (255 * 255 -> 254)
//   lighttable[i][j] = (i * j) >> 7           for intensity i < 128: darkens, 127 is about unchanged
//                    = min(255, ((255 - i) * j >> 7) + 2i - 254)   for i >= 128: toward white
//
// A row is selected once per span or per frame (multable[weight] is a 256-byte row) and the channel
// value indexes within it. subdivshift and subdivlength always agree: subdivlength = 1 << subdivshift.
#pragma once
#include <cstdint>

extern uint8_t multable[256][256];    // row = weight, column = channel value
extern uint8_t lighttable[256][256];  // row = light intensity, column = channel value
inline constexpr int32_t subdivshift = 4;  // span length of the perspective rasterizers: 16 pixels
extern int32_t subdivlength;          // 1 << subdivshift, set by maketables

void maketables();
