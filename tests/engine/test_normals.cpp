// Tests of the vertex normals and the uv derived from them.
#include <array>
#include <cmath>
#include <string>

#include "engine/normals.h"
#include "engine/store.h"
#include "tests/engine/enginefixture.h"

using normalstest = engine3dtest;

// Object 0 with the given points (engine axes) and faces as stored (fa, fb, fc).
static void makeobject(std::initializer_list<std::array<float, 3>> points,
                       std::initializer_list<std::array<int32_t, 3>> faces, uint8_t hasuv) {
  allocobj(0, static_cast<int>(faces.size()) + 2, static_cast<int>(points.size()) + 2);
  obj3d& o = objtab[0];
  o.npoints = static_cast<int32_t>(points.size());
  o.nfaces = static_cast<int32_t>(faces.size());
  o.hasuv = hasuv;
  int i = 0;
  for (const auto& p : points) {
    o.x[i] = p[0], o.y[i] = p[1], o.z[i] = p[2];
    o.u[i] = 11.0f, o.v[i] = 22.0f;
    i++;
  }
  int f = 0;
  for (const auto& face : faces) {
    o.fa[f] = face[0], o.fb[f] = face[1], o.fc[f] = face[2];
    f++;
  }
  numobjs = 1;
}

TEST_F(normalstest, singleTriangleFacesUp) {
  makeobject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 0);
  calcnormals(0);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(objtab[0].nx[i], 0.0f);
    EXPECT_EQ(objtab[0].ny[i], 0.0f);
    EXPECT_EQ(objtab[0].nz[i], 8257536.0f);
    EXPECT_EQ(objtab[0].u[i], 8323072.0f);
    EXPECT_EQ(objtab[0].v[i], 8323072.0f);
  }
}

TEST_F(normalstest, sharedCoplanarFacesGiveOneFacesNormal) {
  // Two triangles of the plane z = 0; point 1 is on both, point 4 on none.
  makeobject({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}, {9, 9, 9}}, {{0, 1, 2}, {1, 3, 2}}, 1);
  calcnormals(0);
  for (int i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(objtab[0].nz[i], 8257536.0f) << i;
    EXPECT_EQ(objtab[0].nx[i], 0.0f) << i;
  }
  EXPECT_EQ(objtab[0].nz[4], 0.0f);  // on no face
  EXPECT_EQ(objtab[0].u[1], 11.0f);  // file uv kept
  EXPECT_EQ(objtab[0].v[3], 22.0f);
}

TEST_F(normalstest, tiltedFaceIsUnitTimesTheLength) {
  makeobject({{0, 0, 0}, {3, 0, 4}, {0, 5, 0}}, {{0, 1, 2}}, 0);
  calcnormals(0);
  const obj3d& o = objtab[0];
  const float length = std::sqrt(o.nx[0] * o.nx[0] + o.ny[0] * o.ny[0] + o.nz[0] * o.nz[0]);
  EXPECT_NEAR(length, 8257536.0f, 2.0f);
  EXPECT_FLOAT_EQ(o.u[0], 8323072.0f + o.nx[0]);
}

TEST_F(normalstest, degenerateFaceAddsNothing) {
  makeobject({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}}, 0);
  calcnormals(0);
  EXPECT_EQ(objtab[0].nx[1], 0.0f);
  EXPECT_EQ(objtab[0].ny[1], 0.0f);
  EXPECT_EQ(objtab[0].nz[1], 0.0f);
  EXPECT_EQ(objtab[0].u[1], 8323072.0f);
}

// Corners are tested a, then b, then c; the line names the face and index; no text mode.
TEST_F(normalstest, invalidIndexStopsNamingFaceAndIndex) {
  struct badcase {
    std::array<int32_t, 3> face;
    int32_t reported;
  };
  const badcase cases[] = {
      {{3, 0, 1}, 3}, {{-1, 0, 1}, -1}, {{0, 3, -1}, 3}, {{0, 1, -1}, -1}, {{5, -2, 7}, 5},
  };
  for (const badcase& c : cases) {
    makeobject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, c.face}, 0);
    const fatalresult result = runfatal([] { calcnormals(0); });
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(result.textmode);
    EXPECT_EQ(result.lines,
              "ERROR: invalid faces (face: 1 points to invalid point: " + std::to_string(c.reported) + ")\n");
  }
}
