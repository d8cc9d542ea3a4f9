// makeseeds: writes the seed corpus of every fuzz target with the forge's writers.
//
//   fuzz-seeds DIR      # DIR/bmp, DIR/objfile, DIR/tjafile, DIR/trkfile, DIR/vmodecfg,
//                       # DIR/module, DIR/frame3d, DIR/renderset, DIR/cmdline, a handful of
//                       # small valid files each
// The seeds are small on purpose (a few hundred bytes to a few kilobytes): the fuzzer mutates the
// structure, and the readers' rules do not depend on the size of a picture or a mesh.
// Exit status 0 when every file was written, 1 otherwise.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "forge/gen/renderset.h"
#include "forge/lib/objwriter.h"
#include "forge/lib/trackwriter.h"
#include "forge/lib/xmwriter.h"
#include "host/workers.h"
#include "image/renderpic.h"

namespace {

std::filesystem::path root;
bool allwritten = true;

void save(const std::string& target, const std::string& name, const forgebytes& bytes) {
  std::filesystem::path dir = root / target;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (!savebytes((dir / name).c_str(), bytes)) {
    std::fprintf(stderr, "fuzz-seeds: cannot write %s\n", (dir / name).c_str());
    allwritten = false;
  }
}

forgebytes concat(std::initializer_list<const forgebytes*> parts) {
  forgebytes out;
  for (const forgebytes* p : parts) out.insert(out.end(), p->begin(), p->end());
  return out;
}

// A picture whose every pixel differs, so that a misplaced row or channel shows.
std::vector<uint32_t> gradient(int w, int h) {
  std::vector<uint32_t> pixels(size_t(w) * h);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) pixels[size_t(y) * w + x] = uint32_t(x * 7) | uint32_t(y * 13) << 8 | 0x400000u;
  }
  return pixels;
}

// A 24-bit BMP as the forge writes them: 54-byte header, rows bottom first, the declared size
// counting two bytes after the pixels (which are there).
forgebytes bmpbytes(const std::vector<uint32_t>& pixels, int w, int h) {
  const int32_t data = w * h * 3;
  forgebytes out;
  putbytes(out, "BM", 2);
  putint32(out, 54 + data + 2);
  putint32(out, 0);
  putint32(out, 54);
  for (int32_t v : {40, w, h}) putint32(out, v);
  putbytes(out, "\x01\x00\x18\x00", 4);  // one plane, 24 bits
  for (int32_t v : {0, data, 2835, 2835, 0, 0}) putint32(out, v);
  for (int y = h - 1; y >= 0; y--) {
    for (int x = 0; x < w; x++) {
      const uint32_t p = pixels[size_t(y) * w + x];
      const uint8_t bgr[3] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)};
      putbytes(out, bgr, 3);
    }
  }
  putbytes(out, "\0\0", 2);
  return out;
}

void bmpseeds() {
  for (auto [w, h] : {std::pair{4, 4}, {16, 16}, {32, 8}, {64, 40}}) {
    save("bmp", "gradient" + std::to_string(w) + "x" + std::to_string(h) + ".bmp", bmpbytes(gradient(w, h), w, h));
  }
  // Declared size exactly offset + 2: nothing to read.
  forgebytes empty = bmpbytes(gradient(1, 1), 1, 1);
  empty.resize(54);
  empty[2] = 56, empty[3] = empty[4] = empty[5] = 0;
  save("bmp", "nopixels.bmp", empty);
}

// A cube of side 2s centred on (cx, cy, cz), file axes, texture corners at 0 and 255.
void putcube(forgebytes& file, const char* name, float cx, float cy, float cz, float s, uint8_t uvflag) {
  std::vector<objpoint> points;
  for (int i = 0; i < 8; i++) {
    points.push_back({cx + (i & 1 ? s : -s), cy + (i & 2 ? s : -s), cz + (i & 4 ? s : -s),
                      i & 1 ? 255.0f : 0.0f, i & 2 ? 255.0f : 0.0f});
  }
  const std::vector<objface> faces = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                      {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  putobject(file, name, points, faces, uvflag);
}

forgebytes scene(int variant) {
  forgebytes file;
  putobjsignature(file);
  switch (variant) {
    case 0:  // the signature alone: an empty scene
      break;
    case 1:
      putobjcamera(file, "cam");
      putcube(file, "box", 0, 0, 0, 20, 1);
      putobjlight(file, "lamp", 0, -20, 60, 0);
      break;
    case 2:
      putcube(file, "plain", -40, 0, 0, 15, 0);
      putcube(file, "mapped", 40, 0, 10, 15, 1);
      putobjlight(file, "off", 5, 5, 5, 1);
      putobjlight(file, "on", 0, 0, 80, 0);
      break;
    case 3: {  // a flat strip, a lone point, an unknown tag between chunks
      const std::vector<objpoint> points = {{-50, 0, -50, 0, 0}, {50, 0, -50, 255, 0}, {-50, 0, 50, 0, 255},
                                            {50, 0, 50, 255, 255}, {0, 200, 0, 9, 9}};
      const std::vector<objface> faces = {{0, 1, 2}, {1, 3, 2}};
      putobject(file, "strip", points, faces, 1);
      putbytes(file, "NOTAG!", 6);
      putobject(file, "none", {}, {}, 0);
      break;
    }
  }
  return file;
}

forgebytes track(int n, int records, float radius) {
  std::vector<trackframe> frames;
  for (int i = 0; i < records; i++) {
    float a = float(i) * 0.4f;
    frames.push_back({radius * std::sin(a), -radius * std::cos(a), 30.0f, 0, 0, 0, float(i * 15)});
  }
  forgebytes file;
  puttjafile(file, n, frames);
  return file;
}

void objseeds() {
  for (int v = 0; v < 4; v++) save("objfile", "scene" + std::to_string(v) + ".32d", scene(v));
}

void tjaseeds() {
  save("tjafile", "none.tja", track(0, 0, 100));
  save("tjafile", "four.tja", track(4, 4, 100));
  save("tjafile", "short.tja", track(8, 3, 100));
  save("tjafile", "long.tja", track(2, 5, 100));
  forgebytes straightup;  // target straight above the camera: no right vector
  const trackframe up[] = {{0, 0, 0, 0, 0, 10, 0}, {0, 0, 0, 0, 0, 0, 0}};
  puttjafile(straightup, 2, up);
  save("tjafile", "straightup.tja", straightup);
}

void trkseeds() {
  for (int objects = 0; objects < 4; objects++) {
    forgebytes file = {uint8_t(objects)};
    puttrkheader(file, 3);
    std::vector<uint8_t> bytes(size_t(objects), 1);
    for (int i = 0; i < 3; i++) puttrkrecord(file, i, -i, bytes);
    save("trkfile", "objects" + std::to_string(objects) + ".trk", file);
  }
}

void vmodeseeds() {
  struct config {
    const char* name;
    int32_t mode, width, height, bpp;
    uint8_t doubling;
  };
  const config configs[] = {{"vga", 0x13, 320, 200, 8, 0},       {"vesa16", 0x10E, 320, 200, 16, 0},
                            {"double16", 0x111, 640, 480, 16, 1}, {"double32", 0x121, 640, 480, 32, 1},
                            {"vesa24", 0x10F, 320, 200, 24, 0},   {"grey", 0x100, 640, 400, 8, 1},
                            {"fifteen", 0x10D, 320, 200, 15, 2}};
  for (const config& c : configs) {
    forgebytes file;
    putint32(file, c.mode);
    putint32(file, c.width);
    putint32(file, c.height);
    putint32(file, c.bpp);
    file.push_back(c.doubling);
    save("vmodecfg", std::string(c.name) + ".cfg", file);
  }
}

xmmodule song(int variant) {
  xmmodule m;
  m.name = "seed";
  m.channels = variant == 0 ? 2 : 4;
  m.orders = {0, 1, 0};
  m.restart = 1;
  for (int p = 0; p < 2; p++) {
    xmpattern& pattern = m.patterns.emplace_back(xmblankpattern(16, m.channels));
    xmcell(pattern, m.channels, 0, 0) = {xmnote(4, p * 3), 1, 0x40, 0, 0};
    xmcell(pattern, m.channels, 4, 1) = {xmnote(3, 7), uint8_t(variant == 0 ? 1 : 2), 0, 0x0C, 0x20};
    xmcell(pattern, m.channels, 8, 0) = {xmkeyoff, 0, 0, 0, 0};
    xmcell(pattern, m.channels, 15, 0) = {0, 0, 0, 0x0D, 0x04};
  }
  xminstrument& lead = m.instruments.emplace_back();
  lead.name = "lead";
  xmsample& s8 = lead.samples.emplace_back();
  for (int i = 0; i < 64; i++) s8.pcm8.push_back(int8_t((i & 16) ? 60 : -60));
  s8.looptype = xmloopforward;
  s8.looplength = 64;
  lead.volenv.points[0] = {0, 64};
  lead.volenv.points[1] = {10, 20};
  lead.volenv.numpoints = 2;
  lead.volenv.flags = xmenvon;
  if (variant != 0) {
    xminstrument& pad = m.instruments.emplace_back();
    pad.name = "pad";
    xmsample& s16 = pad.samples.emplace_back();
    for (int i = 0; i < 100; i++) s16.pcm16.push_back(int16_t(std::sin(i * 0.3) * 12000));
    s16.looptype = xmlooppingpong;
    s16.loopstart = 10;
    s16.looplength = 80;
    pad.panenv.points[0] = {0, 32};
    pad.panenv.points[1] = {8, 60};
    pad.panenv.numpoints = 2;
    pad.panenv.sustain = 1;
    pad.panenv.flags = xmenvon | xmenvsustain;
  }
  return m;
}

void moduleseeds() {
  for (int v = 0; v < 2; v++) {
    forgebytes file;
    putxm(file, song(v));
    save("module", "song" + std::to_string(v) + ".xm", file);
  }
}

// Objects and cameras at the edges of float: huge, tiny, infinite and not-a-number coordinates,
// points on the camera plane, a face over the whole screen, texture coordinates far outside 0..255.
void extremeseeds() {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {1e30f, -1e30f, inf, -inf, nan, 1e-40f, 0.0f, 3.0e9f};
  for (int v = 0; v < 8; v++) {
    const float big = values[v];
    forgebytes objects;
    putobjsignature(objects);
    const std::vector<objpoint> points = {{-big, 50, -big, -1e9f, 1e9f}, {big, 50, -big, 255, 0},
                                          {0, 50, big, 0, big},        {0, 0, 0, 128, 128},
                                          {-5000, 200, -3000, 0, 0},   {5000, 200, -3000, 255, 0},
                                          {0, 200, 5000, 0, 255}};
    const std::vector<objface> faces = {{0, 1, 2}, {3, 1, 2}, {4, 5, 6}, {6, 5, 4}};
    putobject(objects, "edge", points, faces, uint8_t(v & 1));
    putobjlight(objects, "at", 0, 0, 0, 0);
    putobjlight(objects, "far", big, big, big, 0);
    const std::vector<trackframe> frames = {{0, -100, 0, 0, 0, 0, 0},
                                            {0, 0, 0, 0, 0, 0, big},
                                            {big, -big, big, 0, 0, 0, 0},
                                            {0, -100, 0, 0, 100, 0, 90}};
    forgebytes path;
    puttjafile(path, int32_t(frames.size()), frames);
    const forgebytes control = {uint8_t(v * 9), uint8_t(v)};
    save("frame3d", "extreme" + std::to_string(v) + ".bin", concat({&control, &objects, &path}));
    save("objfile", "extreme" + std::to_string(v) + ".32d", objects);
    save("tjafile", "extreme" + std::to_string(v) + ".tja", path);
  }
}

void frame3dseeds() {
  // Control bytes: modes 5 and 10 (glass), then 4 and 3, then the dots and fill with the last
  // scene's settings and the tiny render list; textures and lens images on.
  const forgebytes controls[] = {{2 | 3 << 3, 0}, {1 | 0 << 3, 4}, {5 | 4 << 3 | 0xC0, 0}, {2 | 1 << 3, 3}};
  for (int v = 0; v < 4; v++) {
    forgebytes objects = scene(1 + v % 3);
    forgebytes path = track(6, 6, v == 2 ? 20 : 150);
    save("frame3d", "frame" + std::to_string(v) + ".bin", concat({&controls[v], &objects, &path}));
  }
}

bool loadbytes(const std::string& path, forgebytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.good() || in.eof();
}

// Files of a render set of the smallest size (one of each kind the show reads: a picture, a
// colour-keyed overlay, a mask, a texture, a map) and one written whole twice over.
void rendersetseeds() {
  const std::string scratch = (root / ".renderset-scratch").string();
  std::error_code error;
  std::filesystem::remove_all(scratch, error);
  if (!makerenderset(scratch, 268, 200, nullptr, "fuzz-seeds")) {
    allwritten = false;
    return;
  }
  const std::string dir = rendersetdir(scratch, 268, 200);
  for (const char* name : {"sos4", "love1", "voxlh", "metal1", "heimap"}) {
    forgebytes bytes;
    if (!loadbytes(renderitempath(dir, *findrenderitem(name)), bytes) && !bytes.empty()) {
      std::fprintf(stderr, "fuzz-seeds: cannot read the render set's %s\n", name);
      allwritten = false;
      continue;
    }
    save("renderset", std::string(name) + ".nrz", bytes);
    if (name[0] == 's') save("renderset", "twice.nrz", concat({&bytes, &bytes}));
  }
  std::filesystem::remove_all(scratch, error);
  // Written whole by the writer: nearly flat values (a few bytes compressed) of each kind, and a
  // picture of more values than the reader decodes in one chunk.
  struct flat {
    const char* name;
    int32_t w, h, bytesper;
  };
  std::filesystem::create_directories(root / "renderset", error);
  for (const flat& f : {flat{"flatframe", 268, 200, 4}, flat{"flattexture", 256, 256, 4}, flat{"flatmap", 268, 200, 2},
                        flat{"chunked", 640, 480, 4}}) {
    std::vector<uint8_t> values(size_t(f.w) * f.h * f.bytesper);
    for (size_t i = 0; i < values.size(); i += 997) values[i] = uint8_t(i >> 4 | 1);
    std::string why;
    if (!writerenderfile((root / "renderset" / (std::string(f.name) + ".nrz")).c_str(), values.data(), f.w, f.h,
                         f.bytesper, 1, why)) {
      std::fprintf(stderr, "fuzz-seeds: cannot write %s.nrz: %s\n", f.name, why.c_str());
      allwritten = false;
    }
  }
}

// The command lines the user's guides show, the arguments NUL-separated.
void cmdlineseeds() {
  const char* lines[] = {
      "",
      "--fullscreen --render auto",
      "--render 3840x2160 --fullscreen",
      "--scale 3 --no-aspect",
      "--capture show.mp4",
      "--capture 4k.mp4 --render 3840x2160 --fps 60",
      "--frames out/ --from 60 --to 65",
      "--bench",
      "--bench --json",
      "--bench --threads 1",
      "--bench --from 100 --to 130",
      "--bench --json --render 1920x1080",
      "--render-cache list",
      "--stats",
      "--watch",
      "--help",
      "--capture part.mp4 --from 60 --to 90 --fps 60 --size 1920x1440",
      "--frames out/ --render 2520x1080 --from 60 --to 61",
      "--frames old --overwrite --hashes old/audio.wav",
      "--capture file --hashes link --jobs 4",
      "--window-check",
      "--data data --fulscreen",
  };
  int n = 0;
  for (const char* line : lines) {
    forgebytes bytes;
    for (const char* at = line; *at; at++) bytes.push_back(uint8_t(*at == ' ' ? 0 : *at));
    save("cmdline", "line" + std::to_string(n++), bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz-seeds DIR\n");
    return 1;
  }
  root = argv[1];
  bmpseeds();
  objseeds();
  tjaseeds();
  trkseeds();
  vmodeseeds();
  moduleseeds();
  frame3dseeds();
  extremeseeds();
  cmdlineseeds();
  startworkers(machinethreads());
  rendersetseeds();
  return allwritten ? 0 : 1;
}
