// framesout: a recorded frame to its PNG file, with the recording's messages.
//
//   writeframepng("frames/frame000000.png", rgb, 320, 200);   // 0x00RRGGBB pixels -> 8-bit RGB PNG
//
// Returns false (and says why in one line on standard error) when the file cannot be written.
// The sound of the frames goes through music/wavfile.h.
// Limits: pictures up to framepngmaxwidth pixels wide, the widest render-mode frame.
#pragma once
#include <cstdint>
#include <string>

// 21:9 at the render mode's largest height, 4320.
constexpr int32_t framepngmaxwidth = 10080;

bool writeframepng(const std::string& path, const uint32_t* rgb, int32_t width, int32_t height);
