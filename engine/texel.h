// texel: where a texel lies in the memory of a face texture, for each layout the rasterizers read.
#pragma once
#include <cstdint>

// How the face rasterizers find a texel in memory. rowmajor (the start value, the show's, and
// what the viewer, the forge and the benches hand over): texel (c, r) is element
// r * side + c. tiled: 4 x 4-texel blocks of 16 elements, one 64-byte cache line, 8 x 8 blocks to
// a 32 x 32 tile of 1024 elements, 4 KB (one page), blocks in a tile and tiles in the texture each
// row-major (a side under a block or a tile is one block or tile). Spans that walk down the texture
// then touch a quarter of the lines and a 32nd of the pages they touch row-major; the texel drawn
// at every u, v is the same. The render mode sets tiled before its render set lays the face
// textures out (tiletexture3d). Glows and lens images (addsprite) are always row-major. Set it with
// settexturelayout3d, between frames.
enum class texlayout3d : uint8_t { rowmajor, tiled };

// Where texel (bits 16.. of u, bits 16.. of v) lies in a texture of 1 << shift texels a side in
// one of those layouts: the sum of three bit fields of u and three of v, each
// (u >> ushift[i]) & umask[i], (v >> vshift[i]) & vmask[i], the fields all apart. Row-major is one
// field each, column c = (u >> 16) & (side - 1) and row r times the side; the tiled layout spreads
// c and r over the index as texlayout3d describes above. The show's 256 x 256 row-major
// is a constant so that its loops keep immediate masks; other sizes read the layout at run time.
struct rastertexels {
  uint32_t ushift[3], umask[3], vshift[3], vmask[3];
};
inline constexpr int32_t rastertexblockshift = 2;  // tiled: 4 x 4 texels, one 64-byte line
inline constexpr int32_t rastertextileshift = 5;   // tiled: 32 x 32 texels, one 4 KB page
constexpr rastertexels rastertexelsfor(int32_t shift, texlayout3d layout) {
  const uint32_t k = static_cast<uint32_t>(shift), side = 1u << k;
  if (layout == texlayout3d::rowmajor) return {{16, 16, 16}, {side - 1, 0, 0}, {16 - k, 16, 16}, {(side - 1) << k, 0, 0}};
  // Texel bits: block b (the low bits of c and r), tile t (the block's place in its tile), the rest
  // the tile's place; a side under a block or a tile is one block or tile.
  const uint32_t b = k < rastertexblockshift ? k : rastertexblockshift;
  const uint32_t t = k < rastertextileshift ? k : rastertextileshift;
  const uint32_t blocks = (1u << (t - b)) - 1u, tiles = (side >> t) - 1u;
  // Index bits, low to high: c's block bits, r's, c's block place, r's, c's tile place, r's.
  return {{16, 16 - b, 16 - t}, {(1u << b) - 1u, blocks << 2 * b, tiles << 2 * t},
          {16 - b, 16 - t, 16 - k}, {((1u << b) - 1u) << b, blocks << (t + b), tiles << (k + t)}};
}
inline constexpr rastertexels rastertexels256 = rastertexelsfor(8, texlayout3d::rowmajor);
inline uint32_t rastertexelindex(const rastertexels& layout, uint32_t u, uint32_t v) {
  uint32_t index = 0;
  _Pragma("GCC unroll 3") for (int i = 0; i < 3; i++) {
    index |= ((u >> layout.ushift[i]) & layout.umask[i]) | ((v >> layout.vshift[i]) & layout.vmask[i]);
  }
  return index;
}
