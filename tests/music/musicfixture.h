// musicfixture: the music tests' shared fixture and small written modules.
//
// The fixture gives each test a powered-on PC on the virtual clock, the timer chip reset, the
// player started with the silent output selected, and a fresh folder for module files.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "forge/lib/xmwriter.h"
#include "music/music.h"
#include "pc/clock.h"
#include "host/hostaudio.h"
#include "pc/timer.h"
#include "tests/support/pcfixture.h"
#include "tests/support/runcapture.h"

class musicfixture : public pcfixture {
 protected:
  void SetUp() override {
    pcfixture::SetUp();
    hostaudioallowdevice(false);
    pctimerstart();
    pctimerreset();
    initsound();
    detectsound();
    framecount = 0.0f;
    folder = testfolder();
  }
  void TearDown() override {
    initsound();  // stops and frees everything
    pctimerreset();
    pcfixture::TearDown();
  }
  // Writes the module into the test folder and loads it; fails the test when it does not load.
  modulehandle load(const xmmodule& m, const std::string& name = "m.xm") {
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(writexm(path.c_str(), m));
    modulehandle h = loadmodule(path.c_str());
    EXPECT_NE(h, nullptr) << "musicerror " << musicerror.load();
    return h;
  }
  std::string folder;
};

// A module of the given pattern sizes, one channel pair, one instrument with a looped 8-bit
// square wave, a note at the start of every pattern.
inline xmmodule smallmodule(std::initializer_list<uint16_t> rows, std::initializer_list<uint8_t> orders,
                            uint16_t speed = 6, uint16_t tempo = 125) {
  xmmodule m;
  m.name = "test";
  m.channels = 2;
  m.speed = speed;
  m.tempo = tempo;
  m.orders = orders;
  for (uint16_t r : rows) {
    xmpattern& p = m.patterns.emplace_back(xmblankpattern(r, m.channels));
    xmcell(p, m.channels, 0, 0) = {xmnote(4, 0), 1, 0, 0, 0};
  }
  xminstrument& in = m.instruments.emplace_back();
  in.name = "square";
  xmsample& s = in.samples.emplace_back();
  for (int i = 0; i < 64; ++i) s.pcm8.push_back(i < 32 ? 40 : -40);
  s.looptype = xmloopforward;
  s.looplength = 64;
  return m;
}

// The first clock tick at which absolute frame a has been heard (its time has begun).
inline uint64_t heardtime(uint64_t frame) { return frame * pcclockrate / hostaudiorate + 1; }
