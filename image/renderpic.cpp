// renderpic: the reader of the render sets' files: header checks, then one read of the values.
#include "image/renderpic.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The top byte is widened to unsigned before its shift, as 128 or more shifted by 24 would not fit
// an int. Bytes 80 07 00 00 give 0x780 = 1920.
int32_t get32(const uint8_t* at) {
  return static_cast<int32_t>(at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24);
}

// The result is false in every case, so a caller can report and fail in one return statement.
bool problem(const char* path, const char* what, std::string* line) {
  const std::string text = std::string("nordlys: ") + path + ": " + what + "\n";
  if (line) *line = text;
  else std::fputs(text.c_str(), stderr);
  return false;
}

// bytesper must be the size of dst's elements, since the void pointer hides their type.
bool readvalues(const char* path, void* dst, int32_t w, int32_t h, int32_t bytesper, std::string* line) {
  if (w <= 0 || h <= 0) return problem(path, "no size to read", line);
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return problem(path, "cannot open the file", line);
  uint8_t header[renderpicheaderbytes];
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  const char* wrong = nullptr;
  // The order matters: each read continues where the last stopped, and dst is untouched until the
  // header has passed. A file cut short may leave dst partly filled; one too long has filled it
  // completely.
  if (std::fread(header, 1, sizeof header, f) != sizeof header || std::memcmp(header, renderpicmagic, 4) != 0)
    wrong = "not a render picture";
  else if (get32(header + 4) != w || get32(header + 8) != h)
    wrong = "of another size";
  else if (get32(header + 12) != bytesper)
    wrong = bytesper == 4 ? "holds phases, not pixels" : "holds pixels, not phases";
  else if (std::fread(dst, static_cast<size_t>(bytesper), n, f) != n)
    wrong = "cut short";
  else if (std::fgetc(f) != EOF)
    wrong = "longer than its header says";
  std::fclose(f);
  return wrong ? problem(path, wrong, line) : true;
}

}  // namespace

bool readrenderpic(const char* path, uint32_t* pixels, int32_t w, int32_t h, std::string* problemline) {
  return readvalues(path, pixels, w, h, 4, problemline);
}

bool readrendermap(const char* path, uint16_t* phases, int32_t w, int32_t h, std::string* problemline) {
  return readvalues(path, phases, w, h, 2, problemline);
}
