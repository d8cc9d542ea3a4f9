// fastforward: the show jumps to a moment of its run on the virtual clock without drawing the
// frames before it.
//
//   pcclockinit(pcclockvirtual);  pcreset();  hostopen(...);
//   fastforwardto(captureframestart(first, fps));   // before rundemo
//   rundemo();                                       // pictures from that moment on are exact
//
// Until then every scene frame still advances the show's state exactly as a drawn one does: the
// clock (its presents and retrace waits), the music, the random sequence (scenes 1, 4 and 5 take
// their jitter), the flow scene's offset, the scene script's counts. Only the drawing is left out,
// and the presents skip their pictures (host/host.h hostskipbefore): display memory is not written
// and the present hook gets nullptr. A frame is drawn when its present lands less than
// fastforwardmargin before the moment, so that the pictures shown from the moment on are the
// played run's even where the show holds a picture over a few refresh slots without presenting
// (a scene's end, the flash scenes' row 16).
// Scene 2 draws over its previous frame, which starts from scene 1's last: the skipped passes into
// the working frame since the last one that covers it are logged (demo/scenepass.h) and drawn in
// order, without presenting, at scene 2's start and before each of its frames that is drawn. A log
// that no drawn frame reads is dropped unseen, so a jump past scene 2 draws none of it. The render
// mode (demo/rendermode.h) logs its passes the same way; its own state follows show time.
// Limits: 65536 logged passes (two a scene 2 frame: over 7 minutes of it); a longer log is drawn
// out as it fills.
#pragma once
#include <cstdint>

// Presents landing this many ticks (one second) or more before the moment skip their pictures.
constexpr uint64_t fastforwardmargin = 1193180;

// Skips the pictures of the frames before tick `moment` (0: none), drawing those whose present
// lands less than `margin` ticks before it. Resets the log.
void fastforwardto(uint64_t moment, uint64_t margin = fastforwardmargin);
