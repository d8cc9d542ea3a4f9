// demofiles: a small complete asset set for the demo's tests, written into a folder.
//
//   writedemofiles(folder, {});                    // every file the demo reads, tiny and fast
//   writedemofiles(folder, {.shortorders = 2});    // absf.xm loops over 2 orders: scene 1 never ends
//
// Pictures are flat colours of their designed sizes (picturecolour(name) tells which), written
// with a declared size of header + pixels + 2 as the forge writes them. The objects are one
// tetrahedron per object with one light; tracks run 40 frames. The modules play 4-row patterns at
// speed 1, tempo 255 (39 ms an order position), with order lists long enough for every scene.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forge/lib/objwriter.h"
#include "forge/lib/trackwriter.h"
#include "forge/lib/xmwriter.h"
#include "tests/support/runcapture.h"

struct demofilesetup {
  int32_t shortorders = 0;    // > 0: absf.xm has only this many order positions
  int32_t vmodemode = 0x120;  // vmode.cfg: a VESA 320 x 200 x 32 mode, shown pixel for pixel
  int32_t vmodewidth = 320;
  int32_t vmodeheight = 200;
  int32_t vmodebpp = 32;
  uint8_t vmodedoubling = 0;
};

struct demopicture {
  const char* name;
  int32_t w, h;
};

// Every BMP the demo reads, with its size.
inline constexpr demopicture demopictures[] = {
    {"lava.bmp", 256, 256},    {"caltex5.bmp", 256, 256}, {"caltex2.bmp", 256, 256},
    {"metal1.bmp", 256, 256},  {"blured.bmp", 256, 256},  {"nogsf.bmp", 256, 256},
    {"flare2.bmp", 256, 256},  {"flare32.bmp", 256, 256}, {"flare.bmp", 256, 256},
    {"anus.bmp", 320, 240},    {"voxlh.bmp", 256, 256},   {"sos4.bmp", 320, 200},
    {"dekor.bmp", 320, 200},   {"quis.bmp", 320, 200},    {"allah.bmp", 320, 200},
    {"jen1.bmp", 320, 240},    {"balle.bmp", 320, 200},   {"balle3f.bmp", 320, 200},
    {"balle4.bmp", 320, 200},  {"love1.bmp", 320, 200},   {"love2.bmp", 320, 200},
    {"love3.bmp", 320, 200},   {"lava2.bmp", 256, 256},   {"nogsf32.bmp", 320, 240},
    {"grimmy.bmp", 320, 240},  {"jen2.bmp", 320, 240},    {"jen3.bmp", 320, 240},
    {"bah.bmp", 256, 256},     {"dhcp1.bmp", 320, 200},   {"dhcp2.bmp", 320, 200},
};

// A colour of its own for each picture, every channel at least 16.
inline uint32_t picturecolour(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ uint8_t(c)) * 16777619u;
  return 0x101010u | (hash & 0xE0E0E0u);
}

inline std::string bmpbytes(int32_t w, int32_t h, uint32_t colour) {
  const uint32_t pixelbytes = uint32_t(w * h * 3);
  std::string out;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) out.push_back(char(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { out.push_back(char(v)); out.push_back(char(v >> 8)); };
  out += "BM";
  put32(54 + pixelbytes + 2);
  put32(0);
  put32(54);
  put32(40);
  put32(uint32_t(w));
  put32(uint32_t(h));
  put16(1);
  put16(24);
  put32(0);
  put32(pixelbytes);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  for (uint32_t i = 0; i < uint32_t(w * h); i++) {
    out.push_back(char(colour));
    out.push_back(char(colour >> 8));
    out.push_back(char(colour >> 16));
  }
  out += std::string(2, '\0');
  return out;
}

inline bool writeobjectset(const std::string& folder, const char* objname, const char* trackname,
                           int32_t objects) {
  forgebytes obj;
  putobjsignature(obj);
  putobjcamera(obj, "cam");
  const objpoint points[4] = {
      {0, 0, 40, 0, 0}, {-40, -30, -20, 255, 0}, {40, -30, -20, 0, 255}, {0, 40, -20, 255, 255}};
  const objface faces[4] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
  for (int32_t i = 0; i < objects; i++) {
    objpoint moved[4];
    for (int k = 0; k < 4; k++) {
      moved[k] = points[k];
      moved[k].x += float(i * 90 - 135);
    }
    putobject(obj, "tetra", moved, faces, 1);
  }
  putobjlight(obj, "lamp", 0, 0, 80, 0);
  std::vector<trackframe> frames;
  for (int32_t f = 0; f < 40; f++) {
    frames.push_back({float(f * 4 - 80), -600.0f, 60.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  }
  forgebytes track;
  puttjafile(track, int32_t(frames.size()), frames);
  return savebytes((folder + "/" + objname).c_str(), obj) &&
         savebytes((folder + "/" + trackname).c_str(), track);
}

inline bool writemodule(const std::string& folder, const char* name, int32_t orders) {
  xmmodule song;
  song.name = name;
  song.channels = 2;
  song.speed = 1;
  song.tempo = 255;
  song.restart = 0;
  for (int32_t i = 0; i < orders; i++) song.orders.push_back(0);
  xmpattern& p = song.patterns.emplace_back(xmblankpattern(4, song.channels));
  xmcell(p, song.channels, 0, 0) = {xmnote(4, 0), 1, 0x30, 0, 0};
  xminstrument& tone = song.instruments.emplace_back();
  xmsample& s = tone.samples.emplace_back();
  for (int i = 0; i < 64; i++) s.pcm8.push_back(int8_t(i < 32 ? 40 : -40));
  s.looptype = xmloopforward;
  s.looplength = 64;
  return writexm((folder + "/" + name).c_str(), song);
}

inline std::string vmodebytes(const demofilesetup& setup) {
  std::string out;
  auto put32 = [&](int32_t v) { for (int i = 0; i < 4; i++) out.push_back(char(uint32_t(v) >> (8 * i))); };
  put32(setup.vmodemode);
  put32(setup.vmodewidth);
  put32(setup.vmodeheight);
  put32(setup.vmodebpp);
  out.push_back(char(setup.vmodedoubling));
  return out;
}

// Writes the whole set; false when any file could not be written.
inline bool writedemofiles(const std::string& folder, const demofilesetup& setup) {
  bool ok = true;
  for (const demopicture& pic : demopictures) {
    ok &= writefilebytes(folder + "/" + pic.name, bmpbytes(pic.w, pic.h, picturecolour(pic.name)));
  }
  std::string hei(64000, '\0'), yo(64000, '\0');
  for (int i = 0; i < 64000; i++) {
    hei[i] = char((i % 320) * 255 / 319);
    yo[i] = char((i / 320) * 255 / 199);
  }
  ok &= writefilebytes(folder + "/cpix.hei", hei);
  ok &= writefilebytes(folder + "/cpix.yo", yo);
  ok &= writeobjectset(folder, "bally.32d", "bally.tja", 4);
  ok &= writeobjectset(folder, "yo.32d", "yo.tja", 2);
  ok &= writeobjectset(folder, "str.32d", "str.tja", 3);
  ok &= writeobjectset(folder, "yoman.32d", "yoman.tja", 1);
  ok &= writemodule(folder, "absf.xm", setup.shortorders > 0 ? setup.shortorders : 20);
  ok &= writemodule(folder, "absf2.xm", 18);
  ok &= writemodule(folder, "fight.xm", 4);
  ok &= writefilebytes(folder + "/vmode.cfg", vmodebytes(setup));
  return ok;
}
