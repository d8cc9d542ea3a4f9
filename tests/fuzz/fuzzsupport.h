// fuzzsupport: what every fuzz target shares: its input as a real file, designed exits caught.
//
//   extern "C" int LLVMFuzzerInitialize(int*, char***) { fuzzstart(); return 0; }
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//     const char* path = fuzzfile("input.32d", data, size);
//     fuzzguard([&] { readobjfile(path); });       // a pcexit inside is a designed end, not a find
//     resetstore3d();
//     return 0;
//   }
//
// The readers open files by name, so each input is written to a file in a private folder on a
// memory file system (/dev/shm, else the temporary folder) and the reader's real path runs on it.
// fuzzstart() makes that folder, installs the throwing exit hook and sends standard output (the
// readers' messages) to /dev/null unless NORDLYS_FUZZ_VERBOSE is set. Every target is built two
// ways: with libFuzzer (clang, -DNORDLYS_FUZZ=ON) and as a replayer that runs the target once per
// file named on its command line (the regression inputs, under the ordinary test suite).
// Not thread-safe: one input at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "pc/pcexit.h"

void fuzzstart();

// Writes the bytes to the named file in the private folder and returns its path (valid until the
// next call with the same name). Ends the process when the file cannot be written: that is the
// machine's fault, not the input's.
const char* fuzzfile(const char* name, std::span<const uint8_t> bytes);
const char* fuzzfile(const char* name, const uint8_t* data, size_t size);

// The private folder (no trailing slash).
const std::string& fuzzfolder();

// Runs fn; a pcexit inside it (the designed fatal path) returns its status, a normal return -1.
template <typename F>
int fuzzguard(F&& fn) {
  try {
    fn();
  } catch (const pcexitcall& call) {
    return call.status;
  }
  return -1;
}

// Bytes taken one at a time from the front of an input, 0 once it is used up: for the few
// choices a target makes besides the file itself.
struct fuzzbytes {
  const uint8_t* data;
  size_t size;
  uint8_t take() {
    if (size == 0) return 0;
    size -= 1;
    return *data++;
  }
};
