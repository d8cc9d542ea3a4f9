// machine: the power-on reset of the whole emulated PC.
#include "pc/machine.h"

#include "pc/bios.h"
#include "pc/dpmi.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/ports.h"

void pcreset() {
  pcbiosreset();  // first: it sets the video memory size that pcmemreset clears
  pcmemreset();
  pcdosreset();
  pcportsreset();
  pckeyreset();
  hostreset();
}
