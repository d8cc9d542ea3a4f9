// host: the SDL2 window that shows the emulated display, present pacing, and the key events.
#include "pc/host.h"

#include <SDL2/SDL.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "pc/clock.h"
#include "pc/display.h"
#include "pc/keyboard.h"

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
  hostpresenthook hook = nullptr;
  uint64_t presents = 0;
  bool presentedsincekeytest = true;
  uint64_t lastboundary = 0;     // index of the 1/fpslimit s period of the last present
};

hoststate host;
std::atomic<bool> keypressed{false};
std::array<uint32_t, pcdisplaymaxpixels> picture;  // the display's picture, converted once a slot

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
  dst.x = (ow - dst.w) / 2;
  dst.y = (oh - dst.h) / 2;
  SDL_SetRenderDrawColor(host.renderer, 0, 0, 0, 255);
  SDL_RenderClear(host.renderer);
  SDL_RenderCopy(host.renderer, host.texture, nullptr, &dst);
  SDL_RenderPresent(host.renderer);
}

void togglefullscreen() {
  if (!host.window) return;
  host.fullscreen = !host.fullscreen;
  SDL_SetWindowFullscreen(host.window, host.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!host.fullscreen && host.texwidth > 0) sizewindow(host.texwidth, host.texheight);
}

// Window keys (F11, Alt+Enter, Alt alone) steer the window; every other key and closing the window
// count as the key press.
void pumpevents() {
  if (host.terminalkeys) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP))) {
      char line[256];
      if (read(STDIN_FILENO, line, sizeof line) >= 0) keypressed.store(true);
    }
  }
  if (!host.window) return;
  SDL_Event e;
  bool redraw = false;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: keypressed.store(true); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) keypressed.store(true);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) redraw = true;
        break;
      case SDL_KEYDOWN: {
        SDL_Keycode key = e.key.keysym.sym;
        bool alt = e.key.keysym.mod & KMOD_ALT;
        if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
          if (!e.key.repeat) togglefullscreen();
        } else if (key != SDLK_LALT && key != SDLK_RALT) {
          keypressed.store(true);
        }
        break;
      }
      default: break;
    }
  }
  if (redraw && host.texwidth > 0) render(host.texwidth, host.texheight);
}

// Reads the display, shows it and hands it to the hook as the picture of this slot.
void showslot(uint64_t slot) {
  if (!host.window && !host.hook) return;
  const pcdisplaystate& d = pcdisplay();
  if (pcdisplayrgb(picture) == 0) return;
  render(d.width, d.height);
  if (host.hook) host.hook(picture.data(), d.width, d.height, slot);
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

// SIGINT and SIGTERM count as the key press, so Ctrl+C ends the show through its normal shutdown
// (SDL would otherwise turn them into quit events that an offscreen run never reads). The handler
// resets itself: a second signal ends the process at once.
static void onsignal(int) { keypressed.store(true); }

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

bool hostopen(const hostoptions& options) {
  hostclose();
  catchsignals();
  host.options = options;
  host.terminalkeys = false;
  if (options.offscreen) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "nordlys: no window (%s), running offscreen\n", SDL_GetError());
    host.terminalkeys = isatty(STDIN_FILENO);
    return false;
  }
  host.sdlvideo = true;
  // Without a desktop SDL falls back to its own offscreen or dummy drivers: no window either.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    hostclose();
    std::fprintf(stderr, "nordlys: no desktop to open a window on, running offscreen (a line on the terminal ends)\n");
    host.terminalkeys = isatty(STDIN_FILENO);
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
  uint32_t flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  host.window = SDL_CreateWindow("Nordlys", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, flags);
  if (host.window) host.renderer = SDL_CreateRenderer(host.window, -1, 0);
  if (!host.window || !host.renderer) {
    std::fprintf(stderr, "nordlys: no window (%s), running offscreen\n", SDL_GetError());
    hostclose();
    host.terminalkeys = isatty(STDIN_FILENO);
    return false;
  }
  host.fullscreen = options.fullscreen;
  sizewindow(320, 200);  // the demo's picture, until a mode is set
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
}

void hostpresent() {
  if (pcclockisvirtual()) {
    pcclockwaituntil(pcrefreshstart(pcrefreshslot(pcclocknow()) + 1));
  } else if (host.options.fpslimit > 0) {
    pacepresent(uint32_t(host.options.fpslimit));
  }
  showslot(pcrefreshslot(pcclocknow()));
  ++host.presents;
  host.presentedsincekeytest = true;
  pumpevents();
}

void hostonpresent(hostpresenthook hook) { host.hook = hook; }
uint64_t hostpresentcount() { return host.presents; }

void hostidleslot() {
  pcclockwaituntil(pcrefreshstart(pcrefreshslot(pcclocknow()) + 1));
  showslot(pcrefreshslot(pcclocknow()));
}

void hostreset() {
  host.presents = 0;
  host.lastboundary = 0;
  host.presentedsincekeytest = true;
}

bool pckeypending() {
  if (!host.presentedsincekeytest) hostidleslot();
  host.presentedsincekeytest = false;
  pumpevents();
  return keypressed.load();
}

void pckeypress() { keypressed.store(true); }
void pckeyreset() { keypressed.store(false); }
