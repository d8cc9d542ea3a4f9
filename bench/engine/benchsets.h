// benchsets: the show's object sets for the engine benchmarks, read from the forge's asset set
// (data/ under the folder the benchmark runs in, normally build/; NORDLYS_DATA names another),
// with the show's settings and two patterned textures.
//
//   benchset& s = loadbenchset(0);   // bally; 1 yo, 2 str, 3 yoman; numobjs, tracktab[0] filled
//   drawframe3d(frame, f, modes, s.textures(), s.glow.data());
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/normals.h"
#include "engine/objfile.h"
#include "engine/showsetup.h"
#include "engine/store.h"
#include "engine/trackfile.h"
#include "fx/tables.h"

struct benchset {
  int32_t index = -1;
  int32_t frames = 0;
  std::vector<uint32_t> tex[2], glow;
  texture3d list[2] = {};
  std::span<const texture3d> textures() const { return std::span<const texture3d>(list, 2); }
};

inline std::string benchdatafile(const char* name) {
  const char* dir = std::getenv("NORDLYS_DATA");
  return std::string(dir && *dir ? dir : "data") + "/" + name;
}

// The set's files are read once per switch; false (and a line on stderr) when they are missing.
inline bool loadbenchset(int32_t index, benchset& s) {
  if (s.index == index) return true;
  resetstore3d();
  maketables();
  initlist3d(showmaxfaces, showmaxpoints, showmaxdraws);
  focal = showfocal;
  zoffset = showzoffset;
  const showobjset& set = showobjsets[index];
  loadscale = set.loadscale;
  nearz = set.nearz;
  const std::string obj = benchdatafile(set.objfile), track = benchdatafile(set.trackfile);
  if (std::FILE* f = std::fopen(obj.c_str(), "rb")) {
    std::fclose(f);
  } else {
    std::fprintf(stderr, "%s is missing: run from build/ (or set NORDLYS_DATA)\n", obj.c_str());
    return false;
  }
  readobjfile(obj.c_str());
  s.frames = readtjafile(track.c_str());
  for (int32_t i = 0; i < numobjs; i++) calcnormals(i);
  for (int k = 0; k < 2; k++) {
    s.tex[k].resize(256 * 256);
    for (uint32_t i = 0; i < 256 * 256; i++)
      s.tex[k][i] = (((i >> 3) ^ (i >> 11)) & 1) ? 0x00C8D0E0u >> k : 0x00284060u << k;
    s.list[k] = s.tex[k].data();
  }
  s.glow.assign(256 * 256, 0);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      const int d2 = (x - 128) * (x - 128) + (y - 128) * (y - 128);
      const uint32_t g = d2 < 110 * 110 ? uint32_t(200 - d2 * 200 / (110 * 110)) : 0u;
      s.glow[size_t(y) * 256 + x] = g | (g << 8) | (g << 16);
    }
  lenstex1 = s.glow.data();
  lenstex2 = s.glow.data();
  s.index = index;
  return true;
}
