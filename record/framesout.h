// framesout: a recorded frame to its PNG file, with the recording's messages.
//
//   writeframepng("frames/frame000000.png", rgb, 320, 200);   // 0x00RRGGBB pixels -> 8-bit RGB PNG
//
// Returns false (and says why in one line on standard error) when the file cannot be written.
// The sound of the frames goes through music/wavfile.h.
// Limits: pictures up to pcdisplaymaxwidth (1280) pixels wide, as the display makes them.
#pragma once
#include <cstdint>
#include <string>

bool writeframepng(const std::string& path, const uint32_t* rgb, int32_t width, int32_t height);
