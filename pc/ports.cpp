// ports: the VGA DAC behind 3C7h..3C9h and the retrace bit of 3DAh, timed by the clock.
#include "pc/ports.h"

#include "pc/clock.h"

namespace {

std::array<uint8_t, 768> dac{};
uint8_t writeindex = 0;
uint8_t writecomponent = 0;  // 0 red, 1 green, 2 blue
uint8_t readindex = 0;
uint8_t readcomponent = 0;

// Input status register 1: retrace during the first pcretraceticks of each refresh slot; a read
// outside it takes until the next retrace begins, as a polling loop on the real card would.
uint8_t inputstatus1() {
  uint64_t now = pcclocknow();
  uint64_t slot = pcrefreshslot(now);
  if (now - pcrefreshstart(slot) < pcretraceticks) return 0x09;
  pcclockwaituntil(pcrefreshstart(slot + 1));
  return 0x00;
}

}  // namespace

uint8_t inp(uint16_t port) {
  switch (port) {
    case 0x3C8: return writeindex;
    case 0x3C9: {
      uint8_t v = dac[readindex * 3 + readcomponent];
      if (++readcomponent == 3) {
        readcomponent = 0;
        ++readindex;
      }
      return v;
    }
    case 0x3DA: return inputstatus1();
    default: return 0xFF;
  }
}

void outp(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C7:
      readindex = value;
      readcomponent = 0;
      break;
    case 0x3C8:
      writeindex = value;
      writecomponent = 0;
      break;
    case 0x3C9:
      dac[writeindex * 3 + writecomponent] = value & 0x3F;  // the DAC keeps 6 bits
      if (++writecomponent == 3) {
        writecomponent = 0;
        ++writeindex;  // wraps at 256 with the uint8_t
      }
      break;
    default:
      break;
  }
}

const std::array<uint8_t, 768>& pcdac() { return dac; }

void pcportsreset() {
  dac = {};
  writeindex = writecomponent = readindex = readcomponent = 0;
}
