// replay: runs a fuzz target without libFuzzer, once per input file, for the ordinary test suite.
//
//   fuzzreplay_bmp tests/fuzz/regressions/bmp seeds/bmp/one.bmp ...
// A folder runs every file in it, in name order. Each input runs in this process the way libFuzzer
// would run it, so a fault shows under the sanitizers of the build. Exit status 0 when every input
// ran (a designed fatal exit inside the target is a normal run), 1 when an input cannot be read.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static bool replayfile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
  // A copy of exactly the input's size, as libFuzzer hands it, so a read past the end shows.
  std::vector<uint8_t> exact(bytes);
  LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
  return true;
}

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  int runs = 0;
  bool ok = true;
  for (int i = 1; i < argc; i++) {
    std::filesystem::path arg = argv[i];
    std::error_code error;
    if (std::filesystem::is_directory(arg, error)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(arg, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      for (const auto& file : files) {
        ok = replayfile(file) && ok;
        runs++;
      }
    } else {
      ok = replayfile(arg) && ok;
      runs++;
    }
  }
  std::fprintf(stderr, "replay: %d inputs\n", runs);
  return ok ? 0 : 1;
}
