// vmode: the video mode variables, process-wide, set once by initvideo from vmode.cfg.
//
// Every frame of the system is rendered at xres x yres 32-bit pixels (0x00RRGGBB); the display shows
// screenxres x screenyres. With pixel doubling xres and yres are half the display size.
#pragma once
#include <cstdint>

extern int32_t mode;            // 0x13: VGA mode 0x13; anything else: a VESA mode number
extern int32_t xres;            // render width, 320 until vmode.cfg is read
extern int32_t yres;            // render height, 200 until vmode.cfg is read
extern int32_t bpp;             // display depth: 8, 15, 16, 24 or 32
extern uint8_t pixeldoubling;   // 1 = on, any other value off
extern int32_t screenxres;      // display width as read from the file
extern int32_t screenyres;      // display height as read from the file
extern uint32_t framebuffer;    // linear address of the mapped VESA framebuffer (resolve via pc/)
extern int32_t vesamapped;      // 1 while a VESA framebuffer mapping is held
extern uint32_t* doublingbuffer;  // screenxres x screenyres pixels while pixeldoubling is 1

// Returns the variables to their start values, releasing the doubling buffer. A VESA mapping is
// not undone here (closevideo does that). For tests and tools that set up video several times.
void resetvmode();
