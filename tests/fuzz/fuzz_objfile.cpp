// fuzz_objfile: readobjfile on any file, then calcnormals for every object it loaded.
//
// The scale is the demo's (3.0); the store is reset after every input so that runs stay
// independent and nothing a designed fatal exit left allocated counts as a leak.
#include "engine/normals.h"
#include "engine/objfile.h"
#include "engine/store.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzstart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzzfile("input.32d", data, size);
  loadscale = 3.0f;
  fuzzguard([&] {
    readobjfile(path);
    for (int i = 0; i < numobjs; i++) calcnormals(i);
  });
  resetstore3d();
  return 0;
}
