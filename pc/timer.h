// timer: the emulated timer chip's channel 0, the IRQ 0 handler chain with the timer service's
// registration slots, and the BIOS time-of-day tick count at linear 0x46C.
//
// Channel 0 raises IRQ 0 every pctimerperiod() ticks of the 1193180 Hz clock. With no registration
// the period is 65536 and every interrupt goes to the BIOS handler, which adds 1 to the tick count
// in conventional memory (18.2 a second, from the time since midnight that pcmemreset wrote). While
// at least one registration exists the timer service owns IRQ 0: the chip runs at the smallest
// registered period (at most 65536); on every interrupt each registration's accumulator gains the
// chip's period, and when it reaches the registration's period the period is taken off (the rest
// stays, so the average rate is exact) and the callback runs. The service passes every 65536 ticks
// of chip time on to the BIOS handler, so the tick count keeps its rate under any period.
// A change of the smallest period reprograms the chip at once (the new period counts from then);
// the part of the cycle gone by is credited to the registrations and the BIOS, so nothing is lost.
// A registration that joins a cycle under way is owed only the rest of that cycle.
//
//   pctimerstart();                        // once, after pcclockinit; idempotent
//   pctimeradd(frametick, 23863);          // ~50 calls a second
//   pctimerremove(frametick);              // drops the first registration of frametick
//
// Driving: on the real clock a thread of this module runs the interrupts at their times; on the
// virtual clock a pcclockonadvance listener runs every interrupt due up to the new time, in order,
// on the advancing thread. pcclockinit restarts time: the chip follows (its next interrupt one
// period after 0). Callbacks run without the chip's lock held, so they may add or remove
// registrations; a callback collected for an interrupt may still run just after pctimerremove
// returns on another thread.
//
// Limits: pctimerslots registrations in all (the music player's devices hold one while they play);
// periods 1..0xFFFFFFFF ticks (0 is refused). Several registrations of one callback add up.
#pragma once
#include <cstdint>

constexpr int pctimerslots = 4;
constexpr uint32_t pctimerdefaultperiod = 65536;

using pctimercallback = void (*)();

// Starts driving the chip (the real-clock thread and the virtual-clock listener). Safe to repeat.
void pctimerstart();

// No registrations, the chip at 65536 with its phase at the clock's present time, counters zeroed.
// The BIOS tick count in memory is left alone (pcmemreset sets it).
void pctimerreset();

// Registers fn at period ticks; false when all slots are in use, fn is null or period is 0.
bool pctimeradd(pctimercallback fn, uint32_t period);
// Removes the first registration of fn; false when there is none.
bool pctimerremove(pctimercallback fn);
// Sets the period of the first registration of fn (its accumulator kept); false when there is none.
bool pctimerchange(pctimercallback fn, uint32_t period);
int pctimercount();  // registrations in use

uint32_t pctimerperiod();  // channel 0's period
// The clock time of the interrupt being serviced (during a callback), else of the last one.
uint64_t pctimerirqtime();

// Runs fn with the chip held: no interrupt is serviced meanwhile, so fn may rewrite what the
// interrupts write (the BIOS tick count) without racing the real-clock thread. Not from a callback.
void pctimerheld(void (*fn)());

// Runs every interrupt due at or before now, in order. The listener and the thread call it; tests
// on the virtual clock need not (pcclockadvance does).
void pctimerrunto(uint64_t now);
