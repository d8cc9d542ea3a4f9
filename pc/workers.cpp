// workers: the pool's threads, its wake-up and the claiming of jobs.
//
// A call publishes the job (body, context, count) and a new generation number under the mutex and
// wakes every worker. Each worker, and the caller, claims job numbers from one atomic counter until
// they run out; every worker then reports once through the busy counter, and the caller returns
// when that reaches 0, so no worker is still looking at a call when the next one is published.
#include "pc/workers.h"

#include <algorithm>
#include <atomic>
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

// How long an idle worker, or a caller waiting for the last jobs, spins before it sleeps or yields.
constexpr int spinrounds = 4000;

struct workerpool {
  std::mutex lock;
  std::condition_variable wake;
  std::vector<std::thread> threads;  // threads - 1 workers, started by startworkers only
  int32_t size = 1;

  // The call being run: published under the lock together with a new generation.
  void (*body)(void*, int32_t) = nullptr;
  void* context = nullptr;
  int32_t jobs = 0;
  std::atomic<uint32_t> generation{0};
  std::atomic<int32_t> nextjob{0};
  std::atomic<int32_t> busy{0};  // workers that have not yet finished with the current call
  bool stopping = false;

  ~workerpool() { stop(); }

  void claimjobs() {
    for (;;) {
      const int32_t job = nextjob.fetch_add(1, std::memory_order_relaxed);
      if (job >= jobs) return;
      body(context, job);
    }
  }

  // seen: the generation when the thread was started, so that a call published before the thread
  // first runs is still taken.
  void workerloop(uint32_t seen) {
    inside = true;
    for (;;) {
      int spins = 0;
      while (generation.load(std::memory_order_acquire) == seen && spins < spinrounds) {
        spinpause();
        spins++;
      }
      {
        std::unique_lock<std::mutex> held(lock);
        wake.wait(held, [&] { return stopping || generation.load(std::memory_order_acquire) != seen; });
        if (stopping) return;
        seen = generation.load(std::memory_order_acquire);
      }
      claimjobs();
      busy.fetch_sub(1, std::memory_order_acq_rel);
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
  if (threads == pool.size) return pool.size;
  pool.stop();
  pool.threads.reserve(static_cast<size_t>(threads - 1));
  const uint32_t seen = pool.generation.load(std::memory_order_acquire);
  for (int32_t i = 1; i < threads; i++) pool.threads.emplace_back([seen] { pool.workerloop(seen); });
  pool.size = threads;
  return pool.size;
}

void stopworkers() { pool.stop(); }

int32_t workerthreads() { return pool.size; }

bool insideworkers() { return workerpool::inside; }

void runworkerjobs(int32_t jobs, void (*body)(void* context, int32_t job), void* context) {
  if (jobs <= 0) return;
  if (pool.size <= 1 || jobs == 1 || workerpool::inside) {
    for (int32_t job = 0; job < jobs; job++) body(context, job);
    return;
  }
  {
    std::lock_guard<std::mutex> held(pool.lock);
    pool.body = body;
    pool.context = context;
    pool.jobs = jobs;
    pool.nextjob.store(0, std::memory_order_relaxed);
    pool.busy.store(pool.size - 1, std::memory_order_relaxed);
    pool.generation.fetch_add(1, std::memory_order_release);
  }
  pool.wake.notify_all();
  workerpool::inside = true;
  pool.claimjobs();
  workerpool::inside = false;
  int spins = 0;
  while (pool.busy.load(std::memory_order_acquire) != 0) {
    if (spins < spinrounds) {
      spinpause();
      spins++;
    } else {
      std::this_thread::yield();
    }
  }
}
