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
// Scene 2 draws over its previous frame, which starts from scene 1's last: those skipped frames
// are logged (camera frame and music position; scene 1's jitter) and drawn in order, without
// presenting, before the first scene 2 frame that is drawn. A skipped chain that no drawn frame
// continues is dropped unseen, so a jump past scene 2 draws none of it.
// The render mode (demo/rendermode.h) skips its frames through demo/renderscript.h's
// renderskipframe, which follows its own state (steps of show time) and logs its own chain.
// Limits: 65536 logged frames (over 15 minutes of scene 2); a longer chain is drawn out as it fills.
#pragma once
#include <cstdint>

// Presents landing this many ticks (one second) or more before the moment skip their pictures.
constexpr uint64_t fastforwardmargin = 1193180;

// Skips the pictures of the frames before tick `moment` (0: none), drawing those whose present
// lands less than `margin` ticks before it. Resets the log.
void fastforwardto(uint64_t moment, uint64_t margin = fastforwardmargin);
