// rawmaps: the two 320 x 200 byte maps of the flow scene, "cpix.hei" and "cpix.yo".
//
//   std::vector<uint8_t> hei = makeheimap(), yo = makeyomap();   // 64000 bytes each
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
