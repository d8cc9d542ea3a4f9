// Tests of readbmp and bmptopic: the declared-size rule, bad headers, the buffer's capacity, the
// row and byte order, and a file written by ImageMagick.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/runcapture.h"
#include "image/bmp.h"
#include "pc/pcexit.h"

namespace {

constexpr int32_t headersize = 54;
constexpr uint8_t untouched = 0xAA;  // what the load buffer held before a read

void putint32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; i++) bytes[at + i] = uint8_t(uint32_t(value) >> (8 * i));
}

// A BMP file: "BM", declared size, data offset, an information header of zeros (the reader must not
// need it), filler up to the offset, then the pixel bytes. The real length is whatever is written.
std::string writebmp(const std::string& name, int32_t declaredsize, int32_t dataoffset,
                     const std::vector<uint8_t>& pixeldata, int32_t headerbytes = headersize) {
  std::vector<uint8_t> bytes(std::max(headerbytes, 0), 0);
  if (headerbytes >= 14) {
    bytes[0] = 'B';
    bytes[1] = 'M';
    putint32(bytes, 2, declaredsize);
    putint32(bytes, 10, dataoffset);
  }
  if (dataoffset > headerbytes) bytes.resize(dataoffset, 0);
  bytes.insert(bytes.end(), pixeldata.begin(), pixeldata.end());
  const std::string path = testpath(name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
  return path;
}

std::vector<uint8_t> countingbytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; i++) bytes[i] = uint8_t(i * 7 + i / 251);
  return bytes;
}

// Runs readbmp expecting the format error: returns the exit status and the printed text.
int readbmpexitstatus(const std::string& path, std::vector<uint8_t>& buffer, std::string& printed) {
  setpcexithook(pcexitthrow);
  int status = -1;
  ::testing::internal::CaptureStdout();
  try {
    readbmp(path.c_str(), buffer.data(), buffer.size());
  } catch (const pcexitcall& call) {
    status = call.status;
  }
  printed = ::testing::internal::GetCapturedStdout();
  setpcexithook(nullptr);
  return status;
}

TEST(readbmp, declaredSizeDecidesHowManyBytesAreRead) {
  constexpr int32_t datasize = 256 * 256 * 3;
  const std::vector<uint8_t> data = countingbytes(datasize);
  struct sizecase {
    const char* name;
    int32_t declaredsize;
    int32_t bytesread;
  };
  const sizecase cases[] = {
      {"complete.bmp", headersize + datasize + 2, datasize},  // size counts 2 bytes after the data
      {"common.bmp", headersize + datasize, datasize - 2},    // the top-right pixel loses G and R
      {"empty.bmp", headersize + 2, 0},                       // nothing at all
  };
  for (const sizecase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = writebmp(c.name, c.declaredsize, headersize, data);
    std::vector<uint8_t> buffer(datasize + 16, untouched);
    ASSERT_EQ(readbmp(path.c_str(), buffer.data(), buffer.size()), 0);
    for (int32_t i = 0; i < int32_t(buffer.size()); i++) {
      ASSERT_EQ(buffer[i], i < c.bytesread ? data[i] : untouched) << "byte " << i;
    }
  }
}

TEST(readbmp, readsFromTheDeclaredOffsetAndNotTheDimensions) {
  // Offset 138 (a BITMAPV5 header's size); nothing between 54 and 138 may reach the buffer.
  const std::vector<uint8_t> data = countingbytes(300);
  const std::string path = writebmp("offset.bmp", 138 + 300 + 2, 138, data);
  std::vector<uint8_t> buffer(300, untouched);
  ASSERT_EQ(readbmp(path.c_str(), buffer.data(), buffer.size()), 0);
  EXPECT_EQ(buffer, data);
}

TEST(readbmp, aShortFileLeavesTheRestOfTheBuffer) {
  const std::vector<uint8_t> data = countingbytes(100);
  const std::string path = writebmp("short.bmp", headersize + 1000 + 2, headersize, data);
  std::vector<uint8_t> buffer(1000, untouched);
  ASSERT_EQ(readbmp(path.c_str(), buffer.data(), buffer.size()), 0);
  for (size_t i = 0; i < buffer.size(); i++) ASSERT_EQ(buffer[i], i < 100 ? data[i] : untouched) << i;
}

TEST(readbmp, neverWritesPastTheBuffersCapacity) {
  const std::vector<uint8_t> data = countingbytes(5000);
  const std::string path = writebmp("big.bmp", headersize + 5000 + 2, headersize, data);
  // The buffer is 1,000 bytes of a larger block: the guard bytes after it must stay.
  std::vector<uint8_t> block(1200, untouched);
  ASSERT_EQ(readbmp(path.c_str(), block.data(), 1000), 0);
  for (size_t i = 0; i < block.size(); i++) ASSERT_EQ(block[i], i < 1000 ? data[i] : untouched) << i;
}

TEST(readbmp, aMissingFileReturnsOneAndChangesNothing) {
  std::vector<uint8_t> buffer(64, untouched);
  EXPECT_EQ(readbmp(testpath("nosuchfile.bmp").c_str(), buffer.data(), buffer.size()), 1);
  EXPECT_EQ(buffer, std::vector<uint8_t>(64, untouched));
}

TEST(readbmp, aMalformedHeaderStopsWithTheFormatError) {
  struct badcase {
    const char* name;
    int32_t declaredsize, dataoffset, headerbytes;
  };
  const badcase cases[] = {
      {"negative.bmp", headersize + 1, headersize, headersize},  // S - O - 2 = -1
      {"zero.bmp", 0, headersize, headersize},
      {"overflow.bmp", INT32_MIN, 1000, headersize},           // wraps to positive in 32 bits
      {"badoffset.bmp", 1000, -100, headersize},               // the data cannot lie before the file
      {"truncated.bmp", 0, 0, 9},                              // the header stops inside the size
      {"nothing.bmp", 0, 0, 0},                                // an empty file
  };
  for (const badcase& c : cases) {
    SCOPED_TRACE(c.name);
    // Truncated headers get no pixel bytes after them, so the file ends inside the header.
    const std::vector<uint8_t> data =
        c.headerbytes == headersize ? std::vector<uint8_t>{1, 2, 3} : std::vector<uint8_t>{};
    const std::string path = writebmp(c.name, c.declaredsize, c.dataoffset, data, c.headerbytes);
    std::vector<uint8_t> buffer(64, untouched);
    std::string printed;
    EXPECT_EQ(readbmpexitstatus(path, buffer, printed), 1);
    EXPECT_EQ(printed, "WaRNiNG: ERROR in BMP file...\n");
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, untouched));
  }
}

TEST(bmptopic, turnsBottomUpBgrRowsIntoTopDownPixels) {
  // 3 x 2: file row 0 (bottom) then row 1 (top), three bytes blue, green, red per pixel.
  const std::vector<uint8_t> data = {
      0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0x12, 0x22, 0x32,  // bottom row
      0x40, 0x50, 0x60, 0x41, 0x51, 0x61, 0xFF, 0xFE, 0xFD,  // top row
  };
  std::vector<uint32_t> picture(6, 0xDEADBEEF);
  bmptopic(data.data(), picture.data(), 3, 2);
  const std::vector<uint32_t> expected = {
      0x00605040, 0x00615141, 0x00FDFEFF,  // top row: the last three bytes end at the top right
      0x00302010, 0x00312111, 0x00322212,  // bottom row: the first three bytes at the bottom left
  };
  EXPECT_EQ(picture, expected);
}

TEST(bmptopic, zeroOrNegativeSizesWriteNothing) {
  const std::vector<uint8_t> data(12, 0x55);
  std::vector<uint32_t> picture(4, 7);
  bmptopic(data.data(), picture.data(), 0, 2);
  bmptopic(data.data(), picture.data(), 2, -1);
  EXPECT_EQ(picture, std::vector<uint32_t>(4, 7));
}

// A 24-bit BMP3 written by ImageMagick loads to the pixels ImageMagick itself reads from the same
// file, apart from the two top-right bytes its declared size leaves out.
TEST(bmptopic, loadsAFileWrittenByImageMagick) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "convert not installed";
  const std::string bmp = testpath("imagemagick.bmp");
  const std::string rgb = testpath("imagemagick.rgb");
  const std::string make = "convert -size 320x200 -seed 5 plasma:fractal -type truecolor BMP3:'" + bmp +
                           "' && convert '" + bmp + "' -depth 8 'rgb:" + rgb + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::ifstream rgbfile(rgb, std::ios::binary);
  const std::vector<uint8_t> reported((std::istreambuf_iterator<char>(rgbfile)), {});
  ASSERT_EQ(reported.size(), 320u * 200 * 3);

  std::vector<uint8_t> buffer(263172, 0);  // the demo's load buffer
  ASSERT_EQ(readbmp(bmp.c_str(), buffer.data(), buffer.size()), 0);
  std::vector<uint32_t> picture(320 * 200);
  bmptopic(buffer.data(), picture.data(), 320, 200);
  for (int32_t k = 0; k < 320 * 200; k++) {
    uint32_t expected = uint32_t(reported[k * 3]) << 16 | uint32_t(reported[k * 3 + 1]) << 8 |
                        reported[k * 3 + 2];
    if (k == 319) expected &= 0x0000FF;  // top right: green and red stay as the buffer held them (0)
    ASSERT_EQ(picture[k], expected) << "pixel " << k;
  }
}

}  // namespace
