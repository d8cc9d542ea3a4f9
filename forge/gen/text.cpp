// text: FreeType glyph layout into coverage masks, and the mask operations the pictures use.
#include "forge/gen/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "pc/pcexit.h"

namespace {

// The order must match the values of fontname: tryface uses the enum value as an index both here
// and into host.faces, and openfonts casts each index back to a fontname.
constexpr const char* fontfiles[] = {"DejaVuSans.ttf",       "DejaVuSans-Bold.ttf", "DejaVuSansCondensed-Bold.ttf",
                                     "DejaVuSerif.ttf",      "DejaVuSerif-Bold.ttf", "DejaVuSans-ExtraLight.ttf",
                                     "DejaVuSansMono.ttf"};
constexpr int numfonts = sizeof fontfiles / sizeof fontfiles[0];

// The library and the faces stay open for the run; released at exit.
struct fonthost {
  FT_Library library = nullptr;
  FT_Face faces[numfonts] = {};
  // Faces go before the library, because FT_Done_FreeType frees the faces that belong to it and a
  // later FT_Done_Face would work on freed memory.
  ~fonthost() {
    for (FT_Face f : faces)
      if (f) FT_Done_Face(f);
    if (library) FT_Done_FreeType(library);
  }
};

fonthost host;
// FreeType faces are not to be used from two threads at once; pictures are made in parallel.
std::mutex hostlock;

// Reached through openface when a picture needs a font that will not open; openfonts instead
// reports the same problem on stderr and returns false.
[[noreturn]] void fontfail(const std::string& what) {
  std::printf("nordlys-forge: %s\n", what.c_str());
  pcexit(1);
}

// Opens the face (once); an empty string, or what is wrong.
std::string tryface(fontname font) {
  // The caller must hold hostlock, since host is changed here without taking it. The library
  // starts on the first call only.
  if (!host.library && FT_Init_FreeType(&host.library) != 0) return "FreeType cannot start";
  // A reference, so that FT_New_Face stores the new face straight into host, where later calls and
  // the destructor find it.
  FT_Face& face = host.faces[font];
  if (!face) {
    std::string path = std::string("/usr/share/fonts/truetype/dejavu/") + fontfiles[font];
    if (FT_New_Face(host.library, path.c_str(), 0, &face) != 0) {
      // Null marks the slot as unopened: the next call tries again and the destructor passes over
      // it.
      face = nullptr;
      return "font not found: " + path + " (install fonts-dejavu-core)";
    }
  }
  return {};
}

// Call with hostlock held. The result is never null, as fontfail does not return, and it stays
// owned by host.
FT_Face openface(fontname font) {
  std::string problem = tryface(font);
  if (!problem.empty()) fontfail(problem);
  return host.faces[font];
}

}  // namespace

// Opens every face up front and stops at the first that fails; those already opened stay open.
// Calling it again is cheap, as tryface skips faces it has.
bool openfonts() {
  std::lock_guard<std::mutex> hold(hostlock);
  for (int f = 0; f < numfonts; ++f) {
    std::string problem = tryface(static_cast<fontname>(f));
    if (!problem.empty()) {
      std::fprintf(stderr, "nordlys-forge: %s\n", problem.c_str());
      return false;
    }
  }
  return true;
}

// Row-major: pixel (x, y) is a[y * w + x], starting at zero coverage. The sizes are widened before
// multiplying, so a large mask does not overflow int.
alphamask makemask(int w, int h) {
  alphamask m;
  m.w = w;
  m.h = h;
  m.a.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f);
  return m;
}

// A width of 0 makes FreeType use the height for both directions.
alphamask textmask(fontname font, int pixelsize, std::string_view text, int padding, int tracking) {
  return textmasksized(font, 0, pixelsize, text, padding, tracking);
}

// Two passes over the text: the first places the glyphs and measures their ink, the second draws
// them into a mask of exactly that size plus padding on each side. The lock is held throughout,
// since both passes read the face's single glyph slot, which each FT_Load_Glyph overwrites. Each
// byte is looked up as a character code of its own, so a multi-byte UTF-8 character is not joined
// into one glyph.
alphamask textmasksized(fontname font, int pixelwidth, int pixelheight, std::string_view text, int padding, int tracking) {
  std::lock_guard<std::mutex> hold(hostlock);
  FT_Face face = openface(font);
  FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(pixelwidth), static_cast<FT_UInt>(pixelheight));
  // First pass: the ink's extent on a pen line at y = 0 (y down), in whole pixels.
  struct placed {
    FT_UInt glyph;
    int penx;
  };
  std::vector<placed> glyphs;
  // The extents start inside out, so the first glyph with ink sets all four, and they remain so if
  // nothing has ink.
  int penx = 0, left = 1 << 30, right = -(1 << 30), top = 1 << 30, bottom = -(1 << 30);
  FT_UInt previous = 0;
  for (char ch : text) {
    FT_UInt g = FT_Get_Char_Index(face, static_cast<unsigned char>(ch));
    // Glyph index 0 means the font lacks the character (or, for previous, that there is none yet),
    // so no kerning pair exists.
    if (previous && g && FT_HAS_KERNING(face)) {
      FT_Vector k;
      FT_Get_Kerning(face, previous, g, FT_KERNING_DEFAULT, &k);
      // FreeType gives kerning and advance in 1/64 pixel: a k.x of -128 moves the pen back 2
      // pixels.
      penx += static_cast<int>(k.x >> 6);
    }
    if (FT_Load_Glyph(face, g, FT_LOAD_RENDER) != 0) continue;  // a glyph the font cannot draw is left out
    FT_GlyphSlot s = face->glyph;
    // A space has an empty bitmap: it must not widen the extent, but still moves the pen below.
    if (s->bitmap.width > 0 && s->bitmap.rows > 0) {
      left = std::min(left, penx + s->bitmap_left);
      right = std::max(right, penx + s->bitmap_left + static_cast<int>(s->bitmap.width));
      // bitmap_top counts upwards from the baseline while mask rows count down: a top of 20 with
      // 25 rows covers -20 up to, but not including, 5.
      top = std::min(top, -s->bitmap_top);
      bottom = std::max(bottom, -s->bitmap_top + static_cast<int>(s->bitmap.rows));
    }
    glyphs.push_back({g, penx});
    penx += static_cast<int>(s->advance.x >> 6) + tracking;
    previous = g;
  }
  // No ink at all: the extents are still inside out and cannot give a size, so the result is one
  // blank pixel plus padding.
  if (right <= left) return makemask(2 * padding + 1, 2 * padding + 1);
  alphamask m = makemask(right - left + 2 * padding, bottom - top + 2 * padding);
  for (const placed& p : glyphs) {
    if (FT_Load_Glyph(face, p.glyph, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot s = face->glyph;
    // Shifts the ink's top-left corner to (padding, padding). With left = -2 and padding 4, a
    // glyph at pen 0 whose bitmap_left is -2 lands at column 4.
    int ox = p.penx + s->bitmap_left - left + padding, oy = -s->bitmap_top - top + padding;
    for (unsigned r = 0; r < s->bitmap.rows; ++r) {
      for (unsigned c = 0; c < s->bitmap.width; ++c) {
        // Rows in the bitmap are pitch bytes apart, which may be more than its width.
        float a = static_cast<float>(s->bitmap.buffer[r * static_cast<unsigned>(s->bitmap.pitch) + c]) / 255.0f;
        float& d = m.a[static_cast<size_t>(oy + static_cast<int>(r)) * m.w + static_cast<size_t>(ox + static_cast<int>(c))];
        // Kerning or negative tracking can make glyph boxes overlap, so coverage is added and
        // capped, not overwritten.
        d = std::min(1.0f, d + a);
      }
    }
  }
  return m;
}

// Text that is too wide is laid out again at a smaller size, which keeps its edges sharp where
// scaling the mask would soften them. With size 100, ink 500 and maxwidth 400, the size becomes 80
// and a tracking of 5 becomes 4.
alphamask textmaskfit(fontname font, int pixelsize, std::string_view text, int padding, int maxwidth, int tracking) {
  alphamask m = textmask(font, pixelsize, text, padding, tracking);
  int ink = m.w - 2 * padding;
  if (ink <= maxwidth) return m;
  int size = pixelsize * maxwidth / ink;
  return textmask(font, size, text, padding, tracking * size / pixelsize);
}

// Reads outside the mask give 0, so the filters below can sample past the edges without checks of
// their own.
static float maskat(const alphamask& m, int x, int y) {
  if (x < 0 || y < 0 || x >= m.w || y >= m.h) return 0.0f;
  return m.a[static_cast<size_t>(y) * m.w + x];
}

// Bilinear resampling; each side of the result is at least one pixel.
alphamask stretchmask(const alphamask& m, float sx, float sy) {
  int w = std::max(1, static_cast<int>(std::lround(m.w * sx))), h = std::max(1, static_cast<int>(std::lround(m.h * sy)));
  alphamask out = makemask(w, h);
  for (int y = 0; y < h; ++y) {
    // Maps pixel centre to pixel centre. With sy = 2, row 0 gives fy = -0.25, so y0 = -1 and wy =
    // 0.75: a quarter of the weight falls on the empty row above.
    float fy = (static_cast<float>(y) + 0.5f) / sy - 0.5f;
    // floor, not a plain cast, which would round -0.25 to 0 and make the weight negative.
    int y0 = static_cast<int>(std::floor(fy));
    float wy = fy - static_cast<float>(y0);
    for (int x = 0; x < w; ++x) {
      float fx = (static_cast<float>(x) + 0.5f) / sx - 0.5f;
      int x0 = static_cast<int>(std::floor(fx));
      float wx = fx - static_cast<float>(x0);
      float top = maskat(m, x0, y0) * (1.0f - wx) + maskat(m, x0 + 1, y0) * wx;
      float bot = maskat(m, x0, y0 + 1) * (1.0f - wx) + maskat(m, x0 + 1, y0 + 1) * wx;
      out.a[static_cast<size_t>(y) * w + x] = top * (1.0f - wy) + bot * wy;
    }
  }
  return out;
}

// The result keeps the mask's size, so growth beyond the border is lost: the padding has to leave
// room for the radius. The work per pixel rises with the square of the radius.
alphamask growmask(const alphamask& m, int radius) {
  alphamask out = makemask(m.w, m.h);
  for (int y = 0; y < m.h; ++y) {
    for (int x = 0; x < m.w; ++x) {
      float best = 0.0f;
      for (int j = -radius; j <= radius; ++j) {
        for (int i = -radius; i <= radius; ++i) {
          // Soft round brush: full inside the radius, fading over the last pixel.
          float d = std::sqrt(static_cast<float>(i * i + j * j));
          // For radius 2, an offset of 1 weighs 1, an offset of 2 weighs 0.5, and the corner at
          // 2.83 weighs 0.
          float w = std::clamp(static_cast<float>(radius) + 0.5f - d, 0.0f, 1.0f);
          best = std::max(best, maskat(m, x + i, y + j) * w);
        }
      }
      out.a[static_cast<size_t>(y) * m.w + x] = best;
    }
  }
  return out;
}

// Three box blurs in a row come close to a Gaussian. The divisor stays 2 * radius + 1 at the
// borders too, so ink near an edge fades as if empty space lay beyond.
alphamask blurmask(const alphamask& m, int radius) {
  alphamask out = m;
  std::vector<float> tmp;
  float inv = 1.0f / static_cast<float>(2 * radius + 1);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < m.h; ++y) {
      tmp.assign(static_cast<size_t>(m.w), 0.0f);
      for (int x = 0; x < m.w; ++x) {
        float s = 0.0f;
        for (int k = -radius; k <= radius; ++k) s += maskat(out, x + k, y);
        // Collected in tmp because the next sums along this line still need the unblurred values.
        tmp[static_cast<size_t>(x)] = s * inv;
      }
      std::copy(tmp.begin(), tmp.end(), out.a.begin() + static_cast<std::ptrdiff_t>(y) * m.w);
    }
    for (int x = 0; x < m.w; ++x) {
      tmp.assign(static_cast<size_t>(m.h), 0.0f);
      for (int y = 0; y < m.h; ++y) {
        float s = 0.0f;
        for (int k = -radius; k <= radius; ++k) s += maskat(out, x, y + k);
        tmp[static_cast<size_t>(y)] = s * inv;
      }
      for (int y = 0; y < m.h; ++y) out.a[static_cast<size_t>(y) * m.w + x] = tmp[static_cast<size_t>(y)];
    }
  }
  return out;
}

// Calls apply(pixel, coverage) for every canvas pixel under the mask, its top-left at (x, y).
// Rows in bands over the worker pool for large masks (each pixel on its own, so the order is free).
template <typename applyfn>
static void eachcovered(canvas& c, const alphamask& m, int x, int y, applyfn apply) {
  // Each band covers its own mask rows, hence its own canvas rows, so no two bands write the same
  // pixel.
  eachrowband(m.h, m.w, [&](int j0, int j1) {
    for (int j = j0; j < j1; ++j) {
      int cy = y + j;
      // Clipped pixel by pixel, so the mask may hang over any side of the canvas and x or y may be
      // negative.
      if (cy < 0 || cy >= c.h) continue;
      for (int i = 0; i < m.w; ++i) {
        int cx = x + i;
        if (cx < 0 || cx >= c.w) continue;
        apply(c.px[static_cast<size_t>(cy) * c.w + cx], m.a[static_cast<size_t>(j) * m.w + i]);
      }
    }
  });
}

void paintmask(canvas& c, const alphamask& m, int x, int y, rgb colour, float opacity) {
  eachcovered(c, m, x, y, [&](rgb& d, float a) { d = mix(d, colour, a * opacity); });
}

// Adds light instead of covering what is there, and nothing is clamped here, so repeated calls
// build up.
void addmask(canvas& c, const alphamask& m, int x, int y, rgb colour) {
  eachcovered(c, m, x, y, [&](rgb& d, float a) { d = d + colour * a; });
}

// The same three-pass blur as blurmask, with a radius for each axis, at a cost per pixel that does
// not grow with the radius. A radius of 0 leaves its axis as it was.
alphamask blurmaskfast(const alphamask& m, int rx, int ry) {
  alphamask out = m;
  // One box pass along a line by a running sum; samples beyond the mask count as 0.
  auto boxline = [](float* line, size_t stride, int n, int radius, std::vector<float>& tmp) {
    tmp.assign(static_cast<size_t>(n), 0.0f);
    // A double, so that rounding errors from the many additions and subtractions stay small along
    // a long line.
    double sum = 0.0;
    // The window for i = 0, of which only samples 0 to radius exist.
    for (int k = 0; k <= radius && k < n; ++k) sum += line[static_cast<size_t>(k) * stride];
    float inv = 1.0f / static_cast<float>(2 * radius + 1);
    for (int i = 0; i < n; ++i) {
      tmp[static_cast<size_t>(i)] = static_cast<float>(sum) * inv;
      // Slides the window one step: with radius 2 at i = 3 it holds samples 1 to 5, so 6 enters
      // and 1 leaves.
      int in = i + radius + 1, out = i - radius;
      if (in < n) sum += line[static_cast<size_t>(in) * stride];
      if (out >= 0) sum -= line[static_cast<size_t>(out) * stride];
    }
    for (int i = 0; i < n; ++i) line[static_cast<size_t>(i) * stride] = tmp[static_cast<size_t>(i)];
  };
  for (int pass = 0; pass < 3; ++pass) {
    eachrowband(m.h, m.w, [&](int y0, int y1) {
      std::vector<float> tmp;
      for (int y = y0; y < y1; ++y) boxline(&out.a[static_cast<size_t>(y) * m.w], 1, m.w, rx, tmp);
    });
    // Columns are shared out here, so width and height swap places. The rows must be finished
    // first, since every column crosses all row bands.
    eachrowband(m.w, m.h, [&](int x0, int x1) {
      std::vector<float> tmp;
      for (int x = x0; x < x1; ++x) boxline(&out.a[static_cast<size_t>(x)], static_cast<size_t>(m.w), m.h, ry, tmp);
    });
  }
  return out;
}

namespace {

// Squared distance transform of one line (the lower envelope of parabolas, in linear time):
// out[p] = min over q of weight x (p - q)^2 + in[q].
void distanceline(const float* in, float* out, int n, float weight, std::vector<int>& v, std::vector<float>& z) {
  // v holds the positions of the parabolas on the envelope, and parabola v[j] is the lowest from
  // z[j] to z[j + 1]. n must be at least 1, as v[0] is written at once.
  v.assign(static_cast<size_t>(n), 0);
  z.assign(static_cast<size_t>(n) + 1, 0.0f);
  constexpr float far = 1e20f;
  int k = 0;
  v[0] = 0;
  z[0] = -far;
  z[1] = far;
  // Where the parabolas rooted at q and r meet. With equal in values it is the midpoint: q = 4, r
  // = 0, weight 1 gives 16 / 8 = 2.
  auto cross = [&](int q, int r) {
    float fq = in[q] + weight * static_cast<float>(q) * static_cast<float>(q);
    float fr = in[r] + weight * static_cast<float>(r) * static_cast<float>(r);
    return (fq - fr) / (2.0f * weight * static_cast<float>(q - r));
  };
  for (int q = 1; q < n; ++q) {
    float sq = cross(q, v[static_cast<size_t>(k)]);
    // If the new parabola takes over before the last one's range begins, the last is nowhere
    // lowest and is dropped.
    while (k > 0 && sq <= z[static_cast<size_t>(k)]) {
      --k;
      sq = cross(q, v[static_cast<size_t>(k)]);
    }
    ++k;
    v[static_cast<size_t>(k)] = q;
    z[static_cast<size_t>(k)] = sq;
    z[static_cast<size_t>(k) + 1] = far;
  }
  // k now reads the envelope from the left; p only rises, so k never has to step back.
  k = 0;
  for (int p = 0; p < n; ++p) {
    while (z[static_cast<size_t>(k) + 1] < static_cast<float>(p)) ++k;
    float d = static_cast<float>(p - v[static_cast<size_t>(k)]);
    out[p] = weight * d * d + in[v[static_cast<size_t>(k)]];
  }
}

}  // namespace

// The mask keeps its size, so padding must hold the growth. Column and row passes together give
// the exact squared distance to the nearest ink, at a cost that does not depend on the radii; ry
// must not be 0.
alphamask growmaskellipse(const alphamask& m, float rx, float ry) {
  // Distances in pixels across; rows count rx / ry times as far, so the grown edge is the ellipse.
  const float big = 1e12f, rowweight = (rx / ry) * (rx / ry);
  std::vector<float> dist(m.a.size());
  // Pixels at least half covered count as ink. The others get a distance that is huge but finite,
  // so that distanceline can still subtract them.
  for (size_t i = 0; i < m.a.size(); ++i) dist[i] = m.a[i] >= 0.5f ? 0.0f : big;
  eachrowband(m.w, m.h, [&](int x0, int x1) {
    std::vector<int> v;
    std::vector<float> z, line(static_cast<size_t>(m.h)), done(static_cast<size_t>(m.h));
    for (int x = x0; x < x1; ++x) {
      for (int y = 0; y < m.h; ++y) line[static_cast<size_t>(y)] = dist[static_cast<size_t>(y) * m.w + x];
      distanceline(line.data(), done.data(), m.h, rowweight, v, z);
      for (int y = 0; y < m.h; ++y) dist[static_cast<size_t>(y) * m.w + x] = done[static_cast<size_t>(y)];
    }
  });
  // Works on the column results: each already holds the weighted vertical part, to which this pass
  // adds the horizontal one.
  eachrowband(m.h, m.w, [&](int y0, int y1) {
    std::vector<int> v;
    std::vector<float> z, done(static_cast<size_t>(m.w));
    for (int y = y0; y < y1; ++y) {
      float* row = &dist[static_cast<size_t>(y) * m.w];
      distanceline(row, done.data(), m.w, 1.0f, v, z);
      std::copy(done.begin(), done.end(), row);
    }
  });
  alphamask out = makemask(m.w, m.h);
  for (size_t i = 0; i < m.a.size(); ++i) {
    // Full inside the ellipse, fading over its last pixel, never below the ink itself.
    float edge = std::clamp(rx + 0.5f - std::sqrt(dist[i]), 0.0f, 1.0f);
    // With rx = 6 and ry = 3 the row weight is 4: a pixel 3 rows from the ink has distance sqrt(4
    // * 9) = 6 and coverage 0.5, the same as one 6 columns away.
    out.a[i] = std::max(m.a[i], edge);
  }
  return out;
}
