// normals: smooth vertex normals from the faces around each point, and uv from them.
#include "engine/normals.h"

#include <cmath>

#include "engine/fatal.h"
#include "engine/store.h"

static constexpr float facescale = 65536.0f;       // a face adds its unit normal x 65536
static constexpr float normallength = 8257536.0f;  // 126 x 65536
static constexpr float uvcentre = 8323072.0f;      // 127 x 65536: uv = centre texel + N.x, N.y

// Length of (x, y, z); 1.0 for a zero vector, so that it scales to nothing instead of NaN.
static float length3d(float x, float y, float z) {
  const float squares = std::fabs(x * x + y * y + z * z);
  const float length = std::sqrt(squares);
  return squares == 0.0f || length == 0.0f ? 1.0f : length;
}

static void checkcorner(const obj3d& o, int face, int32_t index) {
  if (index < 0 || index >= o.npoints) {
    fatal3d(false, "ERROR: invalid faces (face: %i points to invalid point: %i)\n", face, index);
  }
}

void calcnormals(int obj) {
  obj3d& o = objtab[obj];
  for (int32_t i = 0; i < o.npoints; i++) {
    o.nx[i] = 0.0f;
    o.ny[i] = 0.0f;
    o.nz[i] = 0.0f;
  }
  for (int32_t f = 0; f < o.nfaces; f++) {
    const int32_t a = o.fa[f];
    const int32_t b = o.fb[f];
    const int32_t c = o.fc[f];
    checkcorner(o, f, a);
    checkcorner(o, f, b);
    checkcorner(o, f, c);
    const float e1x = o.x[a] - o.x[b], e1y = o.y[a] - o.y[b], e1z = o.z[a] - o.z[b];
    const float e2x = o.x[b] - o.x[c], e2y = o.y[b] - o.y[c], e2z = o.z[b] - o.z[c];
    float nx = e1y * e2z - e1z * e2y;
    float ny = e1z * e2x - e1x * e2z;
    float nz = e1x * e2y - e1y * e2x;
    const float scale = (1.0f / length3d(nx, ny, nz)) * facescale;
    nx *= scale;
    ny *= scale;
    nz *= scale;
    o.nx[a] += nx, o.ny[a] += ny, o.nz[a] += nz;
    o.nx[b] += nx, o.ny[b] += ny, o.nz[b] += nz;
    o.nx[c] += nx, o.ny[c] += ny, o.nz[c] += nz;
  }
  for (int32_t i = 0; i < o.npoints; i++) {
    const float scale = normallength * (1.0f / length3d(o.nx[i], o.ny[i], o.nz[i]));
    const float nx = o.nx[i] * scale;
    const float ny = o.ny[i] * scale;
    const float nz = o.nz[i] * scale;
    if (!o.hasuv) {
      o.u[i] = uvcentre + nx;
      o.v[i] = uvcentre + ny;
    }
    o.nx[i] = nx;
    o.ny[i] = ny;
    o.nz[i] = nz;
  }
}
