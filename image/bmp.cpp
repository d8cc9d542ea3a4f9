// bmp: readbmp copies a BMP file's pixel bytes into the caller's buffer; bmptopic converts them.
#include "image/bmp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "pc/console.h"
#include "pc/pcexit.h"

namespace {

struct fileclose {
  void operator()(FILE* file) const { fclose(file); }
};
using bmpfile = std::unique_ptr<FILE, fileclose>;

// A little-endian signed 32-bit header field; bytes past the end of the file read as 0.
int32_t readint32(FILE* file) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  size_t got = fread(bytes, 1, 4, file);
  (void)got;  // a short header leaves zeros, and zeros fail the size check below
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 |
                              static_cast<uint32_t>(bytes[3]) << 24);
}

void skipbytes(FILE* file, int count) {
  for (int i = 0; i < count; i++) fgetc(file);
}

// The design's line, then ours on standard error naming the file and what is wrong with it.
[[noreturn]] void bmpformaterror(const char* name, FILE* file, int32_t declaredsize, int32_t dataoffset) {
  printf("WaRNiNG: ERROR in BMP file...\n");
  struct stat st;
  char problem[160];
  if (fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
    snprintf(problem, sizeof problem, "a folder, not a BMP file");
  } else if (dataoffset < 0) {
    snprintf(problem, sizeof problem, "its pixel data offset %d is negative", dataoffset);
  } else {
    snprintf(problem, sizeof problem, "it declares %d bytes, fewer than its pixel data offset %d + 2", declaredsize,
             dataoffset);
  }
  pcfileproblem(name, problem);
  pcexit(1);
}

}  // namespace

uint8_t readbmp(const char* name, uint8_t* buffer, size_t capacity) {
  bmpfile file(fopen(name, "rb"));
  if (!file) return 1;

  skipbytes(file.get(), 2);  // file type "BM", not examined
  int32_t declaredsize = readint32(file.get());
  skipbytes(file.get(), 4);  // two reserved words
  int32_t dataoffset = readint32(file.get());

  // The declared size counts two bytes after the pixel data; most writers do not count them, so
  // those files lose their last two pixel bytes. Worked in 64 bits: S - O - 2 can overflow 32.
  int64_t count = int64_t{declaredsize} - dataoffset - 2;
  if (count < 0 || dataoffset < 0) bmpformaterror(name, file.get(), declaredsize, dataoffset);
  if (fseek(file.get(), dataoffset, SEEK_SET) != 0) return 0;  // offset past anything seekable

  // What the file lacks stays as the buffer held it; what the buffer cannot hold is not read.
  size_t wanted = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(capacity)));
  size_t got = fread(buffer, 1, wanted, file.get());
  (void)got;
  return 0;
}

void bmptopic(const uint8_t* buffer, uint32_t* picture, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  // File row y (bottom first) becomes picture row h - 1 - y (top first).
  for (int32_t y = 0; y < h; y++) {
    const uint8_t* bgr = buffer + static_cast<size_t>(y) * w * 3;
    uint32_t* row = picture + static_cast<size_t>(h - 1 - y) * w;
    for (int32_t x = 0; x < w; x++, bgr += 3) {
      row[x] = uint32_t{bgr[0]} | uint32_t{bgr[1]} << 8 | uint32_t{bgr[2]} << 16;
    }
  }
}
