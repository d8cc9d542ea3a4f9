// nordlys-testpicture: opens the display in the mode vmode.cfg names and presents a moving test
// picture until a key is pressed (colour bars, colour and grey ramps, a border with coloured corners,
// a bouncing square, the mode and the measured frame rate), then shuts the display down.
//
//   nordlys-testpicture [--config FILE] [--fullscreen] [--scale N] [--no-aspect] [--fps-limit N]
//                       [--offscreen] [--virtual] [--frames N] [--ppm FILE]
// --frames ends after N frames; --ppm writes the last picture shown as a binary PPM.
#include <CLI/CLI.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "host/machine.h"
#include "video/present.h"
#include "video/video.h"
#include "video/vmode.h"

namespace {

// 5 x 7 glyphs, one row per byte, bit 4 the leftmost column.
struct glyph {
  char c;
  std::array<uint8_t, 7> rows;
};
constexpr std::array<glyph, 19> font{{
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
}};

struct canvas {
  uint32_t* pixels;
  int32_t width;
  int32_t height;
};

void fillrect(const canvas& f, int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t colour) {
  int32_t x1 = std::min(x0 + w, f.width), y1 = std::min(y0 + h, f.height);
  for (int32_t y = std::max(y0, 0); y < y1; ++y) {
    for (int32_t x = std::max(x0, 0); x < x1; ++x) f.pixels[y * f.width + x] = colour;
  }
}

// Text at (x, y), each font pixel a size x size block, on a black box.
void drawtext(const canvas& f, int32_t x, int32_t y, int32_t size, const char* text, uint32_t colour) {
  int32_t len = int32_t(std::strlen(text));
  fillrect(f, x - size, y - size, len * 6 * size + size, 9 * size, 0);
  for (int32_t i = 0; text[i]; ++i) {
    for (const glyph& g : font) {
      if (g.c != text[i]) continue;
      for (int32_t row = 0; row < 7; ++row) {
        for (int32_t col = 0; col < 5; ++col) {
          if (g.rows[row] >> (4 - col) & 1) fillrect(f, x + (i * 6 + col) * size, y + row * size, size, size, colour);
        }
      }
    }
  }
}

// A value 0..255 along [0, span) as the pixel x goes from 0 to span - 1.
inline uint32_t ramp(int32_t x, int32_t span) { return uint32_t(x * 255 / (span > 1 ? span - 1 : 1)); }

void drawpicture(const canvas& f, uint64_t frame, const char* label) {
  const int32_t w = f.width, h = f.height;
  static constexpr uint32_t bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                       0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
  const int32_t barsend = h / 2;
  for (int32_t y = 0; y < barsend; ++y) {
    for (int32_t x = 0; x < w; ++x) f.pixels[y * w + x] = bars[x * 8 / w];
  }
  // Four ramps: red, green, blue, grey; each an eighth of the height.
  static constexpr uint32_t rampshift[4] = {16, 8, 0, 99};
  for (int32_t y = barsend; y < h; ++y) {
    int32_t band = (y - barsend) * 8 / h;
    uint32_t* row = f.pixels + y * w;
    for (int32_t x = 0; x < w; ++x) {
      uint32_t v = ramp(x, w);
      row[x] = band < 3 ? v << rampshift[band] : v * 0x010101u;
    }
  }
  // Border and corners show that every pixel of the display is there.
  fillrect(f, 0, 0, w, 1, 0xFFFFFF);
  fillrect(f, 0, h - 1, w, 1, 0xFFFFFF);
  fillrect(f, 0, 0, 1, h, 0xFFFFFF);
  fillrect(f, w - 1, 0, 1, h, 0xFFFFFF);
  int32_t c = std::max(2, w / 80);
  fillrect(f, 1, 1, c, c, 0xFF0000);
  fillrect(f, w - 1 - c, 1, c, c, 0x00FF00);
  fillrect(f, 1, h - 1 - c, c, c, 0x0000FF);
  fillrect(f, w - 1 - c, h - 1 - c, c, c, 0xFFFFFF);
  // The square bounces two pixels a frame across and one down: smooth motion shows 70 Hz.
  int32_t size = std::max(8, h / 8);
  int32_t spanx = std::max(1, w - size), spany = std::max(1, h - size);
  int32_t px = int32_t((frame * 2) % uint64_t(2 * spanx)), py = int32_t(frame % uint64_t(2 * spany));
  if (px >= spanx) px = 2 * spanx - px;
  if (py >= spany) py = 2 * spany - py;
  uint32_t hue = uint32_t(frame * 3 % 256);
  fillrect(f, px, py, size, size, (255 - hue) << 16 | hue << 8 | 0x80);
  fillrect(f, px + size / 4, py + size / 4, size / 2, size / 2, 0x000000);
  int32_t text = std::max(1, w / 320);
  drawtext(f, 4 * text + c, 4 * text + c, text, label, 0xFFFFFF);
}

std::vector<uint32_t> lastpicture;
int32_t lastwidth = 0, lastheight = 0;
void keeplast(const uint32_t* rgb, int32_t w, int32_t h, uint64_t) {
  lastpicture.assign(rgb, rgb + size_t(w) * size_t(h));
  lastwidth = w;
  lastheight = h;
}

bool writeppm(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", lastwidth, lastheight);
  for (uint32_t p : lastpicture) {
    uint8_t rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Shows a moving test picture in the mode vmode.cfg names, until a key is pressed."};
  std::string config = "vmode.cfg";
  hostoptions options;
  bool virtualclock = false;
  uint64_t maxframes = 0;
  std::string ppm;
  app.add_option("--config", config, "the video configuration file");
  app.add_flag("--fullscreen", options.fullscreen, "start in full screen (F11 or Alt+Enter toggles)");
  app.add_option("--scale", options.scale, "whole scale factor of the window (default: as large as fits)");
  app.add_flag("--no-aspect", options.noaspect, "square pixels instead of the 4:3 picture of a CRT");
  app.add_option("--fps-limit", options.fpslimit, "presents per second, 0 = no limit (default 70)");
  app.add_flag("--offscreen", options.offscreen, "open no window");
  app.add_flag("--virtual", virtualclock, "run on the virtual clock (one refresh slot per frame)");
  app.add_option("--frames", maxframes, "end after this many frames (default: at a key)");
  app.add_option("--ppm", ppm, "write the last picture shown to this PPM file");
  CLI11_PARSE(app, argc, argv);

  pcclockinit(virtualclock ? pcclockvirtual : pcclockreal);
  pcreset();
  hostopen(options);
  if (!ppm.empty()) hostonpresent(keeplast);
  initvideo(config.c_str());

  std::vector<uint32_t> frame(size_t(xres) * size_t(yres) + 256);
  canvas f{frame.data(), xres, yres};
  char label[64];
  uint64_t frames = 0;
  uint64_t start = pcclocknow();
  uint64_t secondstart = start, secondframes = 0, fps = 0;
  while (!pckeypending() && (maxframes == 0 || frames < maxframes)) {
    std::snprintf(label, sizeof label, "%s%dx%dx%d%s %02d FPS", mode == 0x13 ? "VGA " : "", screenxres, screenyres,
                  bpp, pixeldoubling == 1 ? " D" : "", int(fps));
    drawpicture(f, frames, label);
    showframe(frame.data());
    ++frames;
    ++secondframes;
    uint64_t now = pcclocknow();
    if (now - secondstart >= pcclockrate) {
      fps = secondframes * pcclockrate / (now - secondstart);
      secondstart = now;
      secondframes = 0;
    }
  }
  double seconds = double(pcclocknow() - start) / pcclockrate;
  closevideo();
  hostclose();
  std::printf("%llu frames in %.2f s (%.1f per second)\n", static_cast<unsigned long long>(frames), seconds,
              seconds > 0 ? frames / seconds : 0.0);
  if (!ppm.empty() && !writeppm(ppm)) {
    std::printf("cannot write %s\n", ppm.c_str());
    return 1;
  }
  return 0;
}
