// fuzz_trkfile: readtrkfile, the older track format, with 0 to 3 objects loaded before it.
//
// Its records carry one byte per loaded object, so the input's first byte (mod 4) picks how many
// objects a small scene read first holds; the rest of the input is the track file.
#include <array>
#include <string>

#include "engine/objfile.h"
#include "engine/store.h"
#include "engine/trackfile.h"
#include "forge/lib/objwriter.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

std::array<std::string, 4> scenes;  // scene k holds k one-triangle objects

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzstart();
  const objpoint points[3] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}};
  const objface faces[1] = {{0, 1, 2}};
  for (int k = 0; k < 4; k++) {
    forgebytes file;
    putobjsignature(file);
    for (int i = 0; i < k; i++) putobject(file, "tri", points, faces, 1);
    std::string name = "scene" + std::to_string(k) + ".32d";
    scenes[k] = fuzzfile(name.c_str(), file);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzbytes input{data, size};
  const int objects = input.take() % 4;
  const char* path = fuzzfile("input.trk", input.data, input.size);
  fuzzguard([&] {
    readobjfile(scenes[objects].c_str());
    readtrkfile(path);
  });
  resetstore3d();
  return 0;
}
