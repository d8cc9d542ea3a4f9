// nordlys-view: flies through an object set with the demo's own engine.
//
//   nordlys-view OBJECT.32d TRACK.tja [--texture FILE.bmp]... [--mode 3|4|5|10|14] [--scale S]
//                [--near Z] [--focal F] [--size WxH] [--flare F.bmp] [--lens1 F.bmp] [--lens2 F.bmp]
//   ... --frame N --png OUT.png   renders one frame to a PNG, no window
//   ... --bench                   renders every frame as fast as it can and prints the timings
//   ... --threads N               draws with N threads, the main one counted (default: every core)
// Without a display (no desktop, or only SDL's offscreen driver) the window is refused with one
// line naming --png and --bench, status 1. Textures must be 256 x 256 24-bit BMP files, the size
// the engine draws; standard output that cannot be written ends with status 1.
//
// The window plays the track at 70 frames a second: space pauses, the arrow keys step frames,
// M cycles the drawing modes, Escape quits. Object i gets texture i mod the number of textures
// (a checker without any); lights get the flare textures, or drawn stand-ins without them.
// Every frame is built by drawframe3d, as in the demo's 3D scenes, on a cleared frame.
#include <SDL.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
#include "fx/tables.h"
#include "image/png.h"
#include "host/workers.h"
#include "pc/console.h"
#include "pc/pcexit.h"
#include "tools/view/viewio.h"
#include "video/rendersize.h"
#include "video/vmode.h"

namespace {

constexpr uint8_t viewmodes[] = {drawmodeenv, drawmodetex, drawmodeshade, drawmodeglass, drawmodedots};
constexpr int maxviewtextures = 16;
constexpr int maxviewside = 4096;

struct viewoptions {
  std::string objectfile, trackfile;
  std::vector<std::string> texturefiles;
  std::string flarefile, lens1file, lens2file, pngfile, size = "320x200";
  int32_t width = 0, height = 0;  // --size as read
  int mode = drawmodetex;
  int frame = -1;
  float scale = showobjsets[0].loadscale, near = showobjsets[0].nearz, focal = showfocal;
  int threads = machinethreads();
  bool bench = false;
};

// Textures live for the whole run: the engine keeps the flare pointers.
uint32_t objecttextures[maxviewtextures][viewtexels];
uint32_t glowtexture[viewtexels], lenstexture1[viewtexels], lenstexture2[viewtexels];
texture3d texturelist[maxviewtextures];
int numtextures = 0;
int numframes = 0;
std::vector<uint32_t> frame;

// WxH (video/rendersize.h), each side from 16 to maxviewside.
bool viewsizeok(const std::string& text, int32_t& w, int32_t& h) {
  return parsesize(text, w, h) && w >= 16 && h >= 16 && w <= maxviewside && h <= maxviewside;
}

bool loadtextures(const viewoptions& o) {
  if (o.texturefiles.size() > maxviewtextures) {
    std::fprintf(stderr, "nordlys-view: at most %d textures\n", maxviewtextures);
    return false;
  }
  numtextures = 0;
  for (const std::string& name : o.texturefiles) {
    if (!loadtexture(name.c_str(), objecttextures[numtextures])) return false;
    texturelist[numtextures] = objecttextures[numtextures];
    numtextures++;
  }
  if (numtextures == 0) {
    makechecker(objecttextures[0]);
    texturelist[0] = objecttextures[0];
    numtextures = 1;
  }
  auto flare = [](const std::string& name, uint32_t* tex, void (*standin)(uint32_t*)) {
    if (name.empty()) {
      standin(tex);
      return true;
    }
    return loadtexture(name.c_str(), tex);
  };
  if (!flare(o.flarefile, glowtexture, makeglow) || !flare(o.lens1file, lenstexture1, makering) ||
      !flare(o.lens2file, lenstexture2, makedisc))
    return false;
  lenstex1 = lenstexture1;
  lenstex2 = lenstexture2;
  return true;
}

void renderframe(int f, uint8_t mode) {
  std::fill(frame.begin(), frame.end(), 0u);
  const uint8_t modes[1] = {mode};
  drawframe3d(frame.data(), f, modes, std::span<const texture3d>(texturelist, numtextures), glowtexture);
}

int runpng(const viewoptions& o) {
  const int f = o.frame < 0 ? 0 : o.frame;
  renderframe(f, static_cast<uint8_t>(o.mode));
  if (const int32_t e = pngwrite(o.pngfile.c_str(), frame.data(), o.width, o.height, pngdefaultlevel); e != 0) {
    std::fprintf(stderr, "nordlys-view: cannot write %s (%s)\n", o.pngfile.c_str(),
                 e == pngfailed ? "the PNG writer failed" : std::strerror(e));
    return 1;
  }
  return 0;
}

int runbench(const viewoptions& o) {
  std::vector<double> ms;
  ms.reserve(static_cast<size_t>(numframes));
  const uint8_t modes[1] = {static_cast<uint8_t>(o.mode)};
  const std::span<const texture3d> textures(texturelist, numtextures);
  double total = 0.0;
  for (int f = 0; f < numframes; f++) {
    std::fill(frame.begin(), frame.end(), 0u);
    const auto start = std::chrono::steady_clock::now();
    drawframe3d(frame.data(), f, modes, textures, glowtexture);
    const auto end = std::chrono::steady_clock::now();
    const double t = std::chrono::duration<double, std::milli>(end - start).count();
    ms.push_back(t);
    total += t;
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  std::printf("frames: %d\nmedian: %.3f ms\np99: %.3f ms\nfps: %.1f\nthreads: %d\n", numframes, median,
              p99, total > 0.0 ? 1000.0 * numframes / total : 0.0, workerthreads());
  return 0;
}

// Said when there is no window to fly in: what works without one.
void nowindow(const char* why) {
  std::fprintf(stderr, "nordlys-view: no window (%s): --frame N --png OUT.png renders a frame and --bench "
               "times every frame without one\n", why);
}

int runwindow(const viewoptions& o) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    nowindow(SDL_GetError());
    return 1;
  }
  // Without a desktop SDL falls back to its offscreen or dummy drivers: a window nobody sees.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    SDL_Quit();
    nowindow("no display to open it on");
    return 1;
  }
  const int zoom = std::max(1, std::min(4, 1280 / o.width));
  SDL_Window* window = SDL_CreateWindow("nordlys-view", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        o.width * zoom, o.height * zoom, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* screen = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                     SDL_TEXTUREACCESS_STREAMING, o.width, o.height)
                                 : nullptr;
  if (!screen) {
    nowindow(SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_RenderSetLogicalSize(renderer, o.width, o.height);

  int modeindex = 0;
  while (viewmodes[modeindex] != o.mode) modeindex++;
  bool paused = o.frame >= 0;
  int f = o.frame < 0 ? 0 : std::min(o.frame, numframes - 1);
  // Playing, the frame follows the clock at 70 a second from where it was when play resumed.
  uint64_t playstart = SDL_GetTicks64();
  int playfrom = f;
  for (bool running = true; running;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) running = false;
      if (event.type != SDL_KEYDOWN) continue;
      switch (event.key.keysym.sym) {
        case SDLK_ESCAPE: running = false; break;
        case SDLK_SPACE:
          paused = !paused;
          playstart = SDL_GetTicks64();
          playfrom = f;
          break;
        case SDLK_RIGHT: case SDLK_UP: paused = true; f = (f + 1) % numframes; break;
        case SDLK_LEFT: case SDLK_DOWN: paused = true; f = (f + numframes - 1) % numframes; break;
        case SDLK_m: modeindex = (modeindex + 1) % static_cast<int>(std::size(viewmodes)); break;
        default: break;
      }
    }
    if (!paused) {
      const uint64_t elapsed = SDL_GetTicks64() - playstart;
      f = static_cast<int>((static_cast<uint64_t>(playfrom) + elapsed * 70 / 1000) % numframes);
    }
    renderframe(f, viewmodes[modeindex]);
    SDL_UpdateTexture(screen, nullptr, frame.data(), o.width * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, screen, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    char title[128];
    std::snprintf(title, sizeof title, "nordlys-view  frame %d/%d  mode %d%s", f, numframes,
                  viewmodes[modeindex], paused ? "  (paused)" : "");
    SDL_SetWindowTitle(window, title);
    SDL_Delay(1);
  }
  SDL_DestroyTexture(screen);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  viewoptions o;
  CLI::App app{"nordlys-view: flies through an object set with the demo's engine"};
  app.add_option("object", o.objectfile, "object file (.32d)")->required();
  app.add_option("track", o.trackfile, "camera track file (.tja)")->required();
  app.add_option("--texture", o.texturefiles, "texture BMP (256 x 256); object i gets i mod count");
  app.add_option("--mode", o.mode, "drawing mode")->check(CLI::IsMember({3, 4, 5, 10, 14}));
  app.add_option("--scale", o.scale, "loadscale applied to the files' coordinates");
  app.add_option("--near", o.near, "near clipping depth");
  app.add_option("--focal", o.focal, "focal factor");
  app.add_option("--size", o.size, "render size WxH");
  CLI::Option* frameoption = app.add_option("--frame", o.frame, "track frame to show")
                                  ->check(CLI::Validator(
                                      [](std::string& text) {
                                        char* end = nullptr;
                                        const long n = std::strtol(text.c_str(), &end, 10);
                                        const bool ok = !text.empty() && *end == 0 && n >= 0 && n <= INT32_MAX;
                                        return ok ? std::string() : "a frame is a number from 0, not " + text;
                                      },
                                      "N"));
  CLI::Option* pngoption = app.add_option("--png", o.pngfile, "write the frame to this PNG and exit");
  app.add_option("--flare", o.flarefile, "glow texture of the lights");
  app.add_option("--lens1", o.lens1file, "first lens-flare texture");
  app.add_option("--lens2", o.lens2file, "other lens-flare texture");
  CLI::Option* benchoption =
      app.add_flag("--bench", o.bench, "render every frame without a window and print the timings");
  // The bench renders every frame and writes none: a frame or a PNG asked with it would be dropped.
  benchoption->excludes(pngoption);
  benchoption->excludes(frameoption);
  app.add_option("--threads", o.threads, "threads that draw, the main thread counted (default: the machine's)")
      ->check(CLI::Range(1, maxworkerthreads));
  CLI11_PARSE(app, argc, argv);
  // The engine's loaders print their fatal lines on standard output, as the show does; the
  // viewer says the same on standard error, naming itself.
  pcteestdout(true);
  setpcexithook([](int status) {
    const std::string line = pclastline();
    pcteestdout(false);
    if (status != 0 && !line.empty()) std::fprintf(stderr, "nordlys-view: %s\n", line.c_str());
    std::exit(status);
  });
  startworkers(o.threads);

  if (!viewsizeok(o.size, o.width, o.height)) {
    std::fprintf(stderr, "nordlys-view: --size wants WxH, each from 16 to %d\n", maxviewside);
    return 2;
  }
  if (!(o.scale > 0.0f && o.near > 0.0f && o.focal > 0.0f)) {
    std::fprintf(stderr, "nordlys-view: --scale, --near and --focal must be positive\n");
    return 2;
  }
  // The engine draws at the render size it is given in xres x yres.
  xres = o.width;
  yres = o.height;
  frame.assign(static_cast<size_t>(o.width) * static_cast<size_t>(o.height), 0u);

  // The demo's start-up settings, with the command line's overrides.
  maketables();
  initlist3d(showmaxfaces, showmaxpoints, showmaxdraws);
  loadscale = o.scale;
  nearz = o.near;
  focal = o.focal;
  zoffset = showzoffset;
  if (!loadtextures(o)) return 1;
  readobjfile(o.objectfile.c_str());
  numframes = readtjafile(o.trackfile.c_str());
  for (int i = 0; i < numobjs; i++) calcnormals(i);
  // Frames past the file's last record hold no camera: show only those the file carries.
  std::error_code error;
  const uintmax_t filesize = std::filesystem::file_size(o.trackfile, error);
  const uintmax_t records = error || filesize < 13 ? 0 : (filesize - 13) / 28;
  if (numframes > 0 && records < static_cast<uintmax_t>(numframes)) {
    std::fprintf(stderr, "nordlys-view: %s declares %d frames but holds %ju; showing those\n", o.trackfile.c_str(),
                numframes, records);
    numframes = static_cast<int>(records);
  }
  if (numframes < 1) {
    std::fprintf(stderr, "nordlys-view: %s has no frames\n", o.trackfile.c_str());
    return 1;
  }
  if (o.frame >= numframes) {
    std::fprintf(stderr, "nordlys-view: frame %d is outside the track (0 .. %d)\n", o.frame, numframes - 1);
    return 1;
  }

  int status = 0;
  if (o.bench) {
    status = runbench(o);
  } else if (!o.pngfile.empty()) {
    status = runpng(o);
  } else {
    status = runwindow(o);
  }
  freeobjs();
  freelist3d();
  freetrack(0);
  stopworkers();
  return pcfinishstdout("nordlys-view", status);
}
