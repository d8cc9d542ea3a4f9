// flares: light entries of the render list, the additive sprite, and the lens-flare chains.
#include "engine/flares.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include "engine/bands.h"
#include "engine/raster.h"
#include "engine/rasterwide.h"
#include "engine/transform.h"
#include "host/workers.h"
#include "video/vmode.h"

namespace {

// Screen values this large (or not finite) belong to a light in or next to the camera plane: a glow
// wider than 2^24 pixels shows nothing of its texture, and such values do not fit the integer maths.
constexpr float flarelimit = 16777216.0f;  // 2^24

bool drawable(float f) { return std::fabs(f) < flarelimit; }

}  // namespace

void addlight3d(int light, float ox, float oy, float oz) {
  if (light < 0 || light >= numlights || light >= maxlights) return;
  light3d& l = lighttab[light];
  if (!list3ddone || numpoints + 2 > maxnumpoints || numfaces + 1 > maxnumfaces ||
      numdraws + 1 > maxnumobjs) {
    l.lightpixx = -1;
    return;
  }

  buildprojmatrix3d();
  const float px = l.x + ox, py = l.y + oy, pz = l.z + oz;
  auto column = [&](int j) {
    return px * projmatrix[0][j] + py * projmatrix[1][j] + pz * projmatrix[2][j];
  };
  // The depth row is scaled by zfactor once in projmatrix and once more here.
  const float d = column(2) * zfactor;
  if (d < -1000000.0f) {
    l.lightpixx = -1;  // no glow this frame, so no mark to test: no lens images either
    return;
  }
  const float f = focal / d;
  const float sx = column(0) * f + static_cast<float>(xres / 2) + projshiftx;
  const float sy = column(1) * f + static_cast<float>(yres / 2) + projshifty;
  const float r = l.flaresize * 0.25f;
  const float rx = r * horizontalscale3d() * f;
  const float ry = r * static_cast<float>(yres) * f;
  if (!(drawable(sx) && drawable(sy) && drawable(rx) && drawable(ry))) {
    l.lightpixx = -1;
    return;
  }

  const int32_t n = numpoints, face = numfaces, entry = numdraws;
  pointx[n] = sx;
  pointy[n] = sy;
  pointz[n] = rx;
  pointx[n + 1] = static_cast<float>(light);
  pointy[n + 1] = static_cast<float>(light);
  pointz[n + 1] = ry;
  facea[face] = n;
  faceb[face] = n + 1;
  facec[face] = n;
  // trunc(d), held inside 32 bits for a light absurdly far in front.
  facedepth[face] = d < 2147483520.0f ? static_cast<int32_t>(d) : 2147483520;
  faceorder[face] = face;
  drawtex[entry] = l.flaretex;
  drawparam[entry] = 0;
  drawfirst[entry] = face;
  drawend[entry] = face + 1;
  drawmode[entry] = drawmodelight;
  l.lightsx = sx;
  l.lightsy = sy;
  l.lightrx = rx;
  l.lightry = ry;
  numpoints += 2;
  numfaces += 1;
  numdraws += 1;
}

void addsprite(texture3d tex, uint32_t* workbuffer, float x, float y, float w, float h) {
  addsprite(tex, workbuffer, x, y, w, h, 0, yres);
}

void addsprite(texture3d tex, uint32_t* workbuffer, float x, float y, float w, float h,
               int32_t bandfirst, int32_t bandend) {
  if (bandfirst < 0) bandfirst = 0;
  if (bandend > yres) bandend = yres;
  if (w == 0.0f || h == 0.0f) return;
  if (!tex || !(drawable(x) && drawable(y) && drawable(w) && drawable(h))) return;

  // The rectangle's first pixel is the first whole column and row at or after its corner.
  const float left = x - w * 0.5f, top = y - h * 0.5f;
  const int32_t c0 = static_cast<int32_t>(std::ceil(left));
  const int32_t r0 = static_cast<int32_t>(std::ceil(top));
  if (c0 >= xres || r0 >= yres) return;
  const float leftgap = static_cast<float>(c0) - left, topgap = static_cast<float>(r0) - top;
  const int32_t rows = static_cast<int32_t>(std::nearbyint(h - topgap));
  int32_t cols = static_cast<int32_t>(std::nearbyint(w - leftgap));
  if (c0 + cols >= xres) cols = xres - c0 - 1;  // a clipped sprite stops short of the last column
  if (cols <= 0 || rows <= 0) return;  // negative sizes, and anything under 1/128 pixel

  // 16.16 texels per pixel: the image's side (256 texels unless setspritesize3d said otherwise)
  // across the rectangle.
  const int32_t shift = spriteshift3d;
  const uint32_t mask = (uint32_t{1} << shift) - 1u;
  const float side = std::ldexp(65536.0f, shift);
  const int32_t du = static_cast<int32_t>(std::nearbyint(side / w));
  const int32_t dv = static_cast<int32_t>(std::nearbyint(side / h));
  const int32_t ustart = static_cast<int32_t>(static_cast<float>(du) * leftgap);
  const int32_t vstart = static_cast<int32_t>(static_cast<float>(dv) * topgap);

  // Rows above and columns left of the buffer (or the band) are passed over; the coordinates they
  // would have stepped through are added in one go (the same integers as stepping them one by one).
  const int64_t first = std::max<int64_t>(0, int64_t{bandfirst} - r0);
  const int64_t end = std::min<int64_t>(rows, int64_t{bandend} - r0);
  if (first >= end) return;
  const int32_t firstrow = static_cast<int32_t>(first), endrow = static_cast<int32_t>(end);
  const int32_t firstcol = c0 < 0 ? -c0 : 0;
  uint32_t v = static_cast<uint32_t>(vstart) + static_cast<uint32_t>(dv) * static_cast<uint32_t>(firstrow);
  for (int32_t i = firstrow; i < endrow; i++, v += static_cast<uint32_t>(dv)) {
    const uint32_t* texrow = tex + (((v >> 16) & mask) << shift);
    uint32_t* dst = workbuffer + static_cast<int64_t>(r0 + i) * xres + c0;
    uint32_t u = static_cast<uint32_t>(ustart) + static_cast<uint32_t>(du) * static_cast<uint32_t>(firstcol);
    if (rasteruseavx2) {
      spriterowavx2(dst, texrow, firstcol, cols, u, static_cast<uint32_t>(du), mask);
      continue;
    }
    for (int32_t j = firstcol; j < cols; j++, u += static_cast<uint32_t>(du)) {
      const uint32_t t = texrow[(u >> 16) & mask];
      const uint32_t d = dst[j];
      uint32_t b = (d & 0xFFu) + (t & 0xFFu);
      uint32_t g = ((d >> 8) & 0xFFu) + ((t >> 8) & 0xFFu);
      uint32_t r = ((d >> 16) & 0xFFu) + ((t >> 16) & 0xFFu);
      b = b > 255u ? 255u : b;
      g = g > 255u ? 255u : g;
      r = r > 255u ? 255u : r;
      dst[j] = b | (g << 8) | (r << 16);
    }
  }
}

void drawflares(uint32_t* workbuffer) {
  for (int k = 0; k < numlights && k < maxlights; k++) {
    const light3d& l = lighttab[k];
    if (l.lightpixx < 0 || l.lightpixy < 0 || l.lightpixx >= xres || l.lightpixy >= yres) continue;
    // The mark survives only if nothing was drawn over the centre after the glow (the lens images
    // of the lights before this one included, so the lights are taken one after the other).
    if (workbuffer[static_cast<int64_t>(l.lightpixy) * xres + l.lightpixx] != l.lightmark) continue;

    const float lx = l.lightsx, ly = static_cast<float>(yres) - l.lightsy;
    const float mx = static_cast<float>(xres) - lx, my = static_cast<float>(yres) - ly;
    const float qx = static_cast<float>(xres / 2), qy = static_cast<float>(yres / 2);
    // The four images of the light in each band of rows: per pixel the same order as one pass.
    const int32_t bands = drawbands3d();
    runworkers(bands, [&](int32_t band) {
      int32_t first, end;
      bandrange(band, bands, yres, first, end);
      auto chain = [&](texture3d tex, float t, float scale) {
        addsprite(tex, workbuffer, qx + t * (mx - qx), qy + t * (my - qy), l.lightrx * scale,
                  l.lightry * scale, first, end);
      };
      addsprite(lenstex1, workbuffer, mx, my, l.lightrx * 0.5f, l.lightry * 0.5f, first, end);
      chain(lenstex2, 2.0f, 1.0f);
      chain(lenstex2, 1.0f / 7.0f, 0.25f);
      chain(lenstex2, 8.0f, 0.125f);
    });
  }
}
