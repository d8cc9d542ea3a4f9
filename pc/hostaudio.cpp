// hostaudio: the SDL2 audio device, the silent output, and the count of frames heard on each.
#include "pc/hostaudio.h"

#include <SDL.h>

#include <atomic>
#include <mutex>

#include "pc/clock.h"

namespace {

// What the heard count is computed from, guarded by anchorlock (the audio thread writes it in each
// fill, the timer thread reads it). The device's first frame of a fill is heard one buffer later.
struct heardanchor {
  bool running = false;
  uint64_t starttime = 0;      // silent output: clock time of hostaudiostart
  uint64_t filltime = 0;       // device: clock time of the last fill
  uint64_t fillfirst = 0;      // device: first frame of the last fill
  uint64_t filled = 0;         // device: frames handed over so far
  uint64_t latency = 0;        // device: clock ticks from a fill to its first frame being heard
  uint64_t heard = 0;          // last answer, so the count never goes back
};

std::mutex anchorlock;
heardanchor anchor;

std::atomic<bool> deviceallowed{true};
hostaudiokind selected = hostaudionone;
SDL_AudioDeviceID device = 0;
hostaudiofill devicefill = nullptr;
int32_t devicebuffer = 0;
bool sdlaudioinit = false;
std::atomic<uint64_t> underruns{0};

void SDLCALL sdlcallback(void*, Uint8* stream, int bytes) {
  const int32_t frames = bytes / 4;
  {
    std::lock_guard<std::mutex> hold(anchorlock);
    anchor.filltime = pcclocknow();
    anchor.fillfirst = anchor.filled;
    anchor.filled += uint64_t(frames);
  }
  // The fill runs outside anchorlock: it takes the player's lock, which is held while the heard
  // count is asked for.
  const uint64_t began = SDL_GetPerformanceCounter();
  if (devicefill) {
    devicefill(reinterpret_cast<int16_t*>(stream), frames);
  } else {
    SDL_memset(stream, 0, size_t(bytes));
  }
  // A fill slower than the buffer it fills leaves the device without sound for a moment.
  const double took = double(SDL_GetPerformanceCounter() - began) / double(SDL_GetPerformanceFrequency());
  if (took > double(frames) / hostaudiorate) underruns++;
}

void closedevice() {
  if (device) {
    SDL_CloseAudioDevice(device);  // waits for a fill under way to finish
    device = 0;
  }
  devicefill = nullptr;
  devicebuffer = 0;
}

void resetanchor() {
  std::lock_guard<std::mutex> hold(anchorlock);
  anchor = heardanchor{};
}

}  // namespace

bool hostaudioopendevice(hostaudiofill fill, hostaudioformat& got) {
  hostaudioclose();
  got = hostaudioformat{};
  if (!deviceallowed.load() || pcclockisvirtual()) return false;
  if (!sdlaudioinit) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    sdlaudioinit = true;
  }
  SDL_AudioSpec want{};
  want.freq = hostaudiorate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = hostaudiobuffer;
  want.callback = sdlcallback;
  SDL_AudioSpec have{};
  devicefill = fill;
  // No changes allowed: SDL converts to whatever the hardware runs at, so the mix stays 48 kHz.
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device) {
    devicefill = nullptr;
    return false;
  }
  devicebuffer = have.samples ? have.samples : hostaudiobuffer;
  underruns = 0;
  resetanchor();
  {
    std::lock_guard<std::mutex> hold(anchorlock);
    anchor.latency = uint64_t(devicebuffer) * pcclockrate / uint64_t(hostaudiorate);
  }
  selected = hostaudiodevice;
  got = {hostaudiodevice, hostaudiorate, devicebuffer};
  return true;
}

void hostaudioopensilent(hostaudioformat& got) {
  hostaudioclose();
  selected = hostaudiosilent;
  got = {hostaudiosilent, hostaudiorate, 0};
}

void hostaudioclose() {
  closedevice();
  resetanchor();
  selected = hostaudionone;
}

hostaudiokind hostaudioselected() { return selected; }

void hostaudiostart() {
  {
    std::lock_guard<std::mutex> hold(anchorlock);
    const uint64_t latency = anchor.latency;
    anchor = heardanchor{};
    anchor.latency = latency;
    anchor.running = true;
    anchor.starttime = pcclocknow();
    anchor.filltime = anchor.starttime;
  }
  if (device) SDL_PauseAudioDevice(device, 0);
}

void hostaudiostop() {
  if (device) SDL_PauseAudioDevice(device, 1);  // returns once no fill runs
  std::lock_guard<std::mutex> hold(anchorlock);
  anchor.running = false;
}

uint64_t hostaudioheard(uint64_t now) {
  std::lock_guard<std::mutex> hold(anchorlock);
  if (!anchor.running) return anchor.heard;
  uint64_t heard;
  if (selected == hostaudiosilent) {
    // Frames whose time has begun before now, counted from the first frame boundary at or after
    // the start: ceil(now x rate / clock) - ceil(start x rate / clock).
    heard = now > anchor.starttime ? hostaudioframeat(now) - hostaudioframeat(anchor.starttime) : 0;
  } else {
    // The last fill's first frame is heard latency ticks after the fill; the frames go on at the
    // rate from there, up to what has been filled.
    const uint64_t since = now > anchor.filltime ? now - anchor.filltime : 0;
    const uint64_t played = since * uint64_t(hostaudiorate) / pcclockrate;
    const uint64_t behind = anchor.latency * uint64_t(hostaudiorate) / pcclockrate;
    const uint64_t at = anchor.fillfirst + played;
    heard = at > behind ? at - behind : 0;
    if (heard > anchor.filled) heard = anchor.filled;
  }
  if (heard < anchor.heard) heard = anchor.heard;
  anchor.heard = heard;
  return heard;
}

uint64_t hostaudiounderruns() { return underruns.load(); }

void hostaudioallowdevice(bool allow) {
  deviceallowed.store(allow);
  if (!allow && selected == hostaudiodevice) hostaudioclose();
}

// ceil(ticks x rate / clock rate), without overflow for any run length.
uint64_t hostaudioframeat(uint64_t ticks) {
  const uint64_t whole = ticks / pcclockrate;
  const uint64_t part = ticks % pcclockrate;
  return whole * hostaudiorate + (part * hostaudiorate + pcclockrate - 1) / pcclockrate;
}
