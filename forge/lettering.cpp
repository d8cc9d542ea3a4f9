// lettering: the pictures that carry type: title decoration, frame, overlays and the end screen.
#include <algorithm>
#include <cmath>

#include "forge/fmath.h"
#include "forge/motifs.h"
#include "forge/noise.h"
#include "forge/pictures.h"
#include "forge/text.h"

// Top-left corner that centres mask m on design point (cx, cy) of a canvas of height h.
static int leftfor(const alphamask& m, float cx) { return static_cast<int>(std::lround(cx - m.w * 0.5f)); }
static int topfor(const alphamask& m, float cy, int h) {
  return static_cast<int>(std::lround(cy * static_cast<float>(h) / designh - m.h * 0.5f));
}
// Text for a picture h rows high, drawn to look right once squeezed to 200 rows.
static alphamask settext(fontname font, int size, const char* text, int padding, int h, int tracking = 0) {
  alphamask m = textmask(font, size, text, padding, tracking);
  return h == 200 ? m : stretchmask(m, 1.0f, static_cast<float>(h) / designh);
}

// A colour-keyed word: a dark outline around the shaded letters, all drawn pixels at least 1 in
// every channel, everything else exactly 0 (transparent).
template <typename shader>
static canvas keyedword(const char* word, fontname font, int size, float cy, shader fill) {
  canvas c = makecanvas(320, 200);
  alphamask ink = textmaskfit(font, size, word, 6, 292, size / 24);
  alphamask edge = growmask(ink, 3);
  int left = leftfor(ink, 160.0f), top = topfor(ink, cy, 200);
  for (int j = 0; j < ink.h; ++j) {
    for (int i = 0; i < ink.w; ++i) {
      int x = left + i, y = top + j;
      size_t k = static_cast<size_t>(j) * ink.w + i;
      if (x < 1 || x >= 320 || y < 0 || y >= 200 || edge.a[k] < 0.5f) continue;
      rgb col = mix(hexrgb(0x0A0614), fill(static_cast<float>(i) / ink.w, static_cast<float>(j) / ink.h), ink.a[k]);
      // A channel of 0 would make the pixel transparent: lift every channel to at least 1.
      const float least = 1.5f / 255.0f;
      c.px[static_cast<size_t>(y) * 320 + x] = {std::max(col.r, least), std::max(col.g, least), std::max(col.b, least)};
    }
  }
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

canvas makelove1() { return keyedword("NORD", fontbold, 92, 100.0f, lovefill); }
canvas makelove2() { return keyedword("LYS", fontbold, 110, 100.0f, lovefill); }
canvas makelove3() { return keyedword("NORDLYS", fontcondensedbold, 78, 100.0f, lovefill); }

// A word on a bar: the bar carries the shape while the word slides in from an edge.
static canvas slidingword(const char* word, int size) {
  canvas c = keyedword(word, fontcondensedbold, size, 96.0f, chromefill);
  for (int y = 150; y < 160; ++y) {
    for (int x = 12; x < 308; ++x) {
      // The bar tapers to points at both ends; every channel at least 1.
      float taper = std::min(static_cast<float>(x - 12), static_cast<float>(307 - x)) / 40.0f;
      if (std::fabs(static_cast<float>(y) - 154.5f) > 5.0f * std::min(1.0f, taper)) continue;
      float shade = 1.0f - std::fabs(static_cast<float>(y) - 154.5f) / 6.0f;
      c.px[static_cast<size_t>(y) * 320 + x] = mix(hexrgb(0x203060), hexrgb(0x80F0E0), shade);
    }
  }
  return c;
}

canvas makeballe() { return slidingword("DANS", 112); }
canvas makeballe4() { return slidingword("MED", 120); }
canvas makeballe3f() { return slidingword("LYSET", 104); }

canvas makedekor() {
  canvas c = makecanvas(320, 200);
  // The title over the smeared landscape: a wide green glow, then crisp pale letters.
  alphamask title = textmaskfit(fontserifbold, 60, "NORDLYS", 20, 280, 6);
  int left = leftfor(title, 160.0f), top = topfor(title, 74.0f, 200);
  addmask(c, blurmask(title, 6), left, top, hexrgb(0x20C080) * 0.9f);
  addmask(c, blurmask(title, 2), left, top, hexrgb(0x60FFC0) * 0.5f);
  addmask(c, title, left, top, hexrgb(0xE8FFF8));
  alphamask sub = textmask(fontlight, 13, "N O R T H E R N   L I G H T S", 4);
  addmask(c, sub, leftfor(sub, 160.0f), topfor(sub, 112.0f, 200), hexrgb(0xB0D8FF) * 0.9f);
  // Ornament: a hairline each side of the subtitle ending in a small diamond.
  for (int x = 0; x < 320; ++x) {
    float fx = static_cast<float>(x) + 0.5f;
    for (float side : {-1.0f, 1.0f}) {
      float d = side * (fx - 160.0f);
      if (d < 112.0f || d > 150.0f) continue;
      float fade = 1.0f - smoothstep(130.0f, 150.0f, d);
      c.px[112 * 320 + x] = c.px[112 * 320 + x] + hexrgb(0x80B0E0) * (0.8f * fade);
    }
  }
  for (float side : {-1.0f, 1.0f}) {
    float cx = 160.0f + side * 106.0f;
    for (int y = 106; y < 119; ++y)
      for (int x = static_cast<int>(cx) - 7; x <= static_cast<int>(cx) + 7; ++x) {
        float d = std::fabs(static_cast<float>(x) + 0.5f - cx) + std::fabs(static_cast<float>(y) - 112.0f);
        c.px[static_cast<size_t>(y) * 320 + x] = c.px[static_cast<size_t>(y) * 320 + x] + hexrgb(0xFFE0A0) * glow(d - 1.5f, 1.2f);
      }
  }
  // A few bright sparkles with four-point rays.
  static constexpr float sparks[][3] = {{52, 40, 1.0f}, {270, 52, 0.8f}, {236, 150, 0.6f}, {84, 160, 0.7f}, {300, 18, 0.5f}};
  for (const auto& s : sparks) {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        float dx = std::fabs(static_cast<float>(x) + 0.5f - s[0]), dy = std::fabs(static_cast<float>(y) + 0.5f - s[1]);
        float ray = dexp(-dy * 1.5f) * dexp(-dx / 9.0f) + dexp(-dx * 1.5f) * dexp(-dy / 9.0f);
        float core = dexp(-(dx * dx + dy * dy) / 2.0f);
        c.px[static_cast<size_t>(y) * 320 + x] = c.px[static_cast<size_t>(y) * 320 + x] + hexrgb(0xD0F0FF) * (s[2] * (0.5f * ray + core));
      }
  }
  return c;
}

canvas makeanus() {
  // A frame for the ball scene: a thin aurora-coloured border with corner brackets and a small
  // signature, everything else black (the picture is added onto every frame).
  canvas c = picturefrom(320, 240, [](float x, float y) {
    float inset = 7.0f;
    float dx = std::min(x - inset, designw - inset - x), dy = std::min(y - inset, designh - inset - y);
    float d = std::fabs(std::min(dx, dy));
    float line = (1.0f - smoothstep(0.3f, 1.0f, d)) * (dx > -1.0f && dy > -1.0f ? 1.0f : 0.0f);
    float along = (x + y) / 520.0f;
    static constexpr colourstop hue[] = {{0.0f, hexrgb(0x40FFA0)}, {0.5f, hexrgb(0x4080FF)}, {1.0f, hexrgb(0xE040C0)}};
    rgb c = ramp(hue, along) * (0.55f * line);
    // Corner brackets: brighter and thicker over the last 24 pixels of each corner.
    bool corner = (std::min(x, designw - x) < 31.0f) && (std::min(y, designh - y) < 31.0f);
    if (corner) c = c + ramp(hue, along) * (0.9f * (1.0f - smoothstep(0.5f, 2.0f, d)) * (dx > -2.0f && dy > -2.0f ? 1.0f : 0.0f));
    return c;
  });
  alphamask sig = settext(fontbold, 11, "NORDLYS", 2, 240, 3);
  alphamask halo = blurmask(sig, 2);
  int left = 320 - 18 - sig.w, top = topfor(sig, 185.0f, 240);
  addmask(c, halo, left, top, hexrgb(0x20A080) * 0.8f);
  addmask(c, sig, left, top, hexrgb(0xC8FFE8));
  return c;
}

canvas makejen3() {
  canvas c = picturefrom(320, 240, [](float x, float y) {
    rgb sky = nightsky(y, 200.0f) * 0.8f;
    sky = sky + hexrgb(0xE8F0FF) * (0.8f * stars(x, y, 6.0f, 0.5f, 1601));
    sky = sky + aurora(x, y, 58.0f, 22.0f, 0.8f, 1602);
    float ridge = 200.0f - ridgeline(x, 6.0f, 16.0f, 1603);
    if (y > ridge) sky = hexrgb(0x020308);
    return sky;
  });
  alphamask title = settext(fontserifbold, 46, "NORDLYS", 16, 240, 5);
  int left = leftfor(title, 160.0f), top = topfor(title, 84.0f, 240);
  addmask(c, blurmask(title, 5), left, top, hexrgb(0x10A070) * 0.8f);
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
    alphamask m = settext(l.font, l.size, l.text, 3, 240);
    paintmask(c, m, leftfor(m, 160.0f), topfor(m, l.y, 240), hexrgb(l.colour), 1.0f);
  }
  return c;
}
