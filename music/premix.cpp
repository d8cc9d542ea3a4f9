// premix: tracks of mixed ticks, filled ahead by a thread.
#include "music/premix.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int maxtracks = 4;
constexpr uint64_t maxframes = uint64_t(1) << 24;
constexpr uint32_t maxticks = 1u << 16;
constexpr uint32_t leadticks = 1024;  // 10 to 20 s
constexpr uint32_t batchticks = 64;    // mixed between looks at the others

struct tickrecord {
  uint64_t start;    // first frame
  uint32_t frames;
  bool silent, rowstart;
  uint16_t pos, row;
  int32_t loops;
  int32_t peak;      // the loudest sample value (absolute) and the clipped ones
  uint32_t clipped;
};

}  // namespace

struct premixtrack {
  bool used = false;
  std::vector<uint8_t> bytes;
  int32_t rate = 0, amplification = 0;
  std::unique_ptr<int16_t[]> frames;      // maxframes stereo frames, touched as they are mixed
  std::unique_ptr<tickrecord[]> ticks;    // maxticks
  std::atomic<uint32_t> ready{0};         // ticks mixed and published
  std::atomic<uint32_t> wanted{0};        // the furthest tick asked for + 1 (raised under the lock)
  bool finished = false;                  // full, or the module could not be mixed (under the lock)
  // The thread's own.
  xmp_context xmp = nullptr;
  tickmixer mixer;
  uint64_t mixedframes = 0;
};

namespace {

struct premixer {
  std::mutex lock;
  std::condition_variable work, done;
  std::array<premixtrack, maxtracks> tracks;
  std::thread thread;
  bool on = false, stopping = false;
  void stop() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
    }
    work.notify_all();
    thread.join();
  }
  // A process that ends with premixing on stops the thread first.
  ~premixer() {
    if (thread.joinable()) stop();
  }
};
premixer pm;

// How far the track is mixed past the furthest tick asked for.
int64_t ahead(const premixtrack& t) { return int64_t(t.ready.load(std::memory_order_relaxed)) - int64_t(t.wanted.load()); }

bool needswork(const premixtrack& t) { return t.used && !t.finished && ahead(t) < int64_t(leadticks); }

// Mixes up to batchticks ticks of t, without the lock. False when the track is finished.
bool mixbatch(premixtrack& t) {
  if (!t.xmp) {
    t.xmp = xmp_create_context();
    if (!t.xmp || xmp_load_module_from_memory(t.xmp, t.bytes.data(), long(t.bytes.size())) != 0 ||
        xmp_start_player(t.xmp, t.rate, 0) != 0) {
      return false;
    }
    tickmixamplify(t.xmp, t.amplification);
    tickmixstart(t.mixer, t.xmp, t.rate);
    t.frames.reset(new int16_t[size_t(maxframes) * 2]);
    t.ticks.reset(new tickrecord[maxticks]);
  }
  uint32_t n = t.ready.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < batchticks; ++i, ++n) {
    if (n == maxticks) return false;
    mixedtick tick;
    tickmixone(t.mixer, tick);
    if (t.mixedframes + tick.frames > maxframes) return false;
    int16_t* to = &t.frames[size_t(t.mixedframes) * 2];
    if (tick.samples) std::memcpy(to, tick.samples, size_t(tick.frames) * 4);
    else std::memset(to, 0, size_t(tick.frames) * 4);
    const mixlevels levels = tickmixlevels(to, tick.frames);
    t.ticks[n] = {t.mixedframes, uint32_t(tick.frames), tick.samples == nullptr, tick.rowstart, tick.pos,
                  tick.row, tick.loops, levels.peak, levels.clipped};
    t.mixedframes += tick.frames;
    t.ready.store(n + 1, std::memory_order_release);
  }
  return true;
}

void premixthread() {
  std::unique_lock<std::mutex> hold(pm.lock);
  for (;;) {
    premixtrack* next = nullptr;
    for (premixtrack& t : pm.tracks) {
      if (needswork(t) && (!next || ahead(t) < ahead(*next))) next = &t;
    }
    if (pm.stopping) return;
    if (!next) {
      pm.work.wait(hold);
      continue;
    }
    hold.unlock();
    const bool more = mixbatch(*next);
    hold.lock();
    if (!more) next->finished = true;
    pm.done.notify_all();
  }
}

void freetrack(premixtrack& t) {
  if (t.xmp) {
    xmp_end_player(t.xmp);
    xmp_release_module(t.xmp);
    xmp_free_context(t.xmp);
  }
  t.xmp = nullptr;
  t.frames.reset();
  t.ticks.reset();
  t.bytes = {};
  t.ready = 0;
  t.wanted = 0;
  t.finished = false;
  t.mixedframes = 0;
  t.used = false;
}

}  // namespace

void premixenable(bool on) {
#ifdef __EMSCRIPTEN__
  (void)on;
#else
  if (on == pm.on) return;
  if (on) {
    pm.stopping = false;
    pm.on = true;
    pm.thread = std::thread(premixthread);
    return;
  }
  pm.stop();
  for (premixtrack& t : pm.tracks) freetrack(t);
  pm.on = false;
#endif
}

bool premixenabled() { return pm.on; }

premixtrack* premixfind(const uint8_t* bytes, size_t size, int32_t rate, int32_t amplification) {
  if (!pm.on || !bytes || size == 0) return nullptr;
  std::lock_guard<std::mutex> hold(pm.lock);
  for (premixtrack& t : pm.tracks) {
    if (t.used && t.rate == rate && t.amplification == amplification &&
        t.bytes.size() == size && std::memcmp(t.bytes.data(), bytes, size) == 0) {
      return &t;
    }
  }
  for (premixtrack& t : pm.tracks) {
    if (t.used) continue;
    t.used = true;
    t.bytes.assign(bytes, bytes + size);
    t.rate = rate;
    t.amplification = amplification;
    pm.work.notify_all();
    return &t;
  }
  return nullptr;
}

bool premixtick(premixtrack* t, uint64_t index, mixedtick& tick) {
  if (!t || index >= maxticks) return false;
  if (index >= t->ready.load(std::memory_order_acquire)) {
    std::unique_lock<std::mutex> hold(pm.lock);
    if (t->wanted < index + 1) {
      t->wanted = uint32_t(index + 1);
      pm.work.notify_all();
    }
    pm.done.wait(hold, [&] { return index < t->ready.load(std::memory_order_acquire) || t->finished; });
    if (index >= t->ready.load(std::memory_order_acquire)) return false;
  } else if (t->wanted < index + 1 && index + leadticks / 2 >= t->ready.load(std::memory_order_relaxed)) {
    // Half the lead used up: the thread goes on.
    std::lock_guard<std::mutex> hold(pm.lock);
    if (t->wanted < index + 1) t->wanted = uint32_t(index + 1);
    pm.work.notify_all();
  }
  const tickrecord& r = t->ticks[size_t(index)];
  tick.samples = r.silent ? nullptr : &t->frames[size_t(r.start) * 2];
  tick.frames = r.frames;
  tick.rowstart = r.rowstart;
  tick.pos = r.pos;
  tick.row = r.row;
  tick.loops = r.loops;
  tick.levels = {r.peak, r.clipped};
  tick.measured = true;
  return true;
}
