// assets: the forge's whole output: the table of pictures, the raw maps, the object sets and
// vmode.cfg, and the writer that puts them into a data folder.
//
//   if (!writevisuals("build/data")) return 1;   // everything but the soundtrack
//
// The table lists the 30 pictures in the order the demo first reads them, with the size the demo
// reads each one at. writevisuals makes every file in memory and writes it; the bytes depend on
// nothing but this code (no time, no randomness beyond the forge's seeded generator).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "forge/gen/canvas.h"

struct pictureasset {
  const char* name;  // file name, e.g. "metal1.bmp"
  int w, h;          // 256 x 256, 320 x 200 or 320 x 240
  canvas (*make)();
};

constexpr int numpictures = 30;
std::span<const pictureasset> pictureassets();

// The default video configuration: VESA mode 0x120, 320 x 200, 32 bits, no doubling (17 bytes).
std::vector<uint8_t> vmodecfgbytes();

// Makes and writes every picture, both raw maps, the four object sets and vmode.cfg into dir
// (created if missing). False, after a line on stderr, when a file cannot be written.
bool writevisuals(const std::string& dir);
