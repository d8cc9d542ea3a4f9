// renderset: the render-size buffers, made per scene, and the pictures framed for the frame.
#include "demo/renderset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo/assets.h"
#include "pc/pcexit.h"

namespace {

constexpr int32_t designwidth = 320, designheight = 200;

// How a picture reaches the sides of a frame wider than 4:3: backgrounds and masks carry their
// edge on, pictures that are added or keyed over the frame leave the sides black (nothing added,
// transparent).
enum framing : uint8_t { reachedges, blacksides, keyedsides };

struct renderrow {
  const char* name;
  uint16_t scenes;          // bit s: scene s holds it
  uint32_t** exact;         // the exact picture it is made from (320 x 200), when not a working frame
  framing sides;
};

constexpr uint16_t in(int s) { return uint16_t(1u << s); }

// The first module switch shows jen1 after scene 5, so scene 5 holds it; quis and allah become
// dhcp1 and dhcp2 there, which is why each is read for its own scenes.
const renderrow rows[renderpicturecount] = {
    {"workbuffer", 0x7FE, nullptr, reachedges},
    {"renderbuffer", in(2) | in(5) | in(6) | in(8), nullptr, reachedges},
    {"scratchframe", in(3) | in(5), nullptr, reachedges},
    {"flowframe", in(3), nullptr, reachedges},
    {"sos4", in(1), &sos4frame, reachedges},
    {"dekor", in(1), &dekorframe, blacksides},
    {"voxlh", in(2), &voxlhframe, reachedges},
    {"allah", in(2), &allahpic, reachedges},
    {"anus", in(2), &scratchframe, blacksides},
    {"nogsf32", in(3) | in(5), &nogsf32frame, reachedges},
    {"grimmy", in(3), &grimmyframe, blacksides},
    {"quis", in(4), &quispic, reachedges},
    {"love1", in(5), &love1pic, keyedsides},
    {"love2", in(5), &love2pic, keyedsides},
    {"love3", in(5), &love3pic, keyedsides},
    {"jen1", in(5), &jen1frame, reachedges},
    {"jen2", in(6), &jen2frame, reachedges},
    {"dhcp1", in(7) | in(9), &quispic, reachedges},
    {"dhcp2", in(7) | in(9), &allahpic, reachedges},
    {"balle", in(8), &ballepic, keyedsides},
    {"balle4", in(8), &balle4pic, keyedsides},
    {"balle3f", in(8), &balle3fpic, keyedsides},
    {"jen3", in(10), &jen3frame, reachedges},
};

struct renderstate {
  int32_t width = 0, height = 0;
  uint32_t* pictures[renderpicturecount] = {};
  uint16_t* heimap = nullptr;
  uint16_t* yomap = nullptr;
  int64_t bytes = 0, peak = 0;
};
renderstate state;

size_t framepixels() { return size_t(state.width) * size_t(state.height); }
// Every picture and frame carries the frames' 1024 bytes of slack after its pixels.
size_t picturebytes() { return framepixels() * 4 + 1024; }

void* take(size_t bytes, const char* name) {
  void* block = std::calloc(bytes, 1);
  if (!block) {
    std::printf("Not enough memory for the %ix%i picture %s (%zu bytes).\n", state.width, state.height, name, bytes);
    pcexit(1);
  }
  state.bytes += int64_t(bytes);
  state.peak = std::max(state.peak, state.bytes);
  return block;
}

template <typename T>
void drop(T*& block, size_t bytes) {
  if (!block) return;
  std::free(block);
  block = nullptr;
  state.bytes -= int64_t(bytes);
}

// Where column x of the frame falls in the design's 320 columns: the 4:3 part of the frame, H x 4/3
// wide, is centred and holds them.
double designcolumn(int32_t x, int32_t width, int32_t height) {
  const double shown = double(height) * 4.0 / 3.0;
  const double left = (double(width) - shown) * 0.5;
  return (double(x) + 0.5 - left) * designwidth / shown - 0.5;
}
double designrow(int32_t y, int32_t height) { return (double(y) + 0.5) * designheight / height - 0.5; }

inline uint32_t mix(uint32_t a, uint32_t b, uint32_t f) {
  const uint32_t rb = (((a & 0xFF00FFu) * (256 - f) + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
  const uint32_t g = (((a & 0xFF00u) * (256 - f) + (b & 0xFF00u) * f) >> 8) & 0xFF00u;
  return rb | g;
}

// Stand-in until the asset forge draws the pictures at any size: the exact picture resampled.
// Keyed pictures take the nearest design pixel, so that their transparent pixels stay exactly so.
void resample(const uint32_t* source, framing sides, uint32_t* out, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; y++) {
    const double sy = std::clamp(designrow(y, height), 0.0, double(designheight - 1));
    const int32_t r0 = int32_t(sy), r1 = std::min(r0 + 1, designheight - 1);
    const uint32_t fy = uint32_t((sy - r0) * 256.0);
    uint32_t* line = out + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; x++) {
      double sx = designcolumn(x, width, height);
      if (sides != reachedges && (sx < -0.5 || sx > designwidth - 0.5)) {
        line[x] = 0;
        continue;
      }
      sx = std::clamp(sx, 0.0, double(designwidth - 1));
      if (sides == keyedsides) {
        const int32_t c = std::clamp(int32_t(std::lround(sx)), 0, designwidth - 1);
        const int32_t r = std::clamp(int32_t(std::lround(sy)), 0, designheight - 1);
        line[x] = source[r * designwidth + c] & 0xFFFFFFu;
        continue;
      }
      const int32_t c0 = int32_t(sx), c1 = std::min(c0 + 1, designwidth - 1);
      const uint32_t fx = uint32_t((sx - c0) * 256.0);
      const uint32_t* a = source + r0 * designwidth;
      const uint32_t* b = source + r1 * designwidth;
      line[x] = mix(mix(a[c0], a[c1], fx), mix(b[c0], b[c1], fx), fy);
    }
  }
}

// A phase map: values wrap at 256, so neighbours are blended along the shorter way round.
void resamplephase(const uint8_t* source, uint16_t* out, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; y++) {
    const double sy = std::clamp(designrow(y, height), 0.0, double(designheight - 1));
    const int32_t r0 = int32_t(sy), r1 = std::min(r0 + 1, designheight - 1);
    const double fy = sy - r0;
    for (int32_t x = 0; x < width; x++) {
      const double sx = std::clamp(designcolumn(x, width, height), 0.0, double(designwidth - 1));
      const int32_t c0 = int32_t(sx), c1 = std::min(c0 + 1, designwidth - 1);
      const double fx = sx - c0;
      const int32_t base = source[r0 * designwidth + c0];
      auto rel = [&](int32_t r, int32_t c) { return double(int8_t(uint8_t(source[r * designwidth + c] - base))); };
      const double top = rel(r0, c0) * (1 - fx) + rel(r0, c1) * fx;
      const double bottom = rel(r1, c0) * (1 - fx) + rel(r1, c1) * fx;
      const double v = base + top * (1 - fy) + bottom * fy;
      out[size_t(y) * size_t(width) + size_t(x)] = uint16_t(int32_t(std::lround(v * 256.0)) & 0xFFFF);
    }
  }
}

}  // namespace

void makerenderpicture(renderpicture which, uint32_t* out, int32_t width, int32_t height) {
  const renderrow& row = rows[which];
  if (!row.exact || !*row.exact) {
    std::memset(out, 0, size_t(width) * size_t(height) * 4);
    return;
  }
  resample(*row.exact, row.sides, out, width, height);
}

void makerenderflow(uint16_t* hei, uint16_t* yo, int32_t width, int32_t height) {
  resamplephase(heimap, hei, width, height);
  resamplephase(yomap, yo, width, height);
}

void renderbegin(int32_t width, int32_t height) {
  renderend();
  state.width = width;
  state.height = height;
  state.peak = 0;
}

void renderprepare(int32_t scene) {
  const uint16_t bit = scene >= 0 && scene < 16 ? uint16_t(1u << scene) : 0;
  const size_t bytes = picturebytes();
  // Drop first, so that a scene's set never stands beside the last one's.
  for (int32_t i = 0; i < renderpicturecount; i++) {
    if (!(rows[i].scenes & bit)) drop(state.pictures[i], bytes);
  }
  if (scene != 3) {
    drop(state.heimap, framepixels() * 2);
    drop(state.yomap, framepixels() * 2);
  }
  for (int32_t i = 0; i < renderpicturecount; i++) {
    if (!(rows[i].scenes & bit) || state.pictures[i]) continue;
    state.pictures[i] = static_cast<uint32_t*>(take(bytes, rows[i].name));
    makerenderpicture(renderpicture(i), state.pictures[i], state.width, state.height);
  }
  if (scene == 3 && !state.heimap) {
    state.heimap = static_cast<uint16_t*>(take(framepixels() * 2, "heimap"));
    state.yomap = static_cast<uint16_t*>(take(framepixels() * 2, "yomap"));
    makerenderflow(state.heimap, state.yomap, state.width, state.height);
  }
}

void renderend() {
  const size_t bytes = picturebytes();
  for (uint32_t*& p : state.pictures) drop(p, bytes);
  drop(state.heimap, framepixels() * 2);
  drop(state.yomap, framepixels() * 2);
  state.bytes = 0;
}

uint32_t* renderpic(renderpicture which) { return which < renderpicturecount ? state.pictures[which] : nullptr; }
const uint16_t* renderheimap() { return state.heimap; }
const uint16_t* renderyomap() { return state.yomap; }
int64_t renderbytes() { return state.bytes; }
int64_t renderpeakbytes() { return state.peak; }
