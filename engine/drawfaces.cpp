// drawfaces: the face drawing dispatch: sorted faces to their rasterizer, lights to glow and mark.
//
// The frame is drawn in row bands, each by one worker (host/workers.h), each taking the whole sorted
// list in order and drawing only its own rows: every pixel sees the same faces in the same order
// as in one pass over the frame, so the painter's order and mode 10's averaging with what the
// frame holds give the same bytes at any thread count. Before the bands, a pass split by ranges
// puts each point's drawing values and each face's corners and owning entry into one record
// (drawpoints, drawfacelist: the list is read in depth order, all over memory, and a record is
// one cache line to wait for instead of several); with several bands a second pass finds the rows
// each list position can reach, so that a band passes over the faces outside its rows with one
// comparison.
#include "engine/drawfaces.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/bands.h"
#include "engine/drawwide.h"
#include "engine/flares.h"
#include "engine/raster.h"
#include "engine/rasterwalk.h"
#include "engine/store.h"
#include "host/workers.h"
#include "video/vmode.h"

namespace {

// A light marked by a band: the list position of the marking and the marked pixel.
struct bandmark3d {
  int32_t position;
  uint32_t value;
};
bandmark3d bandmarks[maxbands3d][maxlights];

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

bool drawnmode(uint8_t mode) {
  return mode == drawmodetex || mode == drawmodeshade || mode == drawmodeglass ||
         mode == drawmodeenv || mode == drawmodedots || mode == drawmodelight;
}

// The rows a face can reach, widened by one each way; corners far off or not finite (which the
// rasterizers reject themselves) reach every band.
void facerows(const int32_t (&corner)[3], int32_t& top, int32_t& bottom) {
  float low = INFINITY, high = -INFINITY;
  for (int32_t p : corner) {
    const float y = drawpoints[p].y;
    if (!(std::fabs(y) < rastercoordlimit)) {
      top = INT32_MIN;
      bottom = INT32_MAX;
      return;
    }
    low = std::min(low, y);
    high = std::max(high, y);
  }
  top = static_cast<int32_t>(rasterfloor(low)) - 1;
  bottom = static_cast<int32_t>(rasterceil(high)) + 1;
}

// Points first .. end - 1 as the rasterizers read them. Coordinates are made for 256 texels; a
// texture of another size gets them scaled to its own (texscale, a power of two: exact in float,
// and 1.0 leaves the show's values as they are).
void preparepoints(int32_t first, int32_t end, float texscale) {
  if (drawusewide) {
    preparepointswide(first, end, texscale);
    return;
  }
  const float height = static_cast<float>(yres);
  for (int32_t p = first; p < end; p++) {
    drawpoint3d& d = drawpoints[p];
    d.x = pointx[p];
    d.y = height - pointy[p];
    d.z = pointz[p] == 0.0f ? 1.0f : pointz[p];
    d.u = pointu[p] * texscale;
    d.v = pointv[p] * texscale;
    const float shade = pointshade[p];
    d.s = shade < 0.0f ? 0.0f : shade;
    d.envu = shade * texscale;
    d.envv = pointenvv[p] * texscale;
  }
}

// Faces first .. end - 1 with the entry that draws them: the first entry, counting from 0, whose
// range holds the face (the entries are written last to first, so that the lowest wins where
// ranges overlap; with one entry, entry 0 whatever its range), or -1 where none does, where that
// entry draws nothing (a mode that draws nothing, no texture but for dots and lights) and where a
// corner is not a point of the list.
void preparefaces(int32_t first, int32_t end) {
  auto draws = [](int32_t e) {
    const uint8_t mode = drawmode[e];
    return drawnmode(mode) && (mode == drawmodedots || mode == drawmodelight || drawtex[e]) ? e : -1;
  };
  if (numdraws > 1) {
    std::fill(faceentry + first, faceentry + end, -1);
    for (int32_t e = numdraws - 1; e >= 0; e--) {
      const int32_t from = std::max(drawfirst[e], first), to = std::min(drawend[e], end);
      if (from < to) std::fill(faceentry + from, faceentry + to, draws(e));
    }
  } else {
    std::fill(faceentry + first, faceentry + end, draws(0));
  }
  if (drawusewide) {
    preparefaceswide(first, end);
    return;
  }
  const uint32_t points = static_cast<uint32_t>(numpoints);
  for (int32_t f = first; f < end; f++) {
    const int32_t a = facea[f], b = faceb[f], c = facec[f];
    const bool valid = static_cast<uint32_t>(a) < points && static_cast<uint32_t>(b) < points &&
                       static_cast<uint32_t>(c) < points;
    drawfacelist[f] = {a, b, c, valid ? faceentry[f] : -1};
  }
}

// What list position k draws: its face and entry and the rows it can reach (every row unless
// withrows: one band over the whole frame needs no bound), or face -1.
inline drawitem3d prepareitem(int32_t k, bool withrows) {
  drawitem3d item = {-1, 0, 0, 0};
  const int32_t f = faceorder[k];
  if (f < 0 || f >= numfaces) return item;
  const drawface3d& face = drawfacelist[f];
  const int32_t e = face.entry;
  if (e < 0) return item;  // nothing to draw (preparefaces)
  if (drawmode[e] == drawmodelight) return {f, e, INT32_MIN, INT32_MAX};  // addsprite finds the rows
  const int32_t corner[3] = {face.a, face.b, face.c};
  // Every corner's column (rounded to nearest, ties to even) left of 0 or at xres and beyond:
  // x < -0.5, and x at or past xres - 0.5 (past it for an odd xres, whose tie rounds down).
  const float x0 = drawpoints[corner[0]].x, x1 = drawpoints[corner[1]].x, x2 = drawpoints[corner[2]].x;
  if (x0 < -0.5f && x1 < -0.5f && x2 < -0.5f) return item;
  const float rightedge = static_cast<float>(xres) - 0.5f;
  if ((xres & 1) == 0 ? (x0 >= rightedge && x1 >= rightedge && x2 >= rightedge)
                      : (x0 > rightedge && x1 > rightedge && x2 > rightedge))
    return item;
  item.face = f;
  item.entry = e;
  if (withrows) {
    facerows(corner, item.top, item.bottom);
  } else {
    item.top = INT32_MIN;
    item.bottom = INT32_MAX;
  }
  return item;
}

void prepareitems(int32_t firstpos, int32_t endpos) {
  for (int32_t k = firstpos; k < endpos; k++) drawitems[k] = prepareitem(k, true);
}

// Mode 9: corners a and c are p0 (screen position, glow width), b is p1 (light number, height).
// The band that holds row 0 records the light's pixel; the band that holds the pixel marks it.
void drawlight(uint32_t* workbuffer, texture3d tex, int32_t p0, int32_t p1, int32_t position,
               int32_t band, int32_t first, int32_t end) {
  const float x = pointx[p0];
  const float y = static_cast<float>(yres) - pointy[p0];
  float w = pointz[p0], h = pointz[p1];
  if (w == 0.0f) w = 1.0f;
  if (h == 0.0f) h = 1.0f;
  addsprite(tex, workbuffer, x, y, w, h, first, end);

  const float number = pointx[p1];
  if (!(number >= 0.0f && number < static_cast<float>(numlights) && number < maxlights)) return;
  const int32_t n = static_cast<int32_t>(number);
  if (first == 0) {
    lighttab[n].lightpixx = pixelcoordinate(x);
    lighttab[n].lightpixy = pixelcoordinate(y);
  }
  int32_t column, row;
  if (onscreen(x, y, column, row) && row >= first && row < end) {
    // Top byte + 1, wrapping 0xFF to 0x00; any later pixel written here carries another top byte.
    uint32_t& pixel = workbuffer[static_cast<int64_t>(row) * xres + column];
    pixel = (pixel & 0x00FFFFFFu) | ((pixel + 0x01000000u) & 0xFF000000u);
    bandmarks[band][n] = {position, pixel};
  }
}

// The face of corner points corner[] as its mode's rasterizer reads it, from the prepared points:
// only what the rasterizer reads (texface has no shade).
[[gnu::always_inline]] inline void gatherface(facesetup& face, const int32_t (&corner)[3], uint8_t mode) {
  const drawpoint3d& a = drawpoints[corner[0]];
  const drawpoint3d& b = drawpoints[corner[1]];
  const drawpoint3d& c = drawpoints[corner[2]];
  face.x[0] = a.x, face.x[1] = b.x, face.x[2] = c.x;
  face.y[0] = a.y, face.y[1] = b.y, face.y[2] = c.y;
  face.z[0] = a.z, face.z[1] = b.z, face.z[2] = c.z;
  if (mode == drawmodeenv || mode == drawmodedots) {
    face.u[0] = a.envu, face.u[1] = b.envu, face.u[2] = c.envu;
    face.v[0] = a.envv, face.v[1] = b.envv, face.v[2] = c.envv;
    return;
  }
  face.u[0] = a.u, face.u[1] = b.u, face.u[2] = c.u;
  face.v[0] = a.v, face.v[1] = b.v, face.v[2] = c.v;
  if (mode != drawmodetex) face.s[0] = a.s, face.s[1] = b.s, face.s[2] = c.s;
}

// Faces of modes 4, 5 and 10 that follow one another in the list with the same mode, waiting to
// be drawn together (texfaces, shadefaces, glassfaces); anything else that draws comes after them.
struct facerun3d {
  facesetup face[rasterbatch];
  texture3d tex[rasterbatch];
  int32_t count = 0;
  uint8_t mode = 0;
};

void drawrun(facerun3d& run, uint32_t* workbuffer, int32_t first, int32_t end) {
  if (run.count == 0) return;
  switch (run.mode) {
    case drawmodetex: texfaces(workbuffer, run.tex, run.face, run.count, first, end); break;
    case drawmodeshade: shadefaces(workbuffer, run.tex, run.face, run.count, first, end); break;
    default: glassfaces(workbuffer, run.tex, run.face, run.count, first, end); break;
  }
  run.count = 0;
}

// The list is read in depth order, so its faces and their points lie all over memory: the face
// of a position some steps ahead is asked for, and the points of one a few steps ahead (whose
// face has arrived by then).
constexpr int32_t faceahead = 32, pointsahead = 16;
inline void prefetchahead(int32_t k) {
  const uint32_t faces = static_cast<uint32_t>(numfaces), points = static_cast<uint32_t>(numpoints);
  if (k + faceahead < numfaces) {
    __builtin_prefetch(drawfacelist + std::min(static_cast<uint32_t>(faceorder[k + faceahead]), faces - 1));
  }
  if (k + pointsahead < numfaces) {
    const drawface3d& face = drawfacelist[std::min(static_cast<uint32_t>(faceorder[k + pointsahead]), faces - 1)];
    __builtin_prefetch(drawpoints + std::min(static_cast<uint32_t>(face.a), points - 1));
    __builtin_prefetch(drawpoints + std::min(static_cast<uint32_t>(face.b), points - 1));
    __builtin_prefetch(drawpoints + std::min(static_cast<uint32_t>(face.c), points - 1));
  }
}

// Per band, the list positions whose rows reach it, in list order, so that a band reads only its own
// faces: counted per range of positions, then written at their places (into bandlist3d).
constexpr int32_t maxbandrows = 4 * 4320, maxlistranges = 64;
int16_t rowband[maxbandrows];
int32_t bandcounts[maxlistranges * maxbands3d];
int32_t bandstart[maxbands3d + 1];
bool banded = false;  // the lists hold this frame's bands

// The bands an item reaches, first .. last; false when it reaches none.
inline bool itembands(const drawitem3d& item, int32_t& firstband, int32_t& lastband) {
  if (item.face < 0 || item.bottom < 0 || item.top >= yres) return false;
  firstband = rowband[static_cast<size_t>(std::max(item.top, 0))];
  lastband = rowband[static_cast<size_t>(std::min(item.bottom, yres - 1))];
  return true;
}

void listbands(int32_t bands, int32_t ranges) {
  banded = false;
  if (yres > maxbandrows) return;
  ranges = std::min(ranges, maxlistranges);
  for (int32_t b = 0; b < bands; b++) {
    int32_t first, end;
    bandrange(b, bands, yres, first, end);
    for (int32_t y = first; y < end; y++) rowband[static_cast<size_t>(y)] = static_cast<int16_t>(b);
  }
  runworkers(ranges, [&](int32_t range) {
    int32_t* count = bandcounts + static_cast<size_t>(range) * maxbands3d;
    std::fill(count, count + bands, 0);
    int32_t first, end, b0, b1;
    bandrange(range, ranges, numfaces, first, end);
    for (int32_t k = first; k < end; k++)
      if (itembands(drawitems[k], b0, b1))
        for (int32_t b = b0; b <= b1; b++) count[b]++;
  });
  // Band by band, each range's positions after the earlier ranges': list order within a band.
  int64_t total = 0;
  for (int32_t b = 0; b < bands; b++) {
    bandstart[b] = total;
    for (int32_t r = 0; r < ranges; r++) {
      int32_t& c = bandcounts[static_cast<size_t>(r) * maxbands3d + static_cast<size_t>(b)];
      const int32_t n = c;
      c = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
      total += n;
    }
    if (total > bandlistroom3d) return;
  }
  bandstart[bands] = static_cast<int32_t>(total);
  banded = true;
  runworkers(ranges, [&](int32_t range) {
    int32_t* at = bandcounts + static_cast<size_t>(range) * maxbands3d;
    int32_t first, end, b0, b1;
    bandrange(range, ranges, numfaces, first, end);
    for (int32_t k = first; k < end; k++)
      if (itembands(drawitems[k], b0, b1))
        for (int32_t b = b0; b <= b1; b++) bandlist3d[at[b]++] = k;
  });
}

// One face at list position k, drawn in rows first .. end - 1.
[[gnu::always_inline]] inline void drawitem(uint32_t* workbuffer, facerun3d& run, const drawitem3d& item, int32_t k,
                                            int32_t band, int32_t first, int32_t end) {
  const int32_t f = item.face, e = item.entry;
  const texture3d tex = drawtex[e];
  const uint8_t mode = drawmode[e];
  const drawface3d& face = drawfacelist[f];
  const int32_t corner[3] = {face.a, face.b, face.c};
  if (mode == drawmodetex || mode == drawmodeshade || mode == drawmodeglass) {
    if (run.count > 0 && run.mode != mode) drawrun(run, workbuffer, first, end);
    run.mode = mode;
    gatherface(run.face[run.count], corner, mode);
    run.tex[run.count] = tex;
    if (++run.count == rasterbatch) drawrun(run, workbuffer, first, end);
    return;
  }
  drawrun(run, workbuffer, first, end);
  if (mode == drawmodelight) {
    drawlight(workbuffer, tex, corner[0], corner[1], k, band, first, end);
    return;
  }
  facesetup setup;
  gatherface(setup, corner, mode);
  if (mode == drawmodeenv) {
    envface(workbuffer, tex, setup, first, end);
    return;
  }
  for (int i = 0; i < 3; i++) {  // mode 14: the corners as dots
    int32_t column, row;
    if (onscreen(setup.x[i], setup.y[i], column, row) && row >= first && row < end)
      workbuffer[static_cast<int64_t>(row) * xres + column] = 0x00FFFFFFu;
  }
}

// Every face that reaches rows first .. end - 1, drawn there, in list order: from the band's list of
// prepared items, or (the one band of one thread) preparing each position as it comes.
template <bool prepared>
void drawband(uint32_t* workbuffer, int32_t band, int32_t first, int32_t end) {
  for (int32_t n = 0; n < maxlights; n++) bandmarks[band][n] = {-1, 0};
  facerun3d run;
  if (prepared && banded) {
    const int32_t from = bandstart[band], to = bandstart[band + 1];
    for (int32_t i = from; i < to; i++) {
      if (i + faceahead < to) __builtin_prefetch(drawitems + bandlist3d[i + faceahead]);
      const int32_t k = bandlist3d[i];
      prefetchahead(k);
      const drawitem3d item = drawitems[k];
      if (item.bottom < first || item.top >= end) continue;
      drawitem(workbuffer, run, item, k, band, first, end);
    }
  } else {
    for (int32_t k = 0; k < numfaces; k++) {
      prefetchahead(k);
      const drawitem3d item = prepared ? drawitems[k] : prepareitem(k, false);
      if (item.face < 0 || item.bottom < first || item.top >= end) continue;
      drawitem(workbuffer, run, item, k, band, first, end);
    }
  }
  drawrun(run, workbuffer, first, end);
}

}  // namespace

void drawfaces(uint32_t* workbuffer, bool clearfirst) {
  auto clearrows = [&](int32_t first, int32_t end) {
    if (clearfirst) std::memset(workbuffer + int64_t(first) * xres, 0, size_t(end - first) * size_t(xres) * 4);
  };
  if (numfaces == 0 || numpoints == 0 || numdraws == 0 || !list3ddone || !drawitems) {
    if (clearfirst) {
      const int32_t bands = drawbands3d();
      runworkers(bands, [&](int32_t band) {
        int32_t first, end;
        bandrange(band, bands, yres, first, end);
        clearrows(first, end);
      });
    }
    return;
  }

  // The points and faces as the bands read them, then (more than one band) every position's rows.
  const int32_t threads = workerthreads();
  bool texturedonly = true;  // lights and dots aside, few pixels each
  for (int32_t e = 0; e < numdraws; e++) {
    const uint8_t mode = drawmode[e];
    if (mode == drawmodeshade || mode == drawmodeglass || mode == drawmodeenv) texturedonly = false;
  }
  const int32_t bands = facebands3d(numfaces, texturedonly);
  const float texscale = std::ldexp(1.0f, texshift3d - 8);
  const int32_t ranges = bands > 1 && (numfaces >= 4096 || numpoints >= 4096) ? threads : 1;
  runworkers(ranges, [&](int32_t range) {
    int32_t first, end;
    bandrange(range, ranges, numpoints, first, end);
    preparepoints(first, end, texscale);
    bandrange(range, ranges, numfaces, first, end);
    preparefaces(first, end);
  });
  if (bands > 1) {
    runworkers(ranges, [&](int32_t range) {
      int32_t first, end;
      bandrange(range, ranges, numfaces, first, end);
      prepareitems(first, end);
    });
    listbands(bands, ranges);
  }
  runworkers(bands, [&](int32_t band) {
    int32_t first, end;
    bandrange(band, bands, yres, first, end);
    clearrows(first, end);
    if (bands > 1) {
      drawband<true>(workbuffer, band, first, end);
    } else {
      drawband<false>(workbuffer, band, first, end);
    }
  });

  // Each light keeps the mark of its last marking in list order, whichever band made it.
  for (int32_t n = 0; n < maxlights; n++) {
    bandmark3d last = {-1, 0};
    for (int32_t band = 0; band < bands; band++) {
      if (bandmarks[band][n].position > last.position) last = bandmarks[band][n];
    }
    if (last.position >= 0) lighttab[n].lightmark = last.value;
  }
}
