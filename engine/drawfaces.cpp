// drawfaces: the face drawing dispatch: sorted faces to their rasterizer, lights to glow and mark.
#include "engine/drawfaces.h"

#include <cmath>
#include <cstdint>
#include "engine/flares.h"
#include "engine/raster.h"
#include "engine/rasterwalk.h"
#include "engine/store.h"
#include "video/vmode.h"

namespace {

// Round to nearest, ties to even, in float; huge values and NaN come back as they are, so the
// comparisons below reject them without an integer conversion.
float roundcolumn(float f) {
  return std::fabs(f) < 0x1p51f ? static_cast<float>(rasterroundeven(f)) : f;
}

// The pixel a screen position rounds to, if it lies in the buffer.
bool onscreen(float x, float y, int32_t& column, int32_t& row) {
  const float rx = roundcolumn(x), ry = roundcolumn(y);
  if (!(rx >= 0.0f && rx < static_cast<float>(xres) && ry >= 0.0f && ry < static_cast<float>(yres)))
    return false;
  column = static_cast<int32_t>(rx);
  row = static_cast<int32_t>(ry);
  return true;
}

// A rounded position as an integer; out of 32-bit range (never on the screen) it becomes -1.
int32_t pixelcoordinate(float f) {
  const float r = roundcolumn(f);
  return r >= -2147483648.0f && r < 2147483648.0f ? static_cast<int32_t>(r) : -1;
}

bool validpoint(int32_t p) { return p >= 0 && p < numpoints; }

// Mode 9: corners a and c are p0 (screen position, glow width), b is p1 (light number, height).
void drawlight(uint32_t* workbuffer, texture3d tex, int32_t p0, int32_t p1) {
  const float x = pointx[p0];
  const float y = static_cast<float>(yres) - pointy[p0];
  float w = pointz[p0], h = pointz[p1];
  if (w == 0.0f) w = 1.0f;
  if (h == 0.0f) h = 1.0f;
  addsprite(tex, workbuffer, x, y, w, h);

  const float number = pointx[p1];
  if (!(number >= 0.0f && number < static_cast<float>(numlights) && number < maxlights)) return;
  light3d& l = lighttab[static_cast<int32_t>(number)];
  l.lightpixx = pixelcoordinate(x);
  l.lightpixy = pixelcoordinate(y);
  int32_t column, row;
  if (onscreen(x, y, column, row)) {
    // Top byte + 1, wrapping 0xFF to 0x00; any later pixel written here carries another top byte.
    uint32_t& pixel = workbuffer[static_cast<int64_t>(row) * xres + column];
    pixel = (pixel & 0x00FFFFFFu) | ((pixel + 0x01000000u) & 0xFF000000u);
    l.lightmark = pixel;
  }
}

}  // namespace

void drawfaces(uint32_t* workbuffer) {
  if (numfaces == 0 || numpoints == 0 || numdraws == 0 || !list3ddone) return;
  facesetup face;
  // Coordinates are made for 256 texels; a texture of another size gets them scaled to its own
  // (a power of two: exact in float, and 1.0 leaves the show's values as they are).
  const float texscale = std::ldexp(1.0f, texshift3d - 8);
  for (int32_t k = 0; k < numfaces; k++) {
    const int32_t f = faceorder[k];
    if (f < 0 || f >= numfaces) continue;
    int32_t e = 0;
    if (numdraws > 1) {
      while (e < numdraws && !(drawfirst[e] <= f && f < drawend[e])) e++;
      if (e == numdraws) continue;  // a face no entry owns
    }
    const texture3d tex = drawtex[e];
    const uint8_t mode = drawmode[e];
    const int32_t corner[3] = {facea[f], faceb[f], facec[f]};
    if (!validpoint(corner[0]) || !validpoint(corner[1]) || !validpoint(corner[2])) continue;

    if (mode == drawmodelight) {
      drawlight(workbuffer, tex, corner[0], corner[1]);
      continue;
    }
    if (mode != drawmodetex && mode != drawmodeshade && mode != drawmodeglass &&
        mode != drawmodeenv && mode != drawmodedots)
      continue;

    bool allleft = true, allright = true;
    for (int i = 0; i < 3; i++) {
      face.x[i] = pointx[corner[i]];
      const float column = roundcolumn(face.x[i]);
      allleft = allleft && column < 0.0f;
      allright = allright && column >= static_cast<float>(xres);
    }
    if (allleft || allright) continue;

    for (int i = 0; i < 3; i++) {
      const int32_t p = corner[i];
      face.y[i] = static_cast<float>(yres) - pointy[p];
      face.z[i] = pointz[p] == 0.0f ? 1.0f : pointz[p];
      if (mode == drawmodeenv || mode == drawmodedots) {
        face.u[i] = pointshade[p] * texscale;
        face.v[i] = pointenvv[p] * texscale;
      } else {
        face.u[i] = pointu[p] * texscale;
        face.v[i] = pointv[p] * texscale;
        face.s[i] = pointshade[p] < 0.0f ? 0.0f : pointshade[p];
      }
    }

    if (mode == drawmodedots) {
      for (int i = 0; i < 3; i++) {
        int32_t column, row;
        if (onscreen(face.x[i], face.y[i], column, row))
          workbuffer[static_cast<int64_t>(row) * xres + column] = 0x00FFFFFFu;
      }
      continue;
    }
    if (!tex) continue;
    switch (mode) {
      case drawmodetex: texface(workbuffer, tex, face); break;
      case drawmodeshade: shadeface(workbuffer, tex, face); break;
      case drawmodeglass: glassface(workbuffer, tex, face); break;
      default: envface(workbuffer, tex, face); break;
    }
  }
}
