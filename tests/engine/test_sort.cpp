// Tests of the depth sort: the worked permutations, and the same permutation as the recursive
// procedure on many key patterns.
#include <algorithm>
#include <random>
#include <vector>

#include "engine/sort.h"
#include "engine/store.h"
#include "host/workers.h"
#include "tests/engine/enginefixture.h"

struct sorttest : engine3dtest {
  void SetUp() override {
    engine3dtest::SetUp();
    initlist3d(50000, 4, 4);
  }
  // Faces 0 .. n - 1 with these keys, faceorder the identity.
  static void setkeys(const std::vector<int32_t>& keys) {
    numfaces = static_cast<int32_t>(keys.size());
    for (int32_t n = 0; n < numfaces; n++) {
      facedepth[n] = keys[n];
      faceorder[n] = n;
    }
  }
  static std::vector<int32_t> order() { return std::vector<int32_t>(faceorder, faceorder + numfaces); }
};

// The procedure as written, recursion and all, on a plain array.
static void referencesort(std::vector<int32_t>& order, const std::vector<int32_t>& keys, int lo, int hi) {
  const int32_t pivot = keys[order[(lo + hi) / 2]];
  int i = lo, j = hi;
  while (i <= j) {
    while (keys[order[i]] > pivot) i++;
    while (keys[order[j]] < pivot) j--;
    if (i <= j) {
      std::swap(order[i], order[j]);
      i++;
      j--;
    }
  }
  if (lo < j) referencesort(order, keys, lo, j);
  if (i < hi) referencesort(order, keys, i, hi);
}

TEST_F(sorttest, workedExamples) {
  struct sortcase {
    std::vector<int32_t> keys;
    std::vector<int32_t> order;
  };
  const sortcase cases[] = {
      {{}, {}},
      {{42}, {0}},
      {{5, 9, 7}, {1, 2, 0}},
      {{3, 3, 3}, {2, 1, 0}},
      {{9, 9, 7, 7, 5}, {1, 0, 3, 2, 4}},
      {{9, 8, 7, 6, 5, 4}, {0, 1, 2, 3, 4, 5}},
  };
  for (const sortcase& c : cases) {
    setkeys(c.keys);
    sortlist3d();
    EXPECT_EQ(order(), c.order) << ::testing::PrintToString(c.keys);
  }
}

TEST_F(sorttest, samePermutationAsTheRecursiveProcedure) {
  std::mt19937 random(1234);
  struct pattern {
    const char* name;
    int count;
    int32_t spread;  // keys drawn from 0 .. spread - 1
  };
  const pattern patterns[] = {{"few ties", 1000, 1 << 30}, {"many ties", 1000, 7}, {"all equal", 500, 1},
                              {"frame sized", 40000, 20000}, {"two faces", 2, 2}};
  for (const pattern& p : patterns) {
    for (int round = 0; round < 5; round++) {
      std::vector<int32_t> keys(p.count);
      for (int32_t& key : keys) key = static_cast<int32_t>(random() % p.spread) - p.spread / 2;
      setkeys(keys);
      sortlist3d();
      std::vector<int32_t> expected(p.count);
      for (int n = 0; n < p.count; n++) expected[n] = n;
      referencesort(expected, keys, 0, p.count - 1);
      ASSERT_EQ(order(), expected) << p.name << " round " << round;
    }
  }
}

// Every pattern of up to seven keys (all that the procedure can tell apart: how each pair
// compares), and runs of equal keys, saw-teeth and lone keys among equals at frame-like sizes.
TEST_F(sorttest, samePermutationOnEveryPatternOfFewKeysAndOnAdversarialRuns) {
  for (int n = 1; n <= 7; n++) {
    int combinations = 1;
    for (int k = 0; k < n; k++) combinations *= n;
    for (int c = 0; c < combinations; c++) {
      std::vector<int32_t> keys(n);
      for (int k = 0, rest = c; k < n; k++, rest /= n) keys[k] = rest % n;
      setkeys(keys);
      sortlist3d();
      std::vector<int32_t> expected(n);
      for (int k = 0; k < n; k++) expected[k] = k;
      referencesort(expected, keys, 0, n - 1);
      ASSERT_EQ(order(), expected) << ::testing::PrintToString(keys);
    }
  }
  struct run {
    const char* name;
    int count;
    int32_t (*key)(int n);
  };
  const run runs[] = {
      {"organ pipe", 4001, [](int n) { return n < 2000 ? n : 4000 - n; }},
      {"runs of nine", 4000, [](int n) { return n / 9; }},
      {"runs of nine falling", 4000, [](int n) { return -(n / 9); }},
      {"saw-tooth of five", 4003, [](int n) { return n % 5; }},
      {"two values alternating", 999, [](int n) { return n & 1; }},
      {"one far key in equals", 1000, [](int n) { return n == 500 ? 1 << 30 : 7; }},
  };
  for (const run& r : runs) {
    std::vector<int32_t> keys(r.count);
    for (int n = 0; n < r.count; n++) keys[n] = r.key(n);
    setkeys(keys);
    sortlist3d();
    std::vector<int32_t> expected(r.count);
    for (int n = 0; n < r.count; n++) expected[n] = n;
    referencesort(expected, keys, 0, r.count - 1);
    ASSERT_EQ(order(), expected) << r.name;
  }
}

// Already ordered either way, and a saw-tooth: the stack stays bounded and the order is right.
TEST_F(sorttest, orderedInputsOfAFullFrame) {
  for (int kind = 0; kind < 3; kind++) {
    std::vector<int32_t> keys(40000);
    for (int n = 0; n < 40000; n++) keys[n] = kind == 0 ? n : kind == 1 ? -n : n % 2 ? n : -n;
    setkeys(keys);
    sortlist3d();
    for (int k = 0; k + 1 < numfaces; k++) {
      ASSERT_GE(facedepth[faceorder[k]], facedepth[faceorder[k + 1]]) << kind << " at " << k;
    }
  }
}

TEST_F(sorttest, subrangeOnlyMovesItsOwnEntries) {
  setkeys({1, 2, 3, 4, 5});
  quicksort3d(1, 3);
  EXPECT_EQ(order(), (std::vector<int32_t>{0, 3, 2, 1, 4}));
}

// Lengths around where a partition's stretches go block by block (32 and 256 places and their
// neighbours), with keys of two, three and many values: the exchanges meet at every offset.
TEST_F(sorttest, samePermutationAroundTheBlockLengths) {
  std::mt19937 random(99);
  const int counts[] = {31, 32, 33, 47, 63, 64, 65, 127, 128, 129, 255, 256, 257, 300, 511, 513, 1024};
  const int32_t spreads[] = {2, 3, 1 << 30};
  for (int count : counts) {
    for (int32_t spread : spreads) {
      for (int round = 0; round < 20; round++) {
        std::vector<int32_t> keys(count);
        for (int32_t& key : keys) key = static_cast<int32_t>(random() % spread);
        setkeys(keys);
        sortlist3d();
        std::vector<int32_t> expected(count);
        for (int n = 0; n < count; n++) expected[n] = n;
        referencesort(expected, keys, 0, count - 1);
        ASSERT_EQ(order(), expected) << count << " faces, " << spread << " values, round " << round;
      }
    }
  }
}

// The wide path (where the processor has it) and the plain one give the designed permutation on
// random keys of every kind: sizes 0 .. 40 one by one, either side of 64 (the longest part
// partitioned in registers) and large ones (4096 and 4097 faces either side of the longest part the
// wide partition takes), keys from one value to many
// (frames have about three faces to a key), in order, reversed, and in runs. The sort is also run
// on a subrange of faces in a shuffled order, whose neighbours must not move.
TEST_F(sorttest, bothPathsGiveTheDesignedPermutation) {
  const bool haswide = sortusewide;
  std::mt19937 random(2027);
  std::vector<int> counts;
  for (int n = 0; n <= 40; n++) counts.push_back(n);
  for (int n : {48, 63, 64, 65, 100, 257, 1000, 4096, 4097, 4600, 40000}) counts.push_back(n);
  const int32_t spreads[] = {1, 2, 3, 5, 16, 1500, 1 << 30};
  for (const bool wide : {false, true}) {
    if (wide && !haswide) continue;
    sortusewide = wide;
    for (int count : counts) {
      const int rounds = count <= 40 ? 60 : count <= 1000 ? 8 : 2;
      for (int32_t spread : spreads) {
        for (int round = 0; round < rounds; round++) {
          std::vector<int32_t> keys(count);
          for (int32_t& key : keys) key = static_cast<int32_t>(random() % spread) - spread / 2;
          const int arrangement = round % 4;  // as drawn, ascending, descending, runs of equal keys
          if (arrangement == 1) std::sort(keys.begin(), keys.end());
          if (arrangement == 2) std::sort(keys.rbegin(), keys.rend());
          if (arrangement == 3)
            for (int n = 1; n < count; n++)
              if (random() % 3 != 0) keys[n] = keys[n - 1];
          setkeys(keys);
          sortlist3d();
          std::vector<int32_t> expected(count);
          for (int n = 0; n < count; n++) expected[n] = n;
          if (count > 0) referencesort(expected, keys, 0, count - 1);
          ASSERT_EQ(order(), expected) << (wide ? "wide" : "plain") << ", " << count << " faces, " << spread
                                       << " values, round " << round;
          if (count >= 3) {  // a subrange, the faces in a shuffled order
            const int lo = static_cast<int>(random() % (count / 2)), hi = count - 1 - static_cast<int>(random() % (count / 3));
            setkeys(keys);
            for (int n = 0; n < count; n++) expected[n] = n;
            std::shuffle(expected.begin(), expected.end(), random);
            std::copy(expected.begin(), expected.end(), faceorder);
            quicksort3d(lo, hi);
            if (lo < hi) referencesort(expected, keys, lo, hi);
            ASSERT_EQ(order(), expected) << (wide ? "wide" : "plain") << ", faces " << lo << " .. " << hi << " of "
                                         << count << ", " << spread << " values";
          }
        }
      }
    }
  }
  sortusewide = haswide;
}

// On several threads a long list is split among the workers; the permutation stays the designed
// one on either path, for keys with many ties, few ties, and in order.
TEST_F(sorttest, workersGiveTheDesignedPermutation) {
  const bool haswide = sortusewide;
  std::mt19937 random(77);
  for (const int threads : {2, 4, 15}) {
    startworkers(threads);
    for (const bool wide : {false, true}) {
      if (wide && !haswide) continue;
      sortusewide = wide;
      for (const int count : {4095, 4096, 5000, 40000}) {
        for (const int32_t spread : {1, 3, 1500, 1 << 30}) {
          std::vector<int32_t> keys(count);
          for (int32_t& key : keys) key = static_cast<int32_t>(random() % spread);
          if (spread == 1500) std::sort(keys.begin(), keys.begin() + count / 2);
          setkeys(keys);
          sortlist3d();
          std::vector<int32_t> expected(count);
          for (int n = 0; n < count; n++) expected[n] = n;
          referencesort(expected, keys, 0, count - 1);
          ASSERT_EQ(order(), expected) << threads << " threads, " << (wide ? "wide" : "plain") << ", " << count
                                       << " faces, " << spread << " values";
        }
      }
    }
  }
  startworkers(1);
  sortusewide = haswide;
}
