// scenefixture: the demo's buffers, tables and engine list on an offscreen 320 x 200 x 32 display,
// with what was presented recorded, for tests of single scene frames.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/assets.h"
#include "demo/entry.h"
#include "demo/script.h"
#include "engine/store.h"
#include "fx/tables.h"
#include "tests/demo/demofiles.h"
#include "tests/support/pcfixture.h"
#include "tests/support/runcapture.h"
#include "video/video.h"
#include "video/vmode.h"

// Every picture presented since the last clear, as 0x00RRGGBB pixels of the display.
struct presentrecord {
  std::vector<std::vector<uint32_t>> pictures;
};
inline presentrecord presented;

inline void recordpresent(const uint32_t* rgb, int32_t width, int32_t height, uint64_t) {
  presented.pictures.emplace_back(rgb, rgb + size_t(width) * size_t(height));
}

inline void fillframe(uint32_t* frame, uint32_t value, int32_t count = 64000) {
  std::fill(frame, frame + count, value);
}

class scenefixture : public pcfixture {
 protected:
  void SetUp() override {
    pcfixture::SetUp();
    resetstore3d();
    resetdemo();
    const std::string cfg = testfolder() + "/vmode.cfg";
    ASSERT_TRUE(writefilebytes(cfg, vmodebytes({})));
    const capturedrun setup = runcapturing([&] { initvideo(cfg.c_str()); });
    ASSERT_FALSE(setup.exited) << setup.out;
    createmapbuffers();
    createpicturebuffers();
    createframes();
    makesinetab();
    maketables();
    initlist3d(40000, 40000, 260);
    presented.pictures.clear();
    hostonpresent(recordpresent);
  }
  void TearDown() override {
    hostonpresent(nullptr);
    closevideo();
    freeassets();
    resetstore3d();
    musicpos = 0;
    musicrow = 0;
    framecount = 0.0f;
    pcfixture::TearDown();
  }
  static void at(uint16_t p, uint16_t r) {
    musicpos = p;
    musicrow = r;
  }
};
