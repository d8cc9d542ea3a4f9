// machine: the power-on reset of the whole emulated PC.
#include "host/machine.h"

#include "pc/bios.h"
#include "pc/dpmi.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/timer.h"

void pcreset() {
  // The BIOS first: it sets the video memory size that pcmemreset clears. Memory is cleared with
  // the timer chip held, since a real-clock interrupt may be writing the BIOS tick count.
  pctimerheld([] {
    pcbiosreset();
    pcmemreset();
  });
  pcdosreset();
  pcportsreset();
  pckeyreset();
  hostreset();
}
