// scenes: every scene's frame, once: its passes and their inputs, in order, with the music tests
// that choose them. The exact run, the render run and a fast-forward's skipped frames all go
// through these (demo/scenepass.h).
#include <cstdint>

#include "demo/keys.h"
#include "demo/scenepass.h"
#include "demo/scenerules.h"
#include "demo/script.h"
#include "engine/store.h"
#include "music/music.h"
#include "pc/memory.h"

namespace {

uint16_t pos() { return static_cast<uint16_t>(musicpos); }
uint16_t row() { return static_cast<uint16_t>(musicrow); }
float clock() { return static_cast<float>(framecount); }

// Scene 1: the smeared picture with its decoration added.
void titleframe(const scenerun& run) {
  runpass(run, smearpass(rendersos4, renderdekor, jitter(run, 20)));
  show(run, renderwork);
}

// Scene 2: the balls drawn over the previous frame; the trails they leave are darkened by a mask
// (none at row 32) and anus added.
void ballframe(const scenerun& run) {
  const int32_t camera = cameraframe(clock(), trackframes);
  const int64_t steps = trailsteps(run);
  const uint16_t p = pos(), r = row();
  runpass(run, objectspass(renderwork, camera, ballmode, rendermetal1, rendercaltex5, rendernogsf, false));
  if (steps > 0) {
    const renderpicture mask = r < 32 ? rendervoxlh : p > 4 && r > 32 ? renderallah : nopicture;
    runpass(run, trailspass(mask, renderanus, steps));
  }
  show(run, renderwork);
}

// Scene 3: the flow through lava2, cross-faded with nogsf32, grimmy added in the first half of a
// pattern.
void flowsceneframe(const scenerun& run) {
  const uint32_t phase = flowphase(run);
  runpass(run, flowpass(phase, rendernogsf32, 90, row() < 32 ? rendergrimmy : nopicture));
  show(run, renderflow);
  flowadvance(run);
}

// Scene 4: quis jittering, paced by the retrace.
void jitterframe(const scenerun& run) {
  runpass(run, smearpass(renderquis, nopicture, jitter(run, 10)));
  show(run, renderwork);
  retrace(run);
}

// Scene 5's word overlays, each test reading the music position afresh.
void loveoverlay(const scenerun& run) {
  enum rowtest : uint8_t { firsthalf, secondhalf, anyrow };
  struct loverow {
    uint16_t pos;
    rowtest rows;
    renderpicture picture;
  };
  static constexpr loverow rows[] = {
      {15, firsthalf, renderlove1}, {15, secondhalf, renderlove2}, {16, anyrow, renderlove3},
      {17, firsthalf, renderlove1}, {17, secondhalf, renderlove2}, {18, anyrow, renderlove3},
  };
  for (const loverow& test : rows) {
    if (pos() != test.pos) continue;
    const uint16_t r = row();
    const bool rowfits = test.rows == anyrow || (test.rows == firsthalf ? r < 32 : r > 32);
    if (rowfits) runpass(run, overlaypass(test.picture, renderwork, 0));
  }
}

// Scene 5: the yo objects at half the clock, cross-faded under nogsf32 and smeared, the words over.
void yoframe(const scenerun& run) {
  // The product is exact in double.
  const int32_t camera = cameraframe(double(clock()) * 0.5, trackframes);
  runpass(run, objectspass(renderrender, camera, drawmodetex, renderblured));
  runpass(run, fadesmearpass(rendernogsf32, renderrender, 160, jitter(run, 20)));
  loveoverlay(run);
  show(run, renderwork);
}

// Scene 6: the glass objects under jen2, which swings in and out.
void strframe(const scenerun& run) {
  runpass(run, objectspass(renderrender, cameraframe(clock(), trackframes), drawmodeglass, renderbah, rendercaltex5,
                           rendernogsf));
  runpass(run, crossfadepass(renderjen2, renderrender, renderwork, swingweight(clock())));
  show(run, renderwork);
}

// Scenes 7 and 9: two reads of the row: nothing is shown at row 16 of a half, both pictures if it
// changes between them.
void flashframe(const scenerun& run) {
  if (row() % 32 < 16) show(run, renderdhcp1);
  if (row() % 32 > 16) show(run, renderdhcp2);
}

// Scene 8: the yoman objects looping with the BIOS tick count, the balle pictures sliding over.
void yomanframe(const scenerun& run) {
  const int32_t camera = loopframe(pcpeek32(pcbiosticks), trackframes);
  runpass(run, objectspass(renderrender, camera, drawmodetex, renderbah, rendercaltex5, rendernogsf));
  const uint16_t p = pos();
  int32_t offset = 0;
  if (balleoffset(p, row(), offset)) {
    const renderpicture picture = p <= 6 ? renderballe : p <= 8 ? renderballe4 : renderballe3f;
    runpass(run, overlaypass(picture, renderrender, offset));
  }
  show(run, renderrender);
}

// Scene 10: the final picture.
void finalframe(const scenerun& run) { show(run, renderjen3); }

// Scene 2 draws over the previous frame (the scene before's last, at its start).
constexpr bool overprevious(int32_t scene) { return scene == 2; }

// Called directly, never through a table of pointers: the page's build waits for the browser
// inside a frame's present, on direct calls only.
void drawsceneframe(int32_t scene, const scenerun& run) {
  switch (scene) {
    case 1: titleframe(run); break;
    case 2: ballframe(run); break;
    case 3: flowsceneframe(run); break;
    case 4: jitterframe(run); break;
    case 5: yoframe(run); break;
    case 6: strframe(run); break;
    case 7:
    case 9: flashframe(run); break;
    case 8: yomanframe(run); break;
    case 10: finalframe(run); break;
    default: break;
  }
}

}  // namespace

void sceneframe(int32_t scene) {
  if (scene < 1 || scene > 10) return;
  const scenerun run = currentrun();
  if (run.drawn) {
    // What a fast-forward skipped is drawn when this frame reads it, else forgotten.
    if (overprevious(scene)) drawlog(run);
    droplog();
  }
  drawsceneframe(scene, run);
}

void scenelogstart(int32_t scene) {
  if (overprevious(scene)) {
    drawlog(currentrun());
  }
  droplog();
}
