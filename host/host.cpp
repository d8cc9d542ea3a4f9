// host: the SDL2 window that shows the emulated display, present pacing, and the key events.
#include "host/host.h"
#include "host/quietstderr.h"

#include <SDL2/SDL.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/display.h"
#include "host/hostsdl.h"
#include "host/hostshared.h"
#include "host/keyboard.h"
#include "host/playstats.h"
#include "host/workers.h"

namespace {

struct hoststate {
  hostoptions options;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int32_t texwidth = 0;
  int32_t texheight = 0;
  bool fullscreen = false;
  bool sdlvideo = false;         // this layer holds SDL's video subsystem
  bool terminalkeys = false;     // offscreen fallback: a line on a terminal stdin is a key
  uint64_t lastboundary = 0;     // index of the 1/fpslimit s period of the last present
  // The render mode's last frame, framewidth x frameheight: the presenter's own buffer until it
  // lets go of it (hostkeepframe), then the copy in kept.
  const uint32_t* frame = nullptr;
  std::vector<uint32_t> kept;
  bool hasframe = false;
  bool textureshows = false;     // the window's texture holds the last frame
};

hoststate host;
std::array<uint32_t, pcdisplaymaxpixels> picture;  // the display's picture, converted once a slot

bool framemode() { return host.options.framewidth > 0 && host.options.frameheight > 0; }

// Presentation slots: the emulated display's 70 a second, or the render mode's own rate.
uint32_t slotrate() {
  return framemode() && host.options.slotrate > 0 ? uint32_t(host.options.slotrate) : pcrefreshrate;
}

// Presents a second on the real clock: the display's refresh in the render mode (60 when it does
// not say), else fpslimit.
uint32_t realrate() {
  if (!framemode() || !host.options.displayrate) return uint32_t(host.options.fpslimit);
  SDL_DisplayMode m{};
  if (host.window && SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(host.window), &m) == 0 &&
      m.refresh_rate > 0)
    return uint32_t(m.refresh_rate);
  return 60;
}

// Shows the texture at dst's size, centred in the ow x oh output on black.
void showtexture(SDL_Rect dst, int ow, int oh) {
  dst.x = (ow - dst.w) / 2;
  dst.y = (oh - dst.h) / 2;
  SDL_SetRenderDrawColor(host.renderer, 0, 0, 0, 255);
  SDL_RenderClear(host.renderer);
  SDL_RenderCopy(host.renderer, host.texture, nullptr, &dst);
  SDL_RenderPresent(host.renderer);
}

// The render mode's frame in the window: square pixels, as large as fits, centred. The texture
// takes the frame once per present; a redraw or an idle slot shows the texture again.
void renderframe() {
  if (!host.renderer || !host.hasframe) return;
  const int32_t width = host.options.framewidth, height = host.options.frameheight;
  if (width != host.texwidth || height != host.texheight) {
    if (host.texture) SDL_DestroyTexture(host.texture);
    // Smooth when the window is smaller than the frame; the same size shows it as it is.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    host.texture = SDL_CreateTexture(host.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     width, height);
    host.texwidth = width;
    host.texheight = height;
    host.textureshows = false;
  }
  if (!host.texture) return;
  if (!host.textureshows) SDL_UpdateTexture(host.texture, nullptr, host.frame, width * 4);
  host.textureshows = true;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(host.renderer, &ow, &oh);
  SDL_Rect dst{0, 0, ow, oh};
  if (int64_t(ow) * height > int64_t(oh) * width) dst.w = int(int64_t(oh) * width / height);
  else dst.h = int(int64_t(ow) * height / width);
  showtexture(dst, ow, oh);
}

// The window for a render-mode frame: the frame's size, or as large as fits the desktop's usable
// area with its shape.
void sizeframewindow() {
  if (!host.window || host.fullscreen) return;
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(host.window), &usable);
  int64_t w = host.options.framewidth, h = host.options.frameheight;
  const int64_t uw = usable.w, uh = usable.h - 48;
  if (w > uw || h > uh) {
    if (w * uh > h * uw) {
      h = h * uw / w;
      w = uw;
    } else {
      w = w * uh / h;
      h = uh;
    }
  }
  SDL_SetWindowSize(host.window, int(w), int(h));
}


// Height of the picture on the screen per unit of scale: 3/4 of the width for a CRT's 4:3.
int32_t shownheight(int32_t width, int32_t height) {
  return host.options.noaspect ? height : width * 3 / 4;
}

// Largest whole factor at which a width x shown-height picture fits into w x h (at least 1).
int32_t fitscale(int32_t width, int32_t height, int32_t w, int32_t h) {
  int32_t sh = shownheight(width, height);
  int32_t s = 1;
  while (width * (s + 1) <= w && sh * (s + 1) <= h) ++s;
  return s;
}

// The window's size for a picture: the asked scale, or as large as fits the desktop's usable area
// (less a title bar's height).
void sizewindow(int32_t width, int32_t height) {
  if (!host.window || host.fullscreen) return;
  int32_t s = host.options.scale;
  if (s <= 0) {
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(host.window), &usable);
    s = fitscale(width, height, usable.w, usable.h - 48);
  }
  SDL_SetWindowSize(host.window, width * s, shownheight(width, height) * s);
}

void render(int32_t width, int32_t height) {
  if (!host.renderer) return;
  if (width != host.texwidth || height != host.texheight) {
    if (host.texture) SDL_DestroyTexture(host.texture);
    host.texture = SDL_CreateTexture(host.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     width, height);
    host.texwidth = width;
    host.texheight = height;
    if (pcdisplay().kind != pcdisplaytext) sizewindow(width, height);
  }
  if (!host.texture) return;
  SDL_UpdateTexture(host.texture, nullptr, picture.data(), width * 4);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(host.renderer, &ow, &oh);
  int32_t s = fitscale(width, height, ow, oh);
  SDL_Rect dst{0, 0, width * s, shownheight(width, height) * s};
  showtexture(dst, ow, oh);
}

void togglefullscreen() {
  if (!host.window) return;
  host.fullscreen = !host.fullscreen;
  SDL_SetWindowFullscreen(host.window, host.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!host.fullscreen && framemode()) sizeframewindow();
  else if (!host.fullscreen && host.texwidth > 0) sizewindow(host.texwidth, host.texheight);
}

// Window keys (F11, Alt+Enter, Alt alone) steer the window; every other key and closing the window
// count as the key press.
void pumpevents() {
  if (host.terminalkeys) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP))) {
      char line[256];
      if (read(STDIN_FILENO, line, sizeof line) >= 0) hostshared.keypressed.store(true);
    }
  }
  if (!host.window) return;
  SDL_Event e;
  bool redraw = false;
  while (SDL_PollEvent(&e)) {
    if (host.options.watch && hostwatchonevent(e)) {
      if (e.type == SDL_WINDOWEVENT) redraw = true;
      continue;
    }
    switch (e.type) {
      case SDL_QUIT: hostshared.keypressed.store(true); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) hostshared.keypressed.store(true);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) redraw = true;
        break;
      case SDL_KEYDOWN: {
        SDL_Keycode key = e.key.keysym.sym;
        bool alt = e.key.keysym.mod & KMOD_ALT;
        if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
          if (!e.key.repeat) togglefullscreen();
        } else if (key != SDLK_LALT && key != SDLK_RALT) {
          hostshared.keypressed.store(true);
        }
        break;
      }
      default: break;
    }
  }
  if (redraw && host.options.watch) hostwatchredraw();
  else if (redraw && framemode()) renderframe();
  else if (redraw && host.texwidth > 0) render(host.texwidth, host.texheight);
}

// Reads the display, shows it and hands it to the hook as the picture of this slot; a skipped
// picture reaches the hook as nullptr.
void showslot(uint64_t slot, bool wanted) {
  if (!host.window && !hostshared.hook) return;
  if (!wanted) {
    if (!hostshared.hook) return;
    if (framemode()) hostshared.hook(nullptr, host.options.framewidth, host.options.frameheight, slot);
    else hostshared.hook(nullptr, pcdisplay().width, pcdisplay().height, slot);
    return;
  }
  // Watching, the run shows its pictures itself when they are heard (host/hostwatch.h).
  if (host.options.watch) {
    if (!hostshared.hook) return;
    if (framemode()) {
      if (host.hasframe) hostshared.hook(host.frame, host.options.framewidth, host.options.frameheight, slot);
      return;
    }
    const pcdisplaystate& d = pcdisplay();
    if (pcdisplayrgb(picture) == 0) return;
    hostshared.hook(picture.data(), d.width, d.height, slot);
    return;
  }
  if (framemode()) {
    if (!host.hasframe) return;
    renderframe();
    if (hostshared.hook) hostshared.hook(host.frame, host.options.framewidth, host.options.frameheight, slot);
    return;
  }
  const pcdisplaystate& d = pcdisplay();
  if (pcdisplayrgb(picture) == 0) return;
  render(d.width, d.height);
  if (hostshared.hook) hostshared.hook(picture.data(), d.width, d.height, slot);
}

// Real-clock pacing to n presents a second: period k spans [ceil(k * rate / n), ceil((k + 1) * rate / n)).
// A present waits for the period after the last present's; one that comes late (a slow frame) goes
// out at once in the period it is in, so jitter does not cost a frame and lateness is not caught up.
void pacepresent(uint32_t n) {
  uint64_t now = pcclocknow();
  uint64_t k = now * n / pcclockrate;
  if (k > host.lastboundary || k + 1 < host.lastboundary) {  // late, or the clock was restarted
    host.lastboundary = k;
    return;
  }
  host.lastboundary += 1;
  pcclockwaituntil((host.lastboundary * pcclockrate + n - 1) / n);
}

}  // namespace

uint64_t hostslotat(uint64_t ticks) { return ticks * slotrate() / pcclockrate; }
uint64_t hostslotstart(uint64_t slot) { return (slot * pcclockrate + slotrate() - 1) / slotrate(); }

// SIGINT and SIGTERM count as the key press, so Ctrl+C ends the show through its normal shutdown
// (SDL would otherwise turn them into quit events that an offscreen run never reads). The handler
// resets itself: a second signal ends the process at once.
static void onsignal(int) { hostshared.keypressed.store(true); }

static void catchsignals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = onsignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// A window was wanted and there is none: keys can come only as lines on a terminal. Says so, and
// what ends the show when there is no terminal either.
static void offscreenkeys(const char* what, const char* why) {
  host.terminalkeys = isatty(STDIN_FILENO);
  std::fprintf(stderr, "nordlys: ");
  std::fprintf(stderr, what, why);
  std::fprintf(stderr, "%s\n", host.terminalkeys ? " (a line on the terminal ends)"
                                                 : "; no terminal for a key either: the final picture is held, "
                                                   "then the show ends");
}

bool hostkeyscancome() { return host.window != nullptr || host.terminalkeys; }

bool hostopen(const hostoptions& options) {
  hostclose();
  catchsignals();
  host.options = options;
  host.terminalkeys = false;
  if (options.offscreen) return false;
  bool up;
  {
    quietstderr quiet;
    up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (!up) {
    offscreenkeys("no window (%s), running offscreen", SDL_GetError());
    return false;
  }
  host.sdlvideo = true;
  // Without a desktop SDL falls back to its own offscreen or dummy drivers: no window either.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    hostclose();
    offscreenkeys("no desktop to open a window on, running offscreen", "");
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
  uint32_t flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  host.window = SDL_CreateWindow("Nordlys", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, flags);
  if (host.window) host.renderer = SDL_CreateRenderer(host.window, -1, 0);
  if (!host.window || !host.renderer) {
    const std::string why = SDL_GetError();
    hostclose();
    offscreenkeys("no window (%s), running offscreen", why.c_str());
    return false;
  }
  host.fullscreen = options.fullscreen;
  if (framemode()) sizeframewindow();
  else sizewindow(320, 200);  // the demo's picture, until a mode is set
  SDL_SetWindowPosition(host.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  SDL_ShowCursor(SDL_DISABLE);
  pumpevents();
  return true;
}

void hostclose() {
  if (host.texture) SDL_DestroyTexture(host.texture);
  if (host.renderer) SDL_DestroyRenderer(host.renderer);
  if (host.window) SDL_DestroyWindow(host.window);
  if (host.sdlvideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);  // leaves SDL audio to its owner
  host.sdlvideo = false;
  host.texture = nullptr;
  host.renderer = nullptr;
  host.window = nullptr;
  host.texwidth = host.texheight = 0;
  host.fullscreen = false;
  host.hasframe = false;
  host.textureshows = false;
  host.frame = nullptr;
  host.kept = {};
}

void hostpresent() {
  const bool wanted = hostpicturewanted();
  if (pcclockisvirtual()) {
    pcclockwaituntil(hostslotstart(hostslotat(pcclocknow()) + 1));
  } else if (const uint32_t rate = realrate(); rate > 0) {
    pacepresent(rate);
  }
  showslot(hostslotat(pcclocknow()), wanted);
  if (!pcclockisvirtual()) playstatspresent(pcclocknow());
  ++hostshared.presents;
  hostshared.presentedsincekeytest = true;
  // A present whose picture is skipped (a fast-forward, tens of thousands of them a second) looks
  // at the window's events every few milliseconds only: each look asks the display server.
  static std::chrono::steady_clock::time_point lastlook{};
  const auto now = std::chrono::steady_clock::now();
  if (wanted || now - lastlook >= std::chrono::milliseconds(5)) {
    lastlook = now;
    pumpevents();
  }
}

void hostpresentframe(const uint32_t* rgb, int32_t width, int32_t height) {
  if (!framemode() || width != host.options.framewidth || height != host.options.frameheight) return;
  // Shown and handed on from the presenter's buffer: no copy unless it is let go (hostkeepframe).
  host.frame = rgb;
  host.hasframe = true;
  host.textureshows = false;
  hostpresent();
}

void hostkeepframe() {
  if (!host.hasframe || host.frame == host.kept.data()) return;
  const size_t n = size_t(host.options.framewidth) * size_t(host.options.frameheight);
  if (host.kept.size() != n) host.kept.assign(n, 0);
  // A copy at most once a scene, in bands over the pool like every full-frame pass.
  const uint32_t* from = host.frame;
  uint32_t* to = host.kept.data();
  const int32_t bands = workerthreads();
  runworkers(bands, [&](int32_t band) {
    int32_t first = 0, end = 0;
    bandrange(band, bands, host.options.frameheight, first, end);
    const size_t row = size_t(host.options.framewidth);
    std::memcpy(to + size_t(first) * row, from + size_t(first) * row, size_t(end - first) * row * 4);
  });
  host.frame = host.kept.data();
}

bool hostscreensize(int32_t& width, int32_t& height) {
  bool opened = false;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    quietstderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    opened = true;
  }
  SDL_DisplayMode m{};
  const int index = host.window ? SDL_GetWindowDisplayIndex(host.window) : 0;
  const bool ok = SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &m) == 0 && m.w > 0 && m.h > 0;
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool desktop = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
  if (opened) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (!ok || !desktop) return false;
  width = m.w;
  height = m.h;
  return true;
}

void hostidleslot() {
  const bool wanted = hostpicturewanted();
  pcclockwaituntil(hostslotstart(hostslotat(pcclocknow()) + 1));
  showslot(hostslotat(pcclocknow()), wanted);
}

void hostresetside() { host.lastboundary = 0; }

SDL_Window* hostsdlwindow() { return host.window; }
SDL_Renderer* hostsdlrenderer() { return host.renderer; }

void hostdrawpicture(const uint32_t* rgb, int32_t width, int32_t height) {
  if (!host.renderer) return;
  if (rgb) {
    if (width != host.texwidth || height != host.texheight) {
      if (host.texture) SDL_DestroyTexture(host.texture);
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, framemode() ? "1" : "0");
      host.texture = SDL_CreateTexture(host.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                       width, height);
      host.texwidth = width;
      host.texheight = height;
      if (framemode()) sizeframewindow();
      else sizewindow(width, height);
    }
    if (host.texture) SDL_UpdateTexture(host.texture, nullptr, rgb, width * 4);
  }
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(host.renderer, &ow, &oh);
  SDL_SetRenderDrawColor(host.renderer, 0, 0, 0, 255);
  SDL_RenderClear(host.renderer);
  if (!host.texture || host.texwidth <= 0) return;
  SDL_Rect dst{0, 0, ow, oh};
  if (framemode()) {
    if (int64_t(ow) * host.texheight > int64_t(oh) * host.texwidth) dst.w = int(int64_t(oh) * host.texwidth / host.texheight);
    else dst.h = int(int64_t(ow) * host.texheight / host.texwidth);
  } else {
    const int32_t s = fitscale(host.texwidth, host.texheight, ow, oh);
    dst.w = host.texwidth * s;
    dst.h = shownheight(host.texwidth, host.texheight) * s;
  }
  dst.x = (ow - dst.w) / 2;
  dst.y = (oh - dst.h) / 2;
  SDL_RenderCopy(host.renderer, host.texture, nullptr, &dst);
}
void hostpumpkeys() { pumpevents(); }
void hostprogress(const char*, int32_t, int32_t) {}
