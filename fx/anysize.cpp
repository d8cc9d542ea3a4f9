// anysize: the render mode's effects on W x H frames, a band of rows at a time.
#include "fx/anysize.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "fx/effects.h"
#include "fx/effectswide.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The pixels a colour-keyed picture draws: none of its three channels is 0.
inline bool keyopaque(uint32_t p) { return (p & 0xFFu) && (p & 0xFF00u) && (p & 0xFF0000u); }

// The four-term average of smear: blue and red ride in one word (each sum below 1024 keeps to its
// own 16 bits), green in another. Bit for bit (a + b + c + d) >> 2 per channel.
inline uint32_t average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  const uint32_t rb = (a & 0xFF00FFu) + (b & 0xFF00FFu) + (c & 0xFF00FFu) + (d & 0xFF00FFu);
  const uint32_t g = (a & 0xFF00u) + (b & 0xFF00u) + (c & 0xFF00u) + (d & 0xFF00u);
  return ((rb >> 2) & 0xFF00FFu) | ((g >> 2) & 0xFF00u);
}

// addsat's bytes for one pixel: each of the four bytes of a + b, saturating at 255.
inline uint32_t addsat1(uint32_t a, uint32_t b) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    result |= std::min((a >> shift & 255u) + (b >> shift & 255u), 255u) << shift;
  }
  return result;
}

// A row's fourth bytes, just written or read and so in the cache.
bool fourthbyteszero(const uint32_t* pixels, int32_t count) {
  int32_t i = 0;
  uint32_t any = fxuseavx2 ? orpixelsavx2(pixels, count, i) : 0;
  for (; i < count; i++) any |= pixels[i];
  return (any & 0xFF000000u) == 0;
}

// A run of count smeared pixels whose neighbours are right[i], left[i], up[i] and down[i], into
// out, whose fourth bytes are 0, without reading it: the fourth byte 0 and, with add, add
// saturating-added. Streaming stores from out's first 32-byte boundary on when asked.
void averageinto(const uint32_t* right, const uint32_t* left, const uint32_t* up, const uint32_t* down,
                 const uint32_t* add, uint32_t* out, int64_t count, bool streaming) {
  auto one = [&](int64_t i) {
    const uint32_t avg = average4(right[i], up[i], down[i], left[i]);
    out[i] = add ? addsat1(add[i], avg) : avg;
  };
  int64_t i = 0;
  if (fxuseavx2) {
    if (streaming) {
      const int64_t head = std::min<int64_t>(count, int64_t((32 - (reinterpret_cast<uintptr_t>(out) & 31)) & 31) / 4);
      for (; i < head; i++) one(i);
    }
    i += average4intoavx2(right + i, left + i, up + i, down + i, add ? add + i : nullptr, out + i,
                          int32_t(count - i), streaming);
  }
  for (; i < count; i++) one(i);
}

inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t f) {
  const uint32_t rb = (((a & 0xFF00FFu) * (256 - f) + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
  const uint32_t g = (((a & 0xFF00u) * (256 - f) + (b & 0xFF00u) * f) >> 8) & 0xFF00u;
  return rb | g;
}

// 100 + 100 sin(k pi / 128) for k in 8.8 fixed point, itself in 8.8: 65536 steps of the circle.
// Made once, by whichever band comes first: the others wait for it.
int32_t flowsine[65536];
std::once_flag flowsineonce;

void makeflowsine() {
  constexpr double pi = 3.141592653589793;
  for (int32_t k = 0; k < 65536; k++) {
    flowsine[k] = int32_t(std::lround((100.0 + 100.0 * std::sin(double(k) * pi / 32768.0)) * 256.0));
  }
}

// Pixels first .. end - 1 of the smear over the whole frame of n pixels, neighbours h and v
// pixels away by index (both at most n - 1).
void smearpixels(const uint32_t* source, uint32_t* destination, int64_t n, int64_t h, int64_t v,
                 int64_t first, int64_t end) {
  const int64_t reach = std::max(h, v);
  auto at = [&](int64_t k) { return source[std::clamp<int64_t>(k, 0, n - 1)]; };
  auto one = [&](int64_t k) {
    const uint32_t avg = average4(at(k + h), at(k - v), at(k + v), at(k - h));
    destination[k] = (destination[k] & 0xFF000000u) | avg;
  };
  // The pixels whose neighbours all lie inside run without the clamps.
  const int64_t inner0 = std::clamp(reach, first, end), inner1 = std::clamp(n - reach, inner0, end);
  for (int64_t k = first; k < inner0; k++) one(k);
  int64_t k = inner0;
  // The eight-pixel body indexes in 32 bits: frames up to 2^31 pixels, far above the largest.
  if (fxuseavx2 && n <= INT32_MAX) {
    k += smearavx2(source, destination, int32_t(k), int32_t(inner1 - k), int32_t(h), int32_t(v));
  }
#if defined(__SSE2__)
  // Four pixels a step, channels widened to 16 bits (four values of 255 sum to 1020).
  const __m128i zero = _mm_setzero_si128(), keep = _mm_set1_epi32(int32_t(0xFF000000u));
  auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (; k + 4 <= inner1; k += 4) {
    const __m128i r = load(source + k + h), l = load(source + k - h);
    const __m128i u = load(source + k - v), d = load(source + k + v);
    const __m128i low = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(r, zero), _mm_unpacklo_epi8(l, zero)),
                                      _mm_add_epi16(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(d, zero)));
    const __m128i high = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(r, zero), _mm_unpackhi_epi8(l, zero)),
                                       _mm_add_epi16(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(d, zero)));
    const __m128i avg = _mm_packus_epi16(_mm_srli_epi16(low, 2), _mm_srli_epi16(high, 2));
    __m128i* out = reinterpret_cast<__m128i*>(destination + k);
    const __m128i old = _mm_loadu_si128(out);
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(old, keep), _mm_andnot_si128(keep, avg)));
  }
#endif
  for (; k < inner1; k++) {
    const uint32_t avg = average4(source[k + h], source[k - v], source[k + v], source[k - h]);
    destination[k] = (destination[k] & 0xFF000000u) | avg;
  }
  for (int64_t k = inner1; k < end; k++) one(k);
}

// The smear's reach over a frame of n pixels: neighbours h and v pixels away by index.
struct smearreach {
  int64_t n, h, v;
  int64_t reach() const { return std::max(h, v); }
};

smearreach reachof(int32_t width, int32_t height, int32_t dx, int32_t dy) {
  const int64_t n = int64_t(width) * height;
  return {n, std::clamp<int64_t>(dx < 0 ? -int64_t(dx) : dx, 0, n - 1),
          std::clamp<int64_t>(int64_t(dy < 0 ? -dy : dy) * width, 0, n - 1)};
}

// The smear of rows row0 .. row1 - 1, and with add given, the saturating add of add over each run
// of pixels as soon as it is smeared, while the run is still in the cache: the bytes of the two
// passes one after the other, with one trip through memory. With fourthzero, a row at a time,
// the rows it marks written without being read (fx/anysize.h).
void smearrows(const uint32_t* source, const uint32_t* add, uint32_t* destination, int32_t width,
               int32_t height, int32_t dx, int32_t dy, int32_t row0, int32_t row1, uint8_t* fourthzero,
               const pixelruns* addruns) {
  if (width <= 0 || height <= 0) return;
  row0 = std::max(row0, 0);
  row1 = std::min(row1, height);
  if (row0 >= row1) return;
  const smearreach z = reachof(width, height, dx, dy);
  const int64_t n = z.n, h = z.h, v = z.v;
  const int64_t first = int64_t(row0) * width, end = int64_t(row1) * width;
  if (!fourthzero && !add) {
    smearpixels(source, destination, n, h, v, first, end);
    return;
  }
  if (!fourthzero) {
    constexpr int64_t run = 2048;
    for (int64_t k = first; k < end; k += run) {
      const int64_t e = std::min(k + run, end);
      smearpixels(source, destination, n, h, v, k, e);
      addsatpixels(add + k, destination + k, int32_t(e - k));
    }
    return;
  }
  const bool streaming = n * 4 >= fxstreamingbytes;
  const int64_t reach = z.reach();
  // Pixels from .. to - 1 some of whose neighbours lie outside the frame, where the first or last
  // pixel stands in for them: in pieces over which each neighbour is inside or stands in
  // throughout (the pieces end where k - h, k - v, k + h or k + v crosses the frame's ends), a
  // neighbour standing in read from a stretch of copies of its pixel. The pieces end at whole
  // stretches of k too, so that streaming stores meet no line twice.
  constexpr int64_t stretch = 512;
  uint32_t firstcopies[stretch], lastcopies[stretch];
  std::fill(firstcopies, firstcopies + stretch, source[0]);
  std::fill(lastcopies, lastcopies + stretch, source[n - 1]);
  auto clampedinto = [&](int64_t from, int64_t to) {
    const int64_t offsets[4] = {h, -h, -v, v};  // right, left, up, down
    while (from < to) {
      int64_t end = std::min(to, (from / stretch + 1) * stretch);
      for (const int64_t cut : {h, v, n - h, n - v}) {
        if (cut > from && cut < end) end = cut;
      }
      const uint32_t* from4[4];
      for (int i = 0; i < 4; i++) {
        const int64_t k = from + offsets[i];
        from4[i] = k < 0 ? firstcopies : k > n - 1 ? lastcopies : source + k;
      }
      averageinto(from4[0], from4[1], from4[2], from4[3], add ? add + from : nullptr, destination + from, end - from,
                  streaming);
      from = end;
    }
  };
  for (int32_t y = row0; y < row1; y++) {
    const int64_t k0 = int64_t(y) * width, k1 = k0 + width;
    if (!fourthzero[y]) {
      // A row not known: its fourth bytes read and kept, then looked at.
      smearpixels(source, destination, n, h, v, k0, k1);
      if (add && addruns) {
        addsatrunsrow(add, *addruns, destination, width, y);
      } else if (add) {
        addsatpixels(add + k0, destination + k0, width);
      }
      fourthzero[y] = fourthbyteszero(destination + k0, width);
      continue;
    }
    const int64_t inner0 = std::clamp(reach, k0, k1), inner1 = std::clamp(n - reach, inner0, k1);
    clampedinto(k0, inner0);
    auto into = [&](int64_t from, int64_t to, bool adding) {
      if (to <= from) return;
      averageinto(source + from + h, source + from - h, source + from - v, source + from + v,
                  adding ? add + from : nullptr, destination + from, to - from, streaming);
    };
    if (add && addruns) {
      // add only over its runs; between them the smear alone.
      int64_t done = inner0;
      for (int32_t r = addruns->rowstart[y]; r < addruns->rowstart[y + 1]; r++) {
        const int64_t first = std::clamp<int64_t>(k0 + addruns->runs[r].first, done, inner1);
        const int64_t end = std::clamp<int64_t>(k0 + addruns->runs[r].end, first, inner1);
        into(done, first, false);
        into(first, end, true);
        done = end;
      }
      into(done, inner1, false);
    } else {
      into(inner0, inner1, add != nullptr);
    }
    clampedinto(inner1, k1);
    // Its fourth bytes are now add's.
    if (add) fourthzero[y] = addruns ? addruns->fourthzero[y] : fourthbyteszero(add + k0, width);
  }
}

// Destination pixels the cross-fading smear takes a step: its ring holds them and the reach on
// either side.
constexpr int64_t fadesmearrun = 2048;

}  // namespace

void smearsized(const uint32_t* source, uint32_t* destination, int32_t width, int32_t height,
                int32_t dx, int32_t dy, int32_t row0, int32_t row1, uint8_t* fourthzero) {
  smearrows(source, nullptr, destination, width, height, dx, dy, row0, row1, fourthzero, nullptr);
}

void smearaddsized(const uint32_t* source, const uint32_t* add, uint32_t* destination, int32_t width,
                   int32_t height, int32_t dx, int32_t dy, int32_t row0, int32_t row1, uint8_t* fourthzero,
                   const pixelruns* addruns) {
  smearrows(source, add, destination, width, height, dx, dy, row0, row1, fourthzero, addruns);
}

int64_t crossfaderingpixels(int32_t width, int32_t height, int32_t dx, int32_t dy) {
  if (width <= 0 || height <= 0) return 0;
  return 2 * reachof(width, height, dx, dy).reach() + fadesmearrun;
}

void crossfadesmearsized(const uint32_t* a, const uint32_t* b, int32_t weight, uint32_t* ring,
                         uint32_t* destination, int32_t width, int32_t height, int32_t dx, int32_t dy,
                         int32_t row0, int32_t row1, uint8_t* fourthzero) {
  if (width <= 0 || height <= 0) return;
  row0 = std::max(row0, 0);
  row1 = std::min(row1, height);
  if (row0 >= row1) return;
  const smearreach z = reachof(width, height, dx, dy);
  const int64_t reach = z.reach(), size = 2 * reach + fadesmearrun;
  const int64_t first = int64_t(row0) * width, end = int64_t(row1) * width;
  // Index i of the cross-faded frame (any i: outside the frame the nearest pixel inside, as the
  // smear takes it) is held at ring[(i - base) % size] while the smear may still read it.
  const int64_t base = first - reach;
  int64_t filled = base;
  auto fill = [&](int64_t upto) {
    while (filled < upto) {
      const int64_t at = (filled - base) % size;
      int64_t count = std::min(upto - filled, size - at);
      if (filled >= 0 && filled < z.n) {
        count = std::min(count, z.n - filled);
        crossfadepixels(a + filled, b + filled, ring + at, int32_t(count), weight);
      } else {
        if (filled < 0) count = std::min(count, -filled);
        const int64_t edge = filled < 0 ? 0 : z.n - 1;
        crossfadepixels(a + edge, b + edge, ring + at, 1, weight);
        std::fill(ring + at + 1, ring + at + count, ring[at]);
      }
      filled += count;
    }
  };
  const int64_t offsets[4] = {z.h, -z.h, -z.v, z.v};  // right, left, up, down
  const bool streaming = z.n * 4 >= fxstreamingbytes;
  for (int64_t k0 = first; k0 < end; k0 += fadesmearrun) {
    const int64_t k1 = std::min(k0 + fadesmearrun, end);
    fill(k1 + reach);
    // Runs inside one row over which none of the four neighbours' places in the ring wraps.
    for (int64_t k = k0; k < k1;) {
      const int64_t y = k / width, rowend = (y + 1) * width;
      const uint32_t* from[4];
      int64_t count = std::min(k1, rowend) - k;
      for (int i = 0; i < 4; i++) {
        const int64_t at = (k + offsets[i] - base) % size;
        from[i] = ring + at;
        count = std::min(count, size - at);
      }
      uint32_t* out = destination + k;
      if (fourthzero && fourthzero[y]) {
        averageinto(from[0], from[1], from[2], from[3], nullptr, out, count, streaming);
      } else {
        int32_t done = fxuseavx2 ? average4avx2(from[0], from[1], from[2], from[3], out, int32_t(count)) : 0;
        for (; done < count; done++) {
          out[done] = (out[done] & 0xFF000000u) | average4(from[0][done], from[2][done], from[3][done], from[1][done]);
        }
        // A row not known is looked at once it is whole.
        if (fourthzero && k + count == rowend) fourthzero[y] = fourthbyteszero(destination + y * width, width);
      }
      k += count;
    }
  }
}

void overlaysized(const uint32_t* picture, uint32_t* destination, int32_t width, int32_t height,
                  int32_t offset, int32_t row0, int32_t row1) {
  row0 = std::max(row0, 0);
  row1 = std::min(row1, height);
  // Destination columns x with 0 < x + offset < width.
  const int64_t x0 = std::max<int64_t>(0, 1 - int64_t(offset));
  const int64_t x1 = std::min<int64_t>(width, int64_t(width) - int64_t(offset));
  if (x0 >= x1) return;
  for (int32_t y = row0; y < row1; y++) {
    const uint32_t* from = picture + int64_t(y) * width + offset;
    uint32_t* to = destination + int64_t(y) * width;
    int64_t x = x0;
    if (fxuseavx2) x += overlayavx2(from + x0, to + x0, int32_t(x1 - x0));
    for (; x < x1; x++) {
      const uint32_t p = from[x];
      if (keyopaque(p)) to[x] = (to[x] & 0xFF000000u) | (p & 0xFFFFFFu);
    }
  }
}

int64_t findkeyruns(const uint32_t* picture, int32_t width, int32_t height, int32_t* rowstart, pixelrun* runs) {
  int64_t count = 0;
  for (int32_t y = 0; y < height; y++) {
    if (rowstart) rowstart[y] = int32_t(count);
    const uint32_t* row = picture + int64_t(y) * width;
    for (int32_t x = 0; x < width;) {
      while (x < width && !keyopaque(row[x])) x++;
      if (x == width) break;
      const int32_t first = x;
      while (x < width && keyopaque(row[x])) x++;
      if (runs) runs[count] = {first, x};
      count++;
    }
  }
  if (rowstart) rowstart[height] = int32_t(count);
  return count;
}

int64_t findaddruns(const uint32_t* picture, int32_t width, int32_t height, int32_t* rowstart, pixelrun* runs,
                    uint8_t* fourthzero) {
  int64_t count = 0;
  for (int32_t y = 0; y < height; y++) {
    if (rowstart) rowstart[y] = int32_t(count);
    const uint32_t* row = picture + int64_t(y) * width;
    uint32_t fourth = 0;
    bool open = false;  // the last block began or continued a run
    for (int32_t x = 0; x < width; x += addrunblock) {
      const int32_t end = std::min(x + addrunblock, width);
      uint32_t any = 0;
      for (int32_t c = x; c < end; c++) any |= row[c];
      fourth |= any;
      if (any == 0) {
        open = false;
        continue;
      }
      if (open) {
        if (runs) runs[count - 1].end = end;
        continue;
      }
      if (runs) runs[count] = {x, end};
      count++;
      open = true;
    }
    if (fourthzero) fourthzero[y] = (fourth & 0xFF000000u) == 0;
  }
  if (rowstart) rowstart[height] = int32_t(count);
  return count;
}

void addsatrunsrow(const uint32_t* add, const pixelruns& addruns, uint32_t* destination, int32_t width, int32_t y) {
  const int64_t k0 = int64_t(y) * width;
  for (int32_t r = addruns.rowstart[y]; r < addruns.rowstart[y + 1]; r++) {
    const pixelrun run = addruns.runs[r];
    addsatpixels(add + k0 + run.first, destination + k0 + run.first, run.end - run.first);
  }
}

void overlayrunssized(const uint32_t* picture, const pixelruns& runs, uint32_t* destination, int32_t width,
                      int32_t height, int32_t offset, int32_t row0, int32_t row1) {
  row0 = std::max(row0, 0);
  row1 = std::min(row1, height);
  // The picture's columns c = x + offset that land on destination columns x, 0 < c < width.
  const int64_t c0 = std::max<int64_t>(0, 1 - int64_t(offset)) + offset;
  const int64_t c1 = std::min<int64_t>(width, int64_t(width) - int64_t(offset)) + offset;
  if (c0 >= c1) return;
  for (int32_t y = row0; y < row1; y++) {
    const uint32_t* from = picture + int64_t(y) * width;
    uint32_t* to = destination + int64_t(y) * width - offset;
    for (int32_t r = runs.rowstart[y]; r < runs.rowstart[y + 1]; r++) {
      const int64_t first = std::max<int64_t>(runs.runs[r].first, c0), end = std::min<int64_t>(runs.runs[r].end, c1);
      if (first >= end) continue;
      int64_t c = first;
      if (fxuseavx2) c += keyedcopyavx2(from + first, to + first, int32_t(end - first));
      for (; c < end; c++) to[c] = (to[c] & 0xFF000000u) | (from[c] & 0xFFFFFFu);
    }
  }
}

void maskpower(int32_t steps, uint8_t table[65536]) {
  steps = std::clamp(steps, 0, 256);
  for (uint32_t m = 0; m < 256; m++) {
    for (uint32_t c = 0; c < 256; c++) {
      uint32_t value = c;
      for (int32_t s = 0; s < steps && value; s++) value = (value * m) >> 8;
      table[m * 256 + c] = uint8_t(value);
    }
  }
}

namespace {

template <typename maskpixel>
void masksteps(const maskpixel* mask, uint32_t* destination, int64_t first, int64_t count, const uint8_t table[65536]) {
  for (int64_t i = first; i < first + count; i++) {
    const uint8_t* row = table + ((uint32_t(mask[i]) & 0xFFu) << 8);
    const uint32_t d = destination[i];
    destination[i] = (d & 0xFF000000u) | row[d & 0xFFu] | uint32_t(row[(d >> 8) & 0xFFu]) << 8 |
                     uint32_t(row[(d >> 16) & 0xFFu]) << 16;
  }
}

}  // namespace

void mulmasksteps(const uint32_t* mask, uint32_t* destination, int64_t first, int64_t count,
                  const uint8_t table[65536]) {
  masksteps(mask, destination, first, count, table);
}

void mulmasksteps(const uint8_t* mask, uint32_t* destination, int64_t first, int64_t count,
                  const uint8_t table[65536]) {
  masksteps(mask, destination, first, count, table);
}

void mulmaskbytes(const uint8_t* mask, uint32_t* destination, int32_t count, int32_t times) {
  int32_t done = fxuseavx2 ? mulmaskbytesavx2(mask, destination, count, times) : 0;
  // The rest a stretch at a time widened to mask pixels in the first level cache, applied from there.
  constexpr int32_t stretch = 256;
  uint32_t wide[stretch];
  for (; done < count; done += stretch) {
    const int32_t n = std::min(stretch, count - done);
    for (int32_t i = 0; i < n; i++) wide[i] = mask[done + i];
    for (int32_t t = 0; t < times; t++) mulmaskpixels(wide, destination + done, n);
  }
}

namespace {

// Pixels x0 .. x1 - 1 of row y of the flow into out[0 ..].
void flowrun(const flowsource& flow, int32_t y, int32_t x0, int32_t x1, uint32_t* out) {
  const int32_t shift = std::clamp(flow.texshift, 8, 14);
  const uint32_t side = 1u << shift, wrap = side - 1;
  // Phase units (1/256 texel of the design's 256) to the texture's 1/256 texels.
  const int32_t up = shift - 8;
  const uint32_t phase = flow.phase & 0xFFFFu;
  const uint32_t* tex = flow.texture;
  const int64_t base = int64_t(y) * flow.width;
  const uint16_t* hrow = flow.heimap + base;
  const uint16_t* yrow = flow.yomap + base;
  out -= x0;
  if (shift >= 10) {
    // Four or more texels to the design's one: the nearest texel is finer than the design's
    // texel by that much, and the frame's pixels are no finer than the texels.
    const int32_t down = 16 - shift;
    const uint32_t half = 1u << (down - 1);
    for (int32_t x = x0; x < x1; x++) {
      const uint32_t h = hrow[x];
      const uint32_t u = (h + uint32_t(flowsine[(h - phase) & 0xFFFFu]) + half) & 0xFFFFu;
      const uint32_t v = ((uint32_t(yrow[x]) - phase + half) & 0xFFFFu);
      out[x] = tex[((v >> down) << shift) | (u >> down)];
    }
    return;
  }
  for (int32_t x = x0; x < x1; x++) {
    const uint32_t h = hrow[x];
    const uint32_t k = (h - phase) & 0xFFFFu;
    const uint32_t u = ((h + uint32_t(flowsine[k])) & 0xFFFFu) << up;
    const uint32_t v = ((uint32_t(yrow[x]) - phase) & 0xFFFFu) << up;
    const uint32_t c0 = (u >> 8) & wrap, c1 = (c0 + 1) & wrap;
    const uint32_t r0 = (v >> 8) & wrap, r1 = (r0 + 1) & wrap;
    const uint32_t* top = tex + (r0 << shift);
    const uint32_t* bottom = tex + (r1 << shift);
    const uint32_t fu = u & 255u, fv = v & 255u;
    out[x] = lerp(lerp(top[c0], top[c1], fu), lerp(bottom[c0], bottom[c1], fu), fv);
  }
}

}  // namespace

void flowsized(const flowsource& flow, uint32_t* destination, int32_t row0, int32_t row1) {
  std::call_once(flowsineonce, makeflowsine);
  row0 = std::max(row0, 0);
  row1 = std::min(row1, flow.height);
  for (int32_t y = row0; y < row1; y++) flowrun(flow, y, 0, flow.width, destination + int64_t(y) * flow.width);
}

void flowmixsized(const flowsource& flow, const uint32_t* mix, int32_t weight, const uint32_t* add,
                  uint32_t* destination, int32_t row0, int32_t row1) {
  std::call_once(flowsineonce, makeflowsine);
  row0 = std::max(row0, 0);
  row1 = std::min(row1, flow.height);
  // A run of flow pixels at a time on the stack, cross-faded and added while in the cache.
  constexpr int32_t run = 4096;
  uint32_t looked[run];
  for (int32_t y = row0; y < row1; y++) {
    for (int32_t x = 0; x < flow.width; x += run) {
      const int32_t count = std::min(run, flow.width - x);
      const int64_t k = int64_t(y) * flow.width + x;
      flowrun(flow, y, x, x + count, looked);
      crossfadepixels(looked, mix + k, destination + k, count, weight);
      if (add) addsatpixels(add + k, destination + k, count);
    }
  }
}
