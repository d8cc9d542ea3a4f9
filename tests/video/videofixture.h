// videofixture: a powered-on emulated PC and the video mode variables at their initial values,
// plus helpers to write vmode.cfg files and to look at display memory.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "host/machine.h"
#include "tests/support/pcfixture.h"
#include "tests/support/runcapture.h"
#include "video/vmode.h"

class videofixture : public pcfixture {
 protected:
  void SetUp() override {
    pcfixture::SetUp();
    resetvmode();
    folder = testfolder();
  }
  void TearDown() override {
    resetvmode();
    pcfixture::TearDown();
  }
  // The 17 bytes of a vmode.cfg, cut to length bytes.
  std::string writecfg(int32_t m, int32_t w, int32_t h, int32_t depth, uint8_t doubling, size_t length = 17) {
    char bytes[17];
    std::memcpy(bytes, &m, 4);
    std::memcpy(bytes + 4, &w, 4);
    std::memcpy(bytes + 8, &h, 4);
    std::memcpy(bytes + 12, &depth, 4);
    bytes[16] = char(doubling);
    std::string path = folder + "/vmode.cfg";
    writefilebytes(path, std::string_view(bytes, length));
    return path;
  }
  std::string folder;
};
