// tables: builds multable and lighttable, and sets the rasterizers' subdivision length.
#include "fx/tables.h"

alignas(64) uint8_t multable[256][256];
alignas(64) uint8_t lighttable[256][256];
int32_t subdivlength = 0;

void maketables() {
  for (int32_t i = 0; i < 256; i++) {
    // Running sums along the row: dark = i*j, bright = (255-i)*j; up to 65,025, past 16 bits.
    int32_t dark = 0;
    int32_t bright = 0;
    for (int32_t j = 0; j < 256; j++) {
      multable[i][j] = static_cast<uint8_t>(dark >> 8);
      int32_t light;
      if (i < 128) {
        light = dark >> 7;  // at most 127*255 >> 7 = 253: never saturates
      } else {
        // 2i - 254 lifts the row so that i = 255 is white for every j (0 + 256, clamped).
        light = (bright >> 7) + 2 * i - 254;
        if (light > 255) light = 255;
      }
      lighttable[i][j] = static_cast<uint8_t>(light);
      dark += i;
      bright += 255 - i;
    }
  }
  subdivlength = 1 << subdivshift;
}
