// meshtube: the template body of tubemesh (mesh.h): a tube swept along a closed curve.
#pragma once
#include <cmath>

#include "forge/gen/fmath.h"

template <typename curve>
mesh tubemesh(std::string name, curve c, float r, int segs, int sides, float uvalong, float uvaround) {
  // Rotation-minimising frames by parallel transport; the twist left at the end of the loop is
  // spread evenly over the tube so the seam closes.
  std::vector<vec3> centre(static_cast<size_t>(segs) + 1), tangent(centre.size()), normal(centre.size());
  for (int i = 0; i <= segs; ++i) {
    float t = static_cast<float>(i % segs) / static_cast<float>(segs);
    float dt = 0.5f / static_cast<float>(segs);
    centre[i] = c(t);
    tangent[i] = normalize(c(t + dt) - c(t - dt + 1.0f));
  }
  vec3 seed = std::fabs(tangent[0].z) < 0.9f ? vec3{0, 0, 1} : vec3{1, 0, 0};
  normal[0] = normalize(cross(cross(tangent[0], seed), tangent[0]));
  for (int i = 1; i <= segs; ++i) {
    vec3 n = normal[i - 1] - tangent[i] * dot(normal[i - 1], tangent[i]);
    normal[i] = normalize(n);
  }
  vec3 b0 = cross(tangent[0], normal[0]);
  float twist = datan2(dot(normal[segs], b0), dot(normal[segs], normal[0]));
  return gridmesh(std::move(name), segs, sides, uvalong > 0.0f, [&](float fu, float fv) {
    int i = static_cast<int>(std::lround(fu * static_cast<float>(segs)));
    vec3 t = tangent[i], n = normal[i], b = cross(t, n);
    float undo = -twist * fu;
    vec3 n2 = n * dcos(undo) + b * dsin(undo), b2 = b * dcos(undo) - n * dsin(undo);
    float a = fv * 6.28318530717958647692f;
    vec3 out = n2 * dcos(a) + b2 * dsin(a);
    return surfacepoint{centre[i] + out * r, out, fu * 256.0f * uvalong, fv * 256.0f * uvaround};
  });
}
