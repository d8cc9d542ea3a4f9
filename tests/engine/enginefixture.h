// enginefixture: what the engine's tests share: a store reset around every test, the exit hook
// that turns a fatal error into an exception, capture of the lines a fatal error prints, and
// fixture files written with the forge writers into the test's temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <string>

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

// Writes bytes to a file of that name in the temporary folder and returns its path.
inline std::string fixturefile(const std::string& name, const forgebytes& bytes) {
  const std::string path = ::testing::TempDir() + "nordlys_" + name;
  EXPECT_TRUE(savebytes(path.c_str(), bytes));
  return path;
}
