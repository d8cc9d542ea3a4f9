// scenery: the full-screen pictures without lettering: skies, aurora, fjords, stars and emblems.
#include <algorithm>
#include <cmath>

#include "forge/gen/fmath.h"
#include "forge/gen/motifs.h"
#include "forge/gen/noise.h"
#include "forge/gen/pictures.h"

// Sky, stars, aurora and two mountain ridges over water that mirrors the sky, at design (x, y).
static rgb fjord(float x, float y, float horizon, uint32_t seed, float aurorastrength) {
  auto sky = [&](float sy) {
    rgb c = nightsky(sy, horizon);
    c = c + hexrgb(0xE8F0FF) * (0.9f * stars(x, sy, 6.0f, 0.55f, seed) * smoothstep(horizon, horizon * 0.3f, sy));
    c = c + aurora(x, sy, horizon * 0.6f, 30.0f, aurorastrength * 1.2f, seed + 1);
    c = c + aurora(x + 140.0f, sy, horizon * 0.3f, 16.0f, aurorastrength * 0.4f, seed + 2);
    return c;
  };
  float far = horizon - ridgeline(x, 14.0f, 52.0f, seed + 3);
  float near = horizon - ridgeline(x + 500.0f, 6.0f, 26.0f, seed + 4) + 8.0f * dsin(x / 70.0f);
  if (y < horizon) {
    if (y > near) return hexrgb(0x02040A);
    if (y > far) {
      // Far ridge: snow lit faintly green by the aurora, streaked down the slopes.
      float snow = smoothstep(-0.1f, 0.5f, fbm(x / 6.0f + y / 14.0f, y / 3.0f, 256, 4, seed + 5));
      float fade = smoothstep(far + 22.0f, far + 1.0f, y);
      return mix(hexrgb(0x060E16), hexrgb(0x5A8A90), snow * fade);
    }
    return sky(y);
  }
  // Water: the sky mirrored about the horizon, darkened and broken by ripples.
  float depth = y - horizon;
  float ripple = 1.5f * gradnoise(x / 14.0f, depth * depth / 40.0f, 256, seed + 6);
  float my = horizon - depth - ripple * (1.0f + depth * 0.1f);
  rgb c = my > far ? hexrgb(0x08141C) : sky(std::max(0.0f, my));
  if (my > near) c = hexrgb(0x010206);
  return c * (0.75f - 0.35f * std::min(1.0f, depth / 60.0f)) + hexrgb(0x020610);
}

canvas drawsos4(const picturespace& sp) {
  return picturefrom(sp, [&](float x, float y) { return fjord(x, y, 138.0f, 1101, 1.15f); });
}

canvas drawjen1(const picturespace& sp) {
  return picturefrom(sp, [&](float x, float y) {
    rgb c = fjord(x, y, 150.0f, 1201, 0.95f);
    // A full moon low over the left ridge, with a soft halo.
    float dx = x - 70.0f, dy = y - 52.0f, r = std::sqrt(dx * dx + dy * dy);
    float disc = 1.0f - aaedge(sp, 13.0f, 14.5f, r);
    float mare = 0.85f + 0.15f * fbm(dx / 6.0f, dy / 6.0f, 64, 3, 1202);
    c = mix(c, hexrgb(0xF4F0E0) * mare, disc) + hexrgb(0x405070) * (0.5f * dexp(-r / 30.0f) * (1.0f - disc));
    return c;
  });
}

canvas drawnogsf32(const picturespace& sp) {
  return picturefrom(sp, [&](float x, float y) {
    // Corona: looking up into the aurora, rays converge on a point above the frame's centre.
    float dx = x - 170.0f, dy = y - 70.0f;
    float r = std::sqrt(dx * dx + dy * dy), a = datan2(dy, dx);
    float turn = a / twopi + 0.5f;
    float rays = 0.5f + 0.5f * fbm(turn * 48.0f + r / 160.0f, r / 90.0f, 48, 4, 1301);
    rays = dpow(rays, 3.0f) * 1.6f;
    float sheet = 0.5f + 0.5f * fbm(turn * 6.0f, r / 60.0f, 6, 3, 1302);
    float fall = smoothstep(4.0f, 30.0f, r) * dexp(-r / 190.0f);
    static constexpr colourstop hue[] = {{0.0f, hexrgb(0xD050C0)}, {0.35f, hexrgb(0x7060E0)},
                                         {0.6f, hexrgb(0x30E0A0)}, {1.0f, hexrgb(0x90FFB0)}};
    rgb c = hexrgb(0x030612) + hexrgb(0x0A1838) * (y / 200.0f);
    c = c + hexrgb(0xE0E8FF) * (0.7f * stars(x, y, 6.0f, 0.3f, 1303));
    c = c + ramp(hue, std::clamp(r / 150.0f + 0.2f * sheet, 0.0f, 1.0f)) * (2.3f * rays * fall * sheet);
    return c;
  });
}

canvas drawjen2(const picturespace& sp) {
  return picturefrom(sp, [&](float x, float y) {
    // A slow whirl: aurora light drawn into a spiral around a point right of centre.
    float dx = x - 190.0f, dy = y - 96.0f;
    float r = std::sqrt(dx * dx + dy * dy), a = datan2(dy, dx);
    float swirl = a + r / 38.0f;
    float wx = r * dcos(swirl), wy = r * dsin(swirl);
    float n = fbm(wx / 45.0f + 10.0f, wy / 45.0f + 10.0f, 256, 5, 1401);
    float arms = 0.5f + 0.5f * dcos(3.0f * swirl + 2.0f * n);
    float light = dpow(arms, 3.0f) * (0.6f + 0.6f * n) * dexp(-r / 120.0f) * smoothstep(0.0f, 20.0f, r);
    static constexpr colourstop hue[] = {{0.0f, hexrgb(0x40FFB0)}, {0.5f, hexrgb(0x30A0E0)}, {1.0f, hexrgb(0xE050A0)}};
    rgb c = hexrgb(0x02040C) + hexrgb(0xE0E8FF) * (0.85f * stars(x, y, 5.5f, 0.5f, 1402));
    c = c + ramp(hue, std::clamp(r / 140.0f, 0.0f, 1.0f)) * (1.6f * light);
    c = c + hexrgb(0xFFF0E0) * (0.9f * dexp(-r / 7.0f));
    return c;
  });
}

canvas drawquis(const picturespace& sp) {
  return picturefrom(sp, [&](float x, float y) {
    // Bold: a gold eight-petal star on sunburst rays, magenta to deep blue.
    float dx = x - 160.0f, dy = y - 100.0f;
    float r = std::sqrt(dx * dx + dy * dy), a = datan2(dy, dx);
    float burst = 0.5f + 0.5f * dcos(a * 16.0f);
    rgb back = mix(hexrgb(0x8A1060), hexrgb(0x0A0830), smoothstep(0.0f, 190.0f, r));
    back = back * (0.75f + 0.35f * burst);
    float d = eightstar(dx, dy, 92.0f);
    float inner = eightstar(dx, dy, 58.0f);
    rgb gold = mix(hexrgb(0xFFE890), hexrgb(0xC07818), std::clamp((dy + 90.0f) / 180.0f, 0.0f, 1.0f));
    rgb c = back;
    c = mix(c, hexrgb(0x100818), 1.0f - aaedge(sp, 0.0f, 1.0f, d - 4.0f));   // dark outline
    c = mix(c, gold, 1.0f - aaedge(sp, -1.0f, 0.0f, d));
    c = mix(c, hexrgb(0x120A30), 1.0f - aaedge(sp, -1.0f, 0.0f, inner));    // inner star cut out
    c = mix(c, hexrgb(0xF4F8FF), 1.0f - aaedge(sp, -1.0f, 0.0f, eightstar(dx, dy, 30.0f)));
    return c;
  });
}

canvas drawgrimmy(const picturespace& sp) {
  return picturefrom(sp, [&](float x, float y) {
    // A glowing snowflake on black, with a faint ring around it.
    float dx = x - 160.0f, dy = y - 100.0f;
    float d = snowflake(dx, dy, 78.0f);
    float line = 1.0f - aaedge(sp, 1.2f, 2.4f, d);
    float r = std::sqrt(dx * dx + dy * dy);
    float ring = dexp(-(r - 90.0f) * (r - 90.0f) / 3.0f) * 0.5f;
    return hexrgb(0xF0FCFF) * line + hexrgb(0x40C0FF) * (0.55f * glow(d - 1.5f, 3.0f)) + hexrgb(0x6080FF) * ring;
  });
}

canvas drawdhcp1(const picturespace& sp) {
  return picturefrom(sp, [&](float x, float y) {
    // Light: ice white with a deep blue star and rings.
    float dx = x - 160.0f, dy = y - 100.0f, r = std::sqrt(dx * dx + dy * dy);
    rgb c = mix(hexrgb(0xFFFFFF), hexrgb(0xB8E0FF), smoothstep(0.0f, 200.0f, r));
    float rings = std::fabs(std::remainder(r, 24.0f));
    c = mix(c, hexrgb(0x2850A0), (1.0f - aaedge(sp, 1.0f, 2.5f, rings)) * smoothstep(80.0f, 90.0f, r));
    c = mix(c, hexrgb(0x061030), 1.0f - aaedge(sp, -1.0f, 0.0f, eightstar(dx, dy, 80.0f)));
    return c;
  });
}

canvas drawdhcp2(const picturespace& sp) {
  return picturefrom(sp, [&](float x, float y) {
    // Dark: black with a magenta ring and a green star turned half a petal against dhcp1's.
    float dx = x - 160.0f, dy = y - 100.0f, r = std::sqrt(dx * dx + dy * dy);
    const float c45 = 0.9238795f, s45 = 0.3826834f;
    float rx = dx * c45 - dy * s45, ry = dx * s45 + dy * c45;
    float star = eightstar(rx, ry, 86.0f);
    rgb c = hexrgb(0x000000);
    c = c + hexrgb(0xFF30C0) * (dexp(-(r - 94.0f) * (r - 94.0f) / 10.0f) + 0.4f * glow(std::fabs(r - 94.0f) - 2.0f, 6.0f));
    c = c + hexrgb(0x40FFA0) * (1.0f - aaedge(sp, -1.0f, 0.0f, star)) * (0.6f + 0.4f * r / 86.0f);
    c = c + hexrgb(0x40FFA0) * (0.5f * glow(star, 4.0f) * aaedge(sp, -1.0f, 0.0f, star));
    return c;
  });
}

// The exact set's pictures.
canvas makesos4() { return drawsos4(exactspace(320, 200)); }
canvas makejen1() { return drawjen1(exactspace(320, 240)); }
canvas makenogsf32() { return drawnogsf32(exactspace(320, 240)); }
canvas makejen2() { return drawjen2(exactspace(320, 240)); }
canvas makequis() { return drawquis(exactspace(320, 200)); }
canvas makegrimmy() { return drawgrimmy(exactspace(320, 240)); }
canvas makedhcp1() { return drawdhcp1(exactspace(320, 200)); }
canvas makedhcp2() { return drawdhcp2(exactspace(320, 200)); }
