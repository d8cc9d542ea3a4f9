// tracks: Catmull-Rom camera and target splines, sampled at constant camera speed.
#include "forge/gen/tracks.h"

#include <algorithm>
#include <cmath>

#include "forge/gen/fmath.h"

vec3 splinepoint(std::span<const vec3> keys, float u, bool loop) {
  int n = static_cast<int>(keys.size());
  int segments = loop ? n : n - 1;
  u = std::clamp(u, 0.0f, static_cast<float>(segments));
  int i = std::min(static_cast<int>(u), segments - 1);
  float t = u - static_cast<float>(i);
  auto key = [&](int k) {
    if (loop) return keys[static_cast<size_t>(((k % n) + n) % n)];
    return keys[static_cast<size_t>(std::clamp(k, 0, n - 1))];
  };
  vec3 p0 = key(i - 1), p1 = key(i), p2 = key(i + 1), p3 = key(i + 2);
  float t2 = t * t, t3 = t2 * t;
  // Uniform Catmull-Rom: passes through p1 at t = 0 and p2 at t = 1 with matching tangents.
  return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
         0.5f;
}

std::vector<trackframe> splinetrack(std::span<const vec3> camerakeys, std::span<const vec3> targetkeys, int frames,
                                    bool loop, float rollamplitude, int rollwaves) {
  if (camerakeys.size() < (loop ? 3u : 2u) || targetkeys.size() < camerakeys.size() || frames <= 0) return {};
  int segments = static_cast<int>(loop ? camerakeys.size() : camerakeys.size() - 1);
  // Arc length table over a fine parameter grid, accumulated in order.
  const int steps = segments * 256;
  std::vector<double> arc(static_cast<size_t>(steps) + 1, 0.0);
  vec3 prev = splinepoint(camerakeys, 0.0f, loop);
  for (int s = 1; s <= steps; ++s) {
    vec3 p = splinepoint(camerakeys, static_cast<float>(s) * segments / static_cast<float>(steps), loop);
    arc[static_cast<size_t>(s)] = arc[static_cast<size_t>(s) - 1] + length(p - prev);
    prev = p;
  }
  std::vector<trackframe> out;
  out.reserve(static_cast<size_t>(frames));
  size_t s = 0;
  for (int f = 0; f < frames; ++f) {
    // A loop's last frame stops one step short of the start, so the wrap is one step long too.
    double along = static_cast<double>(f) / static_cast<double>(loop ? frames : std::max(1, frames - 1));
    double want = along * arc.back();
    while (s + 1 < arc.size() && arc[s + 1] < want) ++s;
    double span = s + 1 < arc.size() ? arc[s + 1] - arc[s] : 1.0;
    double frac = span > 0.0 ? (want - arc[s]) / span : 0.0;
    float u = static_cast<float>((static_cast<double>(s) + std::clamp(frac, 0.0, 1.0)) * segments / steps);
    vec3 c = splinepoint(camerakeys, u, loop), t = splinepoint(targetkeys, u, loop);
    float roll = rollamplitude * static_cast<float>(dsin(6.283185307179586 * rollwaves * along));
    out.push_back({c.x, c.y, c.z, t.x, t.y, t.z, roll});
  }
  return out;
}
