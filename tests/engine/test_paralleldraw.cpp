// Tests that the 3D frame drawn in row bands by the worker pool is the frame of one thread, byte
// for byte: the demo's four object sets, every drawing mode and a mix of them, lights hidden and
// seen, at the show's 320 x 200 and at 3840 x 2160 (there with a 1024-texel texture as well).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/frame3d.h"
#include "engine/normals.h"
#include "engine/objfile.h"
#include "engine/showsetup.h"
#include "engine/store.h"
#include "engine/trackfile.h"
#include "fx/tables.h"
#include "host/workers.h"
#include "tests/engine/enginefixture.h"
#include "video/vmode.h"

namespace {

// A patterned texture of size x size, distinct per seed, with a top byte; and a round glow.
std::vector<uint32_t> pattern(int32_t size, uint32_t seed) {
  std::vector<uint32_t> tex(static_cast<size_t>(size) * size);
  for (int32_t r = 0; r < size; r++)
    for (int32_t c = 0; c < size; c++) {
      const uint32_t h = (uint32_t(r) * 2654435761u) ^ (uint32_t(c) * 40503u + seed * 977u);
      tex[size_t(r) * size + c] = (h & 0x00FFFFFFu) | ((seed & 3u) << 24);
    }
  return tex;
}
std::vector<uint32_t> glow() {
  std::vector<uint32_t> tex(256 * 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      const int d2 = (x - 128) * (x - 128) + (y - 128) * (y - 128);
      const uint32_t g = d2 < 120 * 120 ? uint32_t(180 - d2 * 180 / (120 * 120)) : 0u;
      tex[size_t(y) * 256 + x] = g | (g << 8) | (g << 16);
    }
  return tex;
}

struct paralleldraw : engine3dtest {
  void TearDown() override {
    stopworkers();
    engine3dtest::TearDown();
  }
  struct framesize {
    int32_t w, h, texels;
  };
  void comparethreadcounts(const std::vector<std::string>& setnames, const std::vector<framesize>& sizes);
};

void paralleldraw::comparethreadcounts(const std::vector<std::string>& setnames,
                                       const std::vector<framesize>& sizes) {
  maketables();
  const std::vector<uint32_t> flare = glow();
  const struct {
    const char* name;
    std::vector<uint8_t> modes;
  } modelists[] = {{"env", {drawmodeenv}},     {"textured", {drawmodetex}},
                   {"shaded", {drawmodeshade}}, {"glass", {drawmodeglass}},
                   {"dots", {drawmodedots}},    {"mixed", {drawmodeshade, drawmodeglass, drawmodetex, drawmodeenv}}};
  const int32_t threadcounts[] = {2, 7, 16};

  for (const showobjset& set : showobjsets) {
    const std::string name = std::string(set.objfile).substr(0, std::string(set.objfile).find('.'));
    if (std::find(setnames.begin(), setnames.end(), name) == setnames.end()) continue;
    resetstore3d();
    initlist3d(showmaxfaces, showmaxpoints, showmaxdraws);
    lenstex1 = flare.data();
    lenstex2 = flare.data();
    loadscale = set.loadscale;
    nearz = set.nearz;
    focal = showfocal;
    zoffset = showzoffset;
    readobjfile((std::string("data/") + set.objfile).c_str());
    const int32_t frames = readtjafile((std::string("data/") + set.trackfile).c_str());
    ASSERT_GT(numobjs, 0) << name;
    for (int i = 0; i < numobjs; i++) calcnormals(i);
    for (const auto& size : sizes) {
      xres = size.w;
      yres = size.h;
      ASSERT_TRUE(settexturesize3d(size.texels));
      const std::vector<uint32_t> t0 = pattern(size.texels, 1), t1 = pattern(size.texels, 2);
      const texture3d textures[] = {t0.data(), t1.data()};
      // A background that is not black, so that mode 10 averages with something.
      std::vector<uint32_t> background(static_cast<size_t>(xres) * yres);
      for (size_t i = 0; i < background.size(); i++) background[i] = static_cast<uint32_t>(i * 2246822519u) & 0x00FFFFFFu;
      for (const auto& list : modelists) {
        // Two moments of the flight, the later one in the middle of the track.
        for (const int32_t frame : {frames / 3, frames / 2 + 7}) {
          if (size.w > 320 && frame != frames / 3) continue;  // one moment is enough at 4K
          if (size.texels != 256 && list.modes.size() == 1) continue;  // the mix has every textured mode
          startworkers(1);
          std::vector<uint32_t> one = background;
          drawframe3d(one.data(), frame, list.modes, textures, flare.data());
          const int32_t faces = numfaces;
          for (const int32_t threads : threadcounts) {
            startworkers(threads);
            std::vector<uint32_t> many = background;
            drawframe3d(many.data(), frame, list.modes, textures, flare.data());
            ASSERT_EQ(numfaces, faces);
            ASSERT_TRUE(std::memcmp(one.data(), many.data(), one.size() * 4) == 0)
                << name << " " << list.name << " " << xres << "x" << yres << " texels " << size.texels
                << " frame " << frame << " threads " << threads;
          }
          EXPECT_NE(one, background) << name << " " << list.name << ": the frame drew something";
        }
      }
    }
  }
}

TEST_F(paralleldraw, theShowsSizeGivesTheBytesOfOneThreadAtEveryThreadCount) {
  comparethreadcounts({"bally", "yo", "str", "yoman"}, {{320, 200, 256}});
}

TEST_F(paralleldraw, fourKGivesTheBytesOfOneThreadAtEveryThreadCount) {
  comparethreadcounts({"bally", "yoman"}, {{3840, 2160, 256}, {3840, 2160, 1024}});
}

// The frame that clears its rows band by band is the frame cleared first and then drawn over,
// lights' marks and glass included, at any thread count; with nothing to draw it is still cleared.
TEST_F(paralleldraw, clearingBandByBandGivesTheBytesOfAClearedFrameDrawnOver) {
  maketables();
  const std::vector<uint32_t> flare = glow();
  const struct {
    const char* set;
    int32_t w, h;
    std::vector<uint8_t> modes;
  } cases[] = {{"yoman", 320, 200, {drawmodetex}},
               {"bally", 320, 200, {drawmodeshade, drawmodeglass}},
               {"str", 1919, 1080, {drawmodeglass}},
               {"yo", 3840, 2160, {drawmodetex, drawmodeenv}}};
  for (const auto& c : cases) {
    const showobjset* set = nullptr;
    for (const showobjset& s : showobjsets) {
      if (std::string(s.objfile) == std::string(c.set) + ".32d") set = &s;
    }
    ASSERT_NE(set, nullptr) << c.set;
    resetstore3d();
    initlist3d(showmaxfaces, showmaxpoints, showmaxdraws);
    lenstex1 = lenstex2 = flare.data();
    loadscale = set->loadscale;
    nearz = set->nearz;
    focal = showfocal;
    zoffset = showzoffset;
    readobjfile((std::string("data/") + set->objfile).c_str());
    const int32_t frame = readtjafile((std::string("data/") + set->trackfile).c_str()) / 2;
    for (int i = 0; i < numobjs; i++) calcnormals(i);
    xres = c.w;
    yres = c.h;
    ASSERT_TRUE(settexturesize3d(256));
    const std::vector<uint32_t> t0 = pattern(256, 1), t1 = pattern(256, 2);
    const texture3d textures[] = {t0.data(), t1.data()};
    std::vector<uint32_t> background(size_t(xres) * yres);
    for (size_t i = 0; i < background.size(); i++) background[i] = uint32_t(i * 2246822519u);
    startworkers(1);
    std::vector<uint32_t> cleared(background.size(), 0);
    drawframe3d(cleared.data(), frame, c.modes, textures, flare.data());
    ASSERT_TRUE(std::any_of(cleared.begin(), cleared.end(), [](uint32_t p) { return p != 0; })) << c.set;
    for (const int32_t threads : {1, 3, 16}) {
      startworkers(threads);
      std::vector<uint32_t> inbands = background;
      drawframe3d(inbands.data(), frame, c.modes, textures, flare.data(), true);
      ASSERT_TRUE(std::memcmp(cleared.data(), inbands.data(), cleared.size() * 4) == 0)
          << c.set << " " << xres << "x" << yres << " threads " << threads;
    }
  }
  // Nothing loaded: no faces to draw, and the frame is black all the same.
  resetstore3d();
  initlist3d(showmaxfaces, showmaxpoints, showmaxdraws);
  for (const int32_t threads : {1, 16}) {
    startworkers(threads);
    std::vector<uint32_t> empty(size_t(xres) * yres, 0x00123456u);
    drawframe3d(empty.data(), 0, {}, {}, flare.data(), true);
    EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](uint32_t p) { return p == 0; })) << "threads " << threads;
  }
}

}  // namespace
