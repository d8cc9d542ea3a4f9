// Tests of the render list's producer: projection, point data, near clipping, culling, depth keys,
// capacity bounds and the fatal errors of addobj3d.
#include <cmath>
#include <limits>
#include <string>

#include "engine/objfile.h"
#include "engine/store.h"
#include "engine/transform.h"
#include "tests/engine/enginefixture.h"

struct transformtest : engine3dtest {
  void SetUp() override {
    engine3dtest::SetUp();
    plainprojection3d();
    initlist3d(1000, 1000, 260);
    clearlist3d();
  }
};

// Twice the signed screen area of face f, as addface3d measures it.
static float winding(int f) {
  const int a = facea[f], b = faceb[f], c = facec[f];
  return (pointx[a] - pointx[b]) * (pointy[b] - pointy[c]) - (pointx[b] - pointx[c]) * (pointy[a] - pointy[b]);
}

// Render-list points set by hand: screen x, y and depth.
static void setpoints(std::initializer_list<std::array<float, 3>> points) {
  numpoints = 0;
  for (const auto& p : points) {
    pointx[numpoints] = p[0];
    pointy[numpoints] = p[1];
    pointz[numpoints] = p[2];
    numpoints++;
  }
}

TEST_F(transformtest, projectsTheWorkedExample) {
  setobject3d(0, {{10, 5, 100, 3, 4}, {0, 0, 0}, {10, 0, 0}}, {});
  addobj3d(0, 0, 0, 0, drawmodetex, nullptr);
  ASSERT_EQ(numpoints, 3);
  EXPECT_FLOAT_EQ(pointx[0], 184.0f);
  EXPECT_FLOAT_EQ(pointy[0], 110.0f);
  EXPECT_EQ(pointz[0], 100.0f);
  EXPECT_EQ(pointu[0], 3.0f);
  EXPECT_EQ(pointv[0], 4.0f);
  // Depth exactly 0 projects as depth 1.0.
  EXPECT_EQ(pointz[1], 1.0f);
  EXPECT_EQ(pointx[1], 160.0f);
  EXPECT_EQ(pointx[2], 160.0f + 2400.0f);
  EXPECT_EQ(numdraws, 0);  // no faces, no entry
}

TEST_F(transformtest, translationFocalOffsetAndDepthFactorApply) {
  focal = 0.5f;
  zoffset = 50.0f;
  zfactor = 2.0f;
  setobject3d(0, {{20, 10, 0}}, {});
  addobj3d(0, -10, -5, 25, drawmodetex, nullptr);  // p = (10, 5, 25): depth 25 x 2 + 50
  EXPECT_EQ(pointz[0], 100.0f);
  EXPECT_FLOAT_EQ(pointx[0], 160.0f + 2400.0f * 0.5f / 100.0f);
  EXPECT_FLOAT_EQ(pointy[0], 100.0f + 1000.0f * 0.5f / 100.0f);
}

TEST_F(transformtest, clipMadePointSitsOnTheNearPlane) {
  // Edge (0, 0, 50) -> (20, 0, 150) crosses depth 100 at (10, 0, 100): t = 0.5.
  setobject3d(0, {{0, 0, 50, 0, 10}, {20, 0, 150, 65536, 30}, {0, -20, 150}}, {{0, 1, 2}});
  drawback = 1;
  addobj3d(0, 0, 0, 0, drawmodetex, nullptr);
  ASSERT_EQ(numpoints, 5);
  EXPECT_FLOAT_EQ(pointx[3], 184.0f);
  EXPECT_FLOAT_EQ(pointy[3], 100.0f);
  EXPECT_EQ(pointz[3], 100.0f);
  EXPECT_FLOAT_EQ(pointu[3], 32768.0f);
  EXPECT_FLOAT_EQ(pointv[3], 20.0f);
  EXPECT_EQ(pointz[4], 100.0f);
}

// Every clip code, in both windings: how many points and faces it writes, every new point on the
// near plane, and every face written turning the same way as the face it replaces.
TEST_F(transformtest, everyClipCodeKeepsTheWinding) {
  struct codecase {
    int code;
    int newpoints;
    int faces;
  };
  const codecase cases[] = {{0, 0, 1}, {1, 2, 2}, {2, 2, 2}, {4, 2, 2}, {3, 2, 1},
                            {5, 2, 1}, {6, 2, 1}, {7, 0, 0}};
  drawfront = 1;
  drawback = 1;
  for (const codecase& c : cases) {
    for (bool flipped : {false, true}) {
      SCOPED_TRACE("code " + std::to_string(c.code) + (flipped ? " flipped" : ""));
      clearlist3d();
      const float z[3] = {c.code & 1 ? 50.0f : 150.0f, c.code & 2 ? 60.0f : 170.0f, c.code & 4 ? 70.0f : 190.0f};
      setpoints({{100, 80, z[0]}, {220, 90, z[1]}, {150, flipped ? 20.0f : 180.0f, z[2]}});
      const float original = (pointx[0] - pointx[1]) * (pointy[1] - pointy[2]) -
                             (pointx[1] - pointx[2]) * (pointy[0] - pointy[1]);
      clipface3d(0, 1, 2);
      EXPECT_EQ(numpoints, 3 + c.newpoints);
      EXPECT_EQ(numfaces, c.faces);
      for (int n = 3; n < numpoints; n++) {
        EXPECT_EQ(pointz[n], nearz);
      }
      for (int f = 0; f < numfaces; f++) {
        EXPECT_GT(winding(f) * original, 0.0f) << "face " << f;
        for (int corner : {facea[f], faceb[f], facec[f]}) {
          EXPECT_GE(pointz[corner], nearz);
        }
      }
    }
  }
}

TEST_F(transformtest, clippedProjectionMatchesTheSurfaceItCuts) {
  // A square at depths 50 .. 150 in the plane y = 0 (seen edge-on it would vanish, so tilt it).
  setobject3d(0, {{-50, -20, 50}, {50, -20, 50}, {50, 20, 150}, {-50, 20, 150}}, {{0, 2, 1}, {0, 3, 2}});
  drawback = 1;
  addobj3d(0, 0, 0, 0, drawmodetex, nullptr);
  // Every clip-made point is the projection of a point of the square at depth 100 (y = 0).
  for (int n = 4; n < numpoints; n++) {
    EXPECT_NEAR(pointy[n], 100.0f, 1e-3f) << n;
    EXPECT_LE(std::fabs(pointx[n] - 160.0f), 120.0f + 1e-3f) << n;
  }
  EXPECT_GT(numfaces, 0);
}

// Which windings pass with each setting; mode 10 passes both and leaves the settings alone.
TEST_F(transformtest, cullingFollowsDrawFrontAndDrawBack) {
  struct cullcase {
    uint8_t front, back;
    float w;
    bool kept;
  };
  const cullcase cases[] = {
      {1, 0, -4, true}, {1, 0, 0, true},  {1, 0, 4, false},  {0, 1, 4, true},    {0, 1, -1, true},
      {0, 1, -4, false}, {1, 1, -4, true}, {1, 1, 4, true},  {0, 0, -4, false}, {0, 0, 4, false},
  };
  for (const cullcase& c : cases) {
    drawfront = c.front;
    drawback = c.back;
    clearlist3d();
    // a = (0, 0), b = (0, 1), c = (-w, 0) gives winding w.
    setpoints({{0, 0, 200}, {0, 1, 200}, {-c.w, 0, 200}});
    addface3d(0, 1, 2);
    EXPECT_EQ(numfaces, c.kept ? 1 : 0) << int(c.front) << int(c.back) << " w " << c.w;
  }
  drawfront = 1;
  drawback = 1;
  clearlist3d();
  setpoints({{0, 0, 200}, {0, 1, 200}, {NAN, 0, 200}});
  addface3d(0, 1, 2);
  EXPECT_EQ(numfaces, 0);  // a NaN winding is dropped
  clearlist3d();
  setpoints({{0, 0, 200}, {0, 1, 200}, {-INFINITY, 0, 200}});
  addface3d(0, 1, 2);
  EXPECT_EQ(numfaces, 0);  // and so is an infinite one
}

TEST_F(transformtest, glassModeDrawsBothWindingsAndRestoresTheSettings) {
  // Two faces of one screen triangle, one of each winding.
  setobject3d(0, {{0, 0, 200}, {0, 50, 200}, {50, 0, 200}}, {{0, 1, 2}, {0, 2, 1}});
  for (const auto& setting : {std::array<uint8_t, 2>{0, 0}, {1, 0}, {0, 1}}) {
    drawfront = setting[0];
    drawback = setting[1];
    clearlist3d();
    addobj3d(0, 0, 0, 0, drawmodeglass, nullptr);
    EXPECT_EQ(numfaces, 2);
    EXPECT_EQ(drawfront, setting[0]);
    EXPECT_EQ(drawback, setting[1]);
  }
  drawfront = 1;
  drawback = 0;
  clearlist3d();
  addobj3d(0, 0, 0, 0, drawmodeshade, nullptr);
  EXPECT_EQ(numfaces, 1);
}

TEST_F(transformtest, drawEntryOnlyWhenAFaceSurvives) {
  setobject3d(0, {{0, 0, 200}, {0, 50, 200}, {50, 0, 200}}, {{0, 2, 1}});  // back-facing
  setobject3d(1, {{0, 0, 200}, {0, 50, 200}, {50, 0, 200}}, {{0, 1, 2}, {0, 1, 2}});
  setobject3d(2, {{0, 0, 20}, {0, 50, 30}, {50, 0, 40}}, {{0, 1, 2}});  // wholly nearer than nearz
  const uint32_t texels[1] = {};
  addobj3d(0, 0, 0, 0, drawmodetex, texels);
  addobj3d(2, 0, 0, 0, drawmodetex, texels);
  EXPECT_EQ(numdraws, 0);
  addobj3d(1, 0, 0, 0, drawmodeshade, texels);
  ASSERT_EQ(numdraws, 1);
  EXPECT_EQ(drawtex[0], texels);
  EXPECT_EQ(drawparam[0], 0);
  EXPECT_EQ(drawfirst[0], 0);
  EXPECT_EQ(drawend[0], 2);
  EXPECT_EQ(drawmode[0], drawmodeshade);
  EXPECT_EQ(faceorder[1], 1);
  EXPECT_EQ(facea[1], 6);  // objects 0 and 2 wrote 6 points before it
}

TEST_F(transformtest, depthKeyIsTheFarthestCornerRoundedHalvesToEven) {
  struct depthcase {
    float z1, z2, z3;
    bool kept;
    int32_t key;
  };
  const depthcase cases[] = {
      {100.2f, 150.5f, 120.0f, true, 150},
      {100.2f, 151.5f, 120.0f, true, 152},
      {300.0f, 200.0f, 250.49f, true, 300},
      {10000001.0f, 200.0f, 200.0f, true, 10000001},
      {10000002.0f, 200.0f, 200.0f, false, 0},
      {-1000001.0f, -1000001.0f, -1000001.0f, true, -1000001},
      {-1000002.0f, -1000002.0f, -1000002.0f, false, 0},
      {NAN, 200.0f, 200.0f, false, 0},
      {INFINITY, 200.0f, 200.0f, false, 0},
  };
  drawback = 1;
  for (const depthcase& c : cases) {
    clearlist3d();
    setpoints({{0, 0, c.z1}, {0, 1, c.z2}, {1, 0, c.z3}});
    addface3d(0, 1, 2);
    ASSERT_EQ(numfaces, c.kept ? 1 : 0) << c.z1 << " " << c.z2 << " " << c.z3;
    if (c.kept) {
      EXPECT_EQ(facedepth[0], c.key);
    }
  }
}

// One point at (0, 0, 1000) with its normal towards -z, lit by lights along that normal.
TEST_F(transformtest, lightingFadesWithDistanceBetweenFloorAndCeiling) {
  struct lightcase {
    float distance;  // of the light along the normal; negative = behind the surface
    float normal;    // length of the normal
    float shade;
  };
  const lightcase cases[] = {
      {5000, 8257536, 8257536.0f},   // half the range, straight on: half of 252 x 65536
      {10000, 8257536, 4194304.0f},  // at the range: the floor
      {12000, 8257536, 4194304.0f},
      {-100, 8257536, 4194304.0f},   // behind: facing away
      {0, 8257536, 4194304.0f},      // on the point: distance 1, no facing to speak of
      {1000, 1e9f, 16711680.0f},     // an overlong normal clamps at the ceiling
  };
  for (const lightcase& c : cases) {
    resetstore3d();
    plainprojection3d();
    initlist3d(10, 10, 2);
    setobject3d(0, {{0, 0, 1000, 0, 0, 0, 0, -c.normal}}, {});
    addlight(0, 0, 1000 - c.distance, 10000);
    addobj3d(0, 0, 0, 0, drawmodeshade, nullptr);
    EXPECT_FLOAT_EQ(pointshade[0], c.shade) << "distance " << c.distance;
  }
  // No lights: the floor. Several: the brightest.
  resetstore3d();
  plainprojection3d();
  initlist3d(10, 10, 2);
  setobject3d(0, {{0, 0, 1000, 0, 0, 0, 0, -8257536}}, {});
  addobj3d(0, 0, 0, 0, drawmodeglass, nullptr);
  EXPECT_EQ(pointshade[0], 4194304.0f);
  addlight(0, 0, 1000 - 8000, 10000);
  addlight(0, 0, 1000 - 5000, 10000);
  addlight(0, 0, 1000 - 9000, 10000);
  clearlist3d();
  addobj3d(0, 0, 0, 0, drawmodeglass, nullptr);
  EXPECT_FLOAT_EQ(pointshade[0], 8257536.0f);
}

TEST_F(transformtest, environmentModesUseTheCameraRightAndUp) {
  // A camera turned by 90 degrees of roll: right = (0, -1, 0), up = (1, 0, 0).
  cammatrix[0][0] = 0, cammatrix[1][0] = -1, cammatrix[2][0] = 0;
  cammatrix[0][1] = 1, cammatrix[1][1] = 0, cammatrix[2][1] = 0;
  setobject3d(0, {{0, 0, 500, 0, 0, 1000, 2000, 3000}}, {});
  for (uint8_t mode : {drawmodeenv, drawmodedots}) {
    clearlist3d();
    addobj3d(0, 0, 0, 0, mode, nullptr);
    EXPECT_EQ(pointshade[0], 8388608.0f - 2000.0f);
    EXPECT_EQ(pointenvv[0], 8388608.0f + 1000.0f);
  }
}

TEST_F(transformtest, fillModeSkipsAltModeObjects) {
  setobject3d(0, {{0, 0, 200}, {0, 50, 200}, {50, 0, 200}}, {{0, 1, 2}});
  addobj3d(0, 0, 0, 0, drawmodefill, nullptr);
  EXPECT_EQ(numpoints, 3);
  EXPECT_EQ(numfaces, 1);
  objtab[0].altmode = 1;
  clearlist3d();
  const fatalresult result = runfatal([] { addobj3d(0, 0, 0, 0, drawmodefill, nullptr); });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.lines.rfind("weird.. DANG! faceno 0 points to invalid point 0\n", 0), 0u);
}

TEST_F(transformtest, badCornersStopWithTheirLines) {
  struct cornercase {
    int mode;
    std::array<int32_t, 3> face;
    const char* lines;
  };
  const cornercase cases[] = {
      {99, {0, 1, 2},
       "weird.. DANG! faceno 0 points to invalid point 3\ncurpoint=3\nobject no: 1\n"
       "object faces: 2 set to 2\nobject verts: 3\n"},
      {drawmodetex, {0, 7, 2},
       "weird.. DANG! faceno 1 points to invalid point 10\ncurpoint=3\nobject no: 1\n"
       "object faces: 2\nobject verts: 3\n"},
      {drawmodetex, {0, 1, 3},
       "weird.. DANG! faceno 1 points to invalid point 6\ncurpoint=3\nobject no: 1\n"
       "object faces: 2\nobject verts: 3\n"},
      {drawmodetex, {-4, 1, 2},
       "weird.. DANG! faceno 1 points to invalid point -1\ncurpoint=3\nobject no: 1\n"
       "object faces: 2 set to 2\nobject verts: 3\n"},
  };
  for (const cornercase& c : cases) {
    clearlist3d();
    setobject3d(0, {{0, 0, 200}, {0, 50, 200}, {50, 0, 200}}, {});
    setobject3d(1, {{0, 0, 200}, {0, 50, 200}, {50, 0, 200}}, {{0, 1, 2}, c.face});
    addobj3d(0, 0, 0, 0, drawmodetex, nullptr);
    const fatalresult result = runfatal([&] { addobj3d(1, 0, 0, 0, c.mode, nullptr); });
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.textmode);
    EXPECT_EQ(result.lines, c.lines);
  }
  // A mode that writes no points passes an object without faces.
  clearlist3d();
  setobject3d(2, {{0, 0, 200}}, {});
  addobj3d(2, 0, 0, 0, 99, nullptr);
  EXPECT_EQ(numpoints, 0);
}

TEST_F(transformtest, drawEntryLimitCountsOnlyCallsThatAddedOne) {
  freelist3d();
  initlist3d(1000, 2000, 260);
  setobject3d(0, {{0, 0, 200}, {0, 50, 200}, {50, 0, 200}}, {{0, 1, 2}});
  setobject3d(1, {{0, 0, 200}, {0, 50, 200}, {50, 0, 200}}, {{0, 2, 1}});  // culled
  setobject3d(2, {}, {});
  for (int i = 0; i < 260; i++) {
    addobj3d(1, 0, 0, 0, drawmodetex, nullptr);
    addobj3d(0, 0, 0, 0, drawmodetex, nullptr);
  }
  EXPECT_EQ(numdraws, 260);
  const fatalresult result = runfatal([] { addobj3d(2, 0, 0, 0, drawmodetex, nullptr); });
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.textmode);
  EXPECT_EQ(result.lines, "wupzie... litt mange objs der ja.. hehe.. J\x92VLA TOSK!\nobjs: 260    max: 260\n");
}

TEST_F(transformtest, addBeforeInitStops) {
  freelist3d();
  setobject3d(0, {}, {});
  const fatalresult result = runfatal([] { addobj3d(0, 0, 0, 0, drawmodeglass, nullptr); });
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.textmode);
  EXPECT_EQ(result.lines,
            "oi da.. du glemte \x86 kj\x9bre initlist3d(int maxnumfaces, int maxnumpoints, int maxnumobjs)\n");
  EXPECT_EQ(drawfront, 1);  // the mode-10 settings come back on the way out too
  EXPECT_EQ(drawback, 0);
}

// A frame that overflows the list keeps what fit; nothing is written past the capacities (the
// arrays are exactly that long, so the address sanitizer would see it).
TEST_F(transformtest, overflowingFrameKeepsWhatFits) {
  struct capcase {
    int faces, points;
  };
  const capcase cases[] = {{1, 100}, {100, 4}, {3, 7}, {2, 9}, {50, 50}, {1, 3}};
  for (const capcase& c : cases) {
    resetstore3d();
    plainprojection3d();
    initlist3d(c.faces, c.points, 20);
    // A far triangle on points 0 .. 2, then faces that cross the near plane (codes 1, 4, 6).
    setobject3d(0, {{-100, 10, 150}, {0, -10, 150}, {100, 10, 150}, {-100, -10, 50}, {0, 10, 50}, {100, -10, 50}},
                {{0, 1, 2}, {3, 1, 0}, {0, 1, 4}, {1, 5, 4}});
    drawback = 1;
    for (int i = 0; i < 10; i++) {
      addobj3d(0, 0, 0, 0, drawmodeshade, nullptr);
    }
    SCOPED_TRACE(std::to_string(c.faces) + " faces, " + std::to_string(c.points) + " points");
    EXPECT_LE(numpoints, c.points);
    EXPECT_LE(numfaces, c.faces);
    EXPECT_GT(numfaces, 0);
    int covered = 0;
    for (int e = 0; e < numdraws; e++) {
      EXPECT_EQ(drawfirst[e], covered);
      covered = drawend[e];
    }
    EXPECT_EQ(covered, numfaces);
    for (int f = 0; f < numfaces; f++) {
      for (int corner : {facea[f], faceb[f], facec[f]}) {
        EXPECT_GE(corner, 0);
        EXPECT_LT(corner, numpoints);
      }
    }
  }
}

TEST_F(transformtest, roomCountsPointsFacesAndOneDrawEntry) {
  resetstore3d();
  initlist3d(2, 4, 1);
  EXPECT_TRUE(listroom3d(4, 2));
  EXPECT_FALSE(listroom3d(5, 0));
  EXPECT_FALSE(listroom3d(0, 3));
  numdraws = 1;
  EXPECT_FALSE(listroom3d(0, 0));
  freelist3d();
  EXPECT_FALSE(listroom3d(0, 0));
}

TEST_F(transformtest, projectionMatrixScalesTheCameraColumns) {
  xres = 640;
  yres = 400;
  zfactor = 3.0f;
  cammatrix[1][0] = 0.5f;
  buildprojmatrix3d();
  EXPECT_EQ(projmatrix[0][0], 480.0f);
  EXPECT_EQ(projmatrix[1][0], 240.0f);
  EXPECT_EQ(projmatrix[1][1], 400.0f);
  EXPECT_EQ(projmatrix[2][2], 3.0f);
}
