// mesh: the object geometry the forge builds, in the object file's frame (x, y, z up), with the
// surfaces the object sets are made of.
//
//   mesh ball = spheremesh("ball", {0, 0, 40}, {30, 30, 30}, 16, 10, 2.0f);   // uv: 2 wraps
//   mesh ring = torusmesh("ring", {0, 0, 0}, frameabout({0, 0, 1}), 200, 12, 64, 8, 4.0f);
//   appendmesh(ball, ring);                                                   // one object
//
// Every face is wound counter-clockwise seen from outside (its right-hand normal points out),
// which is what the engine draws as the front after its readers swap axes and corners. Faces of
// zero area (at the poles) are left out. Texture coordinates are in texels (256 = one wrap) and
// only written when the object carries them (uvrepeat > 0).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "forge/lib/objwriter.h"

struct vec3 {
  float x, y, z;
};
inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator*(vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(vec3 a);
vec3 normalize(vec3 a);

// An orthonormal frame: u and v span the plane, w is its axis.
struct frame3 {
  vec3 u, v, w;
};
frame3 frameabout(vec3 axis);

struct mesh;
// The true surface of a grid mesh at grid parameters (fu, fv), both 0 .. 1.
using surfacefn = std::function<vec3(float, float)>;
// The same definition tessellated with cols x rows cells (a capsule makes rows odd).
using refinefn = std::function<mesh(int, int)>;

struct mesh {
  std::string name;
  std::vector<objpoint> points;
  std::vector<objface> faces;
  bool hasuv = false;   // written with the uv flag 1
  bool closed = true;   // a watertight surface (seen only from outside)
  // A grid mesh (gridmesh): point j * (cols + 1) + i lies on surface(i / cols, j / rows); refine
  // builds it again finer. Both empty for a mesh that is not one grid (appendmesh).
  int cols = 0, rows = 0;
  surfacefn surface;
  refinefn refine;
  // Where each point lies on surface, (fu, fv) a point, for a mesh that samples it other than as
  // one grid (a piece of a longer object); empty for a grid mesh.
  std::vector<float> params;
  // The render sets cut the object along u into this many objects of their own, each with its own
  // levels (forge/gen/finer.h's pieces); 0 keeps it whole.
  int pieces = 0;
};

// The surface parameters of point p of m (the grid's, or params').
inline void pointparams(const mesh& m, int p, float& fu, float& fv) {
  if (!m.params.empty()) {
    fu = m.params[2 * static_cast<size_t>(p)];
    fv = m.params[2 * static_cast<size_t>(p) + 1];
    return;
  }
  fu = static_cast<float>(p % (m.cols + 1)) / static_cast<float>(m.cols);
  fv = static_cast<float>(p / (m.cols + 1)) / static_cast<float>(m.rows);
}

// A surface sample: position, the outward direction, texture coordinates in texels.
struct surfacepoint {
  vec3 p, out;
  float u, v;
};

// Appends face (a, b, c), swapped to (a, c, b) when its normal points against out; skips it when
// its area is zero (a collapsed cell at a pole).
void addoriented(mesh& m, const std::vector<vec3>& out, int a, int b, int c);

// Builds a (cols + 1) x (rows + 1) grid of f(i / cols, j / rows) and two triangles per cell, each
// wound so that its normal agrees with the corners' outward directions.
template <typename surface>
mesh gridmesh(std::string name, int cols, int rows, bool withuv, surface f) {
  mesh m;
  m.name = std::move(name);
  m.hasuv = withuv;
  m.cols = cols;
  m.rows = rows;
  m.surface = [f](float fu, float fv) { return f(fu, fv).p; };
  std::vector<vec3> out;
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= cols; ++i) {
      surfacepoint s = f(static_cast<float>(i) / static_cast<float>(cols), static_cast<float>(j) / static_cast<float>(rows));
      m.points.push_back({s.p.x, s.p.y, s.p.z, withuv ? s.u : 0.0f, withuv ? s.v : 0.0f});
      out.push_back(s.out);
    }
  auto at = [&](int i, int j) { return j * (cols + 1) + i; };
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      addoriented(m, out, at(i, j), at(i + 1, j), at(i + 1, j + 1));
      addoriented(m, out, at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return m;
}

// Ellipsoid with radii r about centre; uvrepeat wraps of the texture around, half as many down.
mesh spheremesh(std::string name, vec3 centre, vec3 r, int slices, int stacks, float uvrepeat);
// Torus about centre in the plane of f.u, f.v: ring radius big, tube radius small.
mesh torusmesh(std::string name, vec3 centre, frame3 f, float big, float small, int segs, int sides, float uvrepeat);
// A rounded limb from a (radius ra) to b (radius rb): two hemispheres joined by a cone. The texture
// lies as it does on a capsule of uvcaprows rows a cap (0: caprows), so finer ones keep the layout.
mesh capsulemesh(std::string name, vec3 a, float ra, vec3 b, float rb, int sides, int caprows, float uvrepeat,
                 int uvcaprows = 0);
// A tube of radius r around the closed curve c(t), t in 0 .. 1, with rotation-minimising frames.
template <typename curve>
mesh tubemesh(std::string name, curve c, float r, int segs, int sides, float uvalong, float uvaround);

// Appends the points and faces of b to a (indices shifted); a is no longer one grid.
void appendmesh(mesh& a, const mesh& b);
// Rotates every point of m about the origin by the rotation taking frame axes to f.
void rotatemesh(mesh& m, const frame3& f);
vec3 rotatepoint(vec3 p, const frame3& f);
// Bounding-box centre of the points.
vec3 meshcentre(const mesh& m);

#include "forge/gen/meshtube.h"
