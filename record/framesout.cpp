// framesout: the PNG writer (libpng) and the streaming WAV writer of the recorded runs.
#include "record/framesout.h"

#include <png.h>

#include <array>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "pc/display.h"

namespace {

// The WAV header's sizes are 32-bit: the data chunk can hold this many bytes at most.
constexpr uint64_t wavmaxdata = 0xFFFFFFFFull - 44;

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// libpng reports errors by longjmp; nothing with a destructor lives in this frame.
bool pngrows(std::FILE* file, const uint32_t* rgb, int32_t width, int32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  static std::array<uint8_t, pcdisplaymaxwidth * 3> row;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Level 3 is a few times faster than the default and barely larger on these pictures.
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < height; y++) {
    const uint32_t* src = rgb + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; x++) {
      row[size_t(x) * 3 + 0] = uint8_t(src[x] >> 16);
      row[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8);
      row[size_t(x) * 3 + 2] = uint8_t(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool wavfail(wavwriter& wav, const char* what) {
  if (!wav.failed) std::fprintf(stderr, "nordlys: cannot write %s (%s)\n", wav.path.c_str(), what);
  wav.failed = true;
  return false;
}

}  // namespace

bool writepng(const std::string& path, const uint32_t* rgb, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > pcdisplaymaxwidth) {
    std::fprintf(stderr, "nordlys: cannot write %s (a %ix%i picture)\n", path.c_str(), width, height);
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "nordlys: cannot write %s (%s)\n", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = pngrows(file, rgb, width, height);
  ok = (std::fclose(file) == 0) && ok;
  if (!ok) std::fprintf(stderr, "nordlys: cannot write %s\n", path.c_str());
  return ok;
}

void wavheader(uint8_t out[44], int32_t rate, uint64_t frames) {
  const uint64_t bytes = frames * 4;
  const uint32_t data = uint32_t(bytes > wavmaxdata ? wavmaxdata : bytes);
  std::memcpy(out, "RIFF", 4);
  put32(out + 4, 36 + data);
  std::memcpy(out + 8, "WAVEfmt ", 8);
  put32(out + 16, 16);                 // fmt chunk size
  put16(out + 20, 1);                  // PCM
  put16(out + 22, 2);                  // channels
  put32(out + 24, uint32_t(rate));
  put32(out + 28, uint32_t(rate) * 4); // bytes a second
  put16(out + 32, 4);                  // bytes a frame
  put16(out + 34, 16);                 // bits a sample
  std::memcpy(out + 36, "data", 4);
  put32(out + 40, data);
}

bool wavopen(wavwriter& wav, const std::string& path, int32_t rate) {
  wav = {};
  wav.path = path;
  wav.rate = rate;
  wav.file = std::fopen(path.c_str(), "wb");
  if (!wav.file) return wavfail(wav, std::strerror(errno));
  uint8_t header[44];
  wavheader(header, rate, 0);
  if (std::fwrite(header, 1, 44, wav.file) != 44) return wavfail(wav, "short write");
  return true;
}

bool wavwrite(wavwriter& wav, const int16_t* stereo, int32_t frames) {
  if (wav.failed || !wav.file) return false;
  if (frames <= 0) return true;
  if ((wav.frames + uint64_t(frames)) * 4 > wavmaxdata) return wavfail(wav, "the sound is too long for a WAV file");
  // The file holds little-endian samples; so does every machine this builds for, checked here.
  static_assert(std::endian::native == std::endian::little);
  if (std::fwrite(stereo, 4, size_t(frames), wav.file) != size_t(frames)) return wavfail(wav, "short write");
  wav.frames += uint64_t(frames);
  return true;
}

bool wavsilence(wavwriter& wav, uint64_t frames) {
  static const std::array<int16_t, 2048> zeros{};
  while (frames > 0) {
    const int32_t n = int32_t(frames < 1024 ? frames : 1024);
    if (!wavwrite(wav, zeros.data(), n)) return false;
    frames -= uint64_t(n);
  }
  return true;
}

bool wavclose(wavwriter& wav) {
  if (!wav.file) return !wav.failed;
  bool ok = !wav.failed;
  if (ok) {
    uint8_t header[44];
    wavheader(header, wav.rate, wav.frames);
    ok = std::fseek(wav.file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, 44, wav.file) == 44;
  }
  ok = (std::fclose(wav.file) == 0) && ok;
  wav.file = nullptr;
  if (!ok) wavfail(wav, "cannot finish the file");
  return ok;
}
