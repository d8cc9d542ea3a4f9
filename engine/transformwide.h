// transformwide: addobj3d's point projection and face test sixteen at a time (AVX-512), internal to
// engine/transform.cpp. Callable only when transformusewide is true; each writes exactly the
// values and list entries of the plain loop it stands for (every lane rounds as the scalar
// operation does: no fused multiply-add, divisions and roots exact).
#pragma once
#include <cstdint>
#include "engine/store.h"

// True when addobj3d projects points and tests faces sixteen at a time (AVX-512 F, BW, DQ, VL):
// set at start-up from the processor. Setting it false holds addobj3d to the plain loops (the
// tests run both, for the same lists); setting it true where there is no AVX-512 is not allowed.
extern bool transformusewide;

// The depth window of the face test, two engine constants each widened by 1.0.
constexpr float nearestdepth3d = -1000000.0f + -1.0f;
constexpr float farthestdepth3d = 10000000.0f + 1.0f;

constexpr float envcentre3d = 8388608.0f;    // 128 x 65536: centre texel of the env map
constexpr float shadefloor3d = 4194304.0f;    // 64 x 65536: the darkest lit point
constexpr float shadeceiling3d = 16711680.0f;  // 255 x 65536

// What a mode writes beside each projected point.
enum pointdata3d : uint8_t { pointsnone, pointsbare, pointsuv, pointslit, pointsenv };

// The projection of one addobj3d call: projmatrix, the translation and the screen centre.
struct projection3d {
  float m[3][3];
  float tx, ty, tz;
  float halfx, halfy;
  float zoffset, focal;
};

// Points first .. end - 1 of o to render-list points start + first on: pointx, pointy, pointz
// (and cullpoints), and for pointsuv pointu, pointv, for pointslit those and the light in
// pointshade, for pointsenv pointshade and pointenvv.
void projectpointswide(const obj3d& o, pointdata3d data, const projection3d& p, int32_t start, int32_t first,
                       int32_t end);

// Faces first .. end - 1 of o (corners on points start + corner) through the winding and depth
// tests into the list from numfaces on, as appendface3d would take them one by one, sixteen at a
// time while the sixteen (or the last few) have all their corners on the points
// projectpointswide has just made from start on (corner 0 .. written - 1), none nearer than nearz,
// and there is room for them. Returns the first face of the step it did not take (end: all).
int32_t appendfaceswide(const obj3d& o, int32_t first, int32_t end, int32_t start, int32_t written, bool front,
                        bool back);
