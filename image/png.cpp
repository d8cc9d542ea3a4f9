// png: the writer on libpng's row interface, the reader on its simplified interface.
#include "image/png.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>

#include "host/wholefile.h"

namespace {

// libpng reports errors by longjmp; nothing with a destructor lives in this frame.
bool pngrows(std::FILE* file, const uint32_t* rgb, int32_t width, int32_t height, int32_t level,
             uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // An error in any libpng call below lands here with a nonzero value. png and info are set before
  // this point and not reassigned after it, so both still hold valid pointers after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  if (level != pngdefaultlevel) png_set_compression_level(png, level);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < height; y++) {
    // Widened before multiplying: at the largest sides the offset nears 1 << 40, past 32 bits.
    const uint32_t* src = rgb + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; x++) {
      // Shifts rather than a byte copy give file order on any machine: 0x00112233 becomes 11, 22,
      // 33 (hex).
      row[size_t(x) * 3 + 0] = uint8_t(src[x] >> 16);
      row[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8);
      row[size_t(x) * 3 + 2] = uint8_t(src[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

int32_t pngwrite(const char* path, const uint32_t* rgb, int32_t width, int32_t height, int32_t level) {
  if (width <= 0 || height <= 0 || width > pngmaxside || height > pngmaxside) return pngfailed;
  thread_local std::vector<uint8_t> row;
  if (row.size() < size_t(width) * 3) row.resize(size_t(width) * 3);
  // Written under a temporary name renamed into place: the file is whole or as it was.
  wholefile whole;
  if (!wholefileopen(whole, path)) return errno != 0 ? errno : pngfailed;
  // fclose closes the descriptor it was given, so the stream gets a duplicate and whole.fd stays
  // open for wholefileclose or wholefileabort.
  const int fd = dup(whole.fd);
  std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!file) {
    const int err = errno;
    if (fd >= 0) close(fd);
    wholefileabort(whole);
    return err != 0 ? err : pngfailed;
  }
  // Cleared so that an older errno is not taken for the reason of a failed write.
  errno = 0;
  bool ok = pngrows(file, rgb, width, height, level, row.data());
  const int writeerr = errno;  // a failed write's reason (a full disk), kept past the close
  errno = 0;
  // Buffered bytes are flushed here, so a full disk may first show at the close, even when pngrows
  // succeeded.
  const bool closed = std::fclose(file) == 0;
  const int err = errno;
  if (!ok || !closed) {
    wholefileabort(whole);
    if (!ok && writeerr != 0) return writeerr;
    // Reached without a write errno: the close's own errno if it failed with one, otherwise
    // pngfailed.
    return closed || err == 0 ? pngfailed : err;
  }
  if (!wholefileclose(whole)) return errno != 0 ? errno : pngfailed;
  return 0;
}

bool pngread(const char* path, pngpicture& picture) {
  picture = {};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  // Must be set before PNG_IMAGE_SIZE, which works from it: three bytes a pixel, so 320 x 200
  // takes 192,000.
  image.format = PNG_FORMAT_RGB;
  if (image.width == 0 || image.height == 0 || image.width > pngmaxside || image.height > pngmaxside) {
    png_image_free(&image);
    return false;
  }
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  // With no background given, libpng composes alpha onto what the buffer holds; the vector starts
  // zeroed, which makes that black.
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  picture.width = int32_t(image.width);
  picture.height = int32_t(image.height);
  picture.rgb.resize(size_t(picture.width) * size_t(picture.height));
  for (size_t i = 0; i < picture.rgb.size(); i++) {
    picture.rgb[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  }
  return true;
}
