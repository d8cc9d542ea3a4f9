// Tests of the frame ring between a mixer and a device: order across the wrap, a full ring
// refusing the rest, a dry ring playing silence and counting it only while flowing, bad
// capacities, and a producer and a consumer on two threads handing over every frame in order.
#include "host/audioring.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Frames numbered from `first`: left = n, right = -n (both wrapped to 16 bits).
std::vector<int16_t> numbered(uint32_t first, int32_t frames) {
  std::vector<int16_t> v(size_t(frames) * 2);
  for (int32_t i = 0; i < frames; ++i) {
    v[size_t(i) * 2] = int16_t(first + uint32_t(i));
    v[size_t(i) * 2 + 1] = int16_t(-int32_t(first + uint32_t(i)));
  }
  return v;
}

TEST(audioring, framesComeOutInOrderAcrossTheWrap) {
  audioring ring;
  ASSERT_TRUE(audioringcreate(ring, 10));
  uint32_t in = 0, out = 0;
  // Uneven blocks so that the writes and reads wrap at every offset of the storage.
  for (int round = 0; round < 40; ++round) {
    const int32_t w = 1 + round % 7, r = 1 + (round * 3) % 7;
    const auto block = numbered(in, w);
    in += uint32_t(audioringwrite(ring, block.data(), w));
    std::vector<int16_t> got(size_t(r) * 2, 99);
    const int32_t n = audioringread(ring, got.data(), r);
    EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + n * 2), numbered(out, n));
    out += uint32_t(n);
    EXPECT_EQ(audioringreadframes(ring), out);
    EXPECT_EQ(audioringwrittenframes(ring), in);
    EXPECT_EQ(audioringlead(ring), int32_t(in - out));
  }
  EXPECT_GT(out, 100u);
}

TEST(audioring, fullRingTakesOnlyWhatFits) {
  audioring ring;
  ASSERT_TRUE(audioringcreate(ring, 8));
  const auto block = numbered(0, 12);
  EXPECT_EQ(audioringwrite(ring, block.data(), 12), 8);
  EXPECT_EQ(audioringspace(ring), 0);
  EXPECT_EQ(audioringwrite(ring, block.data(), 1), 0);
  std::vector<int16_t> got(6);
  EXPECT_EQ(audioringread(ring, got.data(), 3), 3);
  EXPECT_EQ(audioringspace(ring), 3);
  EXPECT_EQ(audioringwrite(ring, block.data() + 16, 4), 3);  // frames 8, 9, 10
  std::vector<int16_t> rest(16);
  EXPECT_EQ(audioringread(ring, rest.data(), 8), 8);
  EXPECT_EQ(rest, numbered(3, 8));
}

TEST(audioring, dryRingPlaysSilenceCountedOnlyWhileFlowing) {
  audioring ring;
  ASSERT_TRUE(audioringcreate(ring, 16));
  std::vector<int16_t> got(8, 7);
  // Not flowing (before the mixer starts, after it stops): silence, and no fault.
  EXPECT_EQ(audioringread(ring, got.data(), 4), 0);
  EXPECT_EQ(got, std::vector<int16_t>(8, 0));
  EXPECT_EQ(audioringunderruns(ring), 0u);

  audioringsetflowing(ring, true);
  const auto block = numbered(1, 3);
  audioringwrite(ring, block.data(), 3);
  got.assign(8, 7);
  EXPECT_EQ(audioringread(ring, got.data(), 4), 3);
  EXPECT_EQ(got, (std::vector<int16_t>{1, -1, 2, -2, 3, -3, 0, 0}));
  EXPECT_EQ(audioringread(ring, got.data(), 4), 0);
  EXPECT_EQ(audioringunderruns(ring), 2u);
  EXPECT_EQ(audioringsilentframes(ring), 5u);

  audioringreset(ring);
  EXPECT_EQ(audioringunderruns(ring), 0u);
  EXPECT_EQ(audioringreadframes(ring), 0u);
  EXPECT_EQ(audioringlead(ring), 0);
}

TEST(audioring, impossibleCapacitiesAreRefused) {
  for (int32_t capacity : {0, -1, audioringmaxcapacity + 1}) {
    audioring ring;
    EXPECT_FALSE(audioringcreate(ring, capacity)) << capacity;
    const auto block = numbered(0, 2);
    EXPECT_EQ(audioringwrite(ring, block.data(), 2), 0);
    std::vector<int16_t> got(4, 5);
    EXPECT_EQ(audioringread(ring, got.data(), 2), 0);
    EXPECT_EQ(got, std::vector<int16_t>(4, 0));
  }
}

TEST(audioring, twoThreadsHandOverEveryFrameInOrder) {
  audioring ring;
  ASSERT_TRUE(audioringcreate(ring, 64));
  constexpr uint32_t total = 200000;
  audioringsetflowing(ring, true);
  std::thread producer([&] {
    uint32_t next = 0;
    while (next < total) {
      const int32_t n = int32_t(std::min<uint32_t>(37, total - next));
      const auto block = numbered(next, n);
      int32_t done = 0;
      while (done < n) {
        done += audioringwrite(ring, block.data() + done * 2, n - done);
        if (done < n) std::this_thread::yield();
      }
      next += uint32_t(n);
    }
  });
  uint32_t expect = 0;
  bool inorder = true;
  std::vector<int16_t> got(2 * 29);
  while (expect < total) {
    const int32_t n = audioringread(ring, got.data(), 29);
    for (int32_t i = 0; i < n; ++i) {
      inorder = inorder && got[size_t(i) * 2] == int16_t(expect) &&
                got[size_t(i) * 2 + 1] == int16_t(-int32_t(expect));
      expect++;
    }
    if (n == 0) std::this_thread::yield();
  }
  producer.join();
  EXPECT_TRUE(inorder);
  EXPECT_EQ(audioringreadframes(ring), total);
}

}  // namespace
