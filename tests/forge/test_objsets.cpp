// Tests of the four object sets: read back through the demo's readers, within the engine's
// budgets, wound so the outside is drawn, and camera tracks that are long enough and never
// degenerate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/camera.h"
#include "engine/frame3d.h"
#include "engine/normals.h"
#include "engine/objfile.h"
#include "engine/showsetup.h"
#include "engine/store.h"
#include "engine/trackfile.h"
#include "engine/transform.h"
#include "forge/lib/objwriter.h"
#include "forge/gen/objsets.h"
#include "forge/sheet.h"
#include "tests/support/runcapture.h"
#include "video/vmode.h"

namespace {

// Writes set s into a fresh folder and reads it as the demo does: settings of its scene, the
// object file, the track, normals for every object. Returns the track's frame count.
int readset(int s) {
  const objectset& set = objectsets()[static_cast<size_t>(s)];
  objectsetfiles files = makeobjectset(set);
  std::string dir = testfolder();
  std::string obj = dir + "/" + set.show.objfile, trk = dir + "/" + set.show.trackfile;
  EXPECT_TRUE(savebytes(obj.c_str(), files.objbytes));
  EXPECT_TRUE(savebytes(trk.c_str(), files.trackbytes));
  prepareobjectstore(set);
  int frames = -1;
  capturedrun run = runcapturing([&] {
    readobjfile(obj.c_str());
    frames = readtjafile(trk.c_str());
    for (int i = 0; i < numobjs; ++i) calcnormals(i);  // ends the run on a bad face index
  });
  EXPECT_FALSE(run.exited) << set.show.objfile << ": " << run.out;
  return frames;
}

class objectsettest : public testing::TestWithParam<int> {
 protected:
  void TearDown() override { resetstore3d(); }
  const objectset& set() const { return objectsets()[static_cast<size_t>(GetParam())]; }
};

TEST_P(objectsettest, readsBackWithinTheBudgets) {
  sceneset scene = set().make();
  int frames = readset(GetParam());
  ASSERT_EQ(numobjs, static_cast<int>(scene.objects.size()));
  ASSERT_EQ(numlights, static_cast<int>(scene.lights.size()));
  EXPECT_GE(numlights, 1);
  EXPECT_LE(numlights, 10);
  // Objects and lights each take a draw entry.
  EXPECT_LE(numobjs + numlights, showmaxdraws);
  long points = 0, faces = 0;
  for (int i = 0; i < numobjs; ++i) {
    points += objtab[i].npoints;
    faces += objtab[i].nfaces;
    EXPECT_GT(objtab[i].nfaces, 0) << objtab[i].name;
  }
  // Every face clipped at once (two points and a face more each) and two points and a face per
  // light still fit the render list.
  EXPECT_LE(points + 2 * faces + 2 * numlights, showmaxpoints) << set().show.objfile;
  EXPECT_LE(2 * faces + numlights, showmaxfaces) << set().show.objfile;
  EXPECT_EQ(frames, static_cast<int>(scene.track.size()));
  EXPECT_GE(frames, set().minframes);
}

TEST_P(objectsettest, closedObjectsShowTheirOutside) {
  // Seen from the track, the faces the engine accepts by their winding must be the near side of
  // each object: their mean depth below that of the faces it rejects.
  sceneset scene = set().make();
  int frames = readset(GetParam());
  int cases = 0, nearside = 0;
  for (int f = 0; f < frames; f += std::max(1, frames / 16)) {
    setcamera(0, f);
    float cx, cy, cz;
    cameraposition3d(f, cx, cy, cz);
    for (int i = 0; i < numobjs; ++i) {
      if (!scene.objects[static_cast<size_t>(i)].closed) continue;
      double depth[2] = {0, 0};
      int count[2] = {0, 0};
      bool clipped = false;
      for (int pass = 0; pass < 2; ++pass) {
        drawfront = pass == 0 ? 1 : 0;
        drawback = pass == 0 ? 0 : 1;
        clearlist3d();
        addobj3d(i, -cx, -cy, -cz, 4, nullptr);
        for (int p = 0; p < objtab[i].npoints; ++p) clipped |= pointz[p] < nearz;
        for (int k = 0; k < numfaces; ++k) depth[pass] += facedepth[k];
        count[pass] = numfaces;
      }
      drawfront = 1;
      drawback = 0;
      if (clipped || count[0] == 0 || count[1] == 0) continue;
      ++cases;
      nearside += depth[0] / count[0] < depth[1] / count[1];
    }
  }
  EXPECT_GT(cases, 0);
  EXPECT_GE(nearside * 100, cases * 95) << set().show.objfile << ": " << nearside << " of " << cases;
}

TEST_P(objectsettest, cameraNeverLooksStraightUpOrDownAndMovesSmoothly) {
  sceneset scene = set().make();
  const auto& t = scene.track;
  ASSERT_GE(t.size(), 2u);
  double total = 0, longest = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    double fx = t[i].targetx - t[i].camx, fy = t[i].targety - t[i].camy, fz = t[i].targetz - t[i].camz;
    double len = std::sqrt(fx * fx + fy * fy + fz * fz);
    ASSERT_GT(len, 1.0) << "frame " << i;
    // Up is file z: the view stays more than 18 degrees from the vertical.
    EXPECT_LT(std::fabs(fz) / len, 0.95) << "frame " << i;
    EXPECT_LT(std::fabs(t[i].roll), 30.0f);
    if (i > 0) {
      double dx = t[i].camx - t[i - 1].camx, dy = t[i].camy - t[i - 1].camy, dz = t[i].camz - t[i - 1].camz;
      double step = std::sqrt(dx * dx + dy * dy + dz * dz);
      total += step;
      longest = std::max(longest, step);
    }
  }
  double mean = total / static_cast<double>(t.size() - 1);
  EXPECT_GT(mean, 0.1);
  EXPECT_LT(longest, mean * 1.5);  // constant speed, no jumps
  if (set().loops) {
    // The wrap from the last frame to the first is one more ordinary step.
    double dx = t.front().camx - t.back().camx, dy = t.front().camy - t.back().camy, dz = t.front().camz - t.back().camz;
    EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), mean * 1.5);
    EXPECT_LT(std::fabs(t.front().roll - t.back().roll), 1.0f);
  }
}

TEST_P(objectsettest, everyTrackFrameBuildsACamera) {
  // The engine's own camera: a finite, orthonormal matrix at every frame.
  int frames = readset(GetParam());
  for (int f = 0; f < frames; ++f) {
    cammatrix[0][0] = NAN;  // setcamera keeps the old matrix on a degenerate frame: make that show
    setcamera(0, f);
    for (int c = 0; c < 3; ++c) {
      float len = 0;
      for (int r = 0; r < 3; ++r) {
        ASSERT_TRUE(std::isfinite(cammatrix[r][c])) << "frame " << f;
        len += cammatrix[r][c] * cammatrix[r][c];
      }
      EXPECT_NEAR(len, 1.0f, 1e-3f) << "frame " << f;
    }
  }
}

TEST_P(objectsettest, lightsFlareInSomeFrames) {
  // Somewhere along the track a light is in front of everything: its lens images are drawn.
  int frames = readset(GetParam());
  static uint32_t target[320 * 200 + 256];
  static uint32_t white[256 * 256];
  std::fill(std::begin(white), std::end(white), 0x00FFFFFFu);
  lenstex1 = white;
  lenstex2 = white;
  int flaring = 0;
  const uint8_t modes[] = {4};
  for (int f = 0; f < frames; f += std::max(1, frames / 24)) {
    std::fill(std::begin(target), std::end(target), 0u);
    drawframe3d(target, f, modes, {}, nullptr);
    for (int j = 0; j < numlights; ++j) {
      const light3d& l = lighttab[j];
      bool onscreen = l.lightpixx >= 0 && l.lightpixx < xres && l.lightpixy >= 0 && l.lightpixy < yres;
      flaring += onscreen && target[l.lightpixy * xres + l.lightpixx] == l.lightmark;
    }
  }
  EXPECT_GT(flaring, 0) << set().show.objfile;
}

TEST_P(objectsettest, cameraShowsTheObjectsAllAlong) {
  // Drawn in plain white, every sampled frame has objects covering a part of the screen.
  int frames = readset(GetParam());
  static uint32_t target[320 * 200 + 256];
  static uint32_t white[256 * 256];
  std::fill(std::begin(white), std::end(white), 0x00FFFFFFu);
  const uint8_t modes[] = {4};
  const texture3d texs[] = {white};
  for (int f = 0; f < frames; f += std::max(1, frames / 32)) {
    std::fill(std::begin(target), std::end(target), 0u);
    drawframe3d(target, f, modes, texs, nullptr);
    long covered = std::count_if(target, target + 320 * 200, [](uint32_t p) { return (p & 0xFFFFFF) != 0; });
    EXPECT_GT(covered, 320 * 200 / 50) << set().show.objfile << " frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(sets, objectsettest, testing::Range(0, numobjectsets),
                         [](const testing::TestParamInfo<int>& info) {
                           std::string n = objectsets()[static_cast<size_t>(info.param)].show.objfile;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
