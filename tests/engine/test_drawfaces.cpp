// Tests of drawfaces: the mode table, the column rejection, corner dots, depth 0, drawing order,
// the owning entry, and the light step's mark.
#include "engine/drawfaces.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/store.h"
#include "fx/tables.h"
#include "tests/engine/enginefixture.h"
#include "tests/engine/rastertest.h"

namespace {

// A render list written by hand into a 64 x 48 frame: points in drawing rows, entries by mode.
struct drawfacestest : engine3dtest {
  std::vector<uint32_t> tex = coordtexture();
  void SetUp() override {
    engine3dtest::SetUp();
    maketables();
    initlist3d(64, 64, 8);
    // The base fixture has just set 320 x 200. point() reads yres, and most tests add their points
    // before a rasterframe exists to set it, so the size has to be right from here on.
    xres = 64;
    yres = 48;
  }
  // A point at drawing position (x, row); u, v, shade and env v in texels (or shade rows).
  int point(float x, float row, float z = 1.0f, float u = 0, float v = 0, float shade = 0, float envv = 0) {
    const int n = numpoints++;
    pointx[n] = x;
    // The list's y counts upwards from the bottom edge, so with 48 rows drawing row 10 is stored
    // as 38. A yres changed after this call would move the point.
    pointy[n] = static_cast<float>(yres) - row;
    pointz[n] = z;
    // Texture coordinates and shades are stored times 65536: texel 10.5 becomes 688128.
    pointu[n] = u * 65536.0f;
    pointv[n] = v * 65536.0f;
    pointshade[n] = shade * 65536.0f;
    pointenvv[n] = envv * 65536.0f;
    return n;
  }
  // faceorder starts as the order of adding. Nothing here sorts by depth, so a test that wants
  // another order writes faceorder itself.
  int face(int a, int b, int c, int depth = 100) {
    const int n = numfaces++;
    facea[n] = a;
    faceb[n] = b;
    facec[n] = c;
    facedepth[n] = depth;
    faceorder[n] = n;
    return n;
  }
  // The entry owns faces first up to but not including end. The range is not checked against
  // numfaces, which lets a test describe faces that do not exist.
  void entry(uint8_t mode, texture3d t, int first, int end) {
    const int e = numdraws++;
    drawtex[e] = t;
    drawparam[e] = 0;
    drawfirst[e] = first;
    drawend[e] = end;
    drawmode[e] = mode;
  }
  // A face over most of the frame, every corner with the same attributes.
  int bigface(float z, float u, float v, float shade, float envv) {
    // The triangle holds pixel (20, 20), the one the tests read, and equal corners make its value
    // independent of interpolation. The points are added in the order a, b, c, so on an empty list
    // they get indices 0, 1 and 2, which the depth 0 test relies on.
    const int a = point(-10, -10, z, u, v, shade, envv), b = point(100, 5, z, u, v, shade, envv),
              c = point(10, 100, z, u, v, shade, envv);
    return face(a, b, c);
  }
};

TEST_F(drawfacestest, anEmptyPartOfTheListDrawsNothingAndTouchesNoLight) {
  for (int empty = 0; empty < 3; empty++) {
    numpoints = numfaces = numdraws = 0;
    numlights = 1;
    lighttab[0].lightpixx = 7;
    lighttab[0].lightmark = 0x12345678u;
    // In a light's face the first corner is the centre and the second carries the light's number
    // in x, here 0. The centre is on the screen, so a light step that ran would change the
    // sentinels set above.
    const int p0 = point(20, 20, 5), p1 = point(0, 0, 5);
    face(p0, p1, p0);
    entry(drawmodelight, nullptr, 0, 1);
    // One count is zeroed after a complete list was built, so each pass shows that this count
    // alone is enough to stop the drawing.
    if (empty == 0) numfaces = 0;
    if (empty == 1) numpoints = 0;
    if (empty == 2) numdraws = 0;
    rasterframe frame(64, 48);
    drawfaces(frame.pixels());
    EXPECT_EQ(frame.written(), 0) << empty;
    EXPECT_EQ(lighttab[0].lightpixx, 7) << empty;
    EXPECT_EQ(lighttab[0].lightmark, 0x12345678u) << empty;
  }
}

TEST_F(drawfacestest, facesWhollyLeftOrRightByRoundedColumnsAreSkipped) {
  // Corner dots show whether a face reached its rasterizer: -0.4 rounds to column 0.
  const struct {
    float x[3];
    int dotcolumn;  // -1: skipped
  } cases[] = {
      {{-3.2f, -0.6f, -10.0f}, -1},
      {{-3.2f, -0.4f, -10.0f}, 0},
      {{64.5f, 70.0f, 80.0f}, -1},  // 64.5 rounds to 64 (ties to even)
      {{63.4f, 70.0f, 80.0f}, 63},
  };
  for (const auto& c : cases) {
    numpoints = numfaces = numdraws = 0;
    // The corners sit on rows 5, 10 and 15, so the row of a dot tells which corner made it. On the
    // left only the second corner can reach column 0, on the right only the first can reach column
    // 63.
    const int a = point(c.x[0], 5), b = point(c.x[1], 10), d = point(c.x[2], 15);
    face(a, b, d);
    entry(drawmodedots, nullptr, 0, 1);
    rasterframe frame(64, 48);
    drawfaces(frame.pixels());
    if (c.dotcolumn < 0) {
      EXPECT_EQ(frame.written(), 0) << c.x[1];
    } else {
      EXPECT_EQ(frame.written(), 1) << c.x[1];
      EXPECT_EQ(frame.at(c.dotcolumn, c.x[0] < 0 ? 10 : 5), 0x00FFFFFFu) << c.x[1];
    }
  }
  // The same corners drawn textured: passed on, and the rasterizer finds no column inside.
  numpoints = numfaces = numdraws = 0;
  face(point(-3.2f, 5), point(-0.4f, 10), point(-10.0f, 15));
  entry(drawmodetex, tex.data(), 0, 1);
  rasterframe frame(64, 48);
  drawfaces(frame.pixels());
  EXPECT_EQ(frame.written(), 0);
  EXPECT_TRUE(frame.guardsintact());
}

TEST_F(drawfacestest, cornerDotsOffTheScreenAreSkippedOneByOne) {
  // The visible corner rounds to column 10, row 10. In the second face -0.6 rounds to row -1,
  // (63.4, 47.4) to the last pixel (63, 47), and column 64 is past the edge: two dots from six
  // corners.
  face(point(-1, 5), point(10.4f, 9.6f), point(20, 48));  // row 48 is below the last row
  face(point(30, -0.6f), point(63.4f, 47.4f), point(64, 0));
  entry(drawmodedots, nullptr, 0, 2);
  rasterframe frame(64, 48);
  drawfaces(frame.pixels());
  EXPECT_EQ(frame.written(), 2);
  EXPECT_EQ(frame.at(10, 10), 0x00FFFFFFu);
  EXPECT_EQ(frame.at(63, 47), 0x00FFFFFFu);
}

TEST_F(drawfacestest, theModeChoosesTheSourcesAndTheRasterizer) {
  // u, v = texel (10, 20); shade row 30; environment u, v = (30, 40).
  const uint32_t texel = coordtop | (20u << 8) | 10u;
  const uint8_t* row30 = lighttable[30];
  // Each colour byte of the texel is looked up in the shade row: 10 for blue, 20 for green, 0 for
  // red. The top byte passes through unchanged.
  const uint32_t shaded = coordtop | row30[10] | (row30[20] << 8) | (row30[0] << 16);
  const struct {
    uint8_t mode;
    uint32_t expected;
  } cases[] = {
      {drawmodetex, texel},
      {drawmodeshade, shaded},
      {drawmodeglass, coordtop | ((shaded >> 1) & 0x7F7F7Fu)},  // over black
      {drawmodeenv, coordtop | (40u << 8) | 30u},
      {7, 0u},
      {drawmodefill, 0u},
  };
  for (const auto& c : cases) {
    numpoints = numfaces = numdraws = 0;
    // The shade slot doubles as environment u, so 30.5 gives row 30 in the shaded modes and column
    // 30 in the environment mode. The halves keep each value clear of a texel border when it is
    // cut to a whole number.
    bigface(2.0f, 10.5f, 20.5f, 30.5f, 40.5f);
    entry(c.mode, tex.data(), 0, 1);
    // The background is 0, so the glass mode's result is the halved shaded texel alone; the mask
    // on it drops the bits that the shift moves in from the neighbouring channel.
    rasterframe frame(64, 48, 0u);
    drawfaces(frame.pixels());
    EXPECT_EQ(frame.at(20, 20), c.expected) << int(c.mode);
  }
}

TEST_F(drawfacestest, coordinatesAreScaledToTheTextureSize) {
  // The list's coordinates count texels of 256; at 1024 the face fetches four times the column and
  // row, at 16 a sixteenth, and environment coordinates alike (centre 128 becomes the centre 512).
  const struct {
    int32_t size;
    uint8_t mode;
    float u, v;
    uint32_t column, row;
  } cases[] = {
      {1024, drawmodetex, 3.5f, 200.25f, 14, 801},
      {1024, drawmodeenv, 128.0f, 64.0f, 512, 256},
      {16, drawmodetex, 48.0f, 255.0f, 3, 15},
      {256, drawmodetex, 3.5f, 200.25f, 3, 200},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> texels(static_cast<size_t>(c.size) * c.size);
    // The row is packed from bit 12 because a side of 1024 does not fit the 8 bits coordtexture()
    // gives it.
    for (int32_t r = 0; r < c.size; r++)
      for (int32_t col = 0; col < c.size; col++) texels[size_t(r) * c.size + col] = uint32_t(r) << 12 | uint32_t(col);
    // A refused size ends the test here, before a face could fetch outside texels. The last case
    // sets 256 again, the side of the textures the other tests draw.
    ASSERT_TRUE(settexturesize3d(c.size));
    numpoints = numfaces = numdraws = 0;
    // Environment coordinates go in through the shade and envv slots. The unused pair stays 0, so
    // reading the wrong source would fetch texel (0, 0).
    if (c.mode == drawmodeenv) {
      bigface(1.0f, 0, 0, c.u, c.v);
    } else {
      bigface(1.0f, c.u, c.v, 0, 0);
    }
    entry(c.mode, texels.data(), 0, 1);
    rasterframe frame(64, 48);
    drawfaces(frame.pixels());
    EXPECT_EQ(frame.at(20, 20), c.row << 12 | c.column) << "size " << c.size << " mode " << int(c.mode);
  }
}

TEST_F(drawfacestest, negativeShadeIsDrawnAsRowZero) {
  bigface(1.0f, 10.5f, 20.5f, -5.0f, 0.0f);
  entry(drawmodeshade, tex.data(), 0, 1);
  rasterframe frame(64, 48);
  drawfaces(frame.pixels());
  EXPECT_EQ(frame.at(20, 20), coordtop);  // row 0 is black; -5 unclamped would be row 251
}

TEST_F(drawfacestest, depthZeroIsDrawnAsDepthOne) {
  rasterframe reference(64, 48);
  bigface(1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  // With equal corners the depth would not show. Giving corner 1 its own u and corner 2 its own v
  // makes the texels across the face depend on the depths.
  pointu[1] = 200.0f * 65536.0f;
  pointv[2] = 150.0f * 65536.0f;
  entry(drawmodetex, tex.data(), 0, 1);
  drawfaces(reference.pixels());
  // Both zeros compare equal but differ in sign, and dividing by them gives infinities of opposite
  // sign, so each is tried.
  for (float zero : {0.0f, -0.0f}) {
    pointz[1] = zero;
    rasterframe frame(64, 48);
    drawfaces(frame.pixels());
    EXPECT_EQ(frame.memory, reference.memory) << zero;
  }
}

TEST_F(drawfacestest, facesAreDrawnInFaceorderWithTheirOwnEntrysTexture) {
  std::vector<uint32_t> red(256 * 256, 0x00FF0000u), blue(256 * 256, 0x000000FFu);
  bigface(1.0f, 0, 0, 0, 0);
  bigface(1.0f, 0, 0, 0, 0);
  entry(drawmodetex, red.data(), 0, 1);
  entry(drawmodetex, blue.data(), 1, 2);
  for (int last : {0, 1}) {
    // Both faces cover the same pixels, so the one drawn last shows. With last = 0 the order is 1,
    // 0, and the red of face 0 ends on top.
    faceorder[0] = 1 - last;
    faceorder[1] = last;
    rasterframe frame(64, 48);
    drawfaces(frame.pixels());
    EXPECT_EQ(frame.at(20, 20), last == 0 ? 0x00FF0000u : 0x000000FFu);
  }
}

TEST_F(drawfacestest, brokenListEntriesAreSkipped) {
  bigface(1.0f, 0, 0, 0, 0);
  face(0, 1, 99);        // a corner past numpoints
  face(0, 1, 2);
  entry(drawmodetex, tex.data(), 0, 2);  // face 2 has no entry
  entry(drawmodetex, nullptr, 5, 6);
  // Face 0, the only drawable one, is left out of the order. What remains is a face with a bad
  // corner, a negative index and a face outside both entries' ranges, so any pixel written comes
  // from one of these.
  faceorder[0] = 1;
  faceorder[1] = -4;
  faceorder[2] = 2;
  rasterframe frame(64, 48);
  drawfaces(frame.pixels());
  EXPECT_EQ(frame.written(), 0);
  EXPECT_TRUE(frame.guardsintact());
}

TEST_F(drawfacestest, theLightStepMarksTheCentrePixel) {
  const struct {
    float x, row;
    uint32_t before;
    // The rounded position is stored in the light even when it is off the screen; only the mark
    // depends on being inside.
    int pixx, pixy;
    bool marked;
    // The mark adds 1 to the pixel's top byte and leaves the colour alone. The light keeps a copy
    // of the marked value.
    uint32_t after;
  } cases[] = {
      {20.3f, 10.6f, 0x12345678u, 20, 11, true, 0x13345678u},
      {20.0f, 10.0f, 0xFF00FF00u, 20, 10, true, 0x0000FF00u},  // 0xFF wraps to 0x00
      {63.5f, 10.0f, 0u, 64, 10, false, 0u},                   // rounds to column xres
      {5.0f, -0.6f, 0u, 5, -1, false, 0u},                     // rounds to row -1
      {5.0f, 47.6f, 0u, 5, 48, false, 0u},
  };
  for (const auto& c : cases) {
    numpoints = numfaces = numdraws = 0;
    numlights = 2;
    lighttab[1].lightmark = 0xCAFEF00Du;
    // The light's number is cut, not rounded: 1.9 means light 1, while rounding would give 2, past
    // the last light.
    const int p0 = point(c.x, c.row, 30.0f), p1 = point(1.9f, 1.9f, 20.0f);  // light 1
    face(p0, p1, p0);
    entry(drawmodelight, nullptr, 0, 1);  // no glow texture: only the mark
    rasterframe frame(64, 48, 0u);
    // at() does not check its arguments: column 64 would be the first pixel of the next row, and
    // rows -1 and 48 lie in the guard bands.
    if (c.marked) frame.at(c.pixx, c.pixy) = c.before;
    drawfaces(frame.pixels());
    EXPECT_EQ(lighttab[1].lightpixx, c.pixx) << c.x;
    EXPECT_EQ(lighttab[1].lightpixy, c.pixy) << c.row;
    if (c.marked) {
      EXPECT_EQ(frame.at(c.pixx, c.pixy), c.after);
      EXPECT_EQ(lighttab[1].lightmark, c.after);
      // With the marked pixel cleared again, the whole frame must be 0, which shows that no other
      // pixel was written.
      frame.at(c.pixx, c.pixy) = 0u;
      for (int i = 0; i < 64 * 48; i++) ASSERT_EQ(frame.pixels()[i], 0u);
    } else {
      EXPECT_EQ(lighttab[1].lightmark, 0xCAFEF00Du);
      for (int i = 0; i < 64 * 48; i++) ASSERT_EQ(frame.pixels()[i], 0u);
    }
  }
}

TEST_F(drawfacestest, aLightWithAnAbsurdPositionIsNotMarked) {
  numlights = 1;
  // None of these can be converted to a 32-bit column: 3e9 is above 2147483647, and the other two
  // have no integer value.
  const float positions[] = {NAN, INFINITY, 3e9f};
  for (float x : positions) {
    numpoints = numfaces = numdraws = 0;
    const int p0 = point(x, 10, 30.0f), p1 = point(0, 0, 20.0f);
    face(p0, p1, p0);
    // Unlike the test above, this entry has a glow texture, so the empty frame shows that the glow
    // is left out along with the mark.
    entry(drawmodelight, tex.data(), 0, 1);
    rasterframe frame(64, 48, 0u);
    drawfaces(frame.pixels());
    // Column -1 is also what addlight3d stores for a light that gets no entry, and such a light
    // throws no lens images.
    EXPECT_EQ(lighttab[0].lightpixx, -1) << x;
    for (int i = 0; i < 64 * 48; i++) ASSERT_EQ(frame.pixels()[i], 0u) << x;
  }
}

}  // namespace
