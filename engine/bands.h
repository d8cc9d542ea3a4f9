// bands: the row bands the 3D frame is drawn in, one worker (host/workers.h) a band at a time.
//
//   const int32_t bands = drawbands3d();   // band b holds rows b * yres / bands up to the next
//
// One band with one worker thread, else four per thread (at least 32 rows each, at most
// maxbands3d). drawflares and the clearing of an empty frame split the frame so; drawfaces takes
// facebands3d, which weighs the frame's faces and modes against its pixels.
#pragma once
#include <cstdint>

constexpr int32_t maxbands3d = 256;

int32_t drawbands3d();
// The bands drawfaces draws a frame of faces list positions in: as drawbands3d, but fewer or
// more where the frame's pixel work makes them pay (texturedonly: no entry draws
// modes 3, 5 or 10, the faces' costly pixels).
int32_t facebands3d(int32_t faces, bool texturedonly);
