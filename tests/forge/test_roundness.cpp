// The render sets' objects stay round at 2160 rows: over every frame of its flight, no silhouette
// edge of any object stands more than half a pixel off the true surface under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "forge/gen/finer.h"
#include "forge/gen/objsets.h"
#include "host/workers.h"

namespace {

constexpr int32_t testwidth = 3840, testheight = 2160;

vec3 at(const mesh& m, int i) { return {m.points[i].x, m.points[i].y, m.points[i].z}; }

// Each edge with its two faces (-1 where it has one).
struct edge {
  int a, b, f0, f1;
};
std::vector<edge> edgesof(const mesh& m) {
  std::map<std::pair<int, int>, int> index;
  std::vector<edge> edges;
  for (int f = 0; f < static_cast<int>(m.faces.size()); ++f) {
    const int c[3] = {m.faces[f].a, m.faces[f].b, m.faces[f].c};
    for (int k = 0; k < 3; ++k) {
      std::pair<int, int> key = std::minmax(c[k], c[(k + 1) % 3]);
      auto [it, added] = index.try_emplace(key, static_cast<int>(edges.size()));
      if (added)
        edges.push_back({key.first, key.second, f, -1});
      else
        edges[it->second].f1 = f;
    }
  }
  return edges;
}

// The farthest, in frame pixels, that a silhouette edge's midpoint stands off the surface under it,
// over the frames of the track that drawn marks (every frame when it is empty).
float worstsilhouette(const mesh& m, const std::vector<trackframe>& track, const viewrule& v,
                      const std::vector<char>& drawn = {}) {
  const std::vector<edge> edges = edgesof(m);
  // The true surface under each edge's midpoint, once; a piece's open edges around its end rings
  // are where it meets the next piece, not a rim.
  std::vector<vec3> under(edges.size());
  std::vector<char> joint(edges.size());
  for (size_t e = 0; e < edges.size(); ++e) {
    float u0, v0, u1, v1;
    pointparams(m, edges[e].a, u0, v0);
    pointparams(m, edges[e].b, u1, v1);
    under[e] = m.surface(0.5f * (u0 + u1), 0.5f * (v0 + v1));
    joint[e] = !m.params.empty() && u0 == u1;
  }
  std::vector<vec3> normal(m.faces.size());
  for (size_t f = 0; f < m.faces.size(); ++f) {
    vec3 a = at(m, m.faces[f].a);
    normal[f] = cross(at(m, m.faces[f].b) - a, at(m, m.faces[f].c) - a);
  }
  const float halfw = 0.5f * testwidth + 1.0f, halfh = 0.5f * testheight + 1.0f;
  const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<float> worst(static_cast<size_t>(threads), 0.0f);
  std::vector<char> front(m.faces.size());
  auto walk = [&](int t) {
    std::vector<char> facing(m.faces.size());
    for (size_t k = static_cast<size_t>(t); k < track.size(); k += static_cast<size_t>(threads)) {
      if (!drawn.empty() && !drawn[k]) continue;
      const trackframe& tf = track[k];
      const vec3 cam{tf.camx, tf.camy, tf.camz};
      const vec3 fwd = normalize(vec3{tf.targetx, tf.targety, tf.targetz} - cam);
      // Any square frame across the view: distances on the screen do not depend on the roll.
      const vec3 right = normalize(cross(std::fabs(fwd.z) < 0.9f ? vec3{0, 0, 1} : vec3{1, 0, 0}, fwd));
      const vec3 up = cross(fwd, right);
      for (size_t f = 0; f < m.faces.size(); ++f) facing[f] = dot(normal[f], cam - at(m, m.faces[f].a)) > 0;
      for (size_t e = 0; e < edges.size(); ++e) {
        const edge& g = edges[e];
        if (g.f1 >= 0 ? facing[g.f0] == facing[g.f1] : joint[e]) continue;  // not on the silhouette
        const vec3 a = (at(m, g.a) - cam) * v.loadscale, b = (at(m, g.b) - cam) * v.loadscale;
        const float za = dot(a, fwd), zb = dot(b, fwd);
        if (za < v.nearz || zb < v.nearz) continue;  // clipped at the near plane
        auto onscreen = [&](vec3 q, float z, float& x, float& y) {
          x = v.pixels * dot(q, right) / z;
          y = v.pixels * dot(q, up) / z;
        };
        float xa, ya, xb, yb;
        onscreen(a, za, xa, ya);
        onscreen(b, zb, xb, yb);
        if ((std::fabs(xa) > halfw || std::fabs(ya) > halfh) && (std::fabs(xb) > halfw || std::fabs(yb) > halfh)) continue;
        const vec3 mid = (a + b) * 0.5f, s = (under[e] - cam) * v.loadscale;
        float xm, ym, xs, ys;
        onscreen(mid, dot(mid, fwd), xm, ym);
        onscreen(s, dot(s, fwd), xs, ys);
        worst[static_cast<size_t>(t)] = std::max(worst[static_cast<size_t>(t)], std::hypot(xm - xs, ym - ys));
      }
    }
  };
  std::vector<std::jthread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(walk, t);
  walk(0);
  pool.clear();
  return *std::max_element(worst.begin(), worst.end());
}

class roundnesstest : public testing::TestWithParam<int> {};

// Each frame draws each object at the level the render set picks for it: that level keeps the bound.
TEST_P(roundnesstest, everySilhouetteWithinHalfAPixelOverTheFlight) {
  const objectset& set = objectsets()[static_cast<size_t>(GetParam())];
  const sceneset s = set.make();
  startworkers(machinethreads());
  const levelset l = levelsfor(s, set.show, testwidth, testheight);
  const viewrule v = viewrulefor(set.show, testwidth, testheight);
  ASSERT_EQ(l.frames, static_cast<int32_t>(s.track.size()));
  size_t objects = 0;
  for (const mesh& m : s.objects) objects += m.pieces > 0 ? static_cast<size_t>(m.pieces) : 1;
  ASSERT_EQ(l.objects, static_cast<int32_t>(objects));
  std::vector<size_t> faces(static_cast<size_t>(l.levels));
  for (int32_t i = 0; i < l.objects; ++i) {
    for (int k = 0; k < l.levels; ++k) {
      const mesh& m = l.meshes[static_cast<size_t>(k)][static_cast<size_t>(i)];
      ASSERT_TRUE(m.surface) << m.name << " is not a grid";
      faces[static_cast<size_t>(k)] += m.faces.size();
      std::vector<char> drawn(s.track.size());
      bool any = false;
      for (size_t f = 0; f < drawn.size(); ++f) any |= drawn[f] = l.pick[f * static_cast<size_t>(l.objects) + static_cast<size_t>(i)] == k;
      if (!any) continue;
      EXPECT_LE(worstsilhouette(m, s.track, v, drawn), silhouettepixels)
          << set.show.objfile << " " << m.name << " level " << k << ": " << m.cols << " x " << m.rows;
    }
  }
  std::printf("%s: %d objects, faces by level at %dx%d:", set.show.objfile, l.objects, testwidth, testheight);
  for (size_t n : faces) std::printf(" %zu", n);
  std::printf("\n");
}

INSTANTIATE_TEST_SUITE_P(sets, roundnesstest, testing::Range(0, numobjectsets));

// The measure sees the fault it guards against: the design's core sphere stands pixels off at 2160.
TEST(roundness, designCoreShowsItsFacetsAt2160) {
  const objectset& set = objectsets()[0];
  sceneset s = set.make();
  ASSERT_EQ(s.objects[0].name, "core");
  const float off = worstsilhouette(s.objects[0], s.track, viewrulefor(set.show, testwidth, testheight));
  EXPECT_GT(off, 2.0f);
  EXPECT_LT(off, 10.0f);
}

// Finer sets are the same scene: names, lights and track as the design's, the texture where it was.
TEST(roundness, finerSetKeepsTheScene) {
  for (const objectset& set : objectsets()) {
    sceneset design = set.make(), fine = set.make();
    finerset(fine, set.show, testwidth, testheight);
    ASSERT_EQ(design.objects.size(), fine.objects.size());
    EXPECT_EQ(design.lights.size(), fine.lights.size());
    EXPECT_EQ(design.track.size(), fine.track.size());
    for (size_t i = 0; i < design.objects.size(); ++i) {
      const mesh &d = design.objects[i], &f = fine.objects[i];
      EXPECT_EQ(d.name, f.name);
      EXPECT_EQ(d.hasuv, f.hasuv);
      EXPECT_GE(f.cols, d.cols);
      EXPECT_GE(f.rows, d.rows);
      // Grid corners and the middle of the last row: the same surface points (a tube's frames turn a
      // little with its cell count) with the same uv.
      for (auto [fu, fv] : {std::pair{0.0f, 0.0f}, std::pair{1.0f, 1.0f}, std::pair{0.5f, 1.0f}}) {
        auto pick = [&](const mesh& m) { return m.points[static_cast<size_t>(std::lround(fv * m.rows) * (m.cols + 1) + std::lround(fu * m.cols))]; };
        if (fu == 0.5f && (d.cols % 2 || f.cols % 2)) continue;
        objpoint a = pick(d), b = pick(f);
        EXPECT_NEAR(a.x, b.x, 0.1f) << d.name;
        EXPECT_NEAR(a.z, b.z, 0.1f) << d.name;
        EXPECT_NEAR(a.u, b.u, 1e-3f) << d.name;
        EXPECT_NEAR(a.v, b.v, 1e-3f) << d.name;
      }
    }
  }
}

}  // namespace
