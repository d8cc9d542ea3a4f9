// meshtube: the template body of tubemesh (mesh.h): a tube swept along a closed curve.
#pragma once
#include <algorithm>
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
  refinefn refine = [=](int s, int d) { return tubemesh(name, c, r, s, d, uvalong, uvaround); };
  auto ring = [=](int i, float fu) {
    // The frame at centre i with its share of the twist undone: its normal and binormal.
    vec3 t = tangent[i], n = normal[i], b = cross(t, n);
    float undo = -twist * fu;
    return frame3{n * dcos(undo) + b * dsin(undo), b * dcos(undo) - n * dsin(undo), t};
  };
  mesh m = gridmesh(std::move(name), segs, sides, uvalong > 0.0f, [=](float fu, float fv) {
    int i = static_cast<int>(std::lround(fu * static_cast<float>(segs)));
    frame3 f = ring(i, fu);
    float a = fv * 6.28318530717958647692f;
    vec3 out = f.u * dcos(a) + f.v * dsin(a);
    return surfacepoint{centre[i] + out * r, out, fu * 256.0f * uvalong, fv * 256.0f * uvaround};
  });
  // Between the centres: the curve itself, with the neighbouring frames blended and made square to
  // its tangent there.
  m.surface = [=](float fu, float fv) {
    float x = fu * static_cast<float>(segs);
    int i = std::min(static_cast<int>(x), segs - 1);
    float w = x - static_cast<float>(i);
    frame3 f0 = ring(i, static_cast<float>(i) / static_cast<float>(segs));
    frame3 f1 = ring(i + 1, static_cast<float>(i + 1) / static_cast<float>(segs));
    float dt = 0.5f / static_cast<float>(segs);
    float t = fu - std::floor(fu);
    vec3 tan = normalize(c(t + dt) - c(t - dt + 1.0f));
    vec3 n = f0.u * (1.0f - w) + f1.u * w;
    n = normalize(n - tan * dot(n, tan));
    vec3 b = cross(tan, n);
    float a = fv * 6.28318530717958647692f;
    return c(t) + (n * dcos(a) + b * dsin(a)) * r;
  };
  m.refine = std::move(refine);
  return m;
}
