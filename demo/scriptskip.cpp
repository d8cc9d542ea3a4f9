// scriptskip: the scene frames a fast-forward skips (demo/fastforward.h), each advancing the show as
// a drawn one does, and the log of the scene 2 chain drawn out when a later frame needs it.
#include <array>

#include "demo/assets.h"
#include "demo/keys.h"
#include "demo/rendermode.h"
#include "demo/renderscript.h"
#include "demo/script.h"
#include "demo/scenerules.h"
#include "host/host.h"
#include "video/present.h"
#include "video/vga.h"

namespace {

struct ballinput {
  int32_t camera;
  uint16_t pos, row;
};

constexpr size_t maxlogged = 65536;

// The skipped frames that workbuffer's next drawn scene 2 frame builds on.
struct chainlog {
  bool titlelogged = false;   // scene 1's last skipped frame, with its jitter
  int32_t titlejitter = 0;
  size_t count = 0;
  std::array<ballinput, maxlogged> balls;
};

chainlog chain;

// Draws the logged frames into workbuffer, in the order they were skipped, and empties the log.
void drawchain() {
  if (chain.titlelogged) titlepicture(chain.titlejitter);
  for (size_t i = 0; i < chain.count; i++) {
    ballpicture(chain.balls[i].camera, chain.balls[i].pos, chain.balls[i].row);
  }
  chain.titlelogged = false;
  chain.count = 0;
}

uint16_t pos() { return static_cast<uint16_t>(musicpos); }
uint16_t row() { return static_cast<uint16_t>(musicrow); }

}  // namespace

void resetskippedframes() {
  chain.titlelogged = false;
  chain.count = 0;
}

bool skipsceneframe(int32_t scene) {
  if (renderactive()) {
    if (!hostpicturewanted()) return renderskipframe(scene);
    renderdrawnframe(scene);
    return false;
  }
  if (hostpicturewanted()) {
    if (scene == 2) drawchain();
    chain.titlelogged = false;
    chain.count = 0;
    return false;
  }
  // Every other scene draws its frame from scratch: the chain ends unseen.
  if (scene != 1 && scene != 2) chain.titlelogged = false, chain.count = 0;
  switch (scene) {
    case 1:
      chain.titlelogged = true;
      chain.count = 0;
      chain.titlejitter = nextrandom() % 20;
      showframe(workbuffer);
      break;
    case 2:
      if (chain.count == maxlogged) drawchain();
      chain.balls[chain.count++] = {cameraframe(static_cast<float>(framecount), trackframes), pos(), row()};
      showframe(workbuffer);
      break;
    case 3:
      flowoffset = static_cast<int32_t>(static_cast<uint32_t>(flowoffset) + 5u);
      showframe(flowframe);
      break;
    case 4:
      nextrandom();
      showframe(workbuffer);
      waitretrace();
      break;
    case 5:
      nextrandom();
      showframe(workbuffer);
      break;
    case 6: showframe(workbuffer); break;
    case 8: showframe(renderbuffer); break;
    default:
      // The flash scenes and the final picture only show pictures: their own frame skips them.
      return false;
  }
  return true;
}
