// clock: the time base of the emulated PC, counted in ticks of the 1193180 Hz timer clock.
//
// Two kinds: the real one follows the host's monotonic clock; the virtual one stands still until
// the program advances it (capture, bench and tests), so a run is the same every time.
// Everything that follows time (display refresh and retrace, timer chip, BIOS tick count, audio on
// the virtual clock) reads pcclocknow() or is told of advances through pcclockonadvance().
#pragma once
#include <cstdint>

constexpr uint32_t pcclockrate = 1193180;     // timer clock ticks per second
constexpr uint32_t pcrefreshrate = 70;        // emulated display refreshes per second

enum pcclockkind : uint8_t { pcclockreal = 0, pcclockvirtual = 1 };

// Selects the kind and restarts the clock at 0. The default before any call is the real clock.
void pcclockinit(pcclockkind kind);
bool pcclockisvirtual();

// Ticks since pcclockinit. Thread-safe (the timer and audio threads read it too).
uint64_t pcclocknow();

// Virtual clock only: moves time forward to now + ticks, calling every listener with the new time
// (listeners run the timer interrupts due up to then, in order). Ignored on the real clock.
void pcclockadvance(uint64_t ticks);
void pcclockadvanceto(uint64_t when);

// Listeners of the virtual clock, called on the advancing thread after time has moved. At most 8;
// registering a listener twice keeps one registration. pcclockinit keeps the listeners.
using pcclocklistener = void (*)(uint64_t now);
void pcclockonadvance(pcclocklistener fn);
void pcclockremovelistener(pcclocklistener fn);

// Waits until the clock reads `when`: sleeps on the real clock, advances the virtual one (calling
// its listeners). Returns at once when that time has passed.
void pcclockwaituntil(uint64_t when);
// Called before a real-clock wait sleeps (the host rests its worker threads: nothing to draw until
// then). nullptr: none.
using pcclockwaithook = void (*)();
void pcclockonwait(pcclockwaithook hook);

// Seconds since local midnight when the clock started (the BIOS tick count starts from it).
// The virtual clock starts at midnight (0), so its runs repeat exactly.
double pcclockmidnightseconds();

// Refresh slots of the emulated display: slot k spans [k, k+1) / 70 s.
uint64_t pcrefreshslot(uint64_t ticks);
uint64_t pcrefreshstart(uint64_t slot);
