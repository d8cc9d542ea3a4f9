// fuzz_module: loadmodule on any file through our adapter (our structure check, then libxmp),
// and a module that loads is played for a tenth of a second on the silent output.
//
// The player runs on the virtual clock, so the mix follows the clock this target advances and
// nothing runs on another thread; every input starts with musicerror 0 and no module held.
#include <vector>

#include "music/player.h"
#include "pc/clock.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

std::vector<int16_t> mix(2 * 8192);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzstart();
  pcclockinit(pcclockvirtual);
  initsound();
  detectsound();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzzfile("input.xm", data, size);
  musicerror = musicnoerror;
  fuzzguard([&] {
    modulehandle module = loadmodule(path);
    if (!module) return;
    setamplify(200);
    playmodule(module);
    if (musicerror == musicnoerror) {
      const uint64_t end = pcclocknow() + pcclockrate / 10;
      while (pcclocknow() < end) {
        pcclockadvance(pcclockrate / 100);
        musictake(pcclocknow(), mix.data(), int32_t(mix.size() / 2));
      }
    }
    stopmodule();
    freemodule(module);
  });
  return 0;
}
