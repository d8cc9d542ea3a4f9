// finer: silhouette offsets over a flight, and the tessellation refined until they are small.
#include "forge/gen/finer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "host/workers.h"

viewrule viewrulefor(const showobjset& show, int32_t /*w*/, int32_t h) {
  return {showfocal * static_cast<float>(h), show.loadscale, show.nearz};
}

namespace {

vec3 pointof(const objpoint& p) { return {p.x, p.y, p.z}; }

enum edgedir : uint8_t { alongu, alongv, across };

struct gridedge {
  int a, b, f0, f1;  // corners, faces either side (f1 -1 for an open edge)
  edgedir dir;
  bool joint;        // around a piece's end ring: open here, it meets the next piece (no rim)
  vec3 under;        // the true surface under its midpoint
};

std::vector<gridedge> gridedges(const mesh& m) {
  std::vector<gridedge> edges;
  std::unordered_map<uint64_t, int> index;
  index.reserve(m.faces.size() * 2);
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
      float ua, va, ub, vb;
      pointparams(m, a, ua, va);
      pointparams(m, b, ub, vb);
      const edgedir dir = va == vb ? alongu : ua == ub ? alongv : across;
      const bool joint = !m.params.empty() && dir == alongv;
      edges.push_back({a, b, f, -1, dir, joint, m.surface(0.5f * (ua + ub), 0.5f * (va + vb))});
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
  // A sphere round the object (its points and the surface under its edges) and the largest gap
  // between an edge's midpoint and the surface under it bound every offset a frame can show: a
  // frame whose bound is well under the tolerance is passed over (its worst counted as 0).
  vec3 centre{0, 0, 0};
  for (const objpoint& p : m.points) centre = centre + pointof(p);
  centre = centre * (1.0f / static_cast<float>(std::max<size_t>(m.points.size(), 1)));
  float radius = 0.0f, gap = 0.0f;
  for (const objpoint& p : m.points) radius = std::max(radius, length(pointof(p) - centre));
  for (const gridedge& e : edges) {
    const vec3 mid = (pointof(m.points[static_cast<size_t>(e.a)]) + pointof(m.points[static_cast<size_t>(e.b)])) * 0.5f;
    radius = std::max(radius, length(e.under - centre));
    gap = std::max(gap, length(mid - e.under));
  }
  constexpr float passbelow = 0.3f;  // pixels; the tolerance is silhouettepixels
  // The frames in interleaved jobs over the worker pool, a few a thread (nearby frames cost alike).
  const int32_t jobs = static_cast<int32_t>(std::clamp<size_t>(track.size(), 1, size_t(4) * size_t(workerthreads())));
  std::vector<edgeoffsets> worst(static_cast<size_t>(jobs), edgeoffsets{0, 0, 0});
  runworkers(jobs, [&](int32_t t) {
    std::vector<uint8_t> facing(m.faces.size());
    edgeoffsets& mine = worst[static_cast<size_t>(t)];
    for (size_t k = static_cast<size_t>(t); k < track.size(); k += static_cast<size_t>(jobs)) {
      float frameworst = 0.0f;
      const trackframe& tf = track[k];
      const vec3 cam{tf.camx, tf.camy, tf.camz};
      const vec3 fwd = normalize(vec3{tf.targetx, tf.targety, tf.targetz} - cam);
      // Distances on the frame do not depend on the roll: any square frame across the view serves.
      const vec3 right = normalize(cross(std::fabs(fwd.z) < 0.9f ? vec3{0, 0, 1} : vec3{1, 0, 0}, fwd));
      const vec3 up = cross(fwd, right);
      {
        // Every point counted lies at a depth of at least low (an edge counts only with both
        // corners past the near plane, the surface under its midpoint within the gap of it), so
        // two points the gap apart project at most bound pixels apart.
        const vec3 q = (centre - cam) * v.loadscale;
        const float zc = dot(q, fwd), r = radius * v.loadscale, d = gap * v.loadscale;
        const float low = std::max(zc - r, v.nearz - d);
        if (zc + r < v.nearz) {
          if (perframe) perframe[k] = 0.0f;
          continue;
        }
        if (low > 0.0f) {
          const float bx = v.pixels * d / low * (1.0f + (std::fabs(dot(q, right)) + r) / low);
          const float by = v.pixels * d / low * (1.0f + (std::fabs(dot(q, up)) + r) / low);
          if (std::hypot(bx, by) < passbelow) {
            if (perframe) perframe[k] = 0.0f;
            continue;
          }
        }
      }
      for (size_t f = 0; f < m.faces.size(); ++f) facing[f] = dot(normal[f], cam - corner[f]) > 0.0f;
      auto project = [&](vec3 p, float& x, float& y) {
        const vec3 q = (p - cam) * v.loadscale;
        const float z = dot(q, fwd);
        x = v.pixels * dot(q, right) / z;
        y = v.pixels * dot(q, up) / z;
        return z;
      };
      for (const gridedge& e : edges) {
        if (e.f1 >= 0 ? facing[static_cast<size_t>(e.f0)] == facing[static_cast<size_t>(e.f1)] : e.joint) continue;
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
  });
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

std::vector<piecelevel> piecelevelsfor(const mesh& whole, int pieces, int cols, int rows) {
  const int minsegs = std::max(2, (whole.cols + pieces - 1) / pieces), minsides = std::max(3, whole.rows);
  // The finest side count rounded up to a multiple of 4, so that two halvings stay whole.
  piecelevel l{std::max(minsegs, (cols + pieces - 1) / pieces), std::max(minsides, (rows + 3) / 4 * 4)};
  std::vector<piecelevel> chain{l};
  while (static_cast<int>(chain.size()) < maxlevels) {
    const bool canaround = l.sides % 2 == 0 && l.sides / 2 >= minsides, canalong = l.segs > minsegs;
    if (!canaround && !canalong) break;
    const bool around = canaround && (!canalong || l.sides * minsegs >= l.segs * minsides);
    if (around) l.sides /= 2;
    else l.segs = std::max(minsegs, (l.segs + 1) / 2);
    chain.push_back(l);
  }
  return chain;
}

mesh piecemesh(const mesh& whole, int piece, int pieces, piecelevel l, int ends) {
  mesh m;
  m.name = whole.name;
  m.hasuv = whole.hasuv;
  m.closed = whole.closed;
  m.cols = l.segs;
  m.rows = l.sides;
  m.surface = whole.surface;
  // Texture coordinates run linearly with the grid (a tube's do): their span from the whole's corners.
  const float ulen = whole.hasuv ? whole.points[static_cast<size_t>(whole.cols)].u : 0.0f;
  const float vlen = whole.hasuv ? whole.points[static_cast<size_t>(whole.rows) * static_cast<size_t>(whole.cols + 1)].v : 0.0f;
  const vec3 start = whole.surface(0.0f, 0.25f), end = whole.surface(1.0f, 0.25f);
  const bool loop = length(end - start) <= 1e-3f * std::max(1.0f, length(start));
  // The winding of the whole's first face, in the grid's parameters: the outside's.
  auto area = [&](const mesh& g, int a, int b, int c) {
    float ua, va, ub, vb, uc, vc;
    pointparams(g, a, ua, va);
    pointparams(g, b, ub, vb);
    pointparams(g, c, uc, vc);
    return (ub - ua) * (vc - va) - (vb - va) * (uc - ua);
  };
  const bool forward = area(whole, whole.faces[0].a, whole.faces[0].b, whole.faces[0].c) > 0.0f;
  auto ringu = [&](int r) {
    if (r == 0) return static_cast<float>(piece) / static_cast<float>(pieces);
    if (r == l.segs) return static_cast<float>(piece + 1) / static_cast<float>(pieces);
    return (static_cast<float>(piece) + static_cast<float>(r) / static_cast<float>(l.segs)) / static_cast<float>(pieces);
  };
  std::vector<int> first(static_cast<size_t>(l.segs) + 1), count(first.size());
  for (int r = 0; r <= l.segs; ++r) {
    const int n = r == 0 || r == l.segs ? ends : l.sides;
    const float fu = ringu(r), at = loop && r == l.segs && piece + 1 == pieces ? 0.0f : fu;
    first[static_cast<size_t>(r)] = static_cast<int>(m.points.size());
    count[static_cast<size_t>(r)] = n;
    for (int j = 0; j <= n; ++j) {
      const float fv = static_cast<float>(j) / static_cast<float>(n);
      // The seam's last point where its first one is, to the bit.
      const vec3 p = whole.surface(at, j == n ? 0.0f : fv);
      m.points.push_back({p.x, p.y, p.z, fu * ulen, fv * vlen});
      m.params.push_back(fu);
      m.params.push_back(fv);
    }
  }
  auto face = [&](int a, int b, int c) {
    if ((area(m, a, b, c) > 0.0f) != forward) std::swap(b, c);
    m.faces.push_back({a, b, c});
  };
  // Between two rings, the finer one's count a multiple q of the coarser's: each coarse edge with
  // q fine edges across, the first half fanning to its first corner, the rest to its second.
  for (int r = 0; r < l.segs; ++r) {
    const bool afine = count[static_cast<size_t>(r)] >= count[static_cast<size_t>(r) + 1];
    const int fine = first[static_cast<size_t>(afine ? r : r + 1)], coarse = first[static_cast<size_t>(afine ? r + 1 : r)];
    const int nc = count[static_cast<size_t>(afine ? r + 1 : r)], q = count[static_cast<size_t>(afine ? r : r + 1)] / nc, h = q / 2;
    for (int j = 0; j < nc; ++j) {
      const int f0 = fine + j * q, c0 = coarse + j;
      for (int k = 0; k < h; ++k) face(f0 + k, f0 + k + 1, c0);
      face(f0 + h, c0 + 1, c0);
      for (int k = h; k < q; ++k) face(f0 + k, f0 + k + 1, c0 + 1);
    }
  }
  return m;
}

levelset levelsfor(const sceneset& design, const showobjset& show, int32_t w, int32_t h) {
  const viewrule v = viewrulefor(show, w, h);
  levelset l;
  l.frames = static_cast<int32_t>(design.track.size());
  // Each object's own tessellations, finest first (a piece each for an object with pieces).
  std::vector<std::vector<mesh>> own;
  for (const mesh& d : design.objects) {
    if (d.pieces > 0 && d.surface && d.cols > 0 && !d.faces.empty()) {
      const mesh fine = finermesh(d, design.track, v, w, h);
      const std::vector<piecelevel> chain = piecelevelsfor(d, d.pieces, fine.cols, fine.rows);
      for (int p = 0; p < d.pieces; ++p) {
        l.source.push_back(static_cast<uint16_t>(&d - design.objects.data()));
        own.emplace_back();
        for (const piecelevel& c : chain) own.back().push_back(piecemesh(d, p, d.pieces, c, chain[0].sides));
      }
      continue;
    }
    l.source.push_back(static_cast<uint16_t>(&d - design.objects.data()));
    own.emplace_back();
    own.back().push_back(finermesh(d, design.track, v, w, h));
    if (!d.refine) continue;
    for (int k = 1; k < maxlevels; ++k) {
      const mesh& last = own.back().back();
      // About half the faces a step: an offset grows with the square of the cell size, so each
      // step doubles it, and a frame a little farther off than the nearest one already takes it.
      const int cols = std::max(d.cols, static_cast<int>(std::ceil(0.71f * static_cast<float>(last.cols))));
      const int rows = std::max(d.rows, static_cast<int>(std::ceil(0.71f * static_cast<float>(last.rows))));
      if (cols >= last.cols && rows >= last.rows) break;
      own.back().push_back(cols == d.cols && rows == d.rows ? d : d.refine(cols, rows));
    }
  }
  l.objects = static_cast<int32_t>(own.size());
  for (const std::vector<mesh>& o : own) l.levels = std::max(l.levels, static_cast<int>(o.size()));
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
  // The largest frame's list.
  for (size_t f = 0; f < static_cast<size_t>(l.frames); ++f) {
    int64_t n = 2 * static_cast<int64_t>(design.lights.size());
    for (size_t i = 0; i < own.size(); ++i) {
      const mesh& m = l.meshes[l.pick[f * own.size() + i]][i];
      n += static_cast<int64_t>(m.points.size()) + 2 * static_cast<int64_t>(m.faces.size());
    }
    l.listentries = std::max(l.listentries, n);
  }
  return l;
}

namespace {

void putbytes(std::vector<uint8_t>& b, uint64_t v, int count) {
  for (int i = 0; i < count; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t getbytes(std::span<const uint8_t> b, size_t at, int count) {
  uint64_t v = 0;
  for (int i = 0; i < count; ++i) v |= uint64_t(b[at + static_cast<size_t>(i)]) << (8 * i);
  return v;
}

constexpr size_t tablehead = 15, tablelevel = 12, tablesum = 8;

}  // namespace

uint64_t levelsum(std::span<const uint8_t> bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

std::vector<uint8_t> levelbytes(const levelset& l, std::span<const std::vector<uint8_t>> files) {
  std::vector<uint8_t> b = {'L', 'O', 'D', 'S'};
  putbytes(b, static_cast<uint32_t>(l.frames), 4);
  putbytes(b, static_cast<uint16_t>(l.objects), 2);
  putbytes(b, static_cast<uint8_t>(l.levels), 1);
  putbytes(b, static_cast<uint32_t>(std::min<int64_t>(l.listentries, UINT32_MAX)), 4);
  for (int k = 0; k < l.levels; ++k) {
    const std::span<const uint8_t> f = static_cast<size_t>(k) < files.size() ? std::span<const uint8_t>(files[static_cast<size_t>(k)]) : std::span<const uint8_t>();
    putbytes(b, static_cast<uint32_t>(f.size()), 4);
    putbytes(b, levelsum(f), 8);
  }
  for (int32_t i = 0; i < l.objects; ++i) putbytes(b, static_cast<size_t>(i) < l.source.size() ? l.source[static_cast<size_t>(i)] : static_cast<uint16_t>(i), 2);
  b.insert(b.end(), l.pick.begin(), l.pick.end());
  putbytes(b, levelsum(b), 8);
  return b;
}

bool readlevelbytes(std::span<const uint8_t> b, leveltable& t, const char*& why) {
  t = {};
  if (b.size() < tablehead + tablesum || std::memcmp(b.data(), "LODS", 4) != 0) {
    why = "not a level table";
    return false;
  }
  if (getbytes(b, b.size() - tablesum, 8) != levelsum(b.first(b.size() - tablesum))) {
    why = "a level table whose sum does not match (damaged)";
    return false;
  }
  const int64_t frames = static_cast<int64_t>(getbytes(b, 4, 4)), objects = static_cast<int64_t>(getbytes(b, 8, 2));
  const int32_t levels = static_cast<int32_t>(b[10]);
  if (frames < 1 || objects < 1 || levels < 1 || levels > maxlevels ||
      static_cast<int64_t>(b.size()) != static_cast<int64_t>(tablehead + tablelevel * static_cast<size_t>(levels) + tablesum) + objects * 2 + frames * objects) {
    why = "a level table of the wrong size";
    return false;
  }
  t.frames = static_cast<int32_t>(frames);
  t.objects = static_cast<int32_t>(objects);
  t.levels = levels;
  t.listentries = static_cast<int64_t>(getbytes(b, 11, 4));
  for (int32_t k = 0; k < levels; ++k) {
    const size_t at = tablehead + tablelevel * static_cast<size_t>(k);
    t.filebytes[k] = static_cast<uint32_t>(getbytes(b, at, 4));
    t.filesums[k] = getbytes(b, at + 4, 8);
  }
  const size_t sources = tablehead + tablelevel * static_cast<size_t>(levels);
  t.source.resize(static_cast<size_t>(objects));
  for (size_t i = 0; i < t.source.size(); ++i) {
    t.source[i] = static_cast<uint16_t>(getbytes(b, sources + 2 * i, 2));
    if (t.source[i] > i) {
      why = "an object drawn as one after it";
      return false;
    }
  }
  t.pick = b.subspan(sources + 2 * static_cast<size_t>(objects), static_cast<size_t>(frames * objects));
  for (uint8_t p : t.pick) {
    if (p >= levels) {
      why = "a level past the set's levels";
      return false;
    }
  }
  return true;
}
