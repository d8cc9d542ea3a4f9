// textures: the tileable textures (256 x 256 in the exact set, any power of two otherwise), the light
// and lens images and the trail masks.
#include <algorithm>
#include <cmath>

#include "forge/gen/fmath.h"
#include "forge/gen/motifs.h"
#include "forge/gen/noise.h"
#include "forge/gen/pictures.h"

// Two rounds of domain warping (fbm displaced by fbm), tileable with the base period.
static float warped(float s, float t, int period, uint32_t seed, float amount) {
  float x = s * period, y = t * period;
  float qx = fbm(x, y, period, 5, seed), qy = fbm(x + 5.2f, y + 1.3f, period, 5, seed + 1);
  // Displacements of whole periods keep the wrap: the sample point moves, the lattice does not.
  float rx = fbm(x + amount * qx + 1.7f, y + amount * qy + 9.2f, period, 5, seed + 2);
  float ry = fbm(x + amount * qx + 8.3f, y + amount * qy + 2.8f, period, 5, seed + 3);
  return fbm(x + amount * rx, y + amount * ry, period, 6, seed + 4);
}

canvas drawlava(const picturespace& sp) {
  static constexpr colourstop hot[] = {{0.0f, hexrgb(0x080000)}, {0.35f, hexrgb(0x5A0A02)}, {0.55f, hexrgb(0xC02A04)},
                                       {0.72f, hexrgb(0xFF7A10)}, {0.88f, hexrgb(0xFFD050)}, {1.0f, hexrgb(0xFFF6C0)}};
  return texturefrom(sp, [&](float s, float t) {
    float n = warped(s, t, 4, 101, 2.5f);
    float crust = ridged(s * 8, t * 8, 8, 4, 107);
    float heat = 0.5f + 0.55f * n + 0.35f * (crust - 0.5f);
    return ramp(hot, heat);
  });
}

canvas drawcaltex2(const picturespace& sp) {
  return texturefrom(sp, [&](float s, float t) {
    // Ice plates: cells of slightly different blues, bright cracks where two cells meet.
    float wx = 0.35f * fbm(s * 4, t * 4, 4, 3, 203), wy = 0.35f * fbm(s * 4 + 3.1f, t * 4, 4, 3, 204);
    worleycells w = worley(s * 8 + wx, t * 8 + wy, 8, 201);
    float tint = static_cast<float>(w.id & 255) / 255.0f;
    float frost = 0.5f + 0.5f * fbm(s * 16, t * 16, 16, 4, 202);
    rgb plate = mix(hexrgb(0x0A2A5C), hexrgb(0x3A86C0), 0.3f + 0.5f * tint) * (0.7f + 0.5f * frost);
    float crack = 1.0f - smoothstep(0.0f, 0.08f, w.f2 - w.f1);
    float sheen = dexp(-w.f1 * 3.0f) * 0.25f;
    return plate + hexrgb(0xD8F4FF) * (0.9f * crack + sheen);
  });
}

canvas drawcaltex5(const picturespace& sp) {
  return texturefrom(sp, [&](float s, float t) {
    // Caustics: the thin bright network where cells of two warped cellular layers meet.
    float wx = 0.5f * fbm(s * 3, t * 3, 3, 4, 301), wy = 0.5f * fbm(s * 3 + 7.7f, t * 3, 3, 4, 302);
    worleycells a = worley(s * 6 + wx, t * 6 + wy, 6, 303);
    worleycells b = worley(s * 11 - wy * 1.5f, t * 11 + wx * 1.5f, 11, 304);
    float la = dpow(1.0f - smoothstep(0.0f, 0.22f, a.f2 - a.f1), 2.0f);
    float lb = dpow(1.0f - smoothstep(0.0f, 0.18f, b.f2 - b.f1), 2.0f);
    float depth = 0.5f + 0.5f * fbm(s * 2, t * 2, 2, 3, 305);
    rgb water = mix(hexrgb(0x0E5A78), hexrgb(0x20A0A8), depth);
    return water + hexrgb(0xB8FFF4) * (0.75f * la) + hexrgb(0xFFE8A0) * (0.45f * lb) + hexrgb(0xFFFFFF) * (0.5f * la * lb);
  });
}

canvas drawmetal1(const picturespace& sp) {
  // Chrome: bands of reflected sky, horizon and ground, periodic down the texture, then fine
  // brushing along the rows.
  static constexpr colourstop bands[] = {
      {0.00f, hexrgb(0x101828)}, {0.16f, hexrgb(0x3C6C9C)}, {0.30f, hexrgb(0xC8E8FF)}, {0.36f, hexrgb(0xFFFFFF)},
      {0.44f, hexrgb(0x6088B0)}, {0.58f, hexrgb(0x1A2030)}, {0.70f, hexrgb(0x8A6A40)}, {0.78f, hexrgb(0xE8C890)},
      {0.86f, hexrgb(0x505868)}, {1.00f, hexrgb(0x101828)}};
  return texturefrom(sp, [&](float s, float t) {
    float wave = 0.04f * dsin(twopi * s) + 0.02f * fbm(s * 4, t * 4, 4, 3, 401);
    float band = t + wave;
    band -= std::floor(band);
    float brush = fbm(s * 2, t * 96, 2, 1, 402) * 0.6f + gradnoisexy(s * 4, t * 192, 4, 192, 403) * 0.4f;
    return ramp(bands, band) * (0.88f + 0.12f * brush);
  });
}

canvas drawnogsf(const picturespace& sp) {
  // Aurora marble: warped noise through night blue, green and violet, bright where it folds.
  static constexpr colourstop hue[] = {{0.0f, hexrgb(0x040C28)}, {0.3f, hexrgb(0x0C3C60)}, {0.5f, hexrgb(0x18A080)},
                                       {0.65f, hexrgb(0x70F0B0)}, {0.8f, hexrgb(0x6050C8)}, {1.0f, hexrgb(0xE070D0)}};
  return texturefrom(sp, [&](float s, float t) {
    float n = warped(s, t, 3, 501, 3.0f);
    float fold = ridged(s * 6 + n, t * 6, 6, 3, 502);
    return ramp(hue, 0.5f + 0.75f * n) * (0.8f + 0.4f * fold) + hexrgb(0xC0FFE0) * (0.3f * dpow(fold, 8.0f));
  });
}

canvas drawbah(const picturespace& sp) {
  // Knitted wool: 64 x 64 stitches, a repeat of 32 x 32 with an eight-petal star in ice white or
  // gold on deep blue and a small red diamond where four repeats meet; each stitch is a small V of
  // yarn with its own shading.
  return texturefrom(sp, [&](float s, float t) {
    int sx = static_cast<int>(s * 64.0f), sy = static_cast<int>(t * 64.0f);
    float fx = s * 64.0f - static_cast<float>(sx), fy = t * 64.0f - static_cast<float>(sy);
    int cx = (sx & 31) - 16, cy = (sy & 31) - 16;
    bool star = eightstar(static_cast<float>(cx), static_cast<float>(cy), 13.5f) < 0.0f;
    int ex = cx < 0 ? cx + 16 : cx - 16, ey = cy < 0 ? cy + 16 : cy - 16;  // offset from the repeat's corner
    bool diamond = std::abs(ex) + std::abs(ey) <= 2;
    bool border = std::abs(ex) + std::abs(ey) == 4;
    rgb yarn = hexrgb(0x0E1E48);
    if (star) yarn = ((sx >> 5) + (sy >> 5)) & 1 ? hexrgb(0xF0C860) : hexrgb(0xE8F0FF);
    if (diamond) yarn = hexrgb(0xC02848);
    if (border) yarn = hexrgb(0xE8F0FF);
    // The V: two slanted strands; darker in the groove between them and at the stitch ends.
    float strand = std::fabs(std::fabs(fx - 0.5f) * 2.0f - (1.0f - fy) * 0.9f);
    float shade = 1.0f - 0.45f * smoothstep(0.15f, 0.5f, strand) - 0.25f * dpow(std::fabs(fy - 0.5f) * 2.0f, 3.0f);
    float fuzz = 0.9f + 0.1f * gradnoise(s * 128, t * 128, 128, 601);
    return yarn * (shade * fuzz);
  });
}

canvas drawblured(const picturespace& sp) {
  // The aurora's colours in soft bands: deep blue, teal, green, violet, magenta, a touch of gold.
  static constexpr colourstop hue[] = {{0.0f, hexrgb(0x102060)}, {0.18f, hexrgb(0x1890A0)}, {0.34f, hexrgb(0x50F0A0)},
                                       {0.5f, hexrgb(0x3050C0)},  {0.66f, hexrgb(0xA040C0)}, {0.8f, hexrgb(0xF0A0A0)},
                                       {0.9f, hexrgb(0xF0D070)},  {1.0f, hexrgb(0x102060)}};
  canvas c = texturefrom(sp, [&](float s, float t) {
    // Diagonal bands, whole turns across the texture so they wrap, bent by slow noise.
    float bend = 0.12f * fbm(s * 2, t * 2, 2, 3, 701);
    float phase = s + t * 2.0f + bend;
    return ramp(hue, phase - std::floor(phase));
  });
  // Six texels of the exact texture, as many of this one's.
  if (sp.exact)
    blurcanvas(c, 6, 3, true);
  else
    blurcanvasfast(c, 6 * sp.w / 256, 3, true);
  return c;
}

canvas drawlava2(const picturespace& sp) {
  return texturefrom(sp, [&](float s, float t) {
    // Colour runs through the aurora's palette with a broad warped field; veins and grain on top
    // give detail at smaller scales without breaking the flow into speckle.
    float n = warped(s, t, 2, 801, 2.5f);
    float detail = fbm(s * 16, t * 16, 16, 3, 802);
    float veins = ridged(s * 4 + n, t * 4 - n, 4, 4, 803);
    static constexpr colourstop hue[] = {{0.0f, hexrgb(0x0A1050)}, {0.2f, hexrgb(0x1878B0)}, {0.38f, hexrgb(0x30E0A0)},
                                         {0.52f, hexrgb(0xF0E070)}, {0.68f, hexrgb(0xE04890)}, {0.84f, hexrgb(0x6030C0)},
                                         {1.0f, hexrgb(0x0A1050)}};
    float phase = 0.5f + 1.5f * n + 0.06f * detail;
    rgb c = ramp(hue, phase - std::floor(phase));
    return c * (0.55f + 0.5f * veins) + hexrgb(0xFFF0D0) * (0.3f * dpow(veins, 8.0f));
  });
}

// Radius from the texture's centre in units of the half width (1 at the middle of an edge).
static float centreradius(const picturespace& sp, float s, float t) {
  float x = (s - 0.5f) * 2.0f + 1.0f / static_cast<float>(sp.w), y = (t - 0.5f) * 2.0f + 1.0f / static_cast<float>(sp.w);
  return std::sqrt(x * x + y * y);
}

canvas drawflare2(const picturespace& sp) {
  return texturefrom(sp, [&](float s, float t) {
    float x = (s - 0.5f) * 2.0f + 1.0f / static_cast<float>(sp.w), y = (t - 0.5f) * 2.0f + 1.0f / static_cast<float>(sp.w);
    float r = std::sqrt(x * x + y * y);
    // Everything fades to black by r = 0.9: the glow ends well inside the texture.
    float window = 1.0f - smoothstep(0.45f, 0.9f, r);
    float core = dexp(-r * r / 0.004f);
    float halo = dexp(-r * r / 0.05f) * 0.75f + dexp(-r / 0.22f) * 0.35f;
    float rays = (dexp(-std::fabs(y) / 0.012f) + dexp(-std::fabs(x) / 0.012f)) * dexp(-r / 0.35f) * 0.5f;
    rgb c = hexrgb(0xFFFFFF) * core + hexrgb(0x9CFFE0) * halo + hexrgb(0xC8E8FF) * rays;
    return c * window;
  });
}

canvas drawflare32(const picturespace& sp) {
  return texturefrom(sp, [&](float s, float t) {
    float r = centreradius(sp, s, t);
    // A thin ring with its colours split a little, as a lens does.
    auto ring = [&](float at) { return dexp(-(r - at) * (r - at) / 0.0012f); };
    float inner = dexp(-r * r / 0.2f) * 0.06f;
    rgb c = rgb{0.85f * ring(0.74f), 0.75f * ring(0.72f), 0.95f * ring(0.70f)} + hexrgb(0x6090FF) * inner;
    return c * (1.0f - smoothstep(0.8f, 0.95f, r));
  });
}

canvas drawflare(const picturespace& sp) {
  return texturefrom(sp, [&](float s, float t) {
    float x = std::fabs((s - 0.5f) * 2.0f + 1.0f / static_cast<float>(sp.w)), y = std::fabs((t - 0.5f) * 2.0f + 1.0f / static_cast<float>(sp.w));
    // Hexagon with flat top and bottom: distance in the hexagon's own norm.
    float d = std::max(y, x * 0.8660254f + y * 0.5f);
    float body = 1.0f - smoothstep(0.56f, 0.62f, d);
    float rim = dexp(-(d - 0.58f) * (d - 0.58f) / 0.0008f);
    float fill = 0.14f + 0.08f * d;
    return hexrgb(0x8870FF) * (fill * body) + hexrgb(0xB0C0FF) * (0.16f * rim);
  });
}

// Curtains of long trails: vertical ribbons that keep the frame (255), with faster fades between
// them and toward the top and bottom edges. s and t in 0 .. 1 over the design area; it wraps in s.
static rgb voxlhat(float s, float t) {
  float x = s + 0.06f * fbm(s * 2, t * 2, 2, 3, 901);
  float ribbon = 0.5f + 0.5f * dcos(twopi * x * 5.0f);
  ribbon = dpow(ribbon, 0.6f);
  float edge = 1.0f - dpow(std::fabs(t - 0.5f) * 2.0f, 4.0f);
  float m = (150.0f + 105.0f * ribbon) * (0.82f + 0.18f * edge);
  float v = std::min(255.0f, m) / 255.0f;
  return rgb{v, v, v};
}

canvas drawvoxlh(const picturespace& sp) {
  // The exact set has it as a texture that the demo stretches over the frame; any other size
  // draws it over the frame directly, continuing at the sides of a wide one.
  if (sp.exact) return texturefrom(sp, voxlhat);
  return picturefrom(sp, [](float x, float y) { return voxlhat(x / designw, y / designh); });
}

canvas drawallah(const picturespace& sp) {
  return picturefrom(sp, [](float x, float y) {
    // A spiral of six arms around the centre: trails wind inward along the arms.
    float dx = x - 160.0f, dy = (y - 100.0f) * 1.2f;
    float r = std::sqrt(dx * dx + dy * dy);
    float a = datan2(dy, dx);
    float arm = 0.5f + 0.5f * dcos(6.0f * a + r / 14.0f);
    float centre = dexp(-r / 40.0f);
    float m = 150.0f + 100.0f * arm * (1.0f - centre) + 105.0f * centre;
    float v = std::min(255.0f, m) / 255.0f;
    return rgb{v, v, v};
  });
}

// The exact set's textures and masks.
canvas makelava() { return drawlava(texturespace(256)); }
canvas makecaltex2() { return drawcaltex2(texturespace(256)); }
canvas makecaltex5() { return drawcaltex5(texturespace(256)); }
canvas makemetal1() { return drawmetal1(texturespace(256)); }
canvas makenogsf() { return drawnogsf(texturespace(256)); }
canvas makebah() { return drawbah(texturespace(256)); }
canvas makeblured() { return drawblured(texturespace(256)); }
canvas makelava2() { return drawlava2(texturespace(256)); }
canvas makeflare2() { return drawflare2(texturespace(256)); }
canvas makeflare32() { return drawflare32(texturespace(256)); }
canvas makeflare() { return drawflare(texturespace(256)); }
canvas makevoxlh() { return drawvoxlh(texturespace(256)); }
canvas makeallah() { return drawallah(exactspace(320, 200)); }
