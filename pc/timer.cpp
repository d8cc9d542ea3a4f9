// timer: channel 0 of the emulated timer chip, the timer service's slots on IRQ 0, the BIOS tick.
#include "pc/timer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "pc/clock.h"
#include "pc/memory.h"

namespace {

struct timerslot {
  pctimercallback fn = nullptr;
  uint32_t period = 0;
  // Ticks credited since the last call, less the periods called for; starts negative when the
  // slot joins a cycle under way.
  int64_t accumulator = 0;
};

// The chip and the service, guarded by chiplock. Reprogramming writes the control word first, as
// the service does on a PC, so the new period starts counting at once; the part of the cycle that
// had gone by is credited to the registrations and the BIOS, so no time is lost or added.
struct timerchip {
  std::array<timerslot, pctimerslots> slots{};
  int numslots = 0;
  uint32_t cycle = pctimerdefaultperiod;       // channel 0's period
  uint64_t lastirq = 0;                        // clock time the cycle under way began
  uint64_t biosaccumulator = 0;                // chip ticks not yet passed on to the BIOS
};

std::mutex chiplock;
timerchip chip;
std::atomic<uint64_t> irqtime{0};
thread_local bool inirq = false;  // set while this thread runs an interrupt's callbacks

// The chip's present time: inside a callback the interrupt's own (on the virtual clock the clock
// already reads the end of the advance), else the clock's.
uint64_t chipnow() { return inirq ? irqtime.load(std::memory_order_acquire) : pcclocknow(); }

// The BIOS's own IRQ 0 work: the tick count, wrapping at midnight (0x1800B0 ticks a day) with the
// midnight flag at 0x470 set, as the BIOS does.
constexpr uint32_t ticksperday = 0x1800B0;
constexpr uint32_t biosmidnightflag = 0x470;

void biostick() {
  uint32_t ticks = pcpeek32(pcbiosticks) + 1;
  if (ticks >= ticksperday) {
    ticks = 0;
    pcpoke8(biosmidnightflag, 1);
  }
  pcpoke32(pcbiosticks, ticks);
}

// Every 65536 chip ticks go on to the handler installed before the service: the BIOS's.
void passtobios(uint64_t ticks) {
  chip.biosaccumulator += ticks;
  while (chip.biosaccumulator >= pctimerdefaultperiod) {
    chip.biosaccumulator -= pctimerdefaultperiod;
    biostick();
  }
}

// The smallest registered period, at most the chip's 65536 (a count of 0 on the real chip).
uint32_t wantedperiod(const timerchip& c) {
  uint32_t period = pctimerdefaultperiod;
  for (int i = 0; i < c.numslots; ++i) {
    if (c.slots[i].period < period) period = c.slots[i].period;
  }
  return period;
}

// Callbacks of one interrupt, in slot order; a slot whose period is below the cycle may be due
// more than once (while the chip finishes a longer cycle).
constexpr int maxcallsperirq = 64;
struct duecalls {
  std::array<pctimercallback, maxcallsperirq> fn{};
  int count = 0;
};

// Services the interrupt that ends the cycle under way, if it is due by now. Returns false when
// none is due. Called with chiplock held.
bool serviceone(uint64_t now, duecalls& due) {
  if (now < chip.lastirq) chip.lastirq = 0;  // the clock was restarted: so is the chip's count
  const uint64_t at = chip.lastirq + chip.cycle;
  if (at > now) return false;
  const uint32_t credit = chip.cycle;
  chip.lastirq = at;
  irqtime.store(at, std::memory_order_release);
  for (int i = 0; i < chip.numslots; ++i) {
    timerslot& s = chip.slots[i];
    s.accumulator += credit;
    while (s.accumulator >= int64_t(s.period) && due.count < maxcallsperirq) {
      s.accumulator -= s.period;
      due.fn[due.count++] = s.fn;
    }
  }
  passtobios(credit);
  return true;
}

// True when the cycle under way began at or before now and has not run out: no interrupt waits.
bool restartable(uint64_t now) { return now >= chip.lastirq && now - chip.lastirq < chip.cycle; }

// Sets channel 0 to period. The part of the cycle gone by is credited to the slots and the BIOS
// first (calls it makes due run at the next interrupt) and the new period counts from now. When
// interrupts still wait to be serviced (the real-clock thread has not got to them yet), the phase
// is left alone and the new period ends the cycle under way.
void reprogram(uint64_t now, uint32_t period) {
  if (period == chip.cycle) return;
  if (restartable(now)) {
    const uint64_t gone = now - chip.lastirq;
    for (int i = 0; i < chip.numslots; ++i) chip.slots[i].accumulator += int64_t(gone);
    passtobios(gone);
    chip.lastirq = now;
  }
  chip.cycle = period;
}

// The real clock's driver: runs the interrupts as they fall due, sleeping in between.
struct timerthread {
  std::atomic<bool> stop{false};
  std::thread worker;
  ~timerthread() {
    stop = true;
    if (worker.joinable()) worker.join();
  }
};

void runreal(timerthread* self) {
  using namespace std::chrono;
  // An interrupt comes before the program's own work: on a busy machine a late one holds up the
  // frame clock and the music's positions, and the sound's mixer waits for the player's lock a
  // callback holds. A real-time round-robin policy where the system grants it (as root), else a
  // raised nice level where allowed (within RLIMIT_NICE); the thread sleeps between interrupts.
  sched_param param{};
  param.sched_priority = 3;
  if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) != 0) setpriority(PRIO_PROCESS, id_t(gettid()), -10);
  while (!self->stop.load(std::memory_order_acquire)) {
    if (pcclockisvirtual()) {
      std::this_thread::sleep_for(milliseconds(2));
      continue;
    }
    const uint64_t now = pcclocknow();
    pctimerrunto(now);
    uint64_t next;
    {
      std::lock_guard<std::mutex> hold(chiplock);
      next = chip.lastirq + chip.cycle;
    }
    // Sleep to the next interrupt, but wake at least every 2 ms to notice a stop or a restart. The
    // sleep is relative to now: the clock may be restarted meanwhile, and an absolute wait would
    // then last as long as the old clock had run.
    const uint64_t cap = now + pcclockrate / 500;
    const uint64_t due = next < cap ? next : cap;
    if (due > now) std::this_thread::sleep_for(nanoseconds((due - now) * 1000000000ull / pcclockrate));
  }
}

std::once_flag startonce;

}  // namespace

void pctimerstart() {
  std::call_once(startonce, [] {
    pcclockonadvance(pctimerrunto);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A web page without threads runs on the virtual clock only: the listener drives the chip.
    (void)runreal;
#else
    static timerthread driver;
    driver.worker = std::thread(runreal, &driver);
#endif
  });
}

void pctimerreset() {
  std::lock_guard<std::mutex> hold(chiplock);
  chip = timerchip{};
  chip.lastirq = pcclocknow();
  irqtime.store(chip.lastirq, std::memory_order_release);
}

void pctimerheld(void (*fn)()) {
  std::lock_guard<std::mutex> hold(chiplock);
  fn();
}

bool pctimeradd(pctimercallback fn, uint32_t period) {
  if (!fn || period == 0) return false;
  pctimerstart();
  std::lock_guard<std::mutex> hold(chiplock);
  if (chip.numslots >= pctimerslots) return false;
  const uint64_t now = chipnow();
  const bool restarts = period < chip.cycle && restartable(now);
  reprogram(now, period < chip.cycle ? period : chip.cycle);  // credits the slots there were
  timerslot& s = chip.slots[chip.numslots++];
  s = timerslot{fn, period, 0};
  // Joining a cycle under way, the slot is owed only the part of it still to come.
  if (!restarts && now > chip.lastirq && now - chip.lastirq < chip.cycle) {
    s.accumulator = -int64_t(now - chip.lastirq);
  }
  return true;
}

bool pctimerremove(pctimercallback fn) {
  std::lock_guard<std::mutex> hold(chiplock);
  for (int i = 0; i < chip.numslots; ++i) {
    if (chip.slots[i].fn != fn) continue;
    for (int j = i; j + 1 < chip.numslots; ++j) chip.slots[j] = chip.slots[j + 1];
    chip.slots[--chip.numslots] = timerslot{};
    reprogram(chipnow(), wantedperiod(chip));
    return true;
  }
  return false;
}

bool pctimerchange(pctimercallback fn, uint32_t period) {
  if (period == 0) return false;
  std::lock_guard<std::mutex> hold(chiplock);
  for (int i = 0; i < chip.numslots; ++i) {
    if (chip.slots[i].fn != fn) continue;
    chip.slots[i].period = period;
    reprogram(chipnow(), wantedperiod(chip));
    return true;
  }
  return false;
}

int pctimercount() {
  std::lock_guard<std::mutex> hold(chiplock);
  return chip.numslots;
}

uint32_t pctimerperiod() {
  std::lock_guard<std::mutex> hold(chiplock);
  return chip.cycle;
}

uint64_t pctimerirqtime() { return irqtime.load(std::memory_order_acquire); }

void pctimerrunto(uint64_t now) {
  for (;;) {
    duecalls due;
    {
      std::lock_guard<std::mutex> hold(chiplock);
      if (!serviceone(now, due)) return;
    }
    inirq = true;
    for (int i = 0; i < due.count; ++i) due.fn[i]();
    inirq = false;
  }
}
