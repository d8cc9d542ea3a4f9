// outscale: whole-factor nearest-neighbour scaling, then the stretch to the output size.
#include "record/outscale.h"

#include <algorithm>
#include <cstring>

#include "video/rendersize.h"

namespace {

constexpr int32_t defaultwidth = 1280;

int32_t even(int32_t v) { return v & ~1; }

bool sizeok(outsize s) {
  return s.width >= outminside && s.height >= outminside && s.width <= outmaxwidth &&
         s.height <= outmaxheight && s.width % 2 == 0 && s.height % 2 == 0;
}

// Output index j of m samples from n display pixels scaled by k: its place in the whole-factor
// picture (n x k samples) is (j + 1/2) x n k / m - 1/2, here in 1/256. The two display pixels
// around that place and the weight of the second; one display pixel (weight 0) inside a block.
void maketaps(outtap* taps, int32_t m, int32_t n, int32_t k) {
  const int64_t l = int64_t(n) * k;
  for (int32_t j = 0; j < m; j++) {
    const int64_t place = (int64_t(2 * j + 1) * l * 256) / (2 * int64_t(m)) - 128;
    int64_t i0 = place < 0 ? 0 : place >> 8;
    int32_t frac = place < 0 ? 0 : int32_t(place & 255);
    if (i0 > l - 1) i0 = l - 1;
    const int64_t i1 = std::min(i0 + 1, l - 1);
    const int32_t s0 = int32_t(i0 / k), s1 = int32_t(i1 / k);
    taps[j] = {int16_t(s0), int16_t(s1), int16_t(s0 == s1 ? 0 : frac)};
  }
}

// a x (256 - w) + b x w per channel, red and blue in one multiply, green in another.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t rb = ((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w) >> 8;
  const uint32_t g = ((a & 0x00FF00u) * (256 - w) + (b & 0x00FF00u) * w) >> 8;
  return (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

// Display row r stretched to the output width into line slot.
void stretchrow(outscaler& s, const uint32_t* src, int32_t r, int32_t slot) {
  const uint32_t* row = src + size_t(r) * size_t(s.srcwidth);
  uint32_t* out = s.line[slot].data();
  for (int32_t x = 0; x < s.size.width; x++) {
    const outtap t = s.columns[size_t(x)];
    out[x] = t.weight == 0 ? row[t.first] & 0xFFFFFFu : blend(row[t.first], row[t.second], uint32_t(t.weight));
  }
  s.linerow[slot] = r;
}

// The slot holding display row r, stretching it into the other slot when neither does.
const uint32_t* stretchedrow(outscaler& s, const uint32_t* src, int32_t r, int32_t keep) {
  if (s.linerow[0] == r) return s.line[0].data();
  if (s.linerow[1] == r) return s.line[1].data();
  const int32_t slot = s.linerow[0] == keep ? 1 : 0;
  stretchrow(s, src, r, slot);
  return s.line[size_t(slot)].data();
}

}  // namespace

int32_t wholefactor(int32_t displaywidth, int32_t displayheight, outsize bound) {
  if (displaywidth <= 0 || displayheight <= 0) return 1;
  return std::max(1, std::min(bound.width / displaywidth, bound.height / displayheight));
}

outsize chooseoutsize(int32_t displaywidth, int32_t displayheight, outsize asked, bool noaspect) {
  if (displaywidth <= 0 || displayheight <= 0) return {};
  outsize bound = asked;
  if (bound.width <= 0 || bound.height <= 0) {
    const int32_t w = std::clamp(even(std::max(defaultwidth, displaywidth)), outminside, outmaxwidth);
    bound = {w, std::min(outmaxheight, even(w * 3 / 4))};
    // Without the 4:3 stretch, a display taller than 4:3 is bounded by its own shape.
    if (noaspect) bound.height = outmaxheight;
  }
  if (!noaspect) return bound;
  const int32_t k = wholefactor(displaywidth, displayheight, {bound.width, bound.height});
  outsize s{even(displaywidth * k), even(displayheight * k)};
  s.width = std::clamp(s.width, outminside, outmaxwidth);
  s.height = std::clamp(s.height, outminside, outmaxheight);
  return s;
}

outsize chooseframesize(int32_t framewidth, int32_t frameheight, outsize asked) {
  if (asked.width > 0 && asked.height > 0) return asked;
  if (framewidth <= 0 || frameheight <= 0) return {};
  outsize s{framewidth, frameheight};
  if (s.width > outmaxwidth) s = {outmaxwidth, even(int32_t(int64_t(frameheight) * outmaxwidth / framewidth))};
  if (s.height > outmaxheight) s = {even(int32_t(int64_t(s.width) * outmaxheight / s.height)), outmaxheight};
  return s;
}

bool parseoutsize(const char* text, outsize& size) {
  outsize s;
  if (!parsesize(text, s.width, s.height) || !sizeok(s)) return false;
  size = s;
  return true;
}

void setoutscaler(outscaler& scaler, int32_t srcwidth, int32_t srcheight, outsize size) {
  scaler.srcwidth = srcwidth;
  scaler.srcheight = srcheight;
  scaler.size = size;
  scaler.factor = wholefactor(srcwidth, srcheight, size);
  maketaps(scaler.columns.data(), size.width, srcwidth, scaler.factor);
  maketaps(scaler.rows.data(), size.height, srcheight, scaler.factor);
  scaler.linerow[0] = scaler.linerow[1] = -1;
}

void scaleout(outscaler& s, const uint32_t* src, uint32_t* dst) {
  s.linerow[0] = s.linerow[1] = -1;
  const size_t w = size_t(s.size.width);
  for (int32_t y = 0; y < s.size.height; y++) {
    const outtap t = s.rows[size_t(y)];
    uint32_t* out = dst + size_t(y) * w;
    const uint32_t* a = stretchedrow(s, src, t.first, -1);
    if (t.weight == 0) {
      std::memcpy(out, a, w * 4);
      continue;
    }
    const uint32_t* b = stretchedrow(s, src, t.second, t.first);
    for (size_t x = 0; x < w; x++) out[x] = blend(a[x], b[x], uint32_t(t.weight));
  }
}
