// hostwatch: the watching mode's side of the SDL window and sound: the keys and the mouse as
// commands, the picture shown with the time bar drawn over it, and a sound device fed from a ring
// whose heard count paces the show.
//
//   hostoptions o;  o.watch = true;  hostopen(o);     // presents hand their pictures to the hook only
//   hostwatchsoundopen();
//   hostwatchcommand c;  while (hostwatchtake(c)) ...  // after hostpumpwatch()
//   hostwatchshow(rgb, width, height, bar);            // the picture, the bar over it, presented
//   audioringwrite(hostwatchring(), stereo, frames);   // the mix; hostwatchheard() counts it off
//
// The bar is drawn into the window only, after the picture's texture: never into a picture the
// show draws, so recordings never hold it. It shows after any key or mouse movement and fades
// 2 s later; a click or a drag on it asks for that place (hostwatchseek with its fraction).
// Sound: 16-bit stereo at hostaudiorate. Without a device (none, or SDL's dummy driver) the ring is
// counted off by the wall clock instead, so the pacing is the same. A pause or a jump fades the
// sound out over 5 ms (240 frames) and the next start fades it in as long.
#pragma once
#include <cstdint>

#include "host/audioring.h"

enum hostwatchkind : uint8_t {
  hostwatchnone = 0,
  hostwatchpause,       // Space, K
  hostwatchstep,        // seconds: Left/Right, J/L (5 s), Down/Up (30 s)
  hostwatchprevscene,   // Page Up
  hostwatchnextscene,   // Page Down
  hostwatchhome,        // Home
  hostwatchend,         // End
  hostwatchscene,       // 1 .. 9, 0: scene 1 .. 10
  hostwatchframe,       // comma / period: frames -1 / +1
  hostwatchmute,        // M
  hostwatchvolume,      // minus / plus: steps -1 / +1
  hostwatchquit,        // Escape, Q, the window closed
  hostwatchseek,        // a click or a drag on the bar: fraction of its length
};

struct hostwatchcommand {
  hostwatchkind kind = hostwatchnone;
  int32_t amount = 0;    // seconds, frames, volume steps or the scene
  double fraction = 0;   // hostwatchseek: 0 .. 1
};

// Takes the next command of the window (hostpumpwatch gathers them; so does every present).
bool hostwatchtake(hostwatchcommand& command);
void hostpumpwatch();

constexpr int32_t hostwatchmarks = 12;

struct hostwatchbar {
  double position = 0;                  // seconds
  double length = 0;                    // seconds: the bar's full width
  const char* title = "";               // the scene's
  int32_t scene = 0;
  int32_t marks = 0;
  double markat[hostwatchmarks] = {};   // seconds: each scene's start
  bool paused = false;
  bool ended = false;                   // the final picture: the bar offers to start again
  int32_t volume = 100;                 // percent
  bool muted = false;
};

// Shows the picture (0x00RRGGBB) in the window with the bar over it while it is visible, and
// presents. rgb may be nullptr: the last picture is shown again (a bar that fades, a pause).
void hostwatchshow(const uint32_t* rgb, int32_t width, int32_t height, const hostwatchbar& bar);
// True while the bar is on the screen (after activity, until it has faded).
bool hostwatchbarvisible();
// Marks activity: the bar shows again (a key the watching run handles itself).
void hostwatchactivity();

// The sound device. Returns false when there is none (the wall clock counts the ring off).
bool hostwatchsoundopen();
void hostwatchsoundclose();
audioring& hostwatchring();
// Fades out (5 ms), stops taking from the ring and waits for that; the heard count then stands.
void hostwatchsoundhold();
// Starts the same fade and returns at once (a seek computes while it fades; its hold waits).
void hostwatchsoundfade();
// Empties the ring and starts counting heard frames from 0 (after a hold).
void hostwatchsoundrestart();
// Takes from the ring again, fading in.
void hostwatchsoundresume();
// Frames heard since the last restart: never more than were taken from the ring.
uint64_t hostwatchheard();
void hostwatchsetvolume(int32_t percent, bool muted);
