// bands: the row bands the 3D frame is drawn in, one worker (pc/workers.h) a band at a time.
//
//   const int32_t bands = drawbands3d();   // band b holds rows b * yres / bands up to the next
//
// One band with one worker thread, else four per thread (at least 32 rows each, at most
// maxbands3d). drawfaces and drawflares split the frame the same way.
#pragma once
#include <cstdint>

constexpr int32_t maxbands3d = 256;

int32_t drawbands3d();
