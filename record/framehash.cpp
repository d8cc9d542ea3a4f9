// framehash: FNV-1a over frames and the sound file, written as text lines.
#include "record/framehash.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t fnvprime = 0x100000001b3ull;

bool fail(hashfile& h, const std::string& path) {
  if (!h.failed) std::fprintf(stderr, "nordlys: cannot write %s (%s)\n", path.c_str(), std::strerror(errno));
  h.failed = true;
  return false;
}

}  // namespace

uint64_t hashbytes(const void* data, size_t bytes, uint64_t seed) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t h = seed;
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    h = (h ^ word) * fnvprime;
  }
  for (; i < bytes; i++) h = (h ^ p[i]) * fnvprime;
  return h;
}

bool hashopen(hashfile& h, const std::string& path) {
  h = {};
  h.path = path;
  h.file = std::fopen(path.c_str(), "w");
  return h.file ? true : fail(h, path);
}

void hashframe(hashfile& h, int64_t frame, const uint32_t* pixels, size_t count) {
  if (!h.file) return;
  const uint64_t v = hashbytes(pixels, count * 4);
  if (std::fprintf(h.file, "frame %lld %016llx\n", static_cast<long long>(frame), static_cast<unsigned long long>(v)) < 0) {
    fail(h, h.path);
  }
}

// The file at path opened for reading into the hash file; null (after a line, marking the hash file
// failed) when it cannot be, or when no hash file is open.
static std::FILE* openforhash(hashfile& h, const std::string& path) {
  if (!h.file) return nullptr;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    std::fprintf(stderr, "nordlys: cannot read %s (%s)\n", path.c_str(), std::strerror(errno));
    h.failed = true;
  }
  return in;
}

bool hashsound(hashfile& h, const std::string& path) {
  std::FILE* in = openforhash(h, path);
  if (!in) return false;
  std::vector<uint8_t> buffer(1 << 20);
  uint64_t v = 0xcbf29ce484222325ull, bytes = 0;
  // Whole 8-byte steps until the last read, so that the hash does not depend on the read sizes.
  for (;;) {
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    v = hashbytes(buffer.data(), n, v);
    bytes += n;
    if (n < buffer.size()) break;
  }
  std::fclose(in);
  std::fprintf(h.file, "sound %016llx %llu\n", static_cast<unsigned long long>(v), static_cast<unsigned long long>(bytes));
  return true;
}

bool hashappend(hashfile& h, const std::string& path) {
  std::FILE* in = openforhash(h, path);
  if (!in) return false;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (std::fwrite(buffer, 1, n, h.file) != n) fail(h, h.path);
  }
  std::fclose(in);
  return !h.failed;
}

bool hashclose(hashfile& h) {
  if (!h.file) return !h.failed;
  if (std::fclose(h.file) != 0) fail(h, h.path);
  h.file = nullptr;
  return !h.failed;
}
