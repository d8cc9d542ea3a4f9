// png: the one PNG writer and the one PNG reader (libpng), for 0x00RRGGBB pictures.
//
//   if (int32_t e = pngwrite("frame.png", rgb, 320, 200, 3); e != 0) ...   // errno, or pngfailed
//
//   pngpicture pic;
//   if (!pngread("frame.png", pic)) ...        // pic.width x pic.height pixels in pic.rgb
//
// The file is written under a temporary name in its folder and renamed into place when complete,
// so it is whole or as it was (a full disk leaves no cut-off file; a symlink at the name is
// replaced, not written through). The writer makes an 8-bit RGB file, top row first, at the zlib level given (0 fastest .. 9
// smallest; pngdefaultlevel keeps libpng's own choice); the top byte of each pixel is dropped.
// The callers print their own message: pngwrite says only why it failed. The reader takes any
// PNG that libpng reads and gives it as 8-bit RGB (grey, palette and 16-bit files are converted,
// alpha is composed onto black).
// Limits: width and height from 1 to 1 << 20; one row of scratch per thread, kept between calls
// and grown only for a wider picture, so that writing frame after frame allocates nothing.
#pragma once
#include <cstdint>
#include <vector>

constexpr int32_t pngdefaultlevel = -1;
// pngwrite's result when the file was opened but libpng, or the file's last write, failed.
constexpr int32_t pngfailed = -1;
constexpr int32_t pngmaxside = 1 << 20;

// 0 when the file was written; the errno of a file that cannot be opened; pngfailed otherwise
// (also for a size outside 1 .. pngmaxside).
int32_t pngwrite(const char* path, const uint32_t* rgb, int32_t width, int32_t height, int32_t level);

struct pngpicture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0x00RRGGBB, top row first
};

// False (and an empty picture) when the file cannot be opened or is not a PNG libpng can read.
bool pngread(const char* path, pngpicture& picture);
