// tracks: camera tracks as smooth splines, sampled one record per frame.
//
//   std::vector<trackframe> t = splinetrack(camerakeys, targetkeys, 1700, false, 4.0f, 2);
//
// The camera runs through its keys on a Catmull-Rom spline at constant speed (the spline is
// re-parametrised by arc length); the target follows its own spline on the same parameter, so
// key i of the targets is looked at when the camera passes key i. A loop joins the last key to the
// first and gives a seamless wrap from the last frame to the first; otherwise the path ends at the
// last key. Roll sways by rollamplitude degrees, rollwaves whole waves over the track.
// Keys and records are in the object file's frame (up = z). Fewer than 2 keys (3 for a loop), fewer
// target keys than camera keys or no frames give an empty track.
#pragma once
#include <span>
#include <vector>

#include "forge/lib/trackwriter.h"
#include "forge/gen/mesh.h"

std::vector<trackframe> splinetrack(std::span<const vec3> camerakeys, std::span<const vec3> targetkeys, int frames,
                                    bool loop, float rollamplitude, int rollwaves);

// Catmull-Rom point on keys at parameter u (0 .. keys - 1, or 0 .. keys for a loop).
vec3 splinepoint(std::span<const vec3> keys, float u, bool loop);
