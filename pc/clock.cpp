// clock: the real (monotonic, thread-safe) and virtual (program-advanced) time bases of the PC.
#include "pc/clock.h"

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

using steady = std::chrono::steady_clock;

std::atomic<uint8_t> clockkind{pcclockreal};
std::atomic<int64_t> realstartns{0};   // steady_clock time of pcclockinit, in nanoseconds
std::atomic<uint64_t> virtualnow{0};   // ticks of the virtual clock
std::atomic<bool> started{false};
std::atomic<double> midnightseconds{0.0};

constexpr int maxlisteners = 8;
std::array<std::atomic<pcclocklistener>, maxlisteners> listeners{};
std::atomic<int> numlisteners{0};

int64_t steadyns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(steady::now().time_since_epoch()).count();
}

// Local time of day in seconds, read once when the real clock starts.
double localmidnightseconds() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
}

// The real clock starts on first use when nobody called pcclockinit.
void ensurestarted() {
  bool expected = false;
  if (!started.load(std::memory_order_acquire) &&
      started.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
    midnightseconds = localmidnightseconds();
    realstartns.store(steadyns(), std::memory_order_release);
  }
}

// ns -> ticks without overflow: whole seconds and the remainder separately.
uint64_t nstoticks(int64_t ns) {
  if (ns <= 0) return 0;
  uint64_t u = static_cast<uint64_t>(ns);
  return (u / 1000000000u) * pcclockrate + (u % 1000000000u) * pcclockrate / 1000000000u;
}

int64_t tickstons(uint64_t ticks) {
  return static_cast<int64_t>((ticks / pcclockrate) * 1000000000u +
                              (ticks % pcclockrate) * 1000000000u / pcclockrate);
}

}  // namespace

void pcclockinit(pcclockkind kind) {
  clockkind.store(kind, std::memory_order_release);
  virtualnow.store(0, std::memory_order_release);
  // The virtual clock starts at midnight so that a run repeats exactly.
  midnightseconds = kind == pcclockvirtual ? 0.0 : localmidnightseconds();
  realstartns.store(steadyns(), std::memory_order_release);
  started.store(true, std::memory_order_release);
}

bool pcclockisvirtual() { return clockkind.load(std::memory_order_acquire) == pcclockvirtual; }

uint64_t pcclocknow() {
  if (pcclockisvirtual()) return virtualnow.load(std::memory_order_acquire);
  ensurestarted();
  return nstoticks(steadyns() - realstartns.load(std::memory_order_acquire));
}

void pcclockadvanceto(uint64_t when) {
  if (!pcclockisvirtual()) return;
  if (when <= virtualnow.load(std::memory_order_acquire)) return;  // time never runs backwards
  virtualnow.store(when, std::memory_order_release);
  int n = numlisteners.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i) {
    if (pcclocklistener fn = listeners[i].load(std::memory_order_acquire)) fn(when);
  }
}

void pcclockadvance(uint64_t ticks) {
  if (!pcclockisvirtual()) return;
  pcclockadvanceto(virtualnow.load(std::memory_order_acquire) + ticks);
}

void pcclockonadvance(pcclocklistener fn) {
  if (!fn) return;
  int n = numlisteners.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i) {
    if (listeners[i].load(std::memory_order_acquire) == fn) return;  // already registered
  }
  if (n >= maxlisteners) return;
  listeners[n].store(fn, std::memory_order_release);
  numlisteners.store(n + 1, std::memory_order_release);
}

void pcclockremovelistener(pcclocklistener fn) {
  int n = numlisteners.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i) {
    if (listeners[i].load(std::memory_order_acquire) != fn) continue;
    // Keep the order of the others: later listeners move down one place.
    for (int j = i; j + 1 < n; ++j) listeners[j].store(listeners[j + 1].load());
    listeners[n - 1].store(nullptr, std::memory_order_release);
    numlisteners.store(n - 1, std::memory_order_release);
    return;
  }
}

namespace {
std::atomic<pcclockwaithook> waithook{nullptr};
}  // namespace

void pcclockonwait(pcclockwaithook hook) { waithook.store(hook, std::memory_order_release); }

void pcclockwaituntil(uint64_t when) {
  if (pcclockisvirtual()) {
    pcclockadvanceto(when);
    return;
  }
  ensurestarted();
  int64_t target = realstartns.load(std::memory_order_acquire) + tickstons(when);
  int64_t now = steadyns();
  if (target > now) {
    if (const pcclockwaithook hook = waithook.load(std::memory_order_acquire)) hook();
    std::this_thread::sleep_for(std::chrono::nanoseconds(target - now));
  }
}

double pcclockmidnightseconds() {
  ensurestarted();
  return midnightseconds;
}

// Slot k covers ticks [ceil(k * rate / 70), ceil((k + 1) * rate / 70)).
uint64_t pcrefreshslot(uint64_t ticks) { return ticks * pcrefreshrate / pcclockrate; }

uint64_t pcrefreshstart(uint64_t slot) {
  return (slot * pcclockrate + pcrefreshrate - 1) / pcrefreshrate;
}
