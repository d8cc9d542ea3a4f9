// drawwide: drawfaces' per-frame preparation of the points and faces sixteen at a time (AVX-512),
// internal to engine/drawfaces.cpp. Callable only when drawusewide is true; each writes exactly
// the records of the plain loop it stands for.
#pragma once
#include <cstdint>

// True when drawfaces prepares its points and faces sixteen at a time (AVX-512 F, BW, DQ, VL): set
// at start-up from the processor. Setting it false holds drawfaces to the plain loops (the tests
// run both, for the same records and frames); setting it true where there is no AVX-512 is not
// allowed.
extern bool drawusewide;

// drawpoints[first .. end - 1] from the render list's points (engine/store.h), texture and
// environment coordinates times texscale.
void preparepointswide(int32_t first, int32_t end, float texscale);
// drawfacelist[first .. end - 1] from facea, faceb, facec and the owner in faceentry: the owner,
// or -1 where a corner is not a point of the list (0 .. numpoints - 1).
void preparefaceswide(int32_t first, int32_t end);
