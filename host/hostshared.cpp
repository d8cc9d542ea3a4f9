// hostshared: the present count, the fast-forward's skipped pictures and the key test, for both
// hosts; the sound frame of a clock tick.
#include "host/hostshared.h"

#include "host/hostaudio.h"
#include "host/keyboard.h"
#include "pc/clock.h"

hostsharedstate hostshared;

bool hostpicturewanted() {
  if (hostshared.skipbefore == 0 || !pcclockisvirtual()) return true;
  return hostslotstart(hostslotat(pcclocknow()) + 1) >= hostshared.skipbefore;
}

void hostskipbefore(uint64_t until) { hostshared.skipbefore = until; }

void hostonpresent(hostpresenthook hook) { hostshared.hook = hook; }
uint64_t hostpresentcount() { return hostshared.presents; }

void hostreset() {
  hostshared.presents = 0;
  hostshared.presentedsincekeytest = true;
  hostshared.skipbefore = 0;
  hostresetside();
}

bool pckeypending() {
  if (!hostshared.presentedsincekeytest) hostidleslot();
  hostshared.presentedsincekeytest = false;
  hostpumpkeys();
  return hostshared.keypressed.load();
}

void pckeypress() { hostshared.keypressed.store(true); }
void pckeyreset() { hostshared.keypressed.store(false); }

// ceil(ticks x rate / clock rate), without overflow for any run length.
uint64_t hostaudioframeat(uint64_t ticks) {
  const uint64_t whole = ticks / pcclockrate;
  const uint64_t part = ticks % pcclockrate;
  return whole * hostaudiorate + (part * hostaudiorate + pcclockrate - 1) / pcclockrate;
}
