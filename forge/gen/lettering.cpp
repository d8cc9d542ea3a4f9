// lettering: the pictures that carry type: title decoration, frame, overlays and the end screen.
#include <algorithm>
#include <cmath>

#include "forge/gen/fmath.h"
#include "forge/gen/motifs.h"
#include "forge/gen/noise.h"
#include "forge/gen/pictures.h"
#include "forge/gen/text.h"

// Top-left corner that centres mask m on design point (cx, cy) of the space's canvas. The exact
// set rounds as it always has; other sizes place the design point at left + x * xscale, y * yscale.
static int leftfor(const picturespace& sp, const alphamask& m, float cx) {
  if (sp.exact) return static_cast<int>(std::lround(cx - m.w * 0.5f));
  // Halves round up, not away from zero: a mask reaching past the left edge lands where it would
  // in a wider frame.
  return static_cast<int>(std::floor(sp.left + cx * sp.xscale - m.w * 0.5 + 0.5));
}
static int topfor(const picturespace& sp, const alphamask& m, float cy) {
  if (sp.exact) return static_cast<int>(std::lround(cy * static_cast<float>(sp.h) / designh - m.h * 0.5f));
  return static_cast<int>(std::floor(cy * sp.yscale - m.h * 0.5 + 0.5));
}

// A design length in the space's pixels across and down, at least 1.
static int across(const picturespace& sp, float design) { return std::max(1, static_cast<int>(std::lround(design * sp.xscale))); }
static int down(const picturespace& sp, float design) { return std::max(1, static_cast<int>(std::lround(design * sp.yscale))); }

// Type of an em size design pixels high. The exact set sets it at that many pixels (stretched for
// a 320 x 240 picture, to look right squeezed to 200 rows); other sizes set it by FreeType at its
// real size, an em size * yscale pixels high and size * xscale wide, so it is as crisp as the pixels.
static alphamask settext(const picturespace& sp, fontname font, int size, const char* text, int padding, int tracking = 0) {
  if (sp.exact) {
    alphamask m = textmask(font, size, text, padding, tracking);
    return sp.h == 200 ? m : stretchmask(m, 1.0f, static_cast<float>(sp.h) / designh);
  }
  return textmasksized(font, across(sp, static_cast<float>(size)), down(sp, static_cast<float>(size)), text,
                       down(sp, static_cast<float>(padding)), static_cast<int>(std::lround(tracking * sp.xscale)));
}

// The same, set smaller when the ink would be wider than maxwidth design pixels.
static alphamask settextfit(const picturespace& sp, fontname font, int size, const char* text, int padding, int maxwidth,
                            int tracking) {
  if (sp.exact) return textmaskfit(font, size, text, padding, maxwidth, tracking);
  alphamask m = settext(sp, font, size, text, padding, tracking);
  int pad = down(sp, static_cast<float>(padding)), ink = m.w - 2 * pad, widest = across(sp, static_cast<float>(maxwidth));
  if (ink <= widest) return m;
  // The exact set's integer fit, in design pixels, so both sizes shrink the same type.
  int fitted = size * maxwidth / std::max(1, static_cast<int>(std::lround(ink * sp.xstep)));
  return settext(sp, font, fitted, text, padding, tracking * fitted / size);
}

static alphamask grow(const picturespace& sp, const alphamask& m, int radius) {
  if (sp.exact) return growmask(m, radius);
  return growmaskellipse(m, static_cast<float>(radius * sp.xscale), static_cast<float>(radius * sp.yscale));
}

static alphamask blur(const picturespace& sp, const alphamask& m, int radius) {
  if (sp.exact) return blurmask(m, radius);
  return blurmaskfast(m, across(sp, static_cast<float>(radius)), down(sp, static_cast<float>(radius)));
}

// Calls f(x, y, dx, dy) for every pixel whose centre lies in the design box [x0, x1) x [y0, y1),
// with (dx, dy) that centre in design coordinates.
template <typename pixelfn>
static void eachdesignpixel(const picturespace& sp, float x0, float y0, float x1, float y1, pixelfn f) {
  int px0 = std::max(0, static_cast<int>(std::floor(sp.left + x0 * sp.xscale)));
  int px1 = std::min(sp.w, static_cast<int>(std::ceil(sp.left + x1 * sp.xscale)) + 1);
  int py0 = std::max(0, static_cast<int>(std::floor(y0 * sp.yscale)));
  int py1 = std::min(sp.h, static_cast<int>(std::ceil(y1 * sp.yscale)) + 1);
  if (py1 <= py0 || px1 <= px0) return;
  eachrowband(py1 - py0, px1 - px0, [&](int b0, int b1) {
    for (int y = py0 + b0; y < py0 + b1; ++y) {
      float dy = (static_cast<float>(y) + 0.5f) * sp.ystep;
      if (dy < y0 || dy >= y1) continue;
      for (int x = px0; x < px1; ++x) {
        float dx = (static_cast<float>(x) + 0.5f - sp.left) * sp.xstep;
        if (dx >= x0 && dx < x1) f(x, y, dx, dy);
      }
    }
  });
}

// A colour-keyed word: a dark outline around the shaded letters, all drawn pixels at least 1 in
// every channel, everything else exactly 0 (transparent).
template <typename shader>
static canvas keyedword(const picturespace& sp, const char* word, fontname font, int size, float cy, shader fill) {
  canvas c = makecanvas(sp.w, sp.h);
  alphamask ink = settextfit(sp, font, size, word, 6, 292, size / 24);
  alphamask edge = grow(sp, ink, 3);
  int left = leftfor(sp, ink, 160.0f), top = topfor(sp, ink, cy);
  eachrowband(ink.h, ink.w, [&](int j0, int j1) {
    for (int j = j0; j < j1; ++j) {
      for (int i = 0; i < ink.w; ++i) {
        int x = left + i, y = top + j;
        size_t k = static_cast<size_t>(j) * ink.w + i;
        if (x < 1 || x >= sp.w || y < 0 || y >= sp.h || edge.a[k] < 0.5f) continue;
        rgb col = mix(hexrgb(0x0A0614), fill(static_cast<float>(i) / ink.w, static_cast<float>(j) / ink.h), ink.a[k]);
        // A channel of 0 would make the pixel transparent: lift every channel to at least 1.
        const float least = 1.5f / 255.0f;
        c.px[static_cast<size_t>(y) * sp.w + x] = {std::max(col.r, least), std::max(col.g, least), std::max(col.b, least)};
      }
    }
  });
  return c;
}

// Warm white to magenta, top to bottom, with a bright line across the upper third.
static rgb lovefill(float, float fy) {
  static constexpr colourstop hue[] = {{0.0f, hexrgb(0xFFF4D0)}, {0.3f, hexrgb(0xFFC860)},
                                       {0.34f, hexrgb(0xFFFFFF)}, {0.4f, hexrgb(0xFF70A0)}, {1.0f, hexrgb(0x9020C0)}};
  return ramp(hue, fy);
}

// Chrome: sky above the horizon line, dark ground with a warm rim below it.
static rgb chromefill(float, float fy) {
  static constexpr colourstop hue[] = {{0.0f, hexrgb(0x3060A0)},  {0.3f, hexrgb(0xB0E0FF)}, {0.5f, hexrgb(0xFFFFFF)},
                                       {0.52f, hexrgb(0x182038)}, {0.7f, hexrgb(0x4A5A78)}, {0.9f, hexrgb(0xE0B070)},
                                       {1.0f, hexrgb(0xFFE8B0)}};
  return ramp(hue, fy);
}

canvas drawlove1(const picturespace& sp) { return keyedword(sp, "NORD", fontbold, 92, 100.0f, lovefill); }
canvas drawlove2(const picturespace& sp) { return keyedword(sp, "LYS", fontbold, 110, 100.0f, lovefill); }
canvas drawlove3(const picturespace& sp) { return keyedword(sp, "NORDLYS", fontcondensedbold, 78, 100.0f, lovefill); }

// A word on a bar: the bar carries the shape while the word slides in from an edge.
static canvas slidingword(const picturespace& sp, const char* word, int size) {
  canvas c = keyedword(sp, word, fontcondensedbold, size, 96.0f, chromefill);
  // The bar tapers to points at both ends; every channel at least 1. (x, y) are the exact set's
  // pixel corners, so a design pixel centre (dx, dy) is (x + 0.5, y + 0.5).
  auto bar = [&](float x, float y, rgb& px) {
    float taper = std::min(x - 12.0f, 307.0f - x) / 40.0f;
    if (std::fabs(y - 154.5f) > 5.0f * std::min(1.0f, taper)) return;
    float shade = 1.0f - std::fabs(y - 154.5f) / 6.0f;
    px = mix(hexrgb(0x203060), hexrgb(0x80F0E0), shade);
  };
  if (sp.exact) {
    for (int y = 150; y < 160; ++y)
      for (int x = 12; x < 308; ++x) bar(static_cast<float>(x), static_cast<float>(y), c.px[static_cast<size_t>(y) * 320 + x]);
  } else {
    eachdesignpixel(sp, 11.5f, 149.5f, 308.5f, 160.5f, [&](int x, int y, float dx, float dy) {
      bar(dx - 0.5f, dy - 0.5f, c.px[static_cast<size_t>(y) * sp.w + x]);
    });
  }
  return c;
}

canvas drawballe(const picturespace& sp) { return slidingword(sp, "DANS", 112); }
canvas drawballe4(const picturespace& sp) { return slidingword(sp, "MED", 120); }
canvas drawballe3f(const picturespace& sp) { return slidingword(sp, "LYSET", 104); }

canvas drawdekor(const picturespace& sp) {
  canvas c = makecanvas(sp.w, sp.h);
  // The title over the smeared landscape: a wide green glow, then crisp pale letters.
  alphamask title = settextfit(sp, fontserifbold, 60, "NORDLYS", 20, 280, 6);
  int left = leftfor(sp, title, 160.0f), top = topfor(sp, title, 74.0f);
  addmask(c, blur(sp, title, 6), left, top, hexrgb(0x20C080) * 0.9f);
  addmask(c, blur(sp, title, 2), left, top, hexrgb(0x60FFC0) * 0.5f);
  addmask(c, title, left, top, hexrgb(0xE8FFF8));
  alphamask sub = settext(sp, fontlight, 13, "N O R T H E R N   L I G H T S", 4);
  addmask(c, sub, leftfor(sp, sub, 160.0f), topfor(sp, sub, 112.0f), hexrgb(0xB0D8FF) * 0.9f);
  // Ornament: a hairline each side of the subtitle ending in a small diamond. (fx is a pixel
  // centre across, y a pixel's top edge down, as the exact set's loops count them.)
  auto hairline = [](float fx, rgb& px) {
    for (float side : {-1.0f, 1.0f}) {
      float d = side * (fx - 160.0f);
      if (d < 112.0f || d > 150.0f) continue;
      float fade = 1.0f - smoothstep(130.0f, 150.0f, d);
      px = px + hexrgb(0x80B0E0) * (0.8f * fade);
    }
  };
  auto diamond = [](float cx, float fx, float y, rgb& px) {
    float d = std::fabs(fx - cx) + std::fabs(y - 112.0f);
    px = px + hexrgb(0xFFE0A0) * glow(d - 1.5f, 1.2f);
  };
  // A few bright sparkles with four-point rays.
  static constexpr float sparks[][3] = {{52, 40, 1.0f}, {270, 52, 0.8f}, {236, 150, 0.6f}, {84, 160, 0.7f}, {300, 18, 0.5f}};
  auto sparkle = [](const float* s, float fx, float fy, rgb& px) {
    float dx = std::fabs(fx - s[0]), dy = std::fabs(fy - s[1]);
    float ray = dexp(-dy * 1.5f) * dexp(-dx / 9.0f) + dexp(-dx * 1.5f) * dexp(-dy / 9.0f);
    float core = dexp(-(dx * dx + dy * dy) / 2.0f);
    px = px + hexrgb(0xD0F0FF) * (s[2] * (0.5f * ray + core));
  };
  if (sp.exact) {
    for (int x = 0; x < 320; ++x) hairline(static_cast<float>(x) + 0.5f, c.px[112 * 320 + x]);
    for (float side : {-1.0f, 1.0f}) {
      float cx = 160.0f + side * 106.0f;
      for (int y = 106; y < 119; ++y)
        for (int x = static_cast<int>(cx) - 7; x <= static_cast<int>(cx) + 7; ++x)
          diamond(cx, static_cast<float>(x) + 0.5f, static_cast<float>(y), c.px[static_cast<size_t>(y) * 320 + x]);
    }
    for (const auto& s : sparks)
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
          sparkle(s, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, c.px[static_cast<size_t>(y) * 320 + x]);
    return c;
  }
  auto at = [&](int x, int y) -> rgb& { return c.px[static_cast<size_t>(y) * sp.w + x]; };
  eachdesignpixel(sp, 0.0f, 112.0f, designw, 113.0f, [&](int x, int y, float dx, float) { hairline(dx, at(x, y)); });
  for (float side : {-1.0f, 1.0f}) {
    float cx = 160.0f + side * 106.0f;
    float x0 = std::floor(cx) - 7.0f;
    eachdesignpixel(sp, x0, 106.5f, x0 + 15.0f, 119.5f, [&](int x, int y, float dx, float dy) { diamond(cx, dx, dy - 0.5f, at(x, y)); });
  }
  // The rays fall below a step of the 8-bit colour 60 design pixels out: no need to go further.
  for (const auto& s : sparks)
    eachdesignpixel(sp, s[0] - 60.0f, s[1] - 60.0f, s[0] + 60.0f, s[1] + 60.0f,
                    [&](int x, int y, float dx, float dy) { sparkle(s, dx, dy, at(x, y)); });
  return c;
}

canvas drawanus(const picturespace& sp) {
  // A frame for the ball scene: a thin aurora-coloured border with corner brackets and a small
  // signature, everything else black (the picture is added onto every frame). The border follows
  // the picture's own edges, which lie beyond the design area in a frame wider than 4:3.
  const float xmin = -sp.left * sp.xstep, xmax = (static_cast<float>(sp.w) - sp.left) * sp.xstep;
  canvas c = picturefrom(sp, [&](float x, float y) {
    float inset = 7.0f;
    float dx = std::min(x - xmin - inset, xmax - inset - x), dy = std::min(y - inset, designh - inset - y);
    float d = std::fabs(std::min(dx, dy));
    float line = (1.0f - aaedge(sp, 0.3f, 1.0f, d)) * (dx > -1.0f && dy > -1.0f ? 1.0f : 0.0f);
    float along = (x - xmin + y) / (xmax - xmin + designh);
    static constexpr colourstop hue[] = {{0.0f, hexrgb(0x40FFA0)}, {0.5f, hexrgb(0x4080FF)}, {1.0f, hexrgb(0xE040C0)}};
    rgb c = ramp(hue, along) * (0.55f * line);
    // Corner brackets: brighter and thicker over the last 24 pixels of each corner.
    bool corner = (std::min(x - xmin, xmax - x) < 31.0f) && (std::min(y, designh - y) < 31.0f);
    if (corner) c = c + ramp(hue, along) * (0.9f * (1.0f - aaedge(sp, 0.5f, 2.0f, d)) * (dx > -2.0f && dy > -2.0f ? 1.0f : 0.0f));
    return c;
  });
  alphamask sig = settext(sp, fontbold, 11, "NORDLYS", 2, 3);
  alphamask halo = blur(sp, sig, 2);
  int left = sp.exact ? 320 - 18 - sig.w : sp.w - across(sp, 18.0f) - sig.w, top = topfor(sp, sig, 185.0f);
  addmask(c, halo, left, top, hexrgb(0x20A080) * 0.8f);
  addmask(c, sig, left, top, hexrgb(0xC8FFE8));
  return c;
}

canvas drawjen3(const picturespace& sp) {
  canvas c = picturefrom(sp, [](float x, float y) {
    rgb sky = nightsky(y, 200.0f) * 0.8f;
    sky = sky + hexrgb(0xE8F0FF) * (0.8f * stars(x, y, 6.0f, 0.5f, 1601));
    sky = sky + aurora(x, y, 58.0f, 22.0f, 0.8f, 1602);
    float ridge = 200.0f - ridgeline(x, 6.0f, 16.0f, 1603);
    if (y > ridge) sky = hexrgb(0x020308);
    return sky;
  });
  alphamask title = settext(sp, fontserifbold, 46, "NORDLYS", 16, 5);
  int left = leftfor(sp, title, 160.0f), top = topfor(sp, title, 84.0f);
  addmask(c, blur(sp, title, 5), left, top, hexrgb(0x10A070) * 0.8f);
  paintmask(c, title, left, top, hexrgb(0xF0FFF8), 1.0f);
  struct line {
    const char* text;
    fontname font;
    int size;
    float y;
    uint32_t colour;
  };
  static constexpr line credits[] = {
      {"a real-time demo", fontlight, 12, 111.0f, 0xA0C8F0},
      {"code, pictures and music", fontsans, 10, 130.0f, 0x80A0C8},
      {"the Nordlys team", fontbold, 15, 145.0f, 0xFFE0A0},
      {"every pixel and every note made by code", fontsans, 9, 162.0f, 0x7090B8},
      {"thank you for watching", fontlight, 10, 180.0f, 0xA0C8F0}};
  for (const line& l : credits) {
    alphamask m = settext(sp, l.font, l.size, l.text, 3);
    paintmask(c, m, leftfor(sp, m, 160.0f), topfor(sp, m, l.y), hexrgb(l.colour), 1.0f);
  }
  return c;
}

// The exact set's pictures.
canvas makelove1() { return drawlove1(exactspace(320, 200)); }
canvas makelove2() { return drawlove2(exactspace(320, 200)); }
canvas makelove3() { return drawlove3(exactspace(320, 200)); }
canvas makeballe() { return drawballe(exactspace(320, 200)); }
canvas makeballe4() { return drawballe4(exactspace(320, 200)); }
canvas makeballe3f() { return drawballe3f(exactspace(320, 200)); }
canvas makedekor() { return drawdekor(exactspace(320, 200)); }
canvas makeanus() { return drawanus(exactspace(320, 240)); }
canvas makejen3() { return drawjen3(exactspace(320, 240)); }
