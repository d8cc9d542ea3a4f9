// fuzz_vmodecfg: readvmodecfg on any file, then the whole set-up it drives on the emulated PC:
// initvideo (its refusals included), one frame presented, closevideo.
//
// The PC is powered on once, offscreen on the virtual clock; each input starts from the video
// mode variables' initial values, and a refused set-up has put the display back in text mode.
#include <vector>

#include "pc/clock.h"
#include "host/host.h"
#include "host/machine.h"
#include "tests/fuzz/fuzzsupport.h"
#include "video/present.h"
#include "video/video.h"
#include "video/vmode.h"

namespace {

std::vector<uint32_t> frame;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzstart();
  pcclockinit(pcclockvirtual);
  hostopen(hostoptions{.offscreen = true});
  pcreset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzzfile("vmode.cfg", data, size);
  resetvmode();
  readvmodecfg(path);
  resetvmode();
  fuzzguard([&] {
    initvideo(path);
    // A set-up that was accepted serves a frame of its render size.
    frame.assign(size_t(xres) * size_t(yres) + 256, 0x00808080u);
    showframe(frame.data());
    closevideo();
  });
  return 0;
}
