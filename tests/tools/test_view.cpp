// Tests of the 3D frame and the viewer: a small object set (a textured wall and a light in front
// of it) drawn by drawframe3d in-process, and by build/nordlys-view to a PNG, which must hold the
// same picture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/frame3d.h"
#include "engine/normals.h"
#include "engine/objfile.h"
#include "engine/showsetup.h"
#include "engine/store.h"
#include "engine/trackfile.h"
#include "forge/lib/objwriter.h"
#include "forge/lib/trackwriter.h"
#include "fx/tables.h"
#include "image/png.h"
#include "tests/support/runcapture.h"
#include "tests/engine/enginefixture.h"
#include "tests/engine/rastertest.h"

namespace {

// A 200 x 160 wall across the file's x-z plane at y = 0, both windings (one is culled), texture
// 0 .. 256 texels across and down; a light 100 units in front of it, up and to the right; a
// camera 500 units back looking at the wall's centre, three frames creeping sideways.
struct scenefiles {
  std::string object, track;
};
scenefiles writescene() {
  forgebytes obj;
  putobjsignature(obj);
  const objpoint wall[4] = {{-100, 0, 80, 0, 0}, {100, 0, 80, 256, 0}, {100, 0, -80, 256, 256},
                            {-100, 0, -80, 0, 256}};
  const objface front[4] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
  putobject(obj, "wall", wall, front, 1);
  putobjlight(obj, "lamp", 50, -100, 30, 0);
  forgebytes track;
  const trackframe frames[3] = {{0, -500, 0, 0, 0, 0, 0}, {1, -500, 0, 1, 0, 0, 0}, {2, -500, 0, 2, 0, 0, 0}};
  puttjafile(track, 3, frames);
  return {fixturefile("view_wall.32d", obj), fixturefile("view_wall.tja", track)};
}

// The settings the viewer is started with below (--scale 1 --near 100 --focal 1).
void readscene(const scenefiles& files) {
  maketables();
  initlist3d(showmaxfaces, showmaxpoints, showmaxdraws);
  loadscale = 1.0f;
  nearz = 100.0f;
  focal = 1.0f;
  zoffset = 0.0f;
  readobjfile(files.object.c_str());
  readtjafile(files.track.c_str());
  for (int i = 0; i < numobjs; i++) calcnormals(i);
}

struct viewer : engine3dtest {
  std::vector<uint32_t> tex = coordtexture();
};

TEST_F(viewer, theFrameShowsTheWallThroughTheCameraAndMarksTheLight) {
  readscene(writescene());
  rasterframe frame(320, 200, 0u);
  const uint8_t modes[] = {drawmodetex};
  const texture3d textures[] = {tex.data()};
  drawframe3d(frame.pixels(), 0, modes, textures, nullptr);
  // The wall's corners land at columns 112 .. 208 and rows 68 .. 132.
  EXPECT_EQ(frame.at(111, 100), 0u);
  EXPECT_EQ(frame.at(100, 60), 0u);
  for (int x : {115, 140, 160, 190, 205}) {
    for (int y : {70, 100, 130}) {
      const uint32_t p = frame.at(x, y);
      const double u = (x - 112) * 256.0 / 96.0, v = (y - 68) * 256.0 / 64.0;
      ASSERT_EQ(p & 0xFF000000u, coordtop) << x << "," << y;
      EXPECT_NEAR(p & 0xFF, u, 1.5) << x << "," << y;
      EXPECT_NEAR((p >> 8) & 0xFF, v, 1.5) << x << "," << y;
    }
  }
  // The light 400 units ahead at (50, 30): column 190, row 85, its top byte marked.
  EXPECT_EQ(lighttab[0].lightpixx, 190);
  EXPECT_EQ(lighttab[0].lightpixy, 85);
  EXPECT_EQ(frame.at(190, 85) >> 24, 0x5Bu);
  EXPECT_EQ(lighttab[0].lightmark, frame.at(190, 85));
  EXPECT_TRUE(frame.guardsintact());
}

TEST_F(viewer, theFrameIsHeldInsideTheTrack) {
  readscene(writescene());
  const uint8_t modes[] = {drawmodetex};
  const texture3d textures[] = {tex.data()};
  rasterframe last(320, 200, 0u), beyond(320, 200, 0u), before(320, 200, 0u), first(320, 200, 0u);
  drawframe3d(last.pixels(), 2, modes, textures, nullptr);  // the last of frames 0 .. 2
  drawframe3d(beyond.pixels(), 1000, modes, textures, nullptr);
  drawframe3d(first.pixels(), 0, modes, textures, nullptr);
  drawframe3d(before.pixels(), -5, modes, textures, nullptr);
  EXPECT_EQ(last.memory, beyond.memory);
  EXPECT_EQ(first.memory, before.memory);
}

// --- the viewer program ---

std::string viewerpath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "nordlys-view").string();
}

struct runresult {
  int status;
  std::string out;
};
// env: variables set for the run ("SDL_VIDEODRIVER=offscreen"); redirect: where its output goes
// (by default both streams are read back).
runresult runviewer(const std::string& arguments, const std::string& env = "",
                    const std::string& redirect = "2>&1") {
  const std::string command = env + " " + viewerpath() + " " + arguments + " " + redirect;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string out;
  char chunk[512];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A 24-bit BMP of a 256 x 256 texture, its declared size counting two bytes after the pixels;
// its header may claim another size (the pixels stay 256 x 256).
std::string writebmp(const std::string& name, const std::vector<uint32_t>& tex, int32_t w = 256, int32_t h = 256) {
  forgebytes b;
  const int32_t pixelbytes = 256 * 256 * 3;
  b.push_back('B');
  b.push_back('M');
  putint32(b, 54 + pixelbytes + 2);
  putint32(b, 0);
  putint32(b, 54);
  const int32_t info[10] = {40, w, h, 1 | (24 << 16), 0, pixelbytes, 2835, 2835, 0, 0};
  for (int32_t v : info) putint32(b, v);
  for (int y = 255; y >= 0; y--)
    for (int x = 0; x < 256; x++) {
      const uint32_t p = tex[y * 256 + x];
      b.push_back(static_cast<uint8_t>(p));
      b.push_back(static_cast<uint8_t>(p >> 8));
      b.push_back(static_cast<uint8_t>(p >> 16));
    }
  b.push_back(0);
  b.push_back(0);
  return fixturefile(name, b);
}

bool readpng(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
  pngpicture pic;
  if (!pngread(path.c_str(), pic)) return false;
  w = pic.width;
  h = pic.height;
  rgb.clear();
  for (uint32_t p : pic.rgb) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  return true;
}

TEST_F(viewer, theViewerWritesTheEnginesFrameToPng) {
  if (!std::filesystem::exists(viewerpath())) GTEST_SKIP() << "nordlys-view is not built";
  const scenefiles files = writescene();
  // Textures with the top byte clear, as BMP files give them.
  std::vector<uint32_t> wall(256 * 256), glow(256 * 256, 0u), lens(256 * 256, 0x00000030u);
  for (int i = 0; i < 256 * 256; i++) wall[i] = tex[i] & 0x00FFFFFFu;
  for (int y = 96; y < 160; y++)
    for (int x = 96; x < 160; x++) glow[y * 256 + x] = 0x00404040u;
  const std::string png = testpath("view_wall.png");
  std::remove(png.c_str());
  const runresult r = runviewer(files.object + " " + files.track + " --texture " + writebmp("view_wall.bmp", wall) +
                                " --flare " + writebmp("view_glow.bmp", glow) + " --lens1 " +
                                writebmp("view_lens.bmp", lens) + " --lens2 " + writebmp("view_lens2.bmp", lens) +
                                " --mode 4 --scale 1 --near 100 --focal 1 --frame 1 --png " + png);
  ASSERT_EQ(r.status, 0) << r.out;
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(readpng(png, w, h, rgb));
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);

  readscene(files);
  lenstex1 = lens.data();
  lenstex2 = lens.data();
  rasterframe frame(320, 200, 0u);
  const uint8_t modes[] = {drawmodetex};
  const texture3d textures[] = {wall.data()};
  drawframe3d(frame.pixels(), 1, modes, textures, glow.data());
  int differ = 0;
  for (int i = 0; i < 320 * 200; i++) {
    const uint32_t p = frame.pixels()[i];
    differ += rgb[i * 3] != ((p >> 16) & 0xFF) || rgb[i * 3 + 1] != ((p >> 8) & 0xFF) || rgb[i * 3 + 2] != (p & 0xFF);
  }
  EXPECT_EQ(differ, 0);
  // And it is the picture: the wall (its texel column in red) under the glow (grey) and the lens
  // images (blue), which alone reach the corner.
  EXPECT_NEAR((frame.at(120, 110) >> 8) & 0xFF, (110 - 68) * 256 / 64, 1);
  EXPECT_EQ(frame.at(190, 85) & 0xFF0000u, 0x400000u);  // the wall's red is 0 everywhere
  EXPECT_EQ(frame.at(5, 5) & 0xFFFF00u, 0u);
  EXPECT_GT(frame.at(5, 5) & 0xFFu, 0u);
}

TEST_F(viewer, theViewerRefusesBadInputWithAMessage) {
  if (!std::filesystem::exists(viewerpath())) GTEST_SKIP() << "nordlys-view is not built";
  const scenefiles files = writescene();
  const std::string scene = files.object + " " + files.track;
  forgebytes norecords;
  puttjafile(norecords, 2, {});
  const std::string emptytrack = fixturefile("view_empty.tja", norecords);
  const std::string wide = writebmp("view_wide.bmp", tex, 320, 200);
  const std::string cut = testpath("view_cut.bmp");
  std::ifstream wholefile(writebmp("view_whole.bmp", tex, 256, 256), std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(wholefile)), std::istreambuf_iterator<char>());
  writefilebytes(cut, whole.substr(0, whole.size() / 2));
  const struct {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"/nonexistent/x.32d " + files.track + " --png /dev/null", 1, "/nonexistent/x.32d could not be found\n"},
      {files.track + " " + files.track + " --png /dev/null", 1, "IKKE EN HELVETES CO2-fil!"},
      {scene + " --size 10x10 --png /dev/null", 2, "--size wants WxH"},
      {scene + " --size 640by480 --png /dev/null", 2, "--size wants WxH"},
      {scene + " --frame 3 --png /dev/null", 1, "frame 3 is outside the track (0 .. 2)"},
      {scene + " --texture /nonexistent/t.bmp --png /dev/null", 1,
       "cannot open /nonexistent/t.bmp (No such file or directory)"},
      {scene + " --texture " + wide + " --png /dev/null", 1,
       "view_wide.bmp is 320x200 at 24 bits; the engine draws 256x256 24-bit textures"},
      {scene + " --texture " + files.object + " --png /dev/null", 1, "view_wall.32d is not a BMP file"},
      {scene + " --frame -1 --png /dev/null", 105, "--frame: a frame is a number from 0, not -1"},
      {scene + " --bench --png /dev/null", 108, "--png excludes --bench"},
      {scene + " --bench --frame 1", 108, "--frame excludes --bench"},
      {scene + " --mode 7 --png /dev/null", 105, "--mode"},
      {scene + " --threads 0 --png /dev/null", 105, "--threads"},
      {scene + " --threads 257 --png /dev/null", 105, "--threads"},
      {scene + " --scale -1 --png /dev/null", 2, "must be positive"},
      {files.object + " " + emptytrack + " --png /dev/null", 1, "has no frames"},
      {scene + " --texture " + cut + " --png /dev/null", 1, "view_cut.bmp is cut short: "},
  };
  for (const auto& c : cases) {
    // Every reason reaches standard error, naming the viewer (the engine's own lines stay on
    // standard output as well).
    const runresult r = runviewer(c.arguments, "", "2>&1 >/dev/null");
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.arguments << "\n" << r.out;
    EXPECT_TRUE(r.out.empty() || r.out.find("nordlys-view: ") != std::string::npos || r.out.find("--") != std::string::npos)
        << r.out;
  }
}

// With no display to show it on, the window is refused, naming what works without one; with a
// standard output that cannot be written, the timings are lost, which is status 1.
TEST_F(viewer, theViewerSaysWhatItCannotDoInsteadOfPretending) {
  if (!std::filesystem::exists(viewerpath())) GTEST_SKIP() << "nordlys-view is not built";
  const scenefiles files = writescene();
  const std::string scene = files.object + " " + files.track;
  const runresult window = runviewer(scene, "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen");
  EXPECT_EQ(window.status, 1) << window.out;
  EXPECT_NE(window.out.find("nordlys-view: no window (no display to open it on): --frame N --png OUT.png renders a "
                            "frame and --bench times every frame without one\n"),
            std::string::npos)
      << window.out;
  const runresult full = runviewer(scene + " --bench --size 160x100", "", "2>&1 >/dev/full");
  EXPECT_EQ(full.status, 1) << full.out;
  EXPECT_EQ(full.out, "nordlys-view: cannot write the standard output (No space left on device)\n");
}

TEST_F(viewer, theViewerBenchRendersEveryFrameAndPrintsTimings) {
  if (!std::filesystem::exists(viewerpath())) GTEST_SKIP() << "nordlys-view is not built";
  const scenefiles files = writescene();
  const runresult r = runviewer(files.object + " " + files.track + " --bench --size 160x100 --threads 3");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("frames: 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("threads: 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("median: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("p99: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("fps: "), std::string::npos) << r.out;
}

}  // namespace
