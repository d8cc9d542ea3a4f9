// workers: the process's one pool of worker threads, for work split into independent jobs (row
// bands of a frame, ranges of points or pixels).
//
//   startworkers(threads);            // once, from --threads (1 .. 256, the calling thread counted)
//   runworkers(bands, [&](int32_t band) { ... rows of that band ... });
//   stopworkers();                    // at shutdown (also done at exit)
//
// runworkers calls the body once for every job 0 .. jobs - 1, spread over the pool with the calling
// thread taking its share, and returns when all are done; each job is run by exactly one thread and
// what the jobs wrote is visible to the caller afterwards. The jobs of one call must not depend on
// each other's order. With one thread (the start state, and always where the build has no threads,
// as in the browser) the jobs run in order on the calling thread and no thread is ever started.
// A runworkers call made from inside a job runs its jobs in order on that thread.
//
// Costs: one call publishes its jobs under a mutex and wakes the sleeping workers through a
// condition variable; each job is then claimed with one atomic compare-and-exchange, and the call
// waits only for its jobs to finish (a worker that has not woken yet is not waited for). Nothing is
// allocated per call. Idle workers spin for a quarter of a millisecond before they sleep, so that
// the calls of one frame, and the frames of a bench, follow each other quickly; restworkers()
// sends them to sleep at once, for a caller about to wait (the played show, between its frames).
//
// Limits: threads outside 1 .. maxworkerthreads are held to that range. startworkers and
// stopworkers are for the main thread, between frames, never from inside a job. A job must not
// end the process or throw.
#pragma once
#include <cstdint>
#include <type_traits>

constexpr int32_t maxworkerthreads = 256;

// Sizes the pool to threads (the caller counted): starts threads - 1 worker threads, or stops and
// restarts them when the size changes. Returns the size in force.
int32_t startworkers(int32_t threads);
void stopworkers();
// Threads of the pool, the calling thread counted: 1 until startworkers.
int32_t workerthreads();
// The machine's hardware threads (at least 1): the default of --threads.
int32_t machinethreads();
// Idle workers stop spinning and sleep until the next call: for a thread about to wait on the
// clock, so that an idle show does not keep every core busy. Any thread may call it.
void restworkers();
// True on a worker thread, and on the calling thread while it runs jobs of the pool.
bool insideworkers();
// For a thread that works beside the pool's caller (the render set's fetch while the show draws):
// on, its runworkers calls run their jobs in order on it, as inside a job, and never touch the
// pool, which serves one caller at a time. Off again before the thread goes on with other work.
void workalone(bool on);

// The type-erased call behind runworkers: body(context, job) for every job.
void runworkerjobs(int32_t jobs, void (*body)(void* context, int32_t job), void* context);

template <typename jobfn>
void runworkers(int32_t jobs, jobfn&& body) {
  runworkerjobs(jobs,
                [](void* context, int32_t job) { (*static_cast<std::remove_reference_t<jobfn>*>(context))(job); },
                const_cast<void*>(static_cast<const void*>(&body)));
}

// Band band of bands over count items (rows, pixels): [first, end), as equal as whole items allow,
// the bands in order and together covering 0 .. count - 1 once.
inline void bandrange(int32_t band, int32_t bands, int32_t count, int32_t& first, int32_t& end) {
  first = static_cast<int32_t>(static_cast<int64_t>(count) * band / bands);
  end = static_cast<int32_t>(static_cast<int64_t>(count) * (band + 1) / bands);
}
