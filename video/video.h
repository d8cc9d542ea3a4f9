// video: reading vmode.cfg, switching the display into the mode it names, and back to text.
//
// readvmodecfg(name) fills the video mode variables (vmode.h) from the 17-byte file: mode, width,
// height and bpp as little-endian int32, then the doubling byte; a short file leaves the fields it
// does not reach as they were. With doubling (byte exactly 1) xres and yres are half the display.
// initvideo(name) reads it ("config file error!?" and exit 1 when it cannot be opened, with the
// system's reason on standard error; one line of ours and exit 1 for a folder or a file shorter
// than the 16 bytes of the mode's four fields), prints the
// set-up lines, sets mode 0x13 or the VESA mode, loads the grey ramp for 8-bit depths and allocates
// the doubling buffer. It refuses, before anything is presented, with one line, text mode and exit
// status 1: mode 0x13 other than 320x200x8, doubling with an odd width or height, a depth outside
// 8, 15, 16, 24, 32, a VESA mode the BIOS lacks or whose size or depth differs from the file, a
// failed vbesetmode, a framebuffer mapping smaller than the picture, a doubling buffer that cannot
// be allocated. closevideo() releases the mapping, returns to text mode and frees the buffer.
#pragma once
#include <cstdint>

uint8_t readvmodecfg(const char* name);  // 0 = read, 1 = cannot be opened
void initvideo(const char* name);
void closevideo();

// Grey ramp entry i of the DAC for 8-bit modes, i in 0..192: (i * 63) / 192.
constexpr uint8_t greyramp(int32_t i) { return static_cast<uint8_t>((i * 63) / 192); }
