// transform: addobj3d projects, lights, clips, culls and appends one object to the render list.
#include "engine/transform.h"

#include <algorithm>
#include <cmath>

#include "engine/fatal.h"
#include "engine/transformwide.h"
#include "host/workers.h"
#include "video/vmode.h"

static constexpr int32_t fillvalue = 0;  // the mode-11 fill pixel; nothing changes it

void clearlist3d() {
  numfaces = 0;
  numpoints = 0;
  numdraws = 0;
}

bool listroom3d(int points, int faces) {
  return list3ddone && numpoints <= maxnumpoints - points && numfaces <= maxnumfaces - faces &&
         numdraws < maxnumobjs;
}

float horizontalscale3d() {
  return projxscale != 0.0f ? projxscale : static_cast<float>(xres) * 0.75f;
}

void buildprojmatrix3d() {
  const float xfac = horizontalscale3d();
  const float yfac = static_cast<float>(yres);
  for (int r = 0; r < 3; r++) {
    projmatrix[r][0] = cammatrix[r][0] * xfac;
    projmatrix[r][1] = cammatrix[r][1] * yfac;
    projmatrix[r][2] = cammatrix[r][2] * zfactor;
  }
}

int clipedge3d(int a, int b) {
  if (numpoints >= maxnumpoints) {
    return -1;  // no room: addface3d drops a face with this corner
  }
  const float za = pointz[a];
  const float zb = pointz[b];
  const float t = (nearz - za) / (zb - za);
  const int n = numpoints;
  // pointx * z undoes the perspective divide (up to the centre offset, which the same divide
  // restores); the edge's point at depth nearz projects to the interpolated product / nearz.
  const float xa = pointx[a] * za;
  const float ya = pointy[a] * za;
  pointx[n] = (xa + t * (pointx[b] * zb - xa)) / nearz;
  pointy[n] = (ya + t * (pointy[b] * zb - ya)) / nearz;
  pointshade[n] = pointshade[a] + t * (pointshade[b] - pointshade[a]);
  pointenvv[n] = pointenvv[a] + t * (pointenvv[b] - pointenvv[a]);
  pointu[n] = pointu[a] + t * (pointu[b] - pointu[a]);
  pointv[n] = pointv[a] + t * (pointv[b] - pointv[a]);
  pointz[n] = nearz;
  numpoints += 1;
  return n;
}

void clipone3d(int a, int b, int c) {
  if (numpoints > maxnumpoints - 2) {
    return;
  }
  const int p = clipedge3d(a, b);
  const int q = clipedge3d(a, c);
  addface3d(p, b, c);
  addface3d(p, c, q);
}

void clipface3d(int a, int b, int c) {
  const int code = (pointz[a] < nearz ? 1 : 0) + (pointz[b] < nearz ? 2 : 0) + (pointz[c] < nearz ? 4 : 0);
  // Points and faces the clipped face may write; a face that does not fit whole is dropped.
  static constexpr int clippoints[8] = {0, 2, 2, 2, 2, 2, 2, 0};
  static constexpr int clipfaces[8] = {1, 2, 2, 1, 2, 1, 1, 0};
  if (numpoints > maxnumpoints - clippoints[code] || numfaces > maxnumfaces - clipfaces[code]) {
    return;
  }
  // Every replacement keeps the corner order of the face it replaces.
  switch (code) {
    case 0:
      addface3d(a, b, c);
      break;
    case 1:
      clipone3d(a, b, c);
      break;
    case 2:
      clipone3d(b, c, a);
      break;
    case 4:
      clipone3d(c, a, b);
      break;
    case 3: {
      const int p = clipedge3d(a, c);
      const int q = clipedge3d(b, c);
      addface3d(p, q, c);
      break;
    }
    case 5: {
      const int p = clipedge3d(a, b);
      const int q = clipedge3d(c, b);
      addface3d(p, b, q);
      break;
    }
    case 6: {
      const int p = clipedge3d(b, a);
      const int q = clipedge3d(c, a);
      addface3d(a, p, q);
      break;
    }
    default:
      break;  // 7: wholly in front of the near plane
  }
}

// The face a, b, c (valid point numbers, room for one face) through the winding and depth tests
// into the list.
[[gnu::always_inline]] static inline void appendface3d(int a, int b, int c) {
  const float* x = pointx;
  const float* y = pointy;
  const float* z = pointz;
  // Twice the signed screen area; y grows upward, so a non-positive w is the front winding.
  const float w = (x[a] - x[b]) * (y[b] - y[c]) - (x[b] - x[c]) * (y[a] - y[b]);
  const bool accepted = (w <= 0.0f && drawfront == 1) || (w >= -1.0f && drawback == 1);
  // A NaN w fails both tests; an infinite one (a corner projected to infinity) is dropped too,
  // so that no infinite screen coordinate reaches the rasterizers.
  if (!accepted || !std::isfinite(w)) {
    return;
  }
  float zmax = z[a];
  if (z[b] > zmax) zmax = z[b];
  if (z[c] > zmax) zmax = z[c];
  // Written as a window test so that a NaN depth is dropped too and never reaches the rounding.
  if (!(zmax >= nearestdepth3d && zmax <= farthestdepth3d)) {
    return;
  }
  const int n = numfaces;
  faceorder[n] = n;
  // Halves to even: adding and taking away 1.5 x 2^52 in double leaves no fraction bits, exactly
  // as nearbyint rounds in the default mode (the window keeps |zmax| far below 2^51).
  const double rounded = (static_cast<double>(zmax) + 0x1.8p52) - 0x1.8p52;
  facedepth[n] = static_cast<int32_t>(rounded);
  facea[n] = a;
  faceb[n] = b;
  facec[n] = c;
  numfaces += 1;
}

void addface3d(int a, int b, int c) {
  if (a < 0 || b < 0 || c < 0 || a >= numpoints || b >= numpoints || c >= numpoints ||
      numfaces >= maxnumfaces) {
    return;
  }
  appendface3d(a, b, c);
}

// The brightest light on point i: 2 N (length 252 x 65536) towards each light, fading linearly
// to 0 at lightrange, held between the floor and the ceiling of the shade rows.
static float lightpoint(const obj3d& o, int i) {
  const float nx = 2.0f * o.nx[i];
  const float ny = 2.0f * o.ny[i];
  const float nz = 2.0f * o.nz[i];
  float best = 0.0f;
  for (int j = 0; j < numlights; j++) {
    const light3d& light = lighttab[j];
    const float dx = o.x[i] - light.x;
    const float dy = o.y[i] - light.y;
    const float dz = o.z[i] - light.z;
    float dist = std::sqrt(std::fabs(dx * dx + dy * dy + dz * dz));
    if (dist == 0.0f) {
      dist = 1.0f;
    }
    const float facing = -(nx * dx + ny * dy + nz * dz) / dist;
    const float value = dist >= lightrange ? 0.0f : (lightrange - dist) * facing / lightrange;
    if (value > best) {
      best = value;
    }
  }
  if (best < shadefloor3d) best = shadefloor3d;
  if (best > shadeceiling3d) best = shadeceiling3d;
  return best;
}

static pointdata3d pointdata(int mode, const obj3d& o) {
  switch (mode) {
    case drawmodetex:
      return pointsuv;
    case drawmodeshade:
    case drawmodeglass:
      return pointslit;
    case drawmodeenv:
    case drawmodedots:
      return pointsenv;
    case drawmodefill:
      return o.altmode ? pointsnone : pointsbare;
    default:
      return pointsnone;
  }
}

// Mode 10 accepts both windings for the length of one addobj3d call.
struct bothwindings3d {
  uint8_t front = drawfront;
  uint8_t back = drawback;
  bool active;
  explicit bothwindings3d(bool on) : active(on) {
    if (active) {
      drawfront = 1;
      drawback = 1;
    }
  }
  ~bothwindings3d() {
    if (active) {
      drawfront = front;
      drawback = back;
    }
  }
};

[[noreturn]] static void badcorner(int obj, int face, int64_t point, int start, bool firstcorner) {
  const obj3d& o = objtab[obj];
  if (firstcorner) {
    fatal3d(true,
            "weird.. DANG! faceno %i points to invalid point %lld\ncurpoint=%i\nobject no: %i\n"
            "object faces: %i set to %i\nobject verts: %i\n",
            face, static_cast<long long>(point), start, obj, o.nfaces, o.nfaces, o.npoints);
  }
  fatal3d(true,
          "weird.. DANG! faceno %i points to invalid point %lld\ncurpoint=%i\nobject no: %i\n"
          "object faces: %i\nobject verts: %i\n",
          face, static_cast<long long>(point), start, obj, o.nfaces, o.npoints);
}

// Points first .. end - 1 of object o into the render list from point number start on: projected,
// with the mode's extra data. Each point on its own, so ranges may run on different threads.
static void projectpoints3d(const obj3d& o, pointdata3d data, float tx, float ty, float tz, int start,
                            int first, int end) {
  const float(&m)[3][3] = projmatrix;
  const float halfx = static_cast<float>(xres / 2) + projshiftx;
  const float halfy = static_cast<float>(yres / 2) + projshifty;
  if (transformusewide) {
    projection3d p = {{}, tx, ty, tz, halfx, halfy, zoffset, focal};
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++) p.m[r][c] = m[r][c];
    projectpointswide(o, data, p, start, first, end);
    return;
  }
  for (int i = first; i < end; i++) {
    const float px = o.x[i] + tx;
    const float py = o.y[i] + ty;
    const float pz = o.z[i] + tz;
    const float sx = px * m[0][0] + py * m[1][0] + pz * m[2][0];
    const float sy = px * m[0][1] + py * m[1][1] + pz * m[2][1];
    float d = px * m[0][2] + py * m[1][2] + pz * m[2][2] + zoffset;
    if (d == 0.0f) {
      d = 1.0f;  // +0.0 and -0.0 alike
    }
    const float k = focal / d;
    const int n = start + i;
    pointx[n] = sx * k + halfx;
    pointy[n] = sy * k + halfy;
    pointz[n] = d;
    switch (data) {
      case pointsuv:
        pointu[n] = o.u[i];
        pointv[n] = o.v[i];
        break;
      case pointslit:
        pointu[n] = o.u[i];
        pointv[n] = o.v[i];
        pointshade[n] = lightpoint(o, i);
        break;
      case pointsenv:
        // N has length 126 x 65536: texels 2 .. 254 around the centre texel.
        pointshade[n] = envcentre3d + (o.nx[i] * cammatrix[0][0] + o.ny[i] * cammatrix[1][0] +
                                       o.nz[i] * cammatrix[2][0]);
        pointenvv[n] = envcentre3d + (o.nx[i] * cammatrix[0][1] + o.ny[i] * cammatrix[1][1] +
                                      o.nz[i] * cammatrix[2][1]);
        break;
      default:
        break;
    }
  }
}

// Points in ranges over the worker pool where there are enough (lighting costs a root and a
// division per light and point); the values are the same whichever thread computes them.
static void projectobject3d(const obj3d& o, pointdata3d data, float tx, float ty, float tz, int start,
                            int count) {
  const int32_t threads = workerthreads();
  const int32_t ranges = threads > 1 && count >= 4096 ? std::min(threads, count / 2048) : 1;
  runworkers(ranges, [&](int32_t range) {
    int32_t first, end;
    bandrange(range, ranges, count, first, end);
    projectpoints3d(o, data, tx, ty, tz, start, first, end);
  });
}

// Faces first .. end - 1 of the object, from point number start on, through the near-plane
// clipping and the face test into the list. A corner outside the points written ends the
// program, except for a corner on a point of the object that did not fit (written < npoints):
// that face is dropped with the frame's overflow.
static void addfacerange3d(int obj, int start, bool cut, int written, int first, int end) {
  const obj3d& o = objtab[obj];
  for (int f = first; f < end; f++) {
    const int32_t corners[3] = {o.fa[f], o.fb[f], o.fc[f]};
    if (cut) {
      bool unfit = false;
      for (int32_t index : corners) {
        unfit = unfit || (index >= written && index < o.npoints);
      }
      if (unfit) {
        continue;
      }
    }
    int points[3];
    for (int k = 0; k < 3; k++) {
      const int64_t point = int64_t{start} + corners[k];
      if (static_cast<uint64_t>(point) >= static_cast<uint64_t>(numpoints)) {  // below 0 too
        badcorner(obj, f, point, start, k == 0);
      }
      points[k] = static_cast<int>(point);
    }
    // No corner nearer than the near plane (nearly every face): straight to the tests, as
    // clipface3d would send it; the others through the clipping.
    if (!(pointz[points[0]] < nearz) && !(pointz[points[1]] < nearz) && !(pointz[points[2]] < nearz)) {
      if (numfaces < maxnumfaces) appendface3d(points[0], points[1], points[2]);
    } else {
      clipface3d(points[0], points[1], points[2]);
    }
  }
}

// Every face of the object, as addfacerange3d takes them.
static void addfaces3d(int obj, int start, bool cut, int written) {
  const obj3d& o = objtab[obj];
  if (transformusewide && !cut && written > 0) {
    // Sixteen faces a step; a step the wide test leaves (clipping, a bad corner, a full list)
    // goes through the plain loop.
    const bool front = drawfront == 1, back = drawback == 1;
    for (int f = 0; f < o.nfaces;) {
      f = appendfaceswide(o, f, o.nfaces, start, written, front, back);
      const int end = std::min(f + 16, o.nfaces);
      addfacerange3d(obj, start, false, written, f, end);
      f = end;
    }
    return;
  }
  addfacerange3d(obj, start, cut, written, 0, o.nfaces);
}

void addobj3d(int obj, float tx, float ty, float tz, int mode, texture3d tex) {
  const bothwindings3d windings(mode == drawmodeglass);
  if (!list3ddone) {
    fatal3d(true, "oi da.. du glemte \x86 kj\x9bre initlist3d(int maxnumfaces, int maxnumpoints, int maxnumobjs)\n");
  }
  if (numdraws >= maxnumobjs) {
    fatal3d(true, "wupzie... litt mange objs der ja.. hehe.. J\x92VLA TOSK!\nobjs: %i    max: %i\n", numdraws,
            maxnumobjs);
  }
  if (obj < 0 || obj >= maxobjs) {
    fatal3d(true, "addobj3d: object %i is outside the object table (0 .. %i)\n", obj, maxobjs - 1);
  }
  const obj3d& o = objtab[obj];
  buildprojmatrix3d();
  const int start = numpoints;
  const int first = numfaces;

  // Points: every point once, shared by its faces. Only as many as fit; faces on the others
  // are dropped.
  const pointdata3d data = pointdata(mode, o);
  int written = 0;
  if (data != pointsnone) {
    const int room = maxnumpoints - numpoints;
    written = o.npoints < room ? o.npoints : room;
    projectobject3d(o, data, tx, ty, tz, start, written);
    numpoints = start + written;
  }
  addfaces3d(obj, start, data != pointsnone && written < o.npoints, written);

  if (numfaces > first) {
    const int e = numdraws;
    drawtex[e] = tex;
    drawparam[e] = fillvalue;
    drawfirst[e] = first;
    drawend[e] = numfaces;
    drawmode[e] = static_cast<uint8_t>(mode);
    numdraws += 1;
  }
}
