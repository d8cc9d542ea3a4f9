// hostaudio: the SDL2 audio device fed from a ring by a mixer thread, the silent output, and the
// count of frames heard on each.
#include "host/hostaudio.h"

#include <SDL.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "host/audioring.h"
#include "host/quietstderr.h"
#include "pc/clock.h"

namespace {

constexpr int32_t ringcapacity = 16384;     // frames: room for any lead and block
constexpr int32_t mixblock = 256;           // frames the mixer fills at a time
constexpr int32_t serverlatencyms = 60;     // end-to-end latency asked of a PulseAudio server

// The last device callback, written by the callback and read by the heard count, under a sequence
// count (odd while it is being written) so that neither side waits for the other.
struct callbackanchor {
  std::atomic<uint32_t> sequence{0};
  std::atomic<uint64_t> time{0};       // clock time of the callback
  std::atomic<uint64_t> first{0};      // stream frame of the first frame it took from the ring
  std::atomic<uint64_t> taken{0};      // stream frames handed to the device up to and with it
  std::atomic<int64_t> latency{0};     // frames from the callback to its first frame being heard
};

callbackanchor anchor;

std::atomic<bool> running{false};      // playback on (the heard count moves)
std::atomic<uint64_t> starttime{0};    // silent output: clock time of hostaudiostart
std::atomic<uint64_t> lastheard{0};    // last answer, so the count never goes back

std::atomic<bool> deviceallowed{true};
hostaudiokind selected = hostaudionone;
SDL_AudioDeviceID device = 0;
hostaudiofill devicefill = nullptr;
int32_t devicebuffer = 0;
int32_t lead = hostaudiolead;
bool sdlaudioinit = false;
audioring ring;

std::thread mixer;
std::atomic<bool> mixing{false};
std::atomic<int32_t> lowestlead{0};
const char* devicedriver = "none";     // SDL's driver name, a static string of SDL's own or ours
int32_t devicelatency = 0;             // frames from a callback to its first frame being heard
std::atomic<uint64_t> callbacks{0};
std::atomic<bool> callbackraised{false};  // SDL's audio thread of the open device has been raised
hostaudiostats totals;                 // of the devices closed since hostaudioresetstats

int64_t framesin(uint64_t ticks) { return int64_t(ticks * uint64_t(hostaudiorate) / pcclockrate); }

// Puts the calling thread (the mixer, or SDL's audio thread from its first callback) ahead of the
// program's other work and of the rest of a busy machine: a real-time round-robin policy where the
// system grants it (as root, like the sound server's own threads), else SDL's time-critical
// priority (a raised nice level where allowed). Both threads sleep between short bursts of work,
// so they cannot take a core.
void raisethisthread() {
  sched_param param{};
  param.sched_priority = 4;
  if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) != 0) {
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
  }
}

// Fills the ring up to the lead, a block at a time.
void topup() {
  static std::array<int16_t, size_t(mixblock) * 2> block{};
  while (audioringlead(ring) + mixblock <= lead) {
    devicefill(block.data(), mixblock);
    audioringwrite(ring, block.data(), mixblock);
  }
}

// The mixer thread: tops the ring up every millisecond, so it stays within a block of the lead
// as long as the thread gets to run once in the lead's time.
void mixerloop() {
  raisethisthread();
  while (mixing.load(std::memory_order_acquire)) {
    topup();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void stopmixer() {
  mixing.store(false, std::memory_order_release);
  if (mixer.joinable()) mixer.join();
  audioringsetflowing(ring, false);
}

void SDLCALL sdlcallback(void*, Uint8* stream, int bytes) {
  const int32_t frames = bytes / 4;
  if (!callbackraised.exchange(true, std::memory_order_relaxed)) raisethisthread();
  const uint64_t now = pcclocknow();
  const uint64_t first = audioringreadframes(ring);
  const int32_t before = audioringlead(ring);
  const int32_t got = audioringread(ring, reinterpret_cast<int16_t*>(stream), frames);
  callbacks.fetch_add(1, std::memory_order_relaxed);
  if (audioringwrittenframes(ring) > 0 && before < lowestlead.load(std::memory_order_relaxed)) {
    lowestlead.store(before, std::memory_order_relaxed);
  }
  const uint32_t s = anchor.sequence.load(std::memory_order_relaxed);
  anchor.sequence.store(s + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  anchor.time.store(now, std::memory_order_relaxed);
  anchor.first.store(first, std::memory_order_relaxed);
  anchor.taken.store(first + uint64_t(got), std::memory_order_relaxed);
  anchor.latency.store(devicelatency, std::memory_order_relaxed);
  anchor.sequence.store(s + 2, std::memory_order_release);
}

struct anchorview {
  uint64_t time, first, taken;
  int64_t latency;
};

anchorview readanchor() {
  for (;;) {
    const uint32_t s = anchor.sequence.load(std::memory_order_acquire);
    anchorview v{anchor.time.load(std::memory_order_relaxed), anchor.first.load(std::memory_order_relaxed),
                 anchor.taken.load(std::memory_order_relaxed), anchor.latency.load(std::memory_order_relaxed)};
    std::atomic_thread_fence(std::memory_order_acquire);
    if ((s & 1) == 0 && anchor.sequence.load(std::memory_order_relaxed) == s) return v;
    std::this_thread::yield();
  }
}

// Starts the anchor afresh (neither side runs).
void resetanchor() {
  anchor.time.store(pcclocknow());
  anchor.first.store(0);
  anchor.taken.store(0);
  anchor.latency.store(devicelatency);
  lastheard.store(0);
}

// A PulseAudio client (SDL's pulseaudio driver, also against PipeWire's pulse server) asks the
// server for an end-to-end latency of one device buffer; under load the server then runs dry
// whenever SDL's audio thread is late by more than that, and skips what comes late. libpulse takes
// PULSE_LATENCY_MSEC instead where it is set: 60 ms unless the user set another.
int32_t serverlatencyframes() {
  if (!std::getenv("PULSE_LATENCY_MSEC")) setenv("PULSE_LATENCY_MSEC", std::to_string(serverlatencyms).c_str(), 0);
  const char* ms = std::getenv("PULSE_LATENCY_MSEC");
  const long value = ms ? std::strtol(ms, nullptr, 10) : serverlatencyms;
  return int32_t(std::clamp<long>(value, 0, 1000) * hostaudiorate / 1000);
}

// The closed devices' totals with the open one's figures added.
hostaudiostats currentstats() {
  hostaudiostats s = totals;
  if (!device) return s;
  const bool first = !s.device;
  s.device = true;
  s.bufferframes = devicebuffer;
  s.leadframes = lead;
  s.lowestlead = first ? lowestlead.load() : std::min(s.lowestlead, lowestlead.load());
  // The latency of the device that played longest.
  if (first || callbacks.load() >= s.longestcallbacks) {
    s.latencyframes = devicelatency;
    s.longestcallbacks = callbacks.load();
    s.driver = devicedriver;
  }
  s.underruns += audioringunderruns(ring);
  s.silentframes += audioringsilentframes(ring);
  s.callbacks += callbacks.load();
  return s;
}

void closedevice() {
  if (!device) return;
  stopmixer();
  SDL_CloseAudioDevice(device);  // waits for a callback under way to finish
  totals = currentstats();
  device = 0;
  devicefill = nullptr;
  devicebuffer = 0;
  audioringdestroy(ring);
}

// At exit the device may still play (the show ends without closing it): the mixer thread is
// stopped and the device closed before the player's state it mixes from goes away.
void closeatexit() { closedevice(); }

// Said once a run, the first time no device opens.
void saynodevice() {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "nordlys: no sound device: playing without sound\n");
}

}  // namespace

bool hostaudioopendevice(hostaudiofill fill, hostaudioformat& got) {
  hostaudioclose();
  got = hostaudioformat{};
  if (!deviceallowed.load() || pcclockisvirtual() || !fill) return false;
  if (!sdlaudioinit) {
    bool up;
    {
      quietstderr quiet;
      up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!up) {
      saynodevice();
      return false;
    }
    sdlaudioinit = true;
    std::atexit(closeatexit);
  }
  SDL_AudioSpec want{};
  want.freq = hostaudiorate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = hostaudiobuffer;
  want.callback = sdlcallback;
  SDL_AudioSpec have{};
  if (!audioringcreate(ring, ringcapacity)) return false;
  const int32_t server = serverlatencyframes();
  // The buffer may change to what the server prefers; rate and format stay (SDL converts), so the
  // mix stays 48 kHz.
  {
    quietstderr quiet;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  }
  if (!device) {
    audioringdestroy(ring);
    saynodevice();
    return false;
  }
  devicefill = fill;
  devicebuffer = have.samples ? have.samples : hostaudiobuffer;
  // SDL2 reports no latency, only the buffer it took. Its callback fills the buffer that plays
  // after the one being heard, so a buffer is the latency. SDL's PulseAudio driver instead calls
  // back when the server has room for a buffer in the latency it was asked for (see
  // serverlatencyframes): what the server still holds then is that latency less a buffer. (The
  // sink adds its own, which the server reports and SDL does not: 4 to 14 ms on a null sink.)
  const char* driver = SDL_GetCurrentAudioDriver();
  devicedriver = driver ? driver : "unknown";
  devicelatency = devicebuffer;
  if (driver && std::strcmp(driver, "pulseaudio") == 0) devicelatency = std::max(server - devicebuffer, 0);
  // The lead covers what the device takes at its start (the server's latency and a buffer, or two
  // buffers) and some.
  lead = std::min(std::max({hostaudiolead, 2 * devicebuffer, server + devicebuffer}),
                  ringcapacity - mixblock);
  lowestlead.store(lead);
  callbacks.store(0);
  callbackraised.store(false);
  resetanchor();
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
  running.store(false);
  lastheard.store(0);
  selected = hostaudionone;
}

hostaudiokind hostaudioselected() { return selected; }

void hostaudiostart() {
  if (device) {
    SDL_PauseAudioDevice(device, 1);  // no callback runs from here until the device is let go
    stopmixer();
    audioringreset(ring);
    resetanchor();
    topup();  // the first lead, before the device takes anything
    audioringsetflowing(ring, true);
    mixing.store(true);
    mixer = std::thread(mixerloop);
  }
  starttime.store(pcclocknow());
  lastheard.store(0);
  running.store(true);
  if (device) SDL_PauseAudioDevice(device, 0);
}

void hostaudiostop() {
  if (device) {
    SDL_PauseAudioDevice(device, 1);  // returns once no callback runs
    stopmixer();
  }
  running.store(false);
}

uint64_t hostaudioheard(uint64_t now) {
  if (!running.load()) return lastheard.load();
  uint64_t heard;
  if (selected == hostaudiosilent) {
    // Frames whose time has begun before now, counted from the first frame boundary at or after
    // the start: ceil(now x rate / clock) - ceil(start x rate / clock).
    const uint64_t start = starttime.load();
    heard = now > start ? hostaudioframeat(now) - hostaudioframeat(start) : 0;
  } else {
    const anchorview a = readanchor();
    const int64_t at = int64_t(a.first) + framesin(now > a.time ? now - a.time : 0) - a.latency;
    heard = at > 0 ? uint64_t(at) : 0;
    if (heard > a.taken) heard = a.taken;
  }
  // Several threads ask (the timer's and the main one): the answer only ever grows.
  uint64_t last = lastheard.load();
  while (heard > last && !lastheard.compare_exchange_weak(last, heard)) {
  }
  return heard > last ? heard : last;
}

uint64_t hostaudiounderruns() { return device ? audioringunderruns(ring) : 0; }

hostaudiostats hostaudiogetstats() { return currentstats(); }

void hostaudioresetstats() { totals = hostaudiostats{}; }

void hostaudioallowdevice(bool allow) {
  deviceallowed.store(allow);
  if (!allow && selected == hostaudiodevice) hostaudioclose();
}

