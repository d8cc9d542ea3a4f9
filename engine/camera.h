// camera: cammatrix from one frame of a camera track.
//
// setcamera(slot, frame) builds right, up and forward unit vectors from the frame's position,
// target and roll (track channels are in file axes; engine position = ch0, ch2, ch1) and stores
// them as the columns of cammatrix. The caller keeps frame below the track's frame count. When the
// target equals the position or lies straight above or below it, there is no right vector: the
// previous cammatrix is kept (the identity before the first good frame).
#pragma once

void setcamera(int slot, int frame);
