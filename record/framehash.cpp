// framehash: FNV-1a over frames and the sound file, written as text lines.
#include "record/framehash.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t fnvprime = 0x100000001b3ull;

bool fail(hashfile& h) {
  if (!h.failed) std::fprintf(stderr, "nordlys: cannot write %s (%s)\n", h.file.path.c_str(), std::strerror(h.file.err ? h.file.err : errno));
  h.failed = true;
  return false;
}

bool flush(hashfile& h) {
  if (h.used > 0 && !h.failed && !wholefilewrite(h.file, h.buffer, h.used)) fail(h);
  h.used = 0;
  return !h.failed;
}

// Appends bytes through the buffer.
void put(hashfile& h, const char* text, size_t size) {
  while (size > 0 && !h.failed) {
    if (h.used == sizeof h.buffer) flush(h);
    const size_t n = std::min(size, sizeof h.buffer - h.used);
    std::memcpy(h.buffer + h.used, text, n);
    h.used += n;
    text += n;
    size -= n;
  }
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
  h.file = {};
  h.failed = false;
  h.used = 0;
  h.open = wholefileopen(h.file, path);
  if (!h.open) {
    h.file.path = path;
    return fail(h);
  }
  return true;
}

void hashframe(hashfile& h, int64_t frame, const uint32_t* pixels, size_t count) {
  if (!h.open) return;
  const uint64_t v = hashbytes(pixels, count * 4);
  char line[64];
  const int n = std::snprintf(line, sizeof line, "frame %lld %016llx\n", static_cast<long long>(frame),
                              static_cast<unsigned long long>(v));
  put(h, line, size_t(n));
}

// The file at path opened for reading into the hash file; null (after a line, marking the hash file
// failed) when it cannot be, or when no hash file is open.
static std::FILE* openforhash(hashfile& h, const std::string& path) {
  if (!h.open) return nullptr;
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
  char line[80];
  const int n = std::snprintf(line, sizeof line, "sound %016llx %llu\n", static_cast<unsigned long long>(v),
                              static_cast<unsigned long long>(bytes));
  put(h, line, size_t(n));
  return !h.failed;
}

bool hashappend(hashfile& h, const std::string& path) {
  std::FILE* in = openforhash(h, path);
  if (!in) return false;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) put(h, buffer, n);
  std::fclose(in);
  return !h.failed;
}

bool hashclose(hashfile& h) {
  if (!h.open) return !h.failed;
  h.open = false;
  if (!flush(h)) {
    wholefileabort(h.file);
    return false;
  }
  if (!wholefileclose(h.file)) return fail(h);
  return true;
}

void hashabort(hashfile& h) {
  if (h.open) wholefileabort(h.file);
  h.open = false;
  h.used = 0;
}
