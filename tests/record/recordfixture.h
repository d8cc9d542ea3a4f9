// recordfixture: a test fixture for recorded runs of the demo (capture, frames, bench) on the small
// asset set of demofiles.h, with readers for what the runs write.
//
//   class mytest : public recordfixture {};
//   TEST_F(mytest, ...) { files(); recordoptions o = frames("out", 0.1, 0.3); EXPECT_EQ(capture(o).status, 0); }
//
// Runs go through runrecord as the command line would, with standard output and standard error
// captured. The demo's module plays 4-row patterns at speed 1, tempo 255: an order position lasts
// 4 x 2.5 / 255 s (39.2 ms), so the whole show is about 1.3 s plus the final picture's hold.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "demo/assets.h"
#include "demo/options.h"
#include "demo/script.h"
#include "record/recordoptions.h"
#include "engine/store.h"
#include "image/png.h"
#include "music/music.h"
#include "pc/timer.h"
#include "tests/demo/demofiles.h"
#include "tests/support/demorunfixture.h"
#include "tests/support/runcapture.h"
#include "video/video.h"
#include "video/vmode.h"

struct recordresult {
  int32_t status = 0;
  std::string out;  // standard output
  std::string err;  // standard error
};

// One order position of the test modules, in seconds.
inline constexpr double testpattern = 4 * 2.5 / 255;

inline std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A frame file as written; width 0 when it cannot be read.
inline pngpicture readpng(const std::string& path) {
  pngpicture pic;
  pngread(path.c_str(), pic);
  return pic;
}

class recordfixture : public demorunfixture {
 protected:
  void files(const demofilesetup& setup = {}) {
    std::filesystem::create_directories(folder + "/data");
    ASSERT_TRUE(writedemofiles(folder + "/data", setup));
  }
  std::string path(const std::string& name) const { return folder + "/" + name; }

  recordoptions frames(const std::string& dir, double from, double to) {
    recordoptions o;
    o.frames = path(dir);
    o.from = from;
    o.to = to;
    return o;
  }

  // Runs a recording as the command line would (after option parsing), from the test folder. A
  // later recording in the same test starts from the state a fresh test starts from; the folder
  // and what the earlier ones wrote there stay.
  recordresult record(const recordoptions& o, const rendersetting& render = {}) {
    if (recorded) restart();
    recorded = true;
    demooptions demo;
    demo.data = folder + "/data";
    demo.host.offscreen = true;
    demo.render = render;
    recordresult result;
    const capturedrun r = runcapturing([&] { result.status = runrecord(demo, o); });
    std::filesystem::current_path(home);
    result.out = r.out;
    result.err = r.err;
    if (r.exited) result.status = 1000 + r.status;  // a recorded run never ends the process itself
    return result;
  }

  bool recorded = false;
};
