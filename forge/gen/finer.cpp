// finer: silhouette offsets over a flight, and the tessellation refined until they are small.
#include "forge/gen/finer.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <unordered_map>
#include <vector>

viewrule viewrulefor(const showobjset& show, int32_t /*w*/, int32_t h) {
  return {showfocal * static_cast<float>(h), show.loadscale, show.nearz};
}

namespace {

vec3 pointof(const objpoint& p) { return {p.x, p.y, p.z}; }

enum edgedir : uint8_t { alongu, alongv, across };

struct gridedge {
  int a, b, f0, f1;  // corners, faces either side (f1 -1 for an open edge)
  edgedir dir;
  vec3 under;        // the true surface under its midpoint
};

std::vector<gridedge> gridedges(const mesh& m) {
  std::vector<gridedge> edges;
  std::unordered_map<uint64_t, int> index;
  index.reserve(m.faces.size() * 2);
  const int stride = m.cols + 1;
  for (int f = 0; f < static_cast<int>(m.faces.size()); ++f) {
    const int c[3] = {m.faces[f].a, m.faces[f].b, m.faces[f].c};
    for (int k = 0; k < 3; ++k) {
      const int a = std::min(c[k], c[(k + 1) % 3]), b = std::max(c[k], c[(k + 1) % 3]);
      const uint64_t key = uint64_t(uint32_t(a)) << 32 | uint32_t(b);
      auto [it, added] = index.try_emplace(key, static_cast<int>(edges.size()));
      if (!added) {
        edges[static_cast<size_t>(it->second)].f1 = f;
        continue;
      }
      const int ia = a % stride, ja = a / stride, ib = b % stride, jb = b / stride;
      const edgedir dir = ja == jb ? alongu : ia == ib ? alongv : across;
      const float fu = 0.5f * static_cast<float>(ia + ib) / static_cast<float>(m.cols);
      const float fv = 0.5f * static_cast<float>(ja + jb) / static_cast<float>(m.rows);
      edges.push_back({a, b, f, -1, dir, m.surface(fu, fv)});
    }
  }
  return edges;
}

}  // namespace

namespace {

// The walk over the track: the worst offsets by direction, and each frame's worst into perframe
// when it is given (track-sized).
edgeoffsets walkoffsets(const mesh& m, std::span<const trackframe> track, const viewrule& v, int32_t w, int32_t h,
                        float* perframe) {
  if (!m.surface || m.cols <= 0 || m.rows <= 0 || track.empty()) return {0, 0, 0};
  const std::vector<gridedge> edges = gridedges(m);
  std::vector<vec3> normal(m.faces.size()), corner(m.faces.size());
  for (size_t f = 0; f < m.faces.size(); ++f) {
    corner[f] = pointof(m.points[static_cast<size_t>(m.faces[f].a)]);
    normal[f] = cross(pointof(m.points[static_cast<size_t>(m.faces[f].b)]) - corner[f],
                      pointof(m.points[static_cast<size_t>(m.faces[f].c)]) - corner[f]);
  }
  const float halfw = 0.5f * static_cast<float>(w) + 1.0f, halfh = 0.5f * static_cast<float>(h) + 1.0f;
  const int threads = static_cast<int>(std::clamp<size_t>(track.size(), 1, std::max(1u, std::thread::hardware_concurrency())));
  std::vector<edgeoffsets> worst(static_cast<size_t>(threads), edgeoffsets{0, 0, 0});
  auto walk = [&](int t) {
    std::vector<uint8_t> facing(m.faces.size());
    edgeoffsets& mine = worst[static_cast<size_t>(t)];
    for (size_t k = static_cast<size_t>(t); k < track.size(); k += static_cast<size_t>(threads)) {
      float frameworst = 0.0f;
      const trackframe& tf = track[k];
      const vec3 cam{tf.camx, tf.camy, tf.camz};
      const vec3 fwd = normalize(vec3{tf.targetx, tf.targety, tf.targetz} - cam);
      // Distances on the frame do not depend on the roll: any square frame across the view serves.
      const vec3 right = normalize(cross(std::fabs(fwd.z) < 0.9f ? vec3{0, 0, 1} : vec3{1, 0, 0}, fwd));
      const vec3 up = cross(fwd, right);
      for (size_t f = 0; f < m.faces.size(); ++f) facing[f] = dot(normal[f], cam - corner[f]) > 0.0f;
      auto project = [&](vec3 p, float& x, float& y) {
        const vec3 q = (p - cam) * v.loadscale;
        const float z = dot(q, fwd);
        x = v.pixels * dot(q, right) / z;
        y = v.pixels * dot(q, up) / z;
        return z;
      };
      for (const gridedge& e : edges) {
        if (e.f1 >= 0 && facing[static_cast<size_t>(e.f0)] == facing[static_cast<size_t>(e.f1)]) continue;
        const vec3 a = pointof(m.points[static_cast<size_t>(e.a)]), b = pointof(m.points[static_cast<size_t>(e.b)]);
        float xa, ya, xb, yb, xm, ym, xs, ys;
        if (project(a, xa, ya) < v.nearz || project(b, xb, yb) < v.nearz) continue;
        const bool outa = std::fabs(xa) > halfw || std::fabs(ya) > halfh, outb = std::fabs(xb) > halfw || std::fabs(yb) > halfh;
        if (outa && outb) continue;
        project((a + b) * 0.5f, xm, ym);
        project(e.under, xs, ys);
        const float off = std::hypot(xm - xs, ym - ys);
        float& slot = e.dir == alongu ? mine.u : e.dir == alongv ? mine.v : mine.diagonal;
        slot = std::max(slot, off);
        frameworst = std::max(frameworst, off);
      }
      if (perframe) perframe[k] = frameworst;
    }
  };
  {
    std::vector<std::jthread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(walk, t);
    walk(0);
  }
  edgeoffsets all{0, 0, 0};
  for (const edgeoffsets& o : worst) all = {std::max(all.u, o.u), std::max(all.v, o.v), std::max(all.diagonal, o.diagonal)};
  return all;
}

}  // namespace

edgeoffsets silhouetteoffsets(const mesh& m, std::span<const trackframe> track, const viewrule& v, int32_t w,
                              int32_t h) {
  return walkoffsets(m, track, v, w, h, nullptr);
}

std::vector<float> frameoffsets(const mesh& m, std::span<const trackframe> track, const viewrule& v, int32_t w,
                                int32_t h) {
  std::vector<float> perframe(track.size(), 0.0f);
  walkoffsets(m, track, v, w, h, perframe.data());
  return perframe;
}

mesh finermesh(const mesh& m, std::span<const trackframe> track, const viewrule& v, int32_t w, int32_t h) {
  if (!m.refine) return m;
  edgeoffsets e = silhouetteoffsets(m, track, v, w, h);
  if (e.worst() <= silhouettepixels) return m;
  int cols = m.cols, rows = m.rows;
  mesh n;
  for (int round = 0; round < 16; ++round) {
    // A diagonal crosses both directions: whichever of them is already finer takes its excess.
    const float grow = 1.0f + 0.04f * static_cast<float>(round);
    float su = std::sqrt(e.u / silhouettepixels), sv = std::sqrt(e.v / silhouettepixels);
    const float sd = std::sqrt(e.diagonal / silhouettepixels);
    if (sd > std::max(su, sv)) {
      if (su >= sv) su = sd; else sv = sd;
    }
    if (su * grow > 1.0f) cols = std::max(cols + 1, static_cast<int>(std::ceil(static_cast<float>(cols) * su * grow)));
    if (sv * grow > 1.0f) rows = std::max(rows + 1, static_cast<int>(std::ceil(static_cast<float>(rows) * sv * grow)));
    n = m.refine(cols, rows);
    cols = n.cols;
    rows = n.rows;
    e = silhouetteoffsets(n, track, v, w, h);
    if (e.worst() <= silhouettepixels) break;
  }
  return n;
}

void finerset(sceneset& s, const showobjset& show, int32_t w, int32_t h) {
  const viewrule v = viewrulefor(show, w, h);
  for (mesh& m : s.objects) m = finermesh(m, s.track, v, w, h);
}

levelset levelsfor(const sceneset& design, const showobjset& show, int32_t w, int32_t h) {
  const viewrule v = viewrulefor(show, w, h);
  levelset l;
  l.frames = static_cast<int32_t>(design.track.size());
  l.objects = static_cast<int32_t>(design.objects.size());
  // Each object's own tessellations, finest first.
  std::vector<std::vector<mesh>> own(design.objects.size());
  for (size_t i = 0; i < design.objects.size(); ++i) {
    const mesh& d = design.objects[i];
    own[i].push_back(finermesh(d, design.track, v, w, h));
    if (!d.refine) continue;
    for (int k = 1; k < maxlevels; ++k) {
      const mesh& last = own[i].back();
      // About half the faces a step: an offset grows with the square of the cell size, so each
      // step doubles it, and a frame a little farther off than the nearest one already takes it.
      const int cols = std::max(d.cols, static_cast<int>(std::ceil(0.71f * static_cast<float>(last.cols))));
      const int rows = std::max(d.rows, static_cast<int>(std::ceil(0.71f * static_cast<float>(last.rows))));
      if (cols >= last.cols && rows >= last.rows) break;
      own[i].push_back(cols == d.cols && rows == d.rows ? d : d.refine(cols, rows));
    }
    l.levels = std::max(l.levels, static_cast<int>(own[i].size()));
  }
  l.meshes.assign(static_cast<size_t>(l.levels), {});
  for (int k = 0; k < l.levels; ++k)
    for (const std::vector<mesh>& o : own) l.meshes[static_cast<size_t>(k)].push_back(o[std::min<size_t>(static_cast<size_t>(k), o.size() - 1)]);
  // The coarsest level within the bound on each frame, walking from the finest down; a coarser
  // level is taken with a little room, so that a measure in another order of arithmetic agrees.
  l.pick.assign(static_cast<size_t>(l.frames) * static_cast<size_t>(l.objects), 0);
  for (size_t i = 0; i < own.size(); ++i) {
    for (size_t k = 1; k < own[i].size(); ++k) {
      const std::vector<float> off = frameoffsets(own[i][k], design.track, v, w, h);
      for (size_t f = 0; f < off.size(); ++f) {
        uint8_t& p = l.pick[f * own.size() + i];
        if (p == k - 1 && off[f] <= 0.97f * silhouettepixels) p = static_cast<uint8_t>(k);
      }
    }
  }
  return l;
}

std::vector<uint8_t> levelbytes(const levelset& l) {
  std::vector<uint8_t> b = {'L', 'O', 'D', 'S'};
  for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(l.frames) >> s));
  b.push_back(static_cast<uint8_t>(l.objects));
  b.push_back(static_cast<uint8_t>(l.objects >> 8));
  b.push_back(static_cast<uint8_t>(l.levels));
  b.insert(b.end(), l.pick.begin(), l.pick.end());
  return b;
}
