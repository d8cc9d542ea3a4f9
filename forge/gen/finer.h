// finer: the object sets tessellated for a render size, from the same definitions.
//
//   sceneset s = set.make();                        // the design's tessellation
//   finerset(s, set.show, 3840, 2160);              // every grid object fine enough for 2160 rows
//   objectsetfiles f = writesetbytes(s);
//
// The render mode projects with focal x H pixels per unit of x / z on both axes (the vertical
// field of view of the design, widened across). What shows a facet is the silhouette: an edge
// between a face turned to the camera and one turned away, whose midpoint stands off the true
// surface under it. For each grid object the design's tessellation is walked over every frame of
// the camera track and the worst silhouette offset on the frame measured, apart for the edges
// along the grid's columns (u), along its rows (v) and across its cells; an offset falls with the
// square of the cell count, so each direction is divided finer by the root of its excess, and the
// result is walked again (a little finer each round) until no silhouette edge in view stands more
// than silhouettepixels off. Edges with a corner in front of the near plane are clipped there and
// left out, as are edges with both corners outside the frame. Never fewer cells than the design's.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "engine/showsetup.h"
#include "forge/gen/objsets.h"

// The render mode's view of a set at W x H.
struct viewrule {
  float pixels;     // focal x H: frame pixels per unit of x / z at depth 1
  float loadscale;  // engine units per object unit
  float nearz;      // the near plane, engine units
};
viewrule viewrulefor(const showobjset& show, int32_t w, int32_t h);

// The silhouette tolerance in frame pixels.
inline constexpr float silhouettepixels = 0.5f;

// The worst silhouette offsets in frame pixels of m over the track at W x H, by edge direction.
struct edgeoffsets {
  float u, v, diagonal;
  float worst() const { return u > v ? (u > diagonal ? u : diagonal) : (v > diagonal ? v : diagonal); }
};
edgeoffsets silhouetteoffsets(const mesh& m, std::span<const trackframe> track, const viewrule& v, int32_t w,
                              int32_t h);

// m tessellated so that no silhouette edge stands more than silhouettepixels off over the track: m
// itself when it does not already, or is not a grid.
mesh finermesh(const mesh& m, std::span<const trackframe> track, const viewrule& v, int32_t w, int32_t h);

void finerset(sceneset& s, const showobjset& show, int32_t w, int32_t h);

// The worst silhouette offset of m on each frame of the track, in frame pixels (0 where none shows).
std::vector<float> frameoffsets(const mesh& m, std::span<const trackframe> track, const viewrule& v, int32_t w,
                                int32_t h);

// Levels of detail: a set's objects as up to maxlevels tessellations of the same definition, the
// finest (finerset's) first and each next one with about 0.7 of the cells each way (half the faces) (never fewer than the
// design's), and for every camera frame the coarsest level of each object that keeps the
// silhouette within silhouettepixels on that frame (the finest where none does). Every level
// holds every object: an object with fewer tessellations repeats its coarsest.
// An object with pieces (mesh::pieces) comes as that many objects in its place, one a piece, each
// with levels and picks of its own.
inline constexpr int maxlevels = 6;
struct levelset {
  int levels = 1;
  std::vector<std::vector<mesh>> meshes;  // [level][object]
  int32_t frames = 0, objects = 0;
  std::vector<uint8_t> pick;              // [frame * objects + object]
  // [object]: the design's object each one stands for (drawn with its mode and texture): its own
  // index but for pieces, which all stand for their whole object.
  std::vector<uint16_t> source;
  // The render list's entries the largest frame needs: points + 2 x faces of the levels it draws,
  // + 2 x lights (the engine's budget, so that every face clipped at once still fits).
  int64_t listentries = 0;
};
levelset levelsfor(const sceneset& design, const showobjset& show, int32_t w, int32_t h);

// Pieces. A long grid object (a tube along u) cut across u into pieces of equal length, each its
// own object with its own levels. Every piece samples the whole object's own surface. A piece's
// two end rings always carry the finest side count (ends), its first and last segments fanning
// from there to its own count, and every level's side count divides ends: two neighbouring pieces
// at any two levels share their joint ring point for point (the same parameters into the same
// surface), so they meet without a crack. An object closed along u (fu 1 where fu 0 is) has its
// last ring sampled at 0, so the last piece meets the first one just as exactly.
struct piecelevel {
  int segs, sides;  // cells along u in a piece, and around
};
// The levels of a piece, finest first, for a whole object whose finest tessellation is cols x
// rows: each next one with half the cells along or around (whichever is further above the
// design's), never fewer than the design's and at least 2 along.
std::vector<piecelevel> piecelevelsfor(const mesh& whole, int pieces, int cols, int rows);
// Piece `piece` of `pieces` of whole at level l, with `ends` sides at its two end rings. Its
// params hold each point's place on whole's surface.
mesh piecemesh(const mesh& whole, int piece, int pieces, piecelevel l, int ends);

// The pick table as bytes, with the size and sum (levelsum) of each level's object file as they
// are written, so that a damaged file is found when the set is opened:
//   "LODS", frames (u32 LE), objects (u16 LE), levels (u8), list entries (u32 LE),
//   per level: its file's bytes (u32 LE) and levelsum (u64 LE),
//   per object: the design's object it stands for (u16 LE),
//   the picks (frames x objects bytes), then levelsum of every byte before it (u64 LE).
std::vector<uint8_t> levelbytes(const levelset& l, std::span<const std::vector<uint8_t>> files);
// FNV-1a, 64 bits.
uint64_t levelsum(std::span<const uint8_t> bytes);

// A pick table read back: false with the reason in why for one that is cut short, of the wrong
// size, with a pick past its levels or an object standing for a later one, or whose sum does not
// match.
struct leveltable {
  int32_t frames = 0, objects = 0, levels = 0;
  int64_t listentries = 0;
  uint32_t filebytes[maxlevels] = {};
  uint64_t filesums[maxlevels] = {};
  std::vector<uint16_t> source;  // each at most its own index
  std::span<const uint8_t> pick;  // inside the bytes read
};
bool readlevelbytes(std::span<const uint8_t> bytes, leveltable& t, const char*& why);
