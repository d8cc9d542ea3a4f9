// hostwebaudio: the page's build of host/hostaudio.h (host/hostshared.h): the silent output
// alone, on the virtual clock.
#include "host/hostaudio.h"

#include "pc/clock.h"

// The sound outputs under the music player: only the silent one. The page's sound is the mix the
// program takes from the player on the virtual clock, as a recording takes it.
namespace {
hostaudiokind selected = hostaudionone;
bool running = false;
uint64_t starttime = 0;
uint64_t heardcount = 0;
}  // namespace

bool hostaudioopendevice(hostaudiofill, hostaudioformat& got) {
  hostaudioclose();
  got = hostaudioformat{};
  return false;
}

void hostaudioopensilent(hostaudioformat& got) {
  hostaudioclose();
  selected = hostaudiosilent;
  got = {hostaudiosilent, hostaudiorate, 0};
}

void hostaudioclose() {
  selected = hostaudionone;
  running = false;
  heardcount = 0;
}

hostaudiokind hostaudioselected() { return selected; }

void hostaudiostart() {
  running = true;
  starttime = pcclocknow();
  heardcount = 0;
}

void hostaudiostop() { running = false; }

uint64_t hostaudioheard(uint64_t now) {
  if (running && now > starttime) heardcount = hostaudioframeat(now) - hostaudioframeat(starttime);
  return heardcount;
}

uint64_t hostaudiounderruns() { return 0; }
void hostaudioallowdevice(bool) {}
