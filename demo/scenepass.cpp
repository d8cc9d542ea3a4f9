// scenepass: a scene pass handed to the run it belongs to, and the fast-forward's log of the
// skipped passes a later frame reads.
#include "demo/scenepass.h"

#include <array>
#include <cstring>

#include "demo/assets.h"
#include "demo/keys.h"
#include "demo/rendermode.h"
#include "demo/exactpasses.h"
#include "demo/renderscript.h"
#include "demo/scenerules.h"
#include "host/host.h"
#include "video/present.h"
#include "video/vga.h"
#include "video/vmode.h"

namespace {

// The skipped passes into the working frame since the last one that covers it, in order.
constexpr size_t maxlogged = 65536;
struct passlog {
  size_t count = 0;
  std::array<scenepass, maxlogged> passes;
  // A kept working frame that the passes are drawn over (demo/workframes.h), else null.
  const uint32_t* base = nullptr;
};
passlog skipped;

void drawpass(const scenerun& run, const scenepass& pass) {
  if (run.render) {
    renderpass(run, pass);
  } else {
    exactpass(pass);
  }
}

}  // namespace

scenerun currentrun() { return {renderactive(), hostpicturewanted(), xres, yres}; }

bool passcovers(const scenepass& pass) {
  switch (pass.kind) {
    case smearkind:
    case fadesmearkind:
    case flowkind:
    case crossfadekind: return true;
    case objectskind: return pass.clear;
    default: return false;
  }
}

void runpass(const scenerun& run, const scenepass& pass) {
  if (run.drawn) {
    drawpass(run, pass);
  } else {
    logpass(run, pass);
  }
}

uint32_t* runpicture(const scenerun& run, renderpicture which) {
  if (which == nopicture) return nullptr;
  return run.render ? renderpic(which) : exactpicture(which);
}

void show(const scenerun& run, renderpicture which) { showframe(runpicture(run, which)); }

void retrace(const scenerun& run) {
  if (!run.render) waitretrace();
}

int32_t jitter(const scenerun& run, int32_t modulus) {
  return run.render ? renderjitter(modulus) : nextrandom() % modulus;
}

int64_t trailsteps(const scenerun& run) { return run.render ? rendertrailsteps() : 1; }

uint32_t flowphase(const scenerun& run) { return run.render ? renderflowphase() : uint32_t(flowoffset); }

void flowadvance(const scenerun& run) {
  if (!run.render) flowoffset = static_cast<int32_t>(static_cast<uint32_t>(flowoffset) + 5u);
}

void logpass(const scenerun& run, const scenepass& pass) {
  // Only the working frame carries into later frames; the others are drawn anew by each frame.
  if (pass.target != renderwork) return;
  if (passcovers(pass)) {
    skipped.count = 0;
    skipped.base = nullptr;
  }
  if (skipped.count == maxlogged) drawlog(run);
  skipped.passes[skipped.count++] = pass;
}

void drawlog(const scenerun& run) {
  if (skipped.base) {
    uint32_t* work = runpicture(run, renderwork);
    std::memcpy(work, skipped.base, size_t(run.width) * size_t(run.height) * 4);
    skipped.base = nullptr;
  }
  for (size_t i = 0; i < skipped.count; i++) drawpass(run, skipped.passes[i]);
  skipped.count = 0;
}

void droplog() {
  skipped.count = 0;
  skipped.base = nullptr;
}

bool logempty() { return skipped.count == 0 && !skipped.base; }

void logbase(const uint32_t* work) {
  skipped.count = 0;
  skipped.base = work;
}
