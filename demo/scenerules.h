// scenerules: the rules of the scene script that the exact frames and the render mode's frames
// both follow: which camera frame a clock value stands on, scene 6's cross-fade weight, where the
// balle overlay slides, and the frame count of the object set being flown through.
#pragma once
#include <cstdint>

extern int32_t trackframes;   // N: frame count of the object set last read
extern int32_t flowoffset;    // the flow scene's phase, +5 a frame; its low 8 bits are used

// Camera frame from a clock value: truncated toward zero, held on frame n - 1 once past the track.
int32_t cameraframe(double clock, int32_t n);
// Scene 8's camera frame from the BIOS tick count: ticks mod n (0 for a track without frames).
int32_t loopframe(uint32_t ticks, int32_t n);
// Scene 6's cross-fade weight of jen2frame: sin(framecount x 0.05) x 110 + 128, truncated.
int32_t swingweight(float clock);
// Offset of the balle overlay at position p and row r; false for a position without one.
bool balleoffset(uint16_t p, uint16_t r, int32_t& offset);

// trackframes back to its start value (the scene script's reset calls it).
void resetscenerules();
