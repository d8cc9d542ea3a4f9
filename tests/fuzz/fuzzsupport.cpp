// fuzzsupport: the private input folder, the exit hook and the quiet standard output.
#include "tests/fuzz/fuzzsupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// Empty until fuzzstart() picks a path, which is how a repeated fuzzstart() knows to return at
// once.
std::string folder;

// The folder goes when the process ends normally; a crash leaves it for the reproducer to see.
void removefolder() {
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

}  // namespace

void fuzzstart() {
  if (!folder.empty()) return;
  std::error_code error;
  std::filesystem::path base = "/dev/shm";
  if (!std::filesystem::is_directory(base, error)) base = std::filesystem::temp_directory_path();
  // The process id keeps targets running at the same time out of each other's folders.
  folder = (base / ("nordlys-fuzz-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "fuzz: cannot make the input folder %s: %s\n", folder.c_str(),
                 error.message().c_str());
    std::exit(2);
  }
  std::atexit(removefolder);
  setpcexithook(pcexitthrow);
  if (!std::getenv("NORDLYS_FUZZ_VERBOSE")) {
    if (!std::freopen("/dev/null", "w", stdout)) std::fprintf(stderr, "fuzz: stdout stays open\n");
  }
}

const std::string& fuzzfolder() { return folder; }

const char* fuzzfile(const char* name, std::span<const uint8_t> bytes) {
  // Map nodes stay put as other names are added, so a returned pointer outlives calls for
  // different files.
  static std::map<std::string, std::string> paths;
  std::string& path = paths[name];
  if (path.empty()) path = folder + "/" + name;
  // "wb" truncates, so a 10-byte input after a 50-byte one leaves no stale tail.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file != nullptr;
  if (file) {
    // An empty span may hold a null pointer, so fwrite is skipped and an empty file counts as
    // written.
    if (!bytes.empty()) written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the expression so it runs even after a short write; buffered bytes can
    // still fail to reach the file here.
    written = std::fclose(file) == 0 && written;
  }
  if (!written) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    std::exit(2);
  }
  return path.c_str();
}

const char* fuzzfile(const char* name, const uint8_t* data, size_t size) {
  return fuzzfile(name, std::span<const uint8_t>(data, size));
}
