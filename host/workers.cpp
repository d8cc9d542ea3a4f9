// workers: the pool's threads, its wake-up and the claiming of jobs.
//
// One 64-bit word says what is to be done: the call's generation (high 32 bits), its job count and
// the next job to hand out (16 bits each). Threads claim jobs by advancing the word with a compare-
// and-exchange that also checks the generation, so a thread late from one call can never take a
// job of the next; the body and context, published before the word, are read after a successful
// claim, and the caller publishes the next call only when every job of this one is done. A call
// therefore waits for its jobs, not for every worker to wake: on a busy machine the caller simply
// does more of them itself.
#include "host/workers.h"

#include "pc/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define NORDLYS_NO_THREADS 1
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
static inline void spinpause() { _mm_pause(); }
#else
static inline void spinpause() {}
#endif

namespace {

// How long an idle worker spins for the next call before it sleeps, and how long a caller spins
// for the last jobs before it starts yielding. The calls of one frame, and the frames of a bench
// or a recording, follow each other within some tens of microseconds of serial work; a worker
// that slept through such a gap costs the caller a wake-up, which on a virtual machine takes as
// long as a whole band of a 4K frame. A quarter of a millisecond covers them and costs an idle
// show (a frame every 14 ms) under 2 % of each core.
constexpr std::chrono::microseconds idlespin{250};
constexpr int spinsperclockread = 64;
constexpr int waitspins = 2000;
constexpr int32_t maxjobspercall = 0xFFFF;

constexpr uint64_t makeword(uint32_t generation, uint32_t jobs, uint32_t next) {
  return (uint64_t{generation} << 32) | (uint64_t{jobs} << 16) | next;
}
constexpr uint32_t wordgeneration(uint64_t w) { return static_cast<uint32_t>(w >> 32); }
constexpr uint32_t wordjobs(uint64_t w) { return static_cast<uint32_t>(w >> 16) & 0xFFFFu; }
constexpr uint32_t wordnext(uint64_t w) { return static_cast<uint32_t>(w) & 0xFFFFu; }

struct workerpool {
  std::mutex lock;
  std::condition_variable wake;
  std::vector<std::thread> threads;  // size - 1 workers, started by startworkers only
  int32_t size = 1;
  bool stopping = false;             // under lock

  std::atomic<void (*)(void*, int32_t)> body{nullptr};
  std::atomic<void*> context{nullptr};
  std::atomic<uint64_t> work{0};     // generation, jobs, next job
  std::atomic<int32_t> done{0};      // jobs of the current call finished
  std::atomic<uint32_t> rests{0};    // restworkers calls: spinning workers sleep at once

  ~workerpool() { stop(); }

  // Runs jobs of generation g while there are any; false once g is over or out of jobs.
  bool claimone(uint32_t g) {
    uint64_t w = work.load(std::memory_order_acquire);
    for (;;) {
      if (wordgeneration(w) != g || wordnext(w) >= wordjobs(w)) return false;
      if (work.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire)) break;
    }
    const int32_t job = static_cast<int32_t>(wordnext(w));
    body.load(std::memory_order_relaxed)(context.load(std::memory_order_relaxed), job);
    done.fetch_add(1, std::memory_order_acq_rel);
    return true;
  }

  void workerloop(uint32_t seen) {
    inside = true;
    for (;;) {
      const auto sleepat = std::chrono::steady_clock::now() + idlespin;
      const uint32_t resting = rests.load(std::memory_order_relaxed);
      for (int spins = 1; wordgeneration(work.load(std::memory_order_acquire)) == seen; spins++) {
        spinpause();
        if (spins % spinsperclockread == 0 &&
            (rests.load(std::memory_order_relaxed) != resting || std::chrono::steady_clock::now() >= sleepat)) {
          break;
        }
      }
      if (wordgeneration(work.load(std::memory_order_acquire)) == seen) {
        std::unique_lock<std::mutex> held(lock);
        wake.wait(held, [&] {
          return stopping || wordgeneration(work.load(std::memory_order_acquire)) != seen;
        });
        if (stopping) return;
      }
      seen = wordgeneration(work.load(std::memory_order_acquire));
      while (claimone(seen)) {
      }
    }
  }

  void stop() {
    {
      std::lock_guard<std::mutex> held(lock);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
    stopping = false;
    size = 1;
  }

  void run(int32_t jobs, void (*fn)(void*, int32_t), void* ctx) {
    const uint32_t g = wordgeneration(work.load(std::memory_order_relaxed)) + 1;
    body.store(fn, std::memory_order_relaxed);
    context.store(ctx, std::memory_order_relaxed);
    done.store(0, std::memory_order_relaxed);
    {
      // Under the lock, so that a worker about to sleep either sees the call or gets the wake-up.
      std::lock_guard<std::mutex> held(lock);
      work.store(makeword(g, static_cast<uint32_t>(jobs), 0), std::memory_order_release);
    }
    wake.notify_all();
    inside = true;
    while (claimone(g)) {
    }
    inside = false;
    int spins = 0;
    while (done.load(std::memory_order_acquire) != jobs) {
      if (spins < waitspins) {
        spinpause();
        spins++;
      } else {
        std::this_thread::yield();
      }
    }
  }

  static thread_local bool inside;
};

thread_local bool workerpool::inside = false;

workerpool pool;

}  // namespace

int32_t machinethreads() {
#if NORDLYS_NO_THREADS
  return 1;
#else
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int32_t>(std::min<unsigned>(n, maxworkerthreads));
#endif
}

int32_t startworkers(int32_t threads) {
  threads = std::clamp<int32_t>(threads, 1, maxworkerthreads);
#if NORDLYS_NO_THREADS
  threads = 1;
#endif
  // The clock's real waits rest the workers: nothing is drawn until they end.
  pcclockonwait(restworkers);
  if (threads == pool.size) return pool.size;
  pool.stop();
  pool.threads.reserve(static_cast<size_t>(threads - 1));
  const uint32_t seen = wordgeneration(pool.work.load(std::memory_order_acquire));
  for (int32_t i = 1; i < threads; i++) pool.threads.emplace_back([seen] { pool.workerloop(seen); });
  pool.size = threads;
  return pool.size;
}

void stopworkers() { pool.stop(); }

int32_t workerthreads() { return pool.size; }

void restworkers() { pool.rests.fetch_add(1, std::memory_order_relaxed); }

bool insideworkers() { return workerpool::inside; }

void workalone(bool on) { workerpool::inside = on; }

void runworkerjobs(int32_t jobs, void (*body)(void* context, int32_t job), void* context) {
  if (jobs <= 0) return;
  if (pool.size <= 1 || jobs == 1 || workerpool::inside) {
    for (int32_t job = 0; job < jobs; job++) body(context, job);
    return;
  }
  // More jobs than one word counts: handed out in runs, in order of their numbers.
  struct offsetjob {
    void (*body)(void*, int32_t);
    void* context;
    int32_t offset;
  };
  for (int32_t first = 0; first < jobs; first += maxjobspercall) {
    offsetjob run = {body, context, first};
    pool.run(std::min(maxjobspercall, jobs - first),
             [](void* c, int32_t job) {
               const offsetjob& o = *static_cast<offsetjob*>(c);
               o.body(o.context, o.offset + job);
             },
             &run);
  }
}
