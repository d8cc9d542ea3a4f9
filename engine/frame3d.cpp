// frame3d: the road of one 3D frame, the same for the demo's scenes, the viewer and the forge.
#include "engine/frame3d.h"

#include "engine/camera.h"
#include "engine/drawfaces.h"
#include "engine/flares.h"
#include "engine/sort.h"
#include "engine/transform.h"

namespace {

// The frame as the track can serve it, 0 .. n - 1 of a track of n frames (its channels hold n + 1
// entries, the last of which no record fills); -1 when slot 0 holds no track.
int trackframe(int frame) {
  const track3d& track = tracktab[0];
  if (numtracks < 1 || track.nentries < 1) return -1;
  const int last = track.nentries >= 2 ? track.nentries - 2 : 0;
  if (frame < 0) return 0;
  return frame < last ? frame : last;
}

}  // namespace

void cameraposition3d(int frame, float& x, float& y, float& z) {
  const int f = trackframe(frame);
  if (f < 0) {
    x = y = z = 0.0f;
    return;
  }
  // Track channels are in file axes (z up): engine position = (ch0, ch2, ch1).
  x = tracktab[0].ch[0][f];
  y = tracktab[0].ch[2][f];
  z = tracktab[0].ch[1][f];
}

void drawframe3d(uint32_t* target, int frame, std::span<const uint8_t> modes,
                 std::span<const texture3d> textures, texture3d glowtex, bool cleartarget, cameraroll roll) {
  clearlist3d();
  const int f = trackframe(frame);
  if (f >= 0) setcamera(0, f, roll);
  float cx, cy, cz;
  cameraposition3d(frame, cx, cy, cz);
  for (int i = 0; i < numobjs; i++) {
    const int mode = modes.empty() ? drawmodetex : modes[i % modes.size()];
    const texture3d tex = textures.empty() ? nullptr : textures[i % textures.size()];
    addobj3d(i, -cx, -cy, -cz, mode, tex);
  }
  for (int j = 0; j < numlights && j < maxlights; j++) {
    lighttab[j].flaretex = glowtex;
    addlight3d(j, -cx, -cy, -cz);
  }
  sortlist3d();
  drawfaces(target, cleartarget);
  drawflares(target);
}
