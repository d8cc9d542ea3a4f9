// hostwatch: the watching mode's commands from the window, its time bar drawn over the picture, and
// its sound device with the heard count.
#include "host/hostwatch.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "host/hostaudio.h"
#include "host/hostsdl.h"
#include "host/hostshared.h"
#include "host/keyboard.h"

namespace {

using steady = std::chrono::steady_clock;

// When this many commands wait, push drops the newcomer, so the ones already queued keep their
// order.
constexpr int32_t maxcommands = 64;
constexpr double barshown = 2.0;     // seconds the bar stays after activity
constexpr double barfade = 0.5;      // then it fades over this long
// The gain steps by 65536 / 240 = 273 in whole numbers; 240 steps reach 65520 and one last,
// clamped step of 16 completes the ramp.
constexpr int32_t fadeframes = 240;  // 5 ms at 48 kHz
constexpr int32_t ringframes = 1 << 15;
constexpr const char* fontfile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A line of text drawn once into a texture, drawn again until it changes.
struct textline {
  // As long as the buffer drawbar formats into: a shorter one would cut the stored copy, and
  // settext's comparison would then fail on every draw of a long line.
  char text[160] = "";
  SDL_Texture* texture = nullptr;
  int32_t width = 0, height = 0;
};

struct watchstate {
  std::array<hostwatchcommand, maxcommands> commands{};
  // A circular queue: head is the oldest command, and (head + count) % maxcommands is the slot the
  // next push fills.
  int32_t head = 0, count = 0;
  steady::time_point activity{};
  bool dragging = false;
  // In renderer output pixels, as the last drawbar left it; a width of 0 means there is no bar to
  // hit.
  SDL_Rect track{0, 0, 0, 0};       // the bar's track in the window, for clicks
  bool cursor = false;
  // The last picture, for redraws and fades.
  std::vector<uint32_t> last;
  int32_t width = 0, height = 0;
  hostwatchbar bar{};
  // Set once TTF_Init has been tried, whether or not it worked, so a failure isn't retried on each
  // draw.
  bool ttf = false;
  TTF_Font* font = nullptr;
  int32_t fontsize = 0;
  textline left, right;
};

watchstate watch;

// Appends a command behind the waiting ones. amount and fraction are written even when unused,
// since the slot may still hold an older command's values.
void push(hostwatchkind kind, int32_t amount = 0, double fraction = 0) {
  if (watch.count == maxcommands) return;
  hostwatchcommand& c = watch.commands[size_t((watch.head + watch.count) % maxcommands)];
  c.kind = kind;
  c.amount = amount;
  c.fraction = fraction;
  watch.count++;
}

double sincectivity() { return std::chrono::duration<double>(steady::now() - watch.activity).count(); }

// The bar's opacity now: 1 while shown, falling to 0 over the fade.
double baralpha() {
  // A paused or ended show keeps the bar up however long ago the last activity was.
  if (watch.bar.paused || watch.bar.ended) return 1.0;
  const double t = sincectivity();
  if (t <= barshown) return 1.0;
  if (t >= barshown + barfade) return 0.0;
  // At 2.25 s this gives 1 - 0.25 / 0.5 = 0.5.
  return 1.0 - (t - barshown) / barfade;
}

// Where x lies along the track: with the track at 20 and 600 wide, x = 320 gives 0.5. A drag past
// either end is clamped to 0 or 1.
double trackfraction(int32_t x) {
  if (watch.track.w <= 0) return 0;
  return std::clamp(double(x - watch.track.x) / double(watch.track.w), 0.0, 1.0);
}

bool ontrack(int32_t x, int32_t y) {
  // The bar's whole strip takes clicks, not only the thin track.
  return watch.track.w > 0 && baralpha() > 0 && x >= watch.track.x - 8 && x <= watch.track.x + watch.track.w + 8 &&
         y >= watch.track.y - 20 && y <= watch.track.y + watch.track.h + 20;
}

// Window coordinates of a mouse event, in the renderer's output pixels.
void outputpoint(int32_t& x, int32_t& y) {
  // Mouse events come in window units, while the track is kept in output pixels, and the two
  // differ on a high-density display. With a 1280 wide window and a 2560 wide output, x = 100
  // becomes 200.
  SDL_Window* window = hostsdlwindow();
  SDL_Renderer* renderer = hostsdlrenderer();
  if (!window || !renderer) return;
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  SDL_GetRendererOutputSize(renderer, &ow, &oh);
  if (ww > 0 && wh > 0) {
    x = int32_t(int64_t(x) * ow / ww);
    y = int32_t(int64_t(y) * oh / wh);
  }
}

// Turns a key into a command. It returns false just for F11 and Alt+Enter, before they count as
// activity; other keys return true and wake the bar even when they queue nothing.
bool onkey(const SDL_KeyboardEvent& k) {
  const SDL_Keycode key = k.keysym.sym;
  const bool alt = k.keysym.mod & KMOD_ALT;
  if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) return false;  // the window's
  hostwatchactivity();
  switch (key) {
    // Key repeats are ignored for the two toggles, pause here and mute below, or a held key would
    // flip them back and forth. The steps do repeat while held.
    case SDLK_SPACE: case SDLK_k: if (!k.repeat) push(hostwatchpause); break;
    case SDLK_LEFT: case SDLK_j: push(hostwatchstep, -5); break;
    case SDLK_RIGHT: case SDLK_l: push(hostwatchstep, 5); break;
    case SDLK_DOWN: push(hostwatchstep, -30); break;
    case SDLK_UP: push(hostwatchstep, 30); break;
    case SDLK_PAGEUP: push(hostwatchprevscene); break;
    case SDLK_PAGEDOWN: push(hostwatchnextscene); break;
    case SDLK_HOME: push(hostwatchhome); break;
    case SDLK_END: push(hostwatchend); break;
    case SDLK_COMMA: push(hostwatchframe, -1); break;
    case SDLK_PERIOD: push(hostwatchframe, 1); break;
    case SDLK_m: if (!k.repeat) push(hostwatchmute); break;
    case SDLK_MINUS: case SDLK_KP_MINUS: push(hostwatchvolume, -1); break;
    case SDLK_PLUS: case SDLK_EQUALS: case SDLK_KP_PLUS: push(hostwatchvolume, 1); break;
    case SDLK_ESCAPE: case SDLK_q: push(hostwatchquit); break;
    default:
      // The digit keycodes are consecutive, so SDLK_3 gives 3; 0 stands for scene 10.
      if (key >= SDLK_1 && key <= SDLK_9) push(hostwatchscene, int32_t(key - SDLK_1) + 1);
      else if (key == SDLK_0) push(hostwatchscene, 10);
      break;
  }
  return true;
}

// Drawbar calls this on every draw, so SDL is told only when the state changes.
void showcursor(bool on) {
  if (on == watch.cursor) return;
  watch.cursor = on;
  SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE);
}

void opentext() {
  if (watch.ttf) return;
  watch.ttf = true;
  if (TTF_WasInit() == 0 && TTF_Init() != 0) return;
  // Sized by the window when drawn.
}

// Frees the texture and clears the stored text and size, so the next settext has to draw the line
// anew.
void droptext(textline& line) {
  if (line.texture) SDL_DestroyTexture(line.texture);
  line = textline{};
}

// The font at a size for a window of this height.
TTF_Font* fontfor(int32_t outputheight) {
  opentext();
  // A height of 1080 gives 30; 360 would give 10 and is raised to 11, 2160 would give 60 and is
  // held at 40.
  const int32_t size = std::clamp(outputheight / 36, 11, 40);
  if (watch.font && watch.fontsize == size) return watch.font;
  if (watch.font) TTF_CloseFont(watch.font);
  // May stay nullptr when the library or the font file is unavailable; the bar is then drawn
  // without text, and the next call tries to open the font again.
  watch.font = TTF_WasInit() ? TTF_OpenFont(fontfile, size) : nullptr;
  watch.fontsize = size;
  // These textures were drawn at the old size. Left in place, settext would find the same text and
  // keep them.
  droptext(watch.left);
  droptext(watch.right);
  return watch.font;
}

// Keeps the texture while the text is unchanged. The bar's text is formatted on every draw but
// mostly changes once a second, so rendering and uploading it is rare.
void settext(SDL_Renderer* renderer, textline& line, const char* text) {
  if (line.texture && std::strcmp(line.text, text) == 0) return;
  if (line.texture) SDL_DestroyTexture(line.texture);
  line.texture = nullptr;
  std::snprintf(line.text, sizeof line.text, "%s", text);
  // Without a font or text the line has no texture, and drawtext skips it.
  if (!watch.font || !text[0]) return;
  SDL_Surface* surface = TTF_RenderUTF8_Blended(watch.font, text, SDL_Color{235, 240, 255, 255});
  if (!surface) return;
  line.texture = SDL_CreateTextureFromSurface(renderer, surface);
  line.width = surface->w;
  line.height = surface->h;
  SDL_FreeSurface(surface);
  if (line.texture) SDL_SetTextureBlendMode(line.texture, SDL_BLENDMODE_BLEND);
}

void drawtext(SDL_Renderer* renderer, const textline& line, int32_t x, int32_t y, double alpha) {
  if (!line.texture) return;
  SDL_SetTextureAlphaMod(line.texture, uint8_t(std::lround(alpha * 255)));
  SDL_Rect dst{x, y, line.width, line.height};
  SDL_RenderCopy(renderer, line.texture, nullptr, &dst);
}

// Writes minutes and seconds, rounded down: 125.9 gives "2:05". Negative times show as "0:00", and
// minutes run on past 59.
void clock(char* out, size_t size, double seconds) {
  const int64_t s = int64_t(std::max(0.0, seconds));
  std::snprintf(out, size, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
}

// The alpha takes effect only under the blend mode drawbar sets before its first fill.
void fill(SDL_Renderer* renderer, SDL_Rect r, uint8_t red, uint8_t green, uint8_t blue, double alpha) {
  SDL_SetRenderDrawColor(renderer, red, green, blue, uint8_t(std::lround(alpha * 255)));
  SDL_RenderFillRect(renderer, &r);
}

// The bar along the bottom of the window: a dark strip, the track with the played part, a mark at
// each scene's start, the times and the scene's title above it.
void drawbar(SDL_Renderer* renderer, int32_t ow, int32_t oh) {
  const double alpha = baralpha();
  showcursor(alpha > 0);
  if (alpha <= 0) {
    // An empty track makes ontrack false, so clicks can't seek on a bar that isn't drawn.
    watch.track = SDL_Rect{0, 0, 0, 0};
    return;
  }
  const hostwatchbar& b = watch.bar;
  fontfor(oh);
  const int32_t line = watch.font ? TTF_FontLineSkip(watch.font) : 16;
  const int32_t margin = std::max(8, ow / 60);
  const int32_t stripheight = line + margin * 3;
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  fill(renderer, SDL_Rect{0, oh - stripheight, ow, stripheight}, 0, 0, 0, 0.6 * alpha);
  const int32_t trackheight = std::max(4, oh / 180);
  // For a 1920 x 1080 output the margin is 32 and the track 6 high, so it starts at (32, 1042) and
  // is 1856 wide.
  watch.track = SDL_Rect{margin, oh - margin - trackheight, ow - 2 * margin, trackheight};
  fill(renderer, watch.track, 90, 100, 120, alpha);
  // An unset length would divide by zero; 1 stands in for it here, while the printed total still
  // shows the real value.
  const double length = b.length > 0 ? b.length : 1;
  const double played = std::clamp(b.position / length, 0.0, 1.0);
  fill(renderer, SDL_Rect{watch.track.x, watch.track.y, int32_t(std::lround(played * watch.track.w)), trackheight},
       120, 230, 190, alpha);
  for (int32_t i = 0; i < b.marks; i++) {
    const int32_t x = watch.track.x + int32_t(std::lround(std::clamp(b.markat[i] / length, 0.0, 1.0) * watch.track.w));
    // Two pixels wide around the scene's start, reaching one track height above and below the
    // track.
    fill(renderer, SDL_Rect{x - 1, watch.track.y - trackheight, 2, trackheight * 3}, 240, 240, 255, alpha);
  }
  const int32_t knob = trackheight * 3;
  // Centred on the end of the played part: with a 6 pixel track the knob is 18 square and starts 6
  // above the track.
  fill(renderer, SDL_Rect{watch.track.x + int32_t(std::lround(played * watch.track.w)) - knob / 2,
                          watch.track.y + trackheight / 2 - knob / 2, knob, knob}, 255, 255, 255, alpha);
  char now[32], total[32], text[160];
  clock(now, sizeof now, b.position);
  clock(total, sizeof total, b.length);
  std::snprintf(text, sizeof text, "%s%s / %s   %d  %s", b.paused ? "Paused   " : "", now, total, int(b.scene), b.title);
  settext(renderer, watch.left, text);
  // The ended hint goes before the volume and matches the click handling in hostwatchonevent,
  // where a left click off the bar queues hostwatchhome.
  if (b.ended) std::snprintf(text, sizeof text, "Home or a click: start again");
  else if (b.muted) std::snprintf(text, sizeof text, "muted");
  else std::snprintf(text, sizeof text, "volume %d%%", int(b.volume));
  settext(renderer, watch.right, text);
  const int32_t texty = watch.track.y - margin - line;
  drawtext(renderer, watch.left, margin, texty, alpha);
  drawtext(renderer, watch.right, ow - margin - watch.right.width, texty, alpha);
}

void present() {
  SDL_Renderer* renderer = hostsdlrenderer();
  if (!renderer) return;
  hostdrawpicture(nullptr, 0, 0);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer, &ow, &oh);
  drawbar(renderer, ow, oh);
  SDL_RenderPresent(renderer);
}

// The sound device: a callback that takes from the ring with a gain that moves towards its target
// by 1/240 a frame, so that every start, stop and volume change is a 5 ms ramp.
struct watchsound {
  SDL_AudioDeviceID device = 0;
  bool opened = false;
  // Frames per callback as the opened device reports them; hostwatchheard uses it as the delay
  // between taking and hearing.
  int32_t buffer = 0;
  audioring ring;
  std::atomic<bool> holding{true};   // fading out, then taking nothing
  std::atomic<bool> held{true};      // the fade-out is over
  std::atomic<int32_t> volume{256};  // target gain in 1/256
  // Touched by the callback alone, so it needs no atomic; 65536 is full volume.
  int32_t gain = 0;                  // the callback's, in 1/65536
  std::atomic<uint64_t> taken{0};    // frames taken from the ring since the restart
  std::atomic<int64_t> lastcallback{0};  // steady ns of the last callback
  steady::time_point started{};      // no device: the wall clock counts the ring off
  uint64_t wallbase = 0;             // no device: frames counted before the last resume
  bool wallrunning = false;
};

watchsound sound;

int64_t steadyns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(steady::now().time_since_epoch()).count();
}

// Runs on SDL's audio thread and shares state with the program through the atomics and the ring. A
// frame is 4 bytes, two 16-bit channels, so 2048 bytes are 512 frames.
void soundcallback(void*, uint8_t* stream, int len) {
  auto* out = reinterpret_cast<int16_t*>(stream);
  const int32_t frames = len / 4;
  static std::array<int16_t, 2 * 8192> in;
  // Volume is in 1/256 and gain in 1/65536: full volume is 256 * 256 = 65536.
  const int32_t target = sound.holding.load() ? 0 : sound.volume.load() * 256;
  int32_t got = 0;
  // During a fade-out the ring is still read, so real sound is what fades. Reading stops once held
  // is set, and the taken count then stands still.
  if (!sound.held.load()) {
    got = std::min(frames, int32_t(in.size() / 2));
    got = audioringread(sound.ring, in.data(), got);
    sound.taken.fetch_add(uint64_t(got));
  }
  for (int32_t i = 0; i < frames; i++) {
    if (sound.gain < target) sound.gain = std::min(target, sound.gain + 65536 / fadeframes);
    if (sound.gain > target) sound.gain = std::max(target, sound.gain - 65536 / fadeframes);
    for (int32_t c = 0; c < 2; c++) {
      // Past the frames the ring could supply the output is silence, and these are not counted as
      // taken.
      const int32_t v = i < got ? in[size_t(2 * i + c)] : 0;
      out[2 * i + c] = int16_t(std::clamp<int64_t>((int64_t(v) * sound.gain) >> 16, -32768, 32767));
    }
  }
  // Set only after a buffer in which the gain has come down to 0, so a hold that waits for it
  // doesn't cut the sound off.
  if (sound.holding.load() && sound.gain == 0) sound.held.store(true);
  sound.lastcallback.store(steadyns());
}

}  // namespace

bool hostwatchonevent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: push(hostwatchquit); return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) push(hostwatchquit);
      return e.window.event == SDL_WINDOWEVENT_CLOSE || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
             e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
    case SDL_KEYDOWN: return onkey(e.key);
    case SDL_KEYUP: return e.key.keysym.sym != SDLK_F11;
    case SDL_MOUSEMOTION: {
      hostwatchactivity();
      // Once begun, a drag goes on wherever the pointer moves, because trackfraction clamps the
      // place.
      if (watch.dragging) {
        int32_t x = e.motion.x, y = e.motion.y;
        outputpoint(x, y);
        push(hostwatchseek, 0, trackfraction(x));
      }
      return true;
    }
    case SDL_MOUSEBUTTONDOWN: {
      hostwatchactivity();
      int32_t x = e.button.x, y = e.button.y;
      outputpoint(x, y);
      if (e.button.button == SDL_BUTTON_LEFT && watch.bar.ended && !ontrack(x, y)) {
        push(hostwatchhome);
      } else if (e.button.button == SDL_BUTTON_LEFT && ontrack(x, y)) {
        watch.dragging = true;
        push(hostwatchseek, 0, trackfraction(x));
      }
      return true;
    }
    case SDL_MOUSEBUTTONUP: watch.dragging = false; return true;
    default: return false;
  }
}

void hostwatchredraw() { present(); }

// Takes the oldest command, merging a run of seeks. Queued seeks to 0.2, 0.3 and 0.4 before a
// pause come out as one seek to 0.4, then the pause; the merge stops at another kind, so order is
// kept.
bool hostwatchtake(hostwatchcommand& command) {
  if (watch.count == 0) return false;
  command = watch.commands[size_t(watch.head)];
  watch.head = (watch.head + 1) % maxcommands;
  watch.count--;
  // A drag comes as many places: only the newest counts.
  while (command.kind == hostwatchseek && watch.count > 0 && watch.commands[size_t(watch.head)].kind == hostwatchseek) {
    command = watch.commands[size_t(watch.head)];
    watch.head = (watch.head + 1) % maxcommands;
    watch.count--;
  }
  return true;
}

void hostpumpwatch() { hostpumpkeys(); }

void hostwatchactivity() { watch.activity = steady::now(); }

bool hostwatchbarvisible() { return baralpha() > 0; }

void hostwatchshow(const uint32_t* rgb, int32_t width, int32_t height, const hostwatchbar& bar) {
  // This copies the title's pointer, not its text, so the string must stay alive for as long as
  // hostwatchredraw may draw the bar again.
  watch.bar = bar;
  if (rgb) {
    const size_t n = size_t(width) * size_t(height);
    if (watch.last.size() != n) watch.last.assign(n, 0);
    std::memcpy(watch.last.data(), rgb, n * 4);
    watch.width = width;
    watch.height = height;
    hostdrawpicture(rgb, width, height);
  }
  SDL_Renderer* renderer = hostsdlrenderer();
  if (!renderer) return;
  if (!rgb) hostdrawpicture(nullptr, 0, 0);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer, &ow, &oh);
  drawbar(renderer, ow, oh);
  SDL_RenderPresent(renderer);
}

bool hostwatchsoundopen() {
  // Created before anything can fail, because the wall clock path needs the ring too, and only
  // once, so a reopened device keeps it.
  if (sound.ring.capacity == 0) audioringcreate(sound.ring, ringframes);
  sound.opened = false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  const char* driver = SDL_GetCurrentAudioDriver();
  // These drivers play to no listener, so they count as no device and the wall clock paces the
  // show.
  if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0) return false;
  SDL_AudioSpec want{}, got{};
  want.freq = hostaudiorate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = uint16_t(hostaudiobuffer);
  want.callback = soundcallback;
  // With no changes allowed, SDL converts where needed, so the callback can rely on 16-bit stereo
  // at hostaudiorate.
  sound.device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (sound.device == 0) return false;
  sound.buffer = got.samples;
  sound.opened = true;
  // SDL opens a device paused. From here the callback runs, but it plays silence until
  // hostwatchsoundresume clears holding and held.
  SDL_PauseAudioDevice(sound.device, 0);
  return true;
}

void hostwatchsoundclose() {
  if (sound.opened) SDL_CloseAudioDevice(sound.device);
  sound.opened = false;
  sound.device = 0;
}

audioring& hostwatchring() { return sound.ring; }

void hostwatchsoundhold() {
  if (!sound.opened) {
    // The count must be taken while wallrunning is still true, or the time since the last resume
    // would be lost.
    if (sound.wallrunning) sound.wallbase = hostwatchheard();
    sound.wallrunning = false;
    sound.holding = true;
    sound.held = true;
    return;
  }
  sound.holding = true;
  // The fade is 5 ms of the callback's frames: a few buffers at most.
  for (int32_t i = 0; i < 200 && !sound.held.load(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // If the callback has not run, the wait ends after 200 rounds of 1 ms and held is set here, so
  // the caller can't hang.
  sound.held = true;
}

void hostwatchsoundfade() {
  if (!sound.opened) {
    hostwatchsoundhold();
    return;
  }
  sound.holding = true;
}

void hostwatchsoundrestart() {
  // The lock keeps the callback out, so it can't read the ring or add to taken between the reset
  // and the zeroing.
  if (sound.opened) SDL_LockAudioDevice(sound.device);
  audioringreset(sound.ring);
  sound.taken = 0;
  sound.wallbase = 0;
  sound.wallrunning = false;
  if (sound.opened) SDL_UnlockAudioDevice(sound.device);
}

void hostwatchsoundresume() {
  if (!sound.opened) {
    sound.started = steady::now();
    sound.wallrunning = true;
  }
  // holding is cleared first. The other way round, a callback running between the two lines would
  // find holding set and the gain at 0 and set held again, and the ring would stay unread.
  sound.holding = false;
  sound.held = false;
}

uint64_t hostwatchheard() {
  const uint64_t written = audioringwrittenframes(sound.ring);
  if (!sound.opened) {
    uint64_t heard = sound.wallbase;
    if (sound.wallrunning) {
      // With wallbase 24000 and half a second since the resume, at 48 kHz this gives 48000.
      heard += uint64_t(std::chrono::duration<double>(steady::now() - sound.started).count() * hostaudiorate);
    }
    // Frames not yet written can't have been heard, so a late writer holds the count back.
    heard = std::min(heard, written);
    // The ring is counted off as heard, so that it never fills.
    const uint64_t read = audioringreadframes(sound.ring);
    static std::array<int16_t, 2 * 4096> sink;
    for (uint64_t left = heard > read ? heard - read : 0; left > 0;) {
      const int32_t n = int32_t(std::min<uint64_t>(left, sink.size() / 2));
      audioringread(sound.ring, sink.data(), n);
      left -= uint64_t(n);
    }
    return heard;
  }
  // The callback's frames are heard a buffer after it took them, moved on by the time since.
  const uint64_t taken = sound.taken.load();
  const int64_t since = steadyns() - sound.lastcallback.load();
  // The clamp keeps the estimate within one buffer when callbacks stop coming, and at 0 or more if
  // one lands between the two clock readings.
  const int64_t moved = std::clamp<int64_t>(since * hostaudiorate / 1000000000, 0, sound.buffer);
  // With 10240 taken, a buffer of 1024 and 10 ms since the callback, at 48 kHz, this is 10240 -
  // 1024 + 480 = 9696. Before the first buffer has played out it is negative and reported as 0.
  const int64_t heard = int64_t(taken) - sound.buffer + moved;
  return heard > 0 ? uint64_t(std::min<int64_t>(heard, int64_t(taken))) : 0;
}

void hostwatchsetvolume(int32_t percent, bool muted) {
  // 50 percent becomes 128 of 256. Muting only sets the target gain to 0: the ring is still read,
  // so the heard count and the pacing go on, and the callback ramps to the new value.
  sound.volume = muted ? 0 : std::clamp(percent, 0, 100) * 256 / 100;
}
