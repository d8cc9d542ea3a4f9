// camera: right, up and forward of one track frame, rolled, into cammatrix.
#include "engine/camera.h"

#include <cmath>

#include "engine/store.h"

struct vec3 {
  float x, y, z;
};

static vec3 cross3d(vec3 a, vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Divides v by its length; false for a zero or non-finite length (no direction to keep).
static bool normalize3d(vec3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0f) || !std::isfinite(length)) {
    return false;
  }
  v = {v.x / length, v.y / length, v.z / length};
  return true;
}

void setcamera(int slot, int frame, cameraroll roll) {
  if (slot < 0 || slot >= maxtracks || frame < 0 || frame >= tracktab[slot].nentries) {
    return;  // no such frame: keep the matrix rather than read outside the channels
  }
  float* const* ch = tracktab[slot].ch;
  // -roll in radians with pi and 1/180 as the single-precision values, each product rounded.
  const float theta = -ch[6][frame] * 3.1415925f * 0.0055555557f;
  // Channels are in file axes; engine (x, y, z) = file (x, z, y).
  vec3 forward = {ch[3][frame] - ch[0][frame], ch[5][frame] - ch[2][frame], ch[4][frame] - ch[1][frame]};
  vec3 right = cross3d({0.0f, 1.0f, 0.0f}, forward);
  vec3 up = cross3d(forward, right);
  // A target on the position, or straight above or below it, has no right vector: keep the
  // previous matrix so that no NaN reaches the transform.
  if (!normalize3d(right) || !normalize3d(up) || !normalize3d(forward)) {
    return;
  }
  const bool portable = roll == cameraroll::portable;
  const float c = portable ? static_cast<float>(std::cos(static_cast<double>(theta))) : std::cos(theta);
  const float s = portable ? static_cast<float>(std::sin(static_cast<double>(theta))) : std::sin(theta);
  if (!std::isfinite(c) || !std::isfinite(s)) {
    return;
  }
  const vec3 rolledright = {right.x * c + up.x * s, right.y * c + up.y * s, right.z * c + up.z * s};
  const vec3 rolledup = {-right.x * s + up.x * c, -right.y * s + up.y * c, -right.z * s + up.z * c};
  const vec3 columns[3] = {rolledright, rolledup, forward};
  for (int col = 0; col < 3; col++) {
    cammatrix[0][col] = columns[col].x;
    cammatrix[1][col] = columns[col].y;
    cammatrix[2][col] = columns[col].z;
  }
}
