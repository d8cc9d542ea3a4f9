// camera: cammatrix from one frame of a camera track.
//
// setcamera(slot, frame) builds right, up and forward unit vectors from the frame's position,
// target and roll (track channels are in file axes; engine position = ch0, ch2, ch1) and stores
// them as the columns of cammatrix. The caller keeps frame below the track's frame count. When the
// target equals the position or lies straight above or below it, there is no right vector: the
// previous cammatrix is kept (the identity before the first good frame).
//
// The roll's cosine and sine: by default the C library's single-precision cosf and sinf, as the
// show has always been drawn; with portableroll, the double-precision ones rounded to float, which
// every C library gives alike (the single-precision ones differ in the last bit between them, so
// a picture drawn on another library, the web page's, would differ).
#pragma once

enum class cameraroll { single, portable };

void setcamera(int slot, int frame, cameraroll roll = cameraroll::single);
