// Pictures kept between runs give what a fresh run reads, down to the bytes a file leaves to the
// previous one in the load buffer (a declared size that does not count two bytes after the data).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "demo/assets.h"
#include "tests/support/runcapture.h"

namespace {

constexpr int32_t w = 4, h = 2;

// A 4 x 2 picture's file whose pixel bytes start at `seed`; `whole`: its declared size counts the
// two bytes after the data, so it is read to its end (else its last two bytes are the buffer's).
std::string picturefile(const std::string& name, uint8_t seed, bool whole) {
  std::vector<uint8_t> bytes(54, 0);
  const int32_t size = 54 + w * h * 3 + (whole ? 2 : 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  for (int i = 0; i < 4; i++) bytes[2 + i] = uint8_t(uint32_t(size) >> (8 * i));
  bytes[10] = 54;
  for (int i = 0; i < w * h * 3; i++) bytes.push_back(uint8_t(seed + i));
  const std::string path = testpath(name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// One run's start-up: fresh buffers, the pictures read in order.
std::vector<std::vector<uint32_t>> run(const std::vector<std::string>& files) {
  resetassets();
  createpicturebuffers();
  std::vector<std::vector<uint32_t>> got;
  for (const std::string& f : files) {
    std::vector<uint32_t> picture(w * h);
    loadpic(f.c_str(), picture.data(), w, h);
    got.push_back(picture);
  }
  freeassets();
  return got;
}

TEST(keptassets, keptPicturesAreWhatAFreshRunReads) {
  const std::string a = picturefile("a.bmp", 10, true), b = picturefile("b.bmp", 100, false),
                    c = picturefile("c.bmp", 200, false);
  // The orders of the runs, one after another: the same again, a longer one, another one.
  const std::vector<std::vector<std::string>> orders = {{a, b}, {a, b}, {a, b, c}, {b, c}, {a, b, c}};
  std::vector<std::vector<std::vector<uint32_t>>> fresh;
  for (const auto& order : orders) fresh.push_back(run(order));
  ASSERT_NE(fresh[0][1], fresh[3][0]) << "b's last pixel comes from the buffer";
  assetskeep(true);
  for (size_t i = 0; i < orders.size(); i++) EXPECT_EQ(run(orders[i]), fresh[i]) << "run " << i;
  assetskeep(false);
}

}  // namespace
