// display: what the emulated adapter shows, and that picture as 0x00RRGGBB pixels.
//
// The BIOS mode calls set the display's mode; pcdisplayrgb reads its memory the way the adapter
// would scan it out: mode 0x13 from 0xA0000 through the DAC, VESA modes from offset 0 of the video
// memory in rows of width x bytes per pixel (8-bit through the DAC, 15/16-bit 5-5-5/5-6-5, 24-bit
// B,G,R bytes, 32-bit the low three bytes). A 6-bit DAC component c shows as c * 255 / 63.
// Text mode shows an empty (black) 640 x 400 screen; a mode with 4 bits per pixel shows black.
#pragma once
#include <cstdint>
#include <span>

enum pcdisplaykind : uint8_t { pcdisplaytext = 0, pcdisplayvga = 1, pcdisplayvesa = 2 };

struct pcdisplaystate {
  pcdisplaykind kind;
  uint16_t mode;    // 0x03, 0x13 or the VESA mode number (without bits 14, 15)
  int32_t width;    // pixels shown
  int32_t height;
  int32_t bpp;
};

constexpr int32_t pcdisplaymaxwidth = 1280;
constexpr int32_t pcdisplaymaxheight = 1024;
constexpr int32_t pcdisplaymaxpixels = pcdisplaymaxwidth * pcdisplaymaxheight;

const pcdisplaystate& pcdisplay();
void pcdisplayset(const pcdisplaystate& state);  // the BIOS calls this on a mode set

// Writes the picture shown into out (width x height pixels, row-major) and returns the pixel count,
// or 0 when out is too small.
int32_t pcdisplayrgb(std::span<uint32_t> out);
