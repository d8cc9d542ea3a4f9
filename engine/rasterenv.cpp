// rasterenv: envface, the environment-mapped rasterizer: texture coordinates interpolated linearly.
//
// u and v come straight from the corners (no division by z); their per-pixel steps are rounded to
// 16.16 once per triangle and every span starts from its own rounded values. The texture's size is
// read from texshift3d: the same masks as 256 x 256 at the show's size.
#include <cstdint>
#include "engine/raster.h"
#include "engine/rasterwalk.h"
#include "video/vmode.h"

void envface(uint32_t* workbuffer, texture3d tex, const facesetup& face, int32_t firstrow,
             int32_t endrow) {
  auto corners = [&face](float (&attr)[2][3]) {
    for (int i = 0; i < 3; i++) {
      attr[0][i] = face.u[i];
      attr[1][i] = face.v[i];
    }
  };
  bool stepsready = false;
  uint32_t du = 0, dv = 0;
  const rastertexels layout = rastertexelsnow();
  rasterwalk<2>(workbuffer, face, corners, firstrow, endrow,
                [&](uint32_t* row, int cl, int n, const float* start, const rastergradients<2>& grad) {
                  if (!stepsready) {
                    du = static_cast<uint32_t>(rasterfixed(grad.g[0]));
                    dv = static_cast<uint32_t>(rasterfixed(grad.g[1]));
                    stepsready = true;
                  }
                  uint32_t u = static_cast<uint32_t>(rasterfixed(start[0]));
                  uint32_t v = static_cast<uint32_t>(rasterfixed(start[1]));
                  uint32_t* p = row + cl;
                  for (int i = 0; i < n; i++) {
                    p[i] = rastertexel(tex, layout, u, v);
                    u += du;
                    v += dv;
                  }
                });
}

void envface(uint32_t* workbuffer, texture3d tex, const facesetup& face) {
  envface(workbuffer, tex, face, 0, yres);
}
