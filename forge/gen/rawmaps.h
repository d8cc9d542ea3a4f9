// rawmaps: the two 320 x 200 byte maps of the flow scene, "cpix.hei" and "cpix.yo".
//
//   std::vector<uint8_t> hei = makeheimap(), yo = makeyomap();   // 64000 bytes each
//   drawheimap(framespace(1920, 1080), phases);                   // 1920 x 1080 8.8 phases
//
// Together they form a twisting tunnel around a point right of and above the centre: heimap is
// the column phase into the flow texture (the angle around the point, one turn of the texture per
// turn, twisted with depth), yomap the row phase (inverse distance, so the texture streams out of
// the tunnel as the flow offset grows). Both wrap seamlessly at 256.
#pragma once
#include <cstdint>
#include <vector>

constexpr int rawmapsize = 64000;

std::vector<uint8_t> makeheimap();
std::vector<uint8_t> makeyomap();

// The same maps at any size, as 8.8 fixed-point phases (the byte phase above, its fraction in
// the low byte), one per pixel of the space, row-major: s.w x s.h values.
struct picturespace;
void drawheimap(const picturespace& s, uint16_t* phases);
void drawyomap(const picturespace& s, uint16_t* phases);
