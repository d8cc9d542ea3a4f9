// A long object cut into pieces with levels of their own: at any mix of levels the pieces meet
// without a crack, seen as one surface welded by position.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "forge/gen/finer.h"
#include "forge/gen/objsets.h"

namespace {

// The show's object with pieces (the crown).
mesh piecedobject() {
  for (const objectset& set : objectsets())
    for (mesh& m : set.make().objects)
      if (m.pieces > 0) return m;
  return {};
}

TEST(pieces, neighboursAtAnyTwoLevelsMeetWithoutACrack) {
  const mesh whole = piecedobject();
  ASSERT_GT(whole.pieces, 1);
  const int n = whole.pieces;
  // Finest counts of the kind a large render size gives.
  const std::vector<piecelevel> chain = piecelevelsfor(whole, n, 40 * n, 64);
  ASSERT_GE(chain.size(), 4u);
  const int last = static_cast<int>(chain.size()) - 1;
  for (const piecelevel& c : chain) EXPECT_EQ(chain[0].sides % c.sides, 0) << c.sides << " around";
  EXPECT_LT(chain[static_cast<size_t>(last)].sides, chain[0].sides);
  const struct {
    const char* what;
    std::function<int(int)> level;  // of piece p
  } mixes[] = {
      {"all finest", [](int) { return 0; }},
      {"all coarsest", [&](int) { return last; }},
      {"finest beside coarsest", [&](int p) { return p % 2 ? last : 0; }},
      {"every level beside every other", [&](int p) { return p * 7 % (last + 1); }},
      {"one fine piece among coarse ones", [&](int p) { return p == n / 2 ? 0 : last; }},
  };
  for (const auto& mix : mixes) {
    SCOPED_TRACE(mix.what);
    // Points welded where their positions are the same to the bit; each directed edge counted.
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, int> welded;
    std::map<std::pair<int, int>, int> directed;
    auto id = [&](const objpoint& q) {
      uint32_t b[3];
      std::memcpy(&b[0], &q.x, 4);
      std::memcpy(&b[1], &q.y, 4);
      std::memcpy(&b[2], &q.z, 4);
      return welded.try_emplace({b[0], b[1], b[2]}, static_cast<int>(welded.size())).first->second;
    };
    for (int p = 0; p < n; ++p) {
      const mesh m = piecemesh(whole, p, n, chain[static_cast<size_t>(mix.level(p))], chain[0].sides);
      EXPECT_EQ(m.name, whole.name);
      for (const objface& f : m.faces) {
        const int c[3] = {id(m.points[static_cast<size_t>(f.a)]), id(m.points[static_cast<size_t>(f.b)]),
                          id(m.points[static_cast<size_t>(f.c)])};
        ASSERT_TRUE(c[0] != c[1] && c[1] != c[2] && c[0] != c[2]) << "a face of no area in piece " << p;
        for (int k = 0; k < 3; ++k) directed[{c[k], c[(k + 1) % 3]}]++;
      }
    }
    // Closed and wound alike: every edge once each way. A gap, a point of one piece on an edge
    // of the next, or a face turned inside out leaves an edge without its partner.
    int bad = 0;
    for (const auto& [e, count] : directed) {
      const auto back = directed.find({e.second, e.first});
      bad += count != 1 || back == directed.end() || back->second != 1;
    }
    EXPECT_EQ(bad, 0);
  }
}

// The pieces lie on the whole object's surface, in its place: the whole's grid points at the
// joints are the pieces' joint points, and the texture runs on across them.
TEST(pieces, piecesSampleTheWholeObject) {
  const mesh whole = piecedobject();
  const int n = whole.pieces;
  const std::vector<piecelevel> chain = piecelevelsfor(whole, n, whole.cols, whole.rows);
  for (int p = 0; p < n; ++p) {
    if (p * whole.cols % n != 0) continue;  // no grid point of the whole at this joint
    const mesh m = piecemesh(whole, p, n, chain[0], chain[0].sides);
    ASSERT_EQ(m.params.size(), 2 * m.points.size());
    const objpoint& first = m.points[0];
    const objpoint& grid = whole.points[static_cast<size_t>(p * whole.cols / n)];
    EXPECT_NEAR(first.x, grid.x, 0.05f) << p;
    EXPECT_NEAR(first.y, grid.y, 0.05f) << p;
    EXPECT_NEAR(first.z, grid.z, 0.05f) << p;
    EXPECT_NEAR(first.u, grid.u, 1e-3f) << p;
    EXPECT_NEAR(first.v, grid.v, 1e-3f) << p;
  }
}

}  // namespace
