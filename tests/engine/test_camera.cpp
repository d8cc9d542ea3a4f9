// Tests of the camera matrix: the identity, roll, and the guard against a missing right vector.
#include <array>
#include <cmath>

#include "engine/camera.h"
#include "engine/store.h"
#include "tests/engine/enginefixture.h"

using cameratest = engine3dtest;

// Track slot 0 with one frame: position, target (file axes) and roll.
static void oneframe(float px, float py, float pz, float tx, float ty, float tz, float roll) {
  alloctrack(0, 2);
  const float values[7] = {px, py, pz, tx, ty, tz, roll};
  for (int ch = 0; ch < 7; ch++) {
    tracktab[0].ch[ch][0] = values[ch];
  }
}

static void expectcolumns(const float (&right)[3], const float (&up)[3], const float (&forward)[3]) {
  for (int r = 0; r < 3; r++) {
    EXPECT_NEAR(cammatrix[r][0], right[r], 1e-6f) << "right " << r;
    EXPECT_NEAR(cammatrix[r][1], up[r], 1e-6f) << "up " << r;
    EXPECT_NEAR(cammatrix[r][2], forward[r], 1e-6f) << "forward " << r;
  }
}

TEST_F(cameratest, lookingAlongFileYIsTheIdentity) {
  oneframe(0, 0, 0, 0, 10, 0, 0);
  setcamera(0, 0);
  expectcolumns({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
}

TEST_F(cameratest, rollNinetyTurnsRightDown) {
  oneframe(5, 5, 5, 5, 25, 5, 90);  // position does not matter, only the direction
  setcamera(0, 0);
  expectcolumns({0, -1, 0}, {1, 0, 0}, {0, 0, 1});
}

TEST_F(cameratest, lookingSidewaysAndUpwardsStaysOrthonormal) {
  oneframe(0, 0, 0, 10, 0, 10, 30);
  setcamera(0, 0);
  for (int a = 0; a < 3; a++) {
    for (int b = 0; b < 3; b++) {
      float dot = 0;
      for (int r = 0; r < 3; r++) dot += cammatrix[r][a] * cammatrix[r][b];
      EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-6f) << a << " " << b;
    }
  }
  EXPECT_NEAR(cammatrix[0][2], std::sqrt(0.5f), 1e-6f);  // forward = engine (1, 1, 0) / sqrt 2
  EXPECT_NEAR(cammatrix[1][2], std::sqrt(0.5f), 1e-6f);
}

// Straight up, straight down or onto the position: no right vector, the matrix stays as it was.
TEST_F(cameratest, degenerateFrameKeepsThePreviousMatrix) {
  oneframe(0, 0, 0, 0, 0, 10, 0);
  setcamera(0, 0);
  expectcolumns({1, 0, 0}, {0, 1, 0}, {0, 0, 1});  // the start identity
  oneframe(0, 0, 0, 0, 10, 0, 90);
  setcamera(0, 0);
  for (const auto& target : {std::array<float, 3>{0, 0, -10}, {0, 0, 0}, {0, 0, 1e30f}}) {
    oneframe(0, 0, 0, target[0], target[1], target[2], 0);
    setcamera(0, 0);
    expectcolumns({0, -1, 0}, {1, 0, 0}, {0, 0, 1});
  }
}
