// pcfixture: a test fixture that gives each test a powered-on emulated PC on the virtual clock,
// offscreen, with no present hook and the real exit restored afterwards.
//
//   class MyTest : public pcfixture {};
//   TEST_F(MyTest, ...) { ... }
#pragma once
#include <gtest/gtest.h>

#include "pc/clock.h"
#include "host/host.h"
#include "host/machine.h"
#include "pc/pcexit.h"

class pcfixture : public testing::Test {
 protected:
  void SetUp() override {
    pcclockinit(pcclockvirtual);
    hostclose();
    hostopen(hostoptions{.offscreen = true});
    hostonpresent(nullptr);
    pcreset();
  }
  void TearDown() override {
    hostonpresent(nullptr);
    setpcexithook(nullptr);
  }
};
