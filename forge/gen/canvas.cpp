// canvas: float RGB surfaces, colour ramps, blur, the BMP writer and the PNG files (image/png.h).
#include "forge/gen/canvas.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "image/png.h"

namespace {
// Creates float canvases, blurs them, interpolates colour ramps and encodes finished pixels as BMP
// or PNG. Drawing code fills a canvas, packcanvas rounds and clamps it to integers, and bmpbytes
// or writepng takes the result; channels may leave 0 .. 1 until that packing. The only state
// shared between calls is the stop flag, which drawstop raises, drawstopped reads and
// drawstopreset clears.
std::atomic<bool> stopasked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
}  // namespace

// Relaxed order is enough because the flag publishes no other data. Raising it interrupts nothing
// by itself: running code has to poll drawstopped.
void drawstop() { stopasked.store(true, std::memory_order_relaxed); }
bool drawstopped() { return stopasked.load(std::memory_order_relaxed); }
void drawstopreset() { stopasked.store(false, std::memory_order_relaxed); }

canvas makecanvas(int w, int h, rgb fill) {
  canvas c;
  c.w = w;
  c.h = h;
  // Both factors are widened first, so the product is not computed in int.
  c.px.assign(static_cast<size_t>(w) * static_cast<size_t>(h), fill);
  return c;
}

// Needs at least one stop, since front() and back() of an empty span are undefined. A NaN position
// fails every comparison and gets the last colour.
rgb ramp(std::span<const colourstop> stops, float t) {
  if (t <= stops.front().t) return stops.front().c;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].t) {
      // With stops at 0.2 and 0.6, t = 0.3 gives f = 0.25. Two stops at the same position make a
      // hard step without dividing by zero: t is already known to be above the earlier stop, so it
      // cannot be at or below its twin.
      float f = (t - stops[i - 1].t) / (stops[i].t - stops[i - 1].t);
      return mix(stops[i - 1].c, stops[i].c, f);
    }
  }
  return stops.back().c;
}

static uint32_t packchannel(float v) {
  // In the default rounding mode halves go to even: 0.5 x 255 = 127.5 becomes 128.
  float s = std::nearbyint(v * 255.0f);
  if (!(s > 0.0f)) return 0;  // also catches NaN
  // The range is tested before the cast because converting an oversized float to an integer is
  // undefined; infinity ends as 255.
  return s >= 255.0f ? 255u : static_cast<uint32_t>(s);
}

uint32_t packrgb(rgb c) { return packchannel(c.r) << 16 | packchannel(c.g) << 8 | packchannel(c.b); }

std::vector<uint32_t> packcanvas(const canvas& c) {
  std::vector<uint32_t> out(c.px.size());
  for (size_t i = 0; i < c.px.size(); ++i) out[i] = packrgb(c.px[i]);
  return out;
}

// One box pass along a line of n samples at stride, into tmp and back.
static void boxline(rgb* line, size_t stride, int n, int radius, bool wrap, std::vector<rgb>& tmp) {
  tmp.resize(static_cast<size_t>(n));
  float inv = 1.0f / static_cast<float>(2 * radius + 1);
  for (int i = 0; i < n; ++i) {
    rgb sum{0.0f, 0.0f, 0.0f};
    for (int k = -radius; k <= radius; ++k) {
      int j = i + k;
      if (wrap) {
        j %= n;
        // The remainder keeps the sign of j: with n = 256, j = -3 stays -3 and becomes 253.
        if (j < 0) j += n;
      } else {
        j = j < 0 ? 0 : (j >= n ? n - 1 : j);
      }
      sum = sum + line[static_cast<size_t>(j) * stride];
    }
    // Results wait in tmp because later samples still need the unblurred neighbours.
    tmp[static_cast<size_t>(i)] = sum * inv;
  }
  for (int i = 0; i < n; ++i) line[static_cast<size_t>(i) * stride] = tmp[static_cast<size_t>(i)];
}

void blurcanvas(canvas& c, int radius, int passes, bool wrap) {
  std::vector<rgb> tmp;
  for (int p = 0; p < passes; ++p) {
    for (int y = 0; y < c.h; ++y) boxline(&c.px[static_cast<size_t>(y) * c.w], 1, c.w, radius, wrap, tmp);
    // Columns run over the blurred rows, which makes the two line passes a square box; stepping by
    // c.w moves down one row.
    for (int x = 0; x < c.w; ++x) boxline(&c.px[static_cast<size_t>(x)], static_cast<size_t>(c.w), c.h, radius, wrap, tmp);
  }
}

// One box pass along a line by a running sum: add the sample entering the window, drop the one
// leaving it.
static void boxlinefast(rgb* line, size_t stride, int n, int radius, bool wrap, std::vector<rgb>& tmp) {
  tmp.resize(static_cast<size_t>(n));
  auto at = [&](int j) {
    if (wrap) {
      j %= n;
      if (j < 0) j += n;
    } else {
      j = j < 0 ? 0 : (j >= n ? n - 1 : j);
    }
    return line[static_cast<size_t>(j) * stride];
  };
  float inv = 1.0f / static_cast<float>(2 * radius + 1);
  // Sums in double: a float sum drifts over thousands of steps.
  double r = 0, g = 0, b = 0;
  // Seeds the sums with the window around sample 0, so the loop below stores before it slides.
  for (int k = -radius; k <= radius; ++k) {
    rgb v = at(k);
    r += v.r;
    g += v.g;
    b += v.b;
  }
  for (int i = 0; i < n; ++i) {
    tmp[static_cast<size_t>(i)] = rgb{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)} * inv;
    // With radius 2 at i = 0 the window is -2 .. 2, so sample 3 enters and -2 leaves. Both go
    // through at, so wrapped or clamped positions are removed exactly as often as they were added.
    rgb in = at(i + radius + 1), out = at(i - radius);
    r += in.r - out.r;
    g += in.g - out.g;
    b += in.b - out.b;
  }
  for (int i = 0; i < n; ++i) line[static_cast<size_t>(i) * stride] = tmp[static_cast<size_t>(i)];
}

// Each band has its own tmp, so bands can run side by side on separate lines. The column pass
// reads what the row pass wrote, so all row bands must be done before it starts.
void blurcanvasfast(canvas& c, int radius, int passes, bool wrap) {
  for (int p = 0; p < passes; ++p) {
    eachrowband(c.h, c.w, [&](int y0, int y1) {
      std::vector<rgb> tmp;
      for (int y = y0; y < y1; ++y) boxlinefast(&c.px[static_cast<size_t>(y) * c.w], 1, c.w, radius, wrap, tmp);
    });
    eachrowband(c.w, c.h, [&](int x0, int x1) {
      std::vector<rgb> tmp;
      for (int x = x0; x < x1; ++x) boxlinefast(&c.px[static_cast<size_t>(x)], static_cast<size_t>(c.w), c.h, radius, wrap, tmp);
    });
  }
}

// Low byte first, as BMP requires.
static void put16(forgebytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

forgebytes bmpbytes(std::span<const uint32_t> pixels, int w, int h) {
  // For 320 x 200 this is 192000, giving a file of 192056 bytes.
  const int32_t datasize = w * h * 3;
  const int32_t offset = 54;
  forgebytes out;
  out.reserve(static_cast<size_t>(offset + datasize + 2));
  out.push_back('B');
  out.push_back('M');
  putint32(out, offset + datasize + 2);  // the 2 trailing bytes count, so the reader gets every pixel
  put16(out, 0);
  put16(out, 0);
  putint32(out, offset);
  putint32(out, 40);  // BITMAPINFOHEADER
  putint32(out, w);
  putint32(out, h);  // positive: bottom row first
  put16(out, 1);     // planes
  put16(out, 24);    // bits per pixel
  putint32(out, 0);  // uncompressed
  putint32(out, datasize);
  putint32(out, 2835);  // 72 dpi
  putint32(out, 2835);
  putint32(out, 0);
  putint32(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
      // Bytes go out blue, green, red, the order of 24-bit BMP pixels.
      out.push_back(static_cast<uint8_t>(p));
      out.push_back(static_cast<uint8_t>(p >> 8));
      out.push_back(static_cast<uint8_t>(p >> 16));
    }
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// The size checks short-circuit, so pngwrite is not called with an empty picture or too few
// pixels; either failure prints the same line.
bool writepng(const std::string& path, std::span<const uint32_t> pixels, int w, int h) {
  // The contact sheet is written once: the smallest file is worth the time.
  const bool ok = w > 0 && h > 0 && pixels.size() >= size_t(w) * size_t(h) &&
                  pngwrite(path.c_str(), pixels.data(), w, h, 9) == 0;
  if (!ok) std::fprintf(stderr, "nordlys-forge: cannot write %s\n", path.c_str());
  return ok;
}
