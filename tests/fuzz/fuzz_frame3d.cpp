// fuzz_frame3d: a whole 3D frame from a fuzzed object set and track: read, normals, transform,
// near clipping, culling, sort, faces and flares drawn at 320 x 200.
//
// Input layout: two control bytes, then the object file, then the track file from the last
// "TJA-File." in the input on (no track when there is none). Control byte 0: bits 0..2 and 3..5
// pick two drawing modes from the table below (objects take them in turn), bit 6 the last scene's
// settings (loadscale 5, nearz 200) instead of the first's (3, 100), bit 7 a render list of 64
// points, 64 faces and 4 entries instead of the demo's 40000, 40000, 260. Control byte 1: bit 0
// draws without textures, bit 1 without lens images, bit 2 with both windings (drawback 1).
// Frames 0, the middle and the last of the track are drawn over one another into a frame with
// the demo's 1024 bytes of slack, allocated to that size so that a write past it shows.
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/frame3d.h"
#include "engine/normals.h"
#include "engine/objfile.h"
#include "engine/store.h"
#include "engine/trackfile.h"
#include "fx/tables.h"
#include "tests/fuzz/fuzzsupport.h"
#include "video/vmode.h"

namespace {

// The object modes addobj3d serves, and 0 for one it does not (its faces draw nothing). Mode 9 is
// the lights' own, made by addlight3d, never an object's.
constexpr std::array<uint8_t, 8> modetable = {drawmodeenv,  drawmodetex,  drawmodeshade, drawmodeglass,
                                              drawmodefill, drawmodedots, 0,             drawmodeshade};
constexpr size_t slackwords = 1024 / 4;

std::vector<uint32_t> target(320 * 200 + slackwords);
std::vector<uint32_t> textures[3];
std::vector<uint32_t> glow, lens1, lens2;

// A texture with every byte of its texels in use: channel ramps and a fourth byte.
void filltexture(std::vector<uint32_t>& tex, uint32_t seed) {
  tex.resize(256 * 256);
  for (uint32_t i = 0; i < tex.size(); i++) tex[i] = (i * 2654435761u + seed) ^ (i << 8);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzstart();
  maketables();
  xres = 320;
  yres = 200;
  for (int i = 0; i < 3; i++) filltexture(textures[i], 17u * i + 1u);
  filltexture(glow, 99);
  filltexture(lens1, 5);
  filltexture(lens2, 7);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzbytes input{data, size};
  const uint8_t control0 = input.take();
  const uint8_t control1 = input.take();
  std::string_view rest(reinterpret_cast<const char*>(input.data), input.size);
  const size_t split = rest.rfind("TJA-File.");
  const size_t objectbytes = split == std::string_view::npos ? rest.size() : split;
  const char* objectpath = fuzzfile("input.32d", input.data, objectbytes);
  const char* trackpath =
      split == std::string_view::npos ? nullptr : fuzzfile("input.tja", input.data + split, rest.size() - split);

  const bool lastscene = control0 & 0x40;
  const bool tinylist = control0 & 0x80;
  const std::array<uint8_t, 2> modes = {modetable[control0 & 7], modetable[(control0 >> 3) & 7]};
  const std::array<texture3d, 3> texs = {textures[0].data(), textures[1].data(), textures[2].data()};
  std::span<const texture3d> usetexs = texs;
  if (control1 & 1) usetexs = {};

  // The list is made again only when the input asks for the other size (a run keeps its list).
  static int listkind = -1;
  if (listkind != int(tinylist)) {
    freelist3d();
    listkind = tinylist;
  }
  if (tinylist) {
    initlist3d(64, 64, 4);
  } else {
    initlist3d(40000, 40000, 260);
  }
  loadscale = lastscene ? 5.0f : 3.0f;
  nearz = lastscene ? 200.0f : 100.0f;
  focal = 0.74f;
  zoffset = 0.0f;
  drawback = control1 & 4 ? 1 : 0;
  if (!(control1 & 2)) {
    lenstex1 = lens1.data();
    lenstex2 = lens2.data();
  }
  std::memset(target.data(), 0, target.size() * sizeof target[0]);
  fuzzguard([&] {
    readobjfile(objectpath);
    int n = 0;
    if (trackpath) n = readtjafile(trackpath);
    for (int i = 0; i < numobjs; i++) calcnormals(i);
    for (int i = 1; i < numobjs; i += 2) objtab[i].altmode = 1;
    for (int f : {0, n / 2, n - 1}) drawframe3d(target.data(), f, modes, usetexs, glow.data());
  });
  resetscene3d();
  return 0;
}
