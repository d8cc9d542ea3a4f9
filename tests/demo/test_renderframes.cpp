// The render mode's frames against the exact ones, on the real asset set (build/data) and the
// render sets the forge makes for it: the same moment of each scene drawn exactly and at
// 1440 x 1080 (and 1920 x 1080), compared at low frequencies and in detail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/assets.h"
#include "demo/entry.h"
#include "demo/fastforward.h"
#include "demo/keys.h"
#include "demo/rendermode.h"
#include "demo/renderscript.h"
#include "demo/renderset.h"
#include "demo/script.h"
#include "engine/showsetup.h"
#include "engine/store.h"
#include "fx/tables.h"
#include "music/music.h"
#include "pc/memory.h"
#include "tests/support/pcfixture.h"
#include "tests/support/runcapture.h"
#include "video/present.h"
#include "video/video.h"
#include "video/vmode.h"

namespace {

struct picture {
  int32_t width = 0, height = 0;
  std::vector<float> rgb;  // 3 floats a pixel
  float at(int32_t x, int32_t y, int c) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)];
  }
};

picture lastpresented;
void keeppresent(const uint32_t* pixels, int32_t width, int32_t height, uint64_t) {
  // A present a fast-forward skips has no picture.
  if (!pixels) {
    lastpresented = {};
    return;
  }
  lastpresented.width = width;
  lastpresented.height = height;
  lastpresented.rgb.resize(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < size_t(width) * size_t(height); i++) {
    lastpresented.rgb[i * 3 + 0] = float((pixels[i] >> 16) & 255);
    lastpresented.rgb[i * 3 + 1] = float((pixels[i] >> 8) & 255);
    lastpresented.rgb[i * 3 + 2] = float(pixels[i] & 255);
  }
}

// Every output pixel the mean of the source pixels whose centres fall inside it.
picture shrink(const picture& p, int32_t w, int32_t h) {
  picture out{w, h, std::vector<float>(size_t(w) * size_t(h) * 3, 0.0f)};
  std::vector<float> count(size_t(w) * size_t(h), 0.0f);
  for (int32_t y = 0; y < p.height; y++) {
    const int32_t oy = int32_t((y + 0.5) * h / p.height);
    for (int32_t x = 0; x < p.width; x++) {
      const int32_t ox = int32_t((x + 0.5) * w / p.width);
      const size_t o = size_t(oy) * size_t(w) + size_t(ox);
      for (int c = 0; c < 3; c++) out.rgb[o * 3 + size_t(c)] += p.at(x, y, c);
      count[o] += 1.0f;
    }
  }
  for (size_t i = 0; i < count.size(); i++) {
    for (int c = 0; c < 3; c++) out.rgb[i * 3 + size_t(c)] /= std::max(count[i], 1.0f);
  }
  return out;
}

float cubic(float a, float b, float c, float d, float t) {
  // Catmull-Rom.
  return b + 0.5f * t * (c - a + t * (2 * a - 5 * b + 4 * c - d + t * (3 * (b - c) + d - a)));
}

enum upscaling { nearest, bilinear, bicubic };

picture enlarge(const picture& p, int32_t w, int32_t h, upscaling how) {
  picture out{w, h, std::vector<float>(size_t(w) * size_t(h) * 3)};
  for (int32_t y = 0; y < h; y++) {
    const float sy = (y + 0.5f) * p.height / h - 0.5f;
    const int32_t y0 = int32_t(std::floor(sy));
    const float fy = sy - y0;
    for (int32_t x = 0; x < w; x++) {
      const float sx = (x + 0.5f) * p.width / w - 0.5f;
      const int32_t x0 = int32_t(std::floor(sx));
      const float fx = sx - x0;
      for (int c = 0; c < 3; c++) {
        float v = 0;
        if (how == nearest) {
          v = p.at(int32_t(std::lround(sx)), int32_t(std::lround(sy)), c);
        } else if (how == bilinear) {
          v = (p.at(x0, y0, c) * (1 - fx) + p.at(x0 + 1, y0, c) * fx) * (1 - fy) +
              (p.at(x0, y0 + 1, c) * (1 - fx) + p.at(x0 + 1, y0 + 1, c) * fx) * fy;
        } else {
          float rows[4];
          for (int j = 0; j < 4; j++) {
            const int32_t yy = y0 - 1 + j;
            rows[j] = cubic(p.at(x0 - 1, yy, c), p.at(x0, yy, c), p.at(x0 + 1, yy, c), p.at(x0 + 2, yy, c), fx);
          }
          v = std::clamp(cubic(rows[0], rows[1], rows[2], rows[3], fy), 0.0f, 255.0f);
        }
        out.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] = v;
      }
    }
  }
  return out;
}

// Mean absolute difference per channel value, over columns [x0, x1) of both.
double difference(const picture& a, const picture& b, int32_t x0 = 0, int32_t x1 = -1) {
  if (x1 < 0) x1 = a.width;
  double sum = 0;
  for (int32_t y = 0; y < a.height; y++) {
    for (int32_t x = x0; x < x1; x++) {
      for (int c = 0; c < 3; c++) sum += std::fabs(a.at(x, y, c) - b.at(x, y, c));
    }
  }
  return sum / (double(a.height) * double(x1 - x0) * 3.0);
}

picture crop(const picture& p, int32_t x0, int32_t w) {
  picture out{w, p.height, std::vector<float>(size_t(w) * size_t(p.height) * 3)};
  for (int32_t y = 0; y < p.height; y++) {
    for (int32_t x = 0; x < w; x++) {
      for (int c = 0; c < 3; c++) out.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] = p.at(x0 + x, y, c);
    }
  }
  return out;
}

struct moment {
  int32_t scene;
  uint16_t pos, row;
  float clock;
};

// One moment of each scene, away from its first frame's special cases; scene 8 between its
// sliding overlays.
constexpr moment moments[] = {
    {1, 1, 10, 0},   {2, 5, 10, 300}, {3, 9, 10, 0},    {4, 12, 40, 0},  {5, 15, 10, 300},
    {6, 1, 10, 200}, {7, 4, 5, 0},    {8, 3, 10, 0},    {9, 14, 40, 0},  {10, 0, 0, 0},
};

class renderframes : public pcfixture {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the render sets take minutes to make under the sanitizers";
#endif
    home = std::filesystem::current_path();
    const std::filesystem::path data = home / "data";
    if (!std::filesystem::exists(data / "fight.xm")) GTEST_SKIP() << "no asset set in " << data;
    // The render sets are kept in a cache of the build folder's own, from run to run.
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    pcfixture::SetUp();
    std::filesystem::current_path(data);
    resetstore3d();
    resetdemo();
    const capturedrun setup = runcapturing([] { demostartup({}, false); });
    ASSERT_FALSE(setup.exited) << setup.out;
    ready = true;
  }
  void TearDown() override {
    if (!ready) return;
    hostonpresent(nullptr);
    demoshutdown();
    resetstore3d();
    musicpos = musicrow = 0;
    framecount = 0.0f;
    std::filesystem::current_path(home);
    pcfixture::TearDown();
  }

  // The object set and the textures the show holds when it comes to the scene: the render set's
  // objects while the render mode is on.
  static void loadsceneset(int32_t scene) {
      if (scene == 2) trackframes = readshowset(0);
      if (scene == 2)
        for (int32_t i = 1; i <= 3 && i < numobjs; i++) objtab[i].altmode = 1;
      if (scene == 5) trackframes = readshowset(1);
      if (scene == 6) {
        loadpic("bah.bmp", objtex[0], 256, 256);
        loadpic("dhcp1.bmp", quispic, 320, 200);
        loadpic("dhcp2.bmp", allahpic, 320, 200);
        trackframes = readshowset(2);
      }
      if (scene == 8) {
        loadscale = 5.0f;
        nearz = 200.0f;
        trackframes = readshowset(3);
      }
  }
  void sceneset(int32_t scene) {
    const capturedrun r = runcapturing([scene] { loadsceneset(scene); });
    ASSERT_FALSE(r.exited) << r.out;
  }

  // The moment's frame: exact (width 0) or at width x height.
  picture frame(const moment& m, int32_t width, int32_t height) {
    musicpos = m.pos;
    musicrow = m.row;
    framecount = m.clock;
    pcpoke32(pcbiosticks, 1234);
    resetrandom();
    flowoffset = 0;
    hostclose();
    hostoptions host{.offscreen = true};
    if (width > 0) {
      host.framewidth = width;
      host.frameheight = height;
    }
    hostopen(host);
    hostonpresent(keeppresent);
    lastpresented = {};
    const capturedrun r = runcapturing([&] {
      if (width > 0) {
        if (!presentdirect || xres != width) {
          if (presentdirect) renderstop();
          renderstart(width, height);
        }
        renderprepare(m.scene);
        renderscenebegin(m.scene);
        std::fill(renderpic(renderwork), renderpic(renderwork) + size_t(width) * size_t(height), 0u);
      } else {
        if (presentdirect) renderstop();
        std::fill(workbuffer, workbuffer + 64000, 0u);
      }
      loadsceneset(m.scene);
      sceneframe(m.scene);
    });
    EXPECT_FALSE(r.exited) << r.out;
    return lastpresented;
  }

  std::filesystem::path home;
  bool ready = false;
};

// The render frame made small is the exact frame (at 4:3: 320 x 240) at low frequencies, while at
// full size it holds detail no enlargement of the exact frame has.
TEST_F(renderframes, aFourByThreeFrameMadeSmallIsTheExactFrameButNoEnlargementIsTheFrame) {
  for (const moment& m : moments) {
    SCOPED_TRACE("scene " + std::to_string(m.scene));
    sceneset(m.scene);
    const picture exact = frame(m, 0, 0);
    const picture full = frame(m, 1440, 1080);
    ASSERT_EQ(exact.width, 320);
    ASSERT_EQ(full.width, 1440);
    // Low frequencies: both at 40 x 30, blocks of 36 x 36 pixels of the full frame.
    const picture small = shrink(full, 40, 30);
    const picture designed = shrink(exact, 40, 30);
    const double low = difference(small, designed);
    double closest = 1e9;
    for (upscaling how : {nearest, bilinear, bicubic}) {
      closest = std::min(closest, difference(full, enlarge(exact, 1440, 1080, how)));
    }
    // Measured: low 0.4 .. 4.4, the closest enlargement 1.5 .. 10 (per channel value of 255).
    EXPECT_LT(low, 6.0);
    EXPECT_GT(closest, std::max(1.0, 1.5 * low)) << "low-frequency difference " << low;
  }
}

// A 16:9 frame's centre 1440 columns show what the 4:3 frame of the same moment shows.
TEST_F(renderframes, aWideFramesCentreIsTheFourByThreeFrame) {
  for (const moment& m : moments) {
    SCOPED_TRACE("scene " + std::to_string(m.scene));
    sceneset(m.scene);
    const picture square = frame(m, 1440, 1080);
    const picture wide = frame(m, 1920, 1080);
    ASSERT_EQ(wide.width, 1920);
    const double centre = difference(shrink(crop(wide, 240, 1440), 160, 120), shrink(square, 160, 120));
    // Measured: 0 .. 3 (scene 2's trails and glows differ most).
    EXPECT_LT(centre, 4.0);
  }
}

// What advanced once per frame follows show time: three frames at 70 a second end on the same
// picture as two at 35, for the jitter (a random number per 1/70 s begun) and the flow's phase.
TEST_F(renderframes, jitterAndFlowFollowShowTimeNotTheFrameRate) {
  for (const int32_t scene : {1, 3}) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    std::vector<picture> last;
    for (const int32_t rate : {70, 35}) {
      pcclockinit(pcclockvirtual);
      hostclose();
      hostopen(hostoptions{.offscreen = true, .framewidth = 480, .frameheight = 360, .slotrate = rate});
      hostonpresent(keeppresent);
      resetrandom();
      musicpos = scene == 1 ? 1 : 9;
      musicrow = 10;
      const capturedrun r = runcapturing([&] {
        if (!presentdirect) renderstart(480, 360);
        renderprepare(scene);
        renderscenebegin(scene);
        for (int32_t frame = 0; frame < (rate == 70 ? 3 : 2); frame++) sceneframe(scene);
      });
      ASSERT_FALSE(r.exited) << r.out;
      last.push_back(lastpresented);
    }
    ASSERT_EQ(last[0].width, 480);
    EXPECT_TRUE(last[0].rgb == last[1].rgb);
  }
}

// A fast-forward into scene 1 or 2 at the render size lands on the frames of playing through:
// scene 2 draws over its previous frame, so the skipped passes are drawn first, scene 1's at the
// scene change while its pictures are still held.
TEST_F(renderframes, aFastForwardLandsOnTheFramesOfPlayingThrough) {
  sceneset(2);
  constexpr int32_t scenes[] = {1, 1, 1, 2, 2, 2, 2};
  constexpr uint16_t rows[] = {5, 9, 20, 28, 31, 33, 40};
  constexpr size_t count = std::size(scenes);
  auto play = [&](uint64_t moment) {
    std::vector<std::vector<float>> shown;
    pcclockinit(pcclockvirtual);
    hostclose();
    hostopen(hostoptions{.offscreen = true, .framewidth = 480, .frameheight = 360});
    hostonpresent(keeppresent);
    resetrandom();
    fastforwardto(moment, 0);
    const capturedrun r = runcapturing([&] {
      if (!presentdirect) renderstart(480, 360);
      int32_t scene = 0;
      for (size_t i = 0; i < count; i++) {
        if (scenes[i] != scene) beginscene(scene = scenes[i]);
        if (i == 0) std::fill(renderpic(renderwork), renderpic(renderwork) + 480 * 360, 0x102030u);
        musicpos = 5;
        musicrow = rows[i];
        framecount = float(i * 3);
        lastpresented = {};
        sceneframe(scene);
        shown.push_back(lastpresented.rgb);
      }
    });
    EXPECT_FALSE(r.exited) << r.out;
    return shown;
  };
  const std::vector<std::vector<float>> through = play(0);
  for (size_t from = 1; from < count; from++) {
    SCOPED_TRACE("from frame " + std::to_string(from));
    const std::vector<std::vector<float>> jumped = play(pcrefreshstart(from) + 1);
    ASSERT_EQ(jumped.size(), count);
    EXPECT_TRUE(jumped[from - 1].empty());
    for (size_t i = from; i < count; i++) {
      ASSERT_FALSE(jumped[i].empty()) << "frame " << i;
      EXPECT_TRUE(jumped[i] == through[i]) << "frame " << i;
    }
  }
}

}  // namespace
