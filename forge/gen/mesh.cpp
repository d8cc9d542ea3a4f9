// mesh: vector helpers, oriented faces, and the sphere, torus and capsule surfaces.
#include "forge/gen/mesh.h"

#include <algorithm>
#include <cmath>

#include "forge/gen/fmath.h"

namespace {
constexpr float twopi = 6.28318530717958647692f;
constexpr float pi = 3.14159265358979323846f;
}  // namespace

float length(vec3 a) { return std::sqrt(dot(a, a)); }

vec3 normalize(vec3 a) {
  // A zero vector comes back as zero instead of dividing by zero, so a capsule with a equal to b
  // gets a zero frame and addoriented drops its faces.
  float l = length(a);
  return l > 0.0f ? a * (1.0f / l) : vec3{0, 0, 0};
}

frame3 frameabout(vec3 axis) {
  vec3 w = normalize(axis);
  // A helper nearly parallel to w would make the cross product vanish, so steep axes use x
  // instead. For axis (0, 0, 1) this gives u = (0, -1, 0) and v = (1, 0, 0).
  vec3 helper = std::fabs(w.z) < 0.9f ? vec3{0, 0, 1} : vec3{1, 0, 0};
  vec3 u = normalize(cross(helper, w));
  // Already unit length, as w and u are perpendicular units; this order makes u x v = w, a
  // right-handed frame.
  vec3 v = cross(w, u);
  return {u, v, w};
}

void addoriented(mesh& m, const std::vector<vec3>& out, int a, int b, int c) {
  auto pos = [&](int i) { return vec3{m.points[i].x, m.points[i].y, m.points[i].z}; };
  vec3 e1 = pos(b) - pos(a), e2 = pos(c) - pos(a);
  // The squared length of n is that of e1 times that of e2 times the squared sine, so the test
  // below does not depend on mesh scale.
  vec3 n = cross(e1, e2);
  // A collapsed cell at a pole (its corners equal up to float rounding of sin(pi)): the sine of
  // its angle at a is below 1e-4.
  if (dot(n, n) <= 1e-8f * dot(e1, e1) * dot(e2, e2)) return;
  // Only the sign of the dot product counts, so the sum needs no averaging and out no unit length.
  vec3 o = out[a] + out[b] + out[c];
  if (dot(n, o) >= 0.0f)
    m.faces.push_back({a, b, c});
  else
    m.faces.push_back({a, c, b});
}

mesh spheremesh(std::string name, vec3 centre, vec3 r, int slices, int stacks, float uvrepeat) {
  // Copies name before the next statement moves it away; built later, the lambda would hold a
  // moved-from string.
  refinefn refine = [=](int c, int s) { return spheremesh(name, centre, r, c, s, uvrepeat); };
  mesh m = gridmesh(std::move(name), slices, stacks, uvrepeat > 0.0f, [=](float fu, float fv) {
    float lon = fu * twopi, lat = fv * pi;
    vec3 d{dsin(lat) * dcos(lon), dsin(lat) * dsin(lon), dcos(lat)};
    vec3 p{centre.x + r.x * d.x, centre.y + r.y * d.y, centre.z + r.z * d.z};
    // The outward direction of an ellipsoid: the gradient of its implicit form.
    vec3 out{d.x / r.x, d.y / r.y, d.z / r.z};
    return surfacepoint{p, out, fu * 256.0f * uvrepeat, fv * 128.0f * uvrepeat};
  });
  m.refine = std::move(refine);
  return m;
}

mesh torusmesh(std::string name, vec3 centre, frame3 f, float big, float small, int segs, int sides, float uvrepeat) {
  refinefn refine = [=](int c, int r) { return torusmesh(name, centre, f, big, small, c, r, uvrepeat); };
  mesh m = gridmesh(std::move(name), segs, sides, uvrepeat > 0.0f, [=](float fu, float fv) {
    float a = fu * twopi, b = fv * twopi;
    vec3 radial = f.u * dcos(a) + f.v * dsin(a);
    vec3 out = radial * dcos(b) + f.w * dsin(b);
    return surfacepoint{centre + radial * big + out * small, out, fu * 256.0f * uvrepeat, fv * 256.0f};
  });
  m.refine = std::move(refine);
  return m;
}

mesh capsulemesh(std::string name, vec3 a, float ra, vec3 b, float rb, int sides, int caprows, float uvrepeat,
                 int uvcaprows) {
  const int uc = uvcaprows > 0 ? uvcaprows : caprows;
  refinefn refine = [=](int c, int r) { return capsulemesh(name, a, ra, b, rb, c, std::max(1, r / 2), uvrepeat, uc); };
  frame3 f = frameabout(b - a);
  // One extra row is the cone: with caprows 4, point rows 0 to 4 form the cap at b and 5 to 9 the
  // cap at a.
  int rows = 2 * caprows + 1;
  // The texture's v of a cap angle on the capsule of uc rows a cap.
  auto texv = [=](bool top, float theta) {
    // Both equators have theta = pi / 2, so top must tell them apart: with uc 4 they fall on rows
    // 4 and 5 of 9, v about 113.8 and 142.2.
    float row = top ? theta / (pi * 0.5f) * static_cast<float>(uc)
                    : static_cast<float>(uc + 1) + (theta - pi * 0.5f) / (pi * 0.5f) * static_cast<float>(uc);
    return row / static_cast<float>(2 * uc + 1) * 256.0f;
  };
  mesh m = gridmesh(std::move(name), sides, rows, uvrepeat > 0.0f, [=](float fu, float fv) {
    // Undoes gridmesh's j / rows division. Rounding snaps any fv to a grid row, so the surface
    // gridmesh derives from this lambda is replaced below.
    int row = static_cast<int>(std::lround(fv * static_cast<float>(rows)));
    // Rows 0 .. caprows: the cap at b, from its pole to its equator; the rest: the cap at a.
    bool top = row <= caprows;
    float theta = top ? (pi * 0.5f) * static_cast<float>(row) / static_cast<float>(caprows)
                      : pi * 0.5f + (pi * 0.5f) * static_cast<float>(row - caprows - 1) / static_cast<float>(caprows);
    float lon = fu * twopi;
    vec3 out = (f.u * dcos(lon) + f.v * dsin(lon)) * dsin(theta) + f.w * dcos(theta);
    vec3 p = (top ? b : a) + out * (top ? rb : ra);
    return surfacepoint{p, out, fu * 256.0f * uvrepeat, uc == caprows ? fv * 256.0f : texv(top, theta)};
  });
  // Between the grid's rows: the caps' spheres, and the cone straight from one equator to the other.
  m.surface = [=](float fu, float fv) {
    float row = fv * static_cast<float>(rows), lon = fu * twopi;
    vec3 around = f.u * dcos(lon) + f.v * dsin(lon);
    auto cap = [&](bool top, float theta) {
      return (top ? b : a) + (around * dsin(theta) + f.w * dcos(theta)) * (top ? rb : ra);
    };
    float fc = static_cast<float>(caprows);
    if (row <= fc) return cap(true, (pi * 0.5f) * row / fc);
    if (row >= fc + 1.0f) return cap(false, pi * 0.5f + (pi * 0.5f) * (row - fc - 1.0f) / fc);
    // Here w runs from 0 at b's equator to 1 at a's; with caprows 4, fv 0.5 gives row 4.5 and the
    // midpoint.
    float w = row - fc;
    return cap(true, pi * 0.5f) * (1.0f - w) + cap(false, pi * 0.5f) * w;
  };
  m.refine = std::move(refine);
  return m;
}

void appendmesh(mesh& a, const mesh& b) {
  // Must be read before the insert, since b's indices shift by a's old point count.
  int base = static_cast<int>(a.points.size());
  a.points.insert(a.points.end(), b.points.begin(), b.points.end());
  for (objface f : b.faces) a.faces.push_back({f.a + base, f.b + base, f.c + base});
  a.cols = a.rows = 0;
  a.surface = nullptr;
  a.refine = nullptr;
}

vec3 rotatepoint(vec3 p, const frame3& f) { return f.u * p.x + f.v * p.y + f.w * p.z; }

void rotatemesh(mesh& m, const frame3& f) {
  for (objpoint& p : m.points) {
    vec3 q = rotatepoint({p.x, p.y, p.z}, f);
    p.x = q.x;
    p.y = q.y;
    p.z = q.z;
  }
  // Captures the old function by value; a reference to m.surface would make the new function call
  // itself.
  if (m.surface) m.surface = [s = m.surface, f](float fu, float fv) { return rotatepoint(s(fu, fv), f); };
  if (m.refine) {
    m.refine = [r = m.refine, f](int c, int rr) {
      mesh n = r(c, rr);
      // The stored builder knows nothing of the rotation, so each finer mesh is turned here, its
      // own surface and refine included.
      rotatemesh(n, f);
      return n;
    };
  }
}

vec3 meshcentre(const mesh& m) {
  // The inverted start lets the first point set both corners; with no points the two cancel to the
  // origin.
  vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const objpoint& p : m.points) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  return (lo + hi) * 0.5f;
}
