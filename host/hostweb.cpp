// hostweb: the display, the keys, the sound outputs and the pacing of the web page (web/page.js is
// the other side of every call into JavaScript here: Module.page).
#include "host/hostweb.h"

#include <emscripten.h>
#if defined(__EMSCRIPTEN_PTHREADS__)
#include <emscripten/threading.h>
#endif

#include <algorithm>
#include <array>
#include <vector>

#include "pc/clock.h"
#include "pc/display.h"
#include "host/host.h"
#include "host/hostaudio.h"
#include "host/hostshared.h"

// The page lives on the browser's main thread. The threaded build runs the program on a worker
// (PROXY_TO_PTHREAD), so every call into the page is run there (MAIN_THREAD_EM_ASM), on the one
// shared heap, and its waits block the worker; without threads the calls are the page's own
// functions and the program waits in the browser's turns (ASYNCIFY).
// clang-format off
#if defined(__EMSCRIPTEN_PTHREADS__)
int pagetakecommand(double* numbers) {
  return MAIN_THREAD_EM_ASM_INT({
    const c = Module.page.takecommand();
    if (!c) return 0;
    HEAPF64[$0 >> 3] = c.seconds;
    HEAPF64[($0 >> 3) + 1] = c.width || 0;
    HEAPF64[($0 >> 3) + 2] = c.height || 0;
    HEAPF64[($0 >> 3) + 3] = c.threads || 0;
    return c.kind;
  }, numbers);
}
int pagecommandpending() { return MAIN_THREAD_EM_ASM_INT({ return Module.page.commandpending() ? 1 : 0; }); }
int pagetakekey() { return MAIN_THREAD_EM_ASM_INT({ return Module.page.takekey() ? 1 : 0; }); }
void pagedraw(const uint8_t* rgba, int width, int height) {
  MAIN_THREAD_EM_ASM({ Module.page.draw(HEAPU8.subarray($0, $0 + $1 * $2 * 4), $1, $2); }, rgba, width, height);
}
void pagesound(const int16_t* stereo, int frames) {
  MAIN_THREAD_EM_ASM({ Module.page.sound(HEAP16.slice($0 >> 1, ($0 >> 1) + $1 * 2)); }, stereo, frames);
}
void pagesoundstart() { MAIN_THREAD_EM_ASM({ Module.page.soundstart(); }); }
void pagesoundstop() { MAIN_THREAD_EM_ASM({ Module.page.soundstop(); }); }
double pageheard() { return MAIN_THREAD_EM_ASM_DOUBLE({ return Module.page.heard(); }); }
void pageset(const char* field, double value) { MAIN_THREAD_EM_ASM({ Module.page.set(UTF8ToString($0), $1); }, field, value); }
void pagestate(const char* state) { MAIN_THREAD_EM_ASM({ Module.page.setstate(UTF8ToString($0)); }, state); }
void pagescene(int scene, const char* name) { MAIN_THREAD_EM_ASM({ Module.page.setscene($0, UTF8ToString($1)); }, scene, name); }
void pagemessage(const char* text) { MAIN_THREAD_EM_ASM({ Module.page.message(UTF8ToString($0)); }, text); }
void pagekeepcache() { MAIN_THREAD_EM_ASM({ Module.page.keepcache(); }); }
void pageprogress(const char* what, int done, int total) {
  MAIN_THREAD_EM_ASM({ Module.page.progress(UTF8ToString($0), $1, $2); }, what, done, total);
}
// On the worker: a frame's wait is a few milliseconds of sleep (the page's animation frames and
// the worklet's reports arrive on the main thread meanwhile), a turn is none.
void pagewait(int frame) {
  if (frame) emscripten_thread_sleep(2);
}
#else
EM_JS(int, pagetakecommand, (double* numbers), {
  const c = Module.page.takecommand();
  if (!c) return 0;
  HEAPF64[numbers >> 3] = c.seconds;
  HEAPF64[(numbers >> 3) + 1] = c.width || 0;
  HEAPF64[(numbers >> 3) + 2] = c.height || 0;
  HEAPF64[(numbers >> 3) + 3] = c.threads || 0;
  return c.kind;
});
EM_JS(int, pagecommandpending, (), { return Module.page.commandpending() ? 1 : 0; });
EM_JS(int, pagetakekey, (), { return Module.page.takekey() ? 1 : 0; });
EM_ASYNC_JS(void, pagewait, (int frame), { await Module.page.wait(frame); });
EM_JS(void, pagedraw, (const uint8_t* rgba, int width, int height), {
  Module.page.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, pagesound, (const int16_t* stereo, int frames), {
  Module.page.sound(HEAP16.slice(stereo >> 1, (stereo >> 1) + frames * 2));
});
EM_JS(void, pagesoundstart, (), { Module.page.soundstart(); });
EM_JS(void, pagesoundstop, (), { Module.page.soundstop(); });
EM_JS(double, pageheard, (), { return Module.page.heard(); });
EM_JS(void, pageset, (const char* field, double value), { Module.page.set(UTF8ToString(field), value); });
EM_JS(void, pagestate, (const char* state), { Module.page.setstate(UTF8ToString(state)); });
EM_JS(void, pagescene, (int scene, const char* name), { Module.page.setscene(scene, UTF8ToString(name)); });
EM_JS(void, pagemessage, (const char* text), { Module.page.message(UTF8ToString(text)); });
EM_JS(void, pagekeepcache, (), { Module.page.keepcache(); });
EM_JS(void, pageprogress, (const char* what, int done, int total), {
  Module.page.progress(UTF8ToString(what), done, total);
});
#endif
// clang-format on

namespace {

// Pictures built ahead of the ear: the lead is 14 presents at 70 a second; room for twice that.
constexpr int queuedpictures = 32;
constexpr int32_t soundchunk = 4096;  // frames handed to the worklet at a time

struct queuedpicture {
  uint64_t moment = 0;
  int32_t width = 0, height = 0;
  int32_t scene = 0;           // the scene it belongs to, named on the page when it is shown
  const char* name = "";
  std::vector<uint32_t> rgba;  // sized once for the display's size
};

struct webhost {
  uint64_t shown = 0;
  bool paced = false;
  bool holding = false;
  double lastyield = 0;
  // The queue of pictures not yet shown, oldest first.
  std::array<queuedpicture, queuedpictures> queue{};
  int head = 0, count = 0;
  // The sound: absolute frame of the ring's frame 0, and the heard clock time (never decreasing).
  audioring ring;
  uint64_t firstframe = 0;
  bool sounding = false;
  uint64_t heard = 0;
  uint64_t missed = 0;  // presents made when their moment had been heard already
  // The scene being built, and the one named on the page.
  int32_t scene = 0, namedscene = -1;
  const char* name = "";
};

webhost host;
std::array<uint32_t, pcdisplaymaxpixels> picture;  // the display's picture of the slot
std::array<int16_t, size_t(soundchunk) * 2> chunk;

// 0x00RRGGBB words (bytes B, G, R, 0) to the canvas's R, G, B, A bytes.
void torgba(const uint32_t* rgb, uint32_t* out, int32_t pixels) {
  for (int32_t i = 0; i < pixels; ++i) {
    const uint32_t p = rgb[i];
    out[i] = ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16) | 0xFF000000u;
  }
}

void drawrgba(const uint32_t* rgba, int32_t width, int32_t height, uint64_t moment) {
  pagedraw(reinterpret_cast<const uint8_t*>(rgba), width, height);
  ++host.shown;
  pageset("position", double(moment) / pcclockrate);
  pageset("shown", double(host.shown));
  pageset("presents", double(hostshared.presents));
}

void pumpkeys() {
  if (pagetakekey()) hostshared.keypressed.store(true);
}

// The sound written so far goes to the worklet.
void feedsound() {
  if (!host.sounding) return;
  for (;;) {
    const int32_t n = audioringread(host.ring, chunk.data(), std::min(soundchunk, audioringlead(host.ring)));
    if (n <= 0) return;
    pagesound(chunk.data(), n);
  }
}

// Clock time of absolute sound frame a: a x 1193180 / rate ticks, rounded down.
uint64_t frametime(uint64_t a) { return a / hostaudiorate * pcclockrate + a % hostaudiorate * pcclockrate / hostaudiorate; }

void updateheard() {
  if (!host.sounding) return;
  const double frames = pageheard();
  const uint64_t at = frametime(host.firstframe + (frames > 0 ? uint64_t(frames) : 0));
  if (at > host.heard) host.heard = at;
  pageset("time", double(host.heard) / pcclockrate);
}

void nameonpage(int32_t scene, const char* name) {
  if (scene == host.namedscene) return;
  host.namedscene = scene;
  pagescene(scene, name);
}

// Shows the newest queued picture whose moment has been heard, dropping the older ones.
void showheard() {
  int newest = -1;
  while (host.count > 0 && host.queue[size_t(host.head)].moment <= host.heard) {
    newest = host.head;
    host.head = (host.head + 1) % queuedpictures;
    host.count--;
  }
  if (newest >= 0) {
    const queuedpicture& q = host.queue[size_t(newest)];
    drawrgba(q.rgba.data(), q.width, q.height, q.moment);
    nameonpage(q.scene, q.name);
  }
}

void queuepicture(const uint32_t* rgb, int32_t width, int32_t height, uint64_t moment, int32_t scene,
                  const char* name) {
  if (host.count == queuedpictures) {  // never at the lead's pace; the oldest would be skipped anyway
    host.head = (host.head + 1) % queuedpictures;
    host.count--;
  }
  queuedpicture& q = host.queue[size_t((host.head + host.count) % queuedpictures)];
  const size_t pixels = size_t(width) * size_t(height);
  if (q.rgba.size() < pixels) q.rgba.resize(pixels);
  q.moment = moment;
  q.scene = scene;
  q.name = name;
  q.width = width;
  q.height = height;
  torgba(rgb, q.rgba.data(), int32_t(pixels));
  host.count++;
}

// Reads the display and hands its picture to the hook (and, paced, to the queue); a skipped
// picture is not read, and the hook gets nullptr.
void showslot(uint64_t slot, bool wanted) {
  const pcdisplaystate& d = pcdisplay();
  if (!wanted) {
    if (hostshared.hook) hostshared.hook(nullptr, d.width, d.height, slot);
    return;
  }
  if (pcdisplayrgb(picture) == 0) return;
  if (hostshared.hook) hostshared.hook(picture.data(), d.width, d.height, slot);
  if (host.paced) queuepicture(picture.data(), d.width, d.height, pcclocknow(), host.scene, host.name);
}

// Unpaced, the browser gets a turn this often (real milliseconds), so the page stays responsive
// during a fast-forward.
constexpr double yieldms = 40;

// Gives the browser a turn, with the counts so far on the page.
void yieldturn() {
  host.lastyield = emscripten_get_now();
  pageset("presents", double(hostshared.presents));
  pageset("time", double(pcclocknow()) / pcclockrate);
  pagewait(0);
  pumpkeys();
}

// After a slot: the keys; a hold until the page has a command; unpaced, a turn for the browser now
// and then; paced, the browser's turns until the ear has caught up.
void afterslot() {
  pumpkeys();
  if (host.holding) {
    host.holding = false;
    while (!pagecommandpending()) pagewait(1);
    return;
  }
  if (!host.paced) {
    if (emscripten_get_now() - host.lastyield >= yieldms) yieldturn();
    return;
  }
  feedsound();
  updateheard();
  showheard();
  while (host.paced && pcclocknow() > host.heard + hostweblead && !pagecommandpending()) {
    pagewait(1);
    pumpkeys();
    feedsound();
    updateheard();
    showheard();
  }
  pageset("presents", double(hostshared.presents));
}

void nextslot() { pcclockwaituntil(pcrefreshstart(pcrefreshslot(pcclocknow()) + 1)); }

// Paced: a present whose moment the ear has passed already came too late to be seen in its slot.
void countmissed() {
  if (!host.paced) return;
  updateheard();
  if (pcclocknow() >= host.heard) return;
  ++host.missed;
  pageset("missed", double(host.missed));
}

}  // namespace

bool hostwebtakecommand(hostwebcommand& command) {
  double numbers[4] = {};
  const int kind = pagetakecommand(numbers);
  if (kind != hostwebplay && kind != hostwebstill) return false;
  command.kind = hostwebcommandkind(kind);
  command.seconds = numbers[0] > 0 ? numbers[0] : 0;  // NaN compares false: 0
  // Sizes and counts out of any sane range are 0 (the exact mode, the default threads); the
  // program checks the size itself.
  const auto whole = [](double v) { return v >= 1 && v <= 65536 ? int32_t(v) : 0; };
  command.width = whole(numbers[1]);
  command.height = whole(numbers[2]);
  command.threads = whole(numbers[3]);
  return true;
}

hostwebcommand hostwebwaitcommand() {
  hostwebcommand command;
  while (!hostwebtakecommand(command)) pagewait(1);
  return command;
}

void hostwebhold() { host.holding = true; }

void hostwebdraw(const uint32_t* rgb, int32_t width, int32_t height, uint64_t moment) {
  static std::vector<uint32_t> rgba;
  const size_t pixels = size_t(width) * size_t(height);
  if (rgba.size() < pixels) rgba.resize(pixels);
  torgba(rgb, rgba.data(), int32_t(pixels));
  drawrgba(rgba.data(), width, height, moment);
}

void hostwebqueue(const uint32_t* rgb, int32_t width, int32_t height, uint64_t moment, int32_t scene,
                  const char* name) {
  if (host.paced) queuepicture(rgb, width, height, moment, scene, name);
}

void hostwebpace(bool paced) {
  host.paced = paced;
  host.head = host.count = 0;
}

audioring& hostwebsound() { return host.ring; }

void hostwebsoundstart(uint64_t firstframe, uint64_t start) {
  // Two seconds of room: ten times the lead.
  if (host.ring.capacity == 0) audioringcreate(host.ring, 2 * hostaudiorate);
  audioringreset(host.ring);
  host.firstframe = firstframe;
  host.heard = std::max(frametime(firstframe), start);
  host.missed = 0;
  host.sounding = true;
  pagesoundstart();
}

void hostwebsoundstop() {
  if (host.sounding) pagesoundstop();
  host.sounding = false;
  hostwebpace(false);
}

void hostwebstate(const char* state) { pagestate(state); }
void hostwebscene(int32_t scene, const char* name) {
  host.scene = scene;
  host.name = name;
  if (!host.paced) nameonpage(scene, name);
}
void hostwebtime(double seconds) { pageset("time", seconds); }
void hostwebmessage(const char* text) { pagemessage(text); }
void hostwebkeepcache() { pagekeepcache(); }

// The display: the page's canvas is the window, so there is never a window in SDL's sense.
bool hostopen(const hostoptions&) { return false; }
void hostclose() {}

void hostpresent() {
  const bool wanted = hostpicturewanted();
  nextslot();
  showslot(pcrefreshslot(pcclocknow()), wanted);
  ++hostshared.presents;
  hostshared.presentedsincekeytest = true;
  countmissed();
  afterslot();
}

// The render mode's present, which the page does not use: the frame as it is, in the next slot.
void hostpresentframe(const uint32_t* rgb, int32_t width, int32_t height) {
  nextslot();
  if (hostshared.hook) hostshared.hook(rgb, width, height, pcrefreshslot(pcclocknow()));
  if (host.paced) queuepicture(rgb, width, height, pcclocknow(), host.scene, host.name);
  ++hostshared.presents;
  hostshared.presentedsincekeytest = true;
  countmissed();
  afterslot();
}

// The page keeps no render-mode frame for its idle slots: nothing to copy.
void hostkeepframe() {}

// The page has no screen to ask: its canvas fits the window.
bool hostscreensize(int32_t&, int32_t&) { return false; }

void hostidleslot() {
  const bool wanted = hostpicturewanted();
  nextslot();
  showslot(pcrefreshslot(pcclocknow()), wanted);
  afterslot();
}

uint64_t hostslotat(uint64_t ticks) { return pcrefreshslot(ticks); }
uint64_t hostslotstart(uint64_t slot) { return pcrefreshstart(slot); }
void hostpumpkeys() { pumpkeys(); }
// Without threads the work holds the browser: a turn after each step lets it paint the bar.
void hostprogress(const char* what, int32_t done, int32_t total) {
  pageprogress(what, done, total);
#if !defined(__EMSCRIPTEN_PTHREADS__)
  pagewait(0);
#endif
}
void hostresetside() {}
