// enginefixture: what the engine's tests share: a store reset around every test, the exit hook
// that turns a fatal error into an exception, capture of the lines a fatal error prints, and
// fixture files written with the forge writers into the test's temporary folder.
#pragma once
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tests/support/runcapture.h"
#include "engine/fatal.h"
#include "engine/store.h"
#include "forge/lib/objwriter.h"
#include "pc/pcexit.h"
#include "video/vmode.h"

struct engine3dtest : ::testing::Test {
  void SetUp() override {
    resetstore3d();
    setpcexithook(pcexitthrow);
    xres = 320;
    yres = 200;
  }
  void TearDown() override {
    resetstore3d();
    setpcexithook(nullptr);
  }
};

// What a fatal error left behind: exit status (-1 when none happened), the lines printed, and
// whether the display was sent back to text mode first.
struct fatalresult {
  int status;
  std::string lines;
  bool textmode;
};

template <typename Body>
fatalresult runfatal(Body body) {
  const int32_t textmodes = textmodecalls3d();
  ::testing::internal::CaptureStdout();
  int status = -1;
  try {
    body();
  } catch (const pcexitcall& exitcall) {
    status = exitcall.status;
  }
  std::string lines = ::testing::internal::GetCapturedStdout();
  return {status, lines, textmodecalls3d() != textmodes};
}

// Writes bytes to a file of that name in the temporary folder and returns its path. The process id
// is part of the name: CTest runs the test cases as parallel processes.
inline std::string fixturefile(const std::string& name, const forgebytes& bytes) {
  const std::string path = testpath(name);
  EXPECT_TRUE(savebytes(path.c_str(), bytes));
  return path;
}

// A point of a test object, engine axes, with its texture coordinates and normal.
struct testpoint3d {
  float x, y, z;
  float u = 0, v = 0;
  float nx = 0, ny = 0, nz = 0;
};

// Makes objtab[obj] from points and faces (fa, fb, fc as stored) and counts it in numobjs.
inline void setobject3d(int obj, const std::vector<testpoint3d>& points,
                        const std::vector<std::array<int32_t, 3>>& faces) {
  allocobj(obj, static_cast<int>(faces.size()) + 2, static_cast<int>(points.size()) + 2);
  obj3d& o = objtab[obj];
  o.npoints = static_cast<int32_t>(points.size());
  o.nfaces = static_cast<int32_t>(faces.size());
  for (size_t i = 0; i < points.size(); i++) {
    const testpoint3d& p = points[i];
    o.x[i] = p.x, o.y[i] = p.y, o.z[i] = p.z;
    o.u[i] = p.u, o.v[i] = p.v;
    o.nx[i] = p.nx, o.ny[i] = p.ny, o.nz[i] = p.nz;
  }
  for (size_t f = 0; f < faces.size(); f++) {
    o.fa[f] = faces[f][0], o.fb[f] = faces[f][1], o.fc[f] = faces[f][2];
  }
  numobjs = std::max(numobjs, obj + 1);
}

// The projection of the worked examples: 320 x 200, focal 1, no depth offset, identity camera.
inline void plainprojection3d() {
  xres = 320;
  yres = 200;
  focal = 1.0f;
  zoffset = 0.0f;
  zfactor = 1.0f;
}
