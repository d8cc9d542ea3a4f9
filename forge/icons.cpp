// icons: each size drawn on its own from the picture's definition (edges one pixel soft at every
// size), at four times the size and averaged down, so the small ones keep the star's points.
#include "forge/icons.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "forge/gen/pictures.h"
#include "image/png.h"

namespace {

// Samples along each side of an icon pixel, so 16 per pixel; memory grows with its square: the 512
// icon is drawn at 2048 x 2048, 16 MiB once packed.
constexpr int supersample = 4;

// Averages the packed 8-bit channels of each 4 x 4 block; a 16-pixel icon comes from a 64 x 64
// picture.
std::vector<uint32_t> drawicon(int size) {
  int big = size * supersample;
  std::vector<uint32_t> pic = packcanvas(drawquis(framespace(big, big)));
  std::vector<uint32_t> out(static_cast<size_t>(size) * static_cast<size_t>(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint32_t r = 0, g = 0, b = 0;
      for (int sy = 0; sy < supersample; ++sy)
        for (int sx = 0; sx < supersample; ++sx) {
          uint32_t p = pic[static_cast<size_t>(y * supersample + sy) * big + x * supersample + sx];
          r += (p >> 16) & 255;
          g += (p >> 8) & 255;
          b += p & 255;
        }
      // Adding half rounds to nearest instead of down. Sixteen samples of 255 sum to 4080, and
      // (4080 + 8) / 16 is still 255, so no channel spills into its neighbour; the top byte stays
      // 0.
      constexpr uint32_t n = supersample * supersample, half = n / 2;
      out[static_cast<size_t>(y) * size + x] = ((r + half) / n) << 16 | ((g + half) / n) << 8 | (b + half) / n;
    }
  return out;
}

}  // namespace

// Stops at the first failure, leaving the sizes already written in place.
bool writeicons(const std::string& outdir) {
  for (int size : iconsizes) {
    std::filesystem::path dir = std::filesystem::path(outdir) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::error_code ec;
    // Folders that already exist are no error, so a rerun passes here.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      std::fprintf(stderr, "nordlys-forge: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
      return false;
    }
    std::string path = (dir / "nordlys.png").string();
    std::vector<uint32_t> pic = drawicon(size);
    // A nonzero result is either pngfailed, which strerror could not explain, or an errno value.
    if (int32_t e = pngwrite(path.c_str(), pic.data(), size, size, 9); e != 0) {
      std::fprintf(stderr, "nordlys-forge: cannot write %s: %s\n", path.c_str(),
                   e == pngfailed ? "the PNG writer failed" : std::strerror(e));
      return false;
    }
  }
  return true;
}
