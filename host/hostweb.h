// hostweb: the host of the web page: the emulated display on the page's canvas, the page's keys,
// the sound handed to the page's AudioWorklet, and presents paced by what has been heard.
//
// The web build runs the show on the virtual clock only, so its frames and its sound are those of a
// recorded run of the native program, byte for byte. The page (web/) drives it with commands; the
// program (app/webmain.cpp) runs the show with a present hook, as a recording does:
//
//   hostwebcommand c = hostwebwaitcommand();          // play from a moment, or a still
//   ... the run's present hook (host/host.h), per present:
//   hostwebdraw(rgb, width, height, moment);          // a still: this picture on the canvas now,
//   hostwebhold();                                    // and the run holds until the next command
//   hostwebsoundstart(musicframeat(from), from);      // play: the sound's first absolute frame
//   hostwebpace(true);                                // from now on presents follow the ear
//   hostwebqueue(rgb, width, height, from, ...);      // a picture kept from before, shown at from
//   audioringwrite(hostwebsound(), stereo, frames);   // the mix of each present's span
//
// Unpaced (the default), nothing is shown and presents wait only for the browser's turns, every
// 40 ms of real time (a fast-forward, or a still on its way).
// Paced, every present's picture is queued with its moment (the clock at the present); the present
// returns at once while the clock is at most hostweblead ticks ahead of the heard position, and
// otherwise goes back to the browser (ASYNCIFY) until it is. At every return from the browser the
// sound written so far goes to the worklet and the canvas shows the newest queued picture whose
// moment has been heard. The heard position is the worklet's count of frames played, moved on by the
// audio context's clock, less its output latency (the page's wall clock while the context is not
// running); it never goes back.
//
// The waits are all on direct calls from main (the hook never waits), which is what ASYNCIFY
// instruments when it ignores indirect calls.
//
// Keys: with ?design the page counts every key but F11 and the modifier keys alone as the key
// (host/keyboard.h); clicks and double-clicks never are. Otherwise (watching) the page's keys are
// its controls and never the key. A pending command from the page ends a wait early, so the
// program can stop the run.
#pragma once
#include <cstdint>

#include "host/audioring.h"

// The clock may run this far ahead of what has been heard (0.2 s): the mix's lead, which covers the
// browser's turns (an animation frame, 17 ms at 60 Hz) and a page slowed down for a moment.
constexpr uint64_t hostweblead = 238636;

// The page asks with these numbers too (the build writes them into its constants.js). The page has
// two commands and everything it does is made of them: a play from a moment (the start, a seek while
// playing, a resume after a still) and a still of a moment (a seek or a frame step while paused).
// Pausing a play is the page's alone: its sound stops being heard, so the paced presents wait and
// the picture of the heard moment stays on the canvas. A moment lands on the frame a recording with
// --from that moment writes first, so the page reckons in those frames (70 a second).
enum hostwebcommandkind : uint8_t { hostwebnone = 0, hostwebplay = 1, hostwebstill = 2 };

struct hostwebcommand {
  hostwebcommandkind kind = hostwebnone;
  double seconds = 0;  // the moment; never negative or NaN (the page makes those 0)
  int32_t width = 0, height = 0;  // the render size; 0 x 0: the exact mode
  int32_t threads = 0;            // threads to draw on, the program's own counted; 0: every core
};

// Takes the page's pending command, if any (a click to start, play again, a changed hash).
bool hostwebtakecommand(hostwebcommand& command);
// Waits in the browser until the page has a command, and takes it.
hostwebcommand hostwebwaitcommand();

// The present (or idle slot) under way returns only once the page has a command (not taken).
void hostwebhold();

// Puts a picture of 0x00RRGGBB pixels on the canvas now; moment (clock ticks) is its show time,
// the page's window.nordlys.position.
void hostwebdraw(const uint32_t* rgb, int32_t width, int32_t height, uint64_t moment);
// Paced: queues a picture to be shown once moment has been heard, as a present's picture is.
void hostwebqueue(const uint32_t* rgb, int32_t width, int32_t height, uint64_t moment, int32_t scene,
                  const char* name);

void hostwebpace(bool paced);

// The ring the program writes the mix into, one stereo frame after the other from the first frame
// given to hostwebsoundstart. Created by hostwebsoundstart.
audioring& hostwebsound();
// Empties the ring and the worklet's queue and starts counting what is heard from absolute frame
// firstframe (at hostaudiorate frames a second of clock time), which is heard at clock time start.
void hostwebsoundstart(uint64_t firstframe, uint64_t start);
// Silences the worklet at once and stops pacing.
void hostwebsoundstop();

// The page's window.nordlys: its state ("playing", "still", "ended"), the scene with its name (the
// name of a static string; paced, it reaches the page with the scene's first picture shown), and
// the show time in seconds.
void hostwebstate(const char* state);
void hostwebscene(int32_t scene, const char* name);
void hostwebtime(double seconds);
// One line of the program's own to show on the page with the end message (a fatal error).
void hostwebmessage(const char* text);
// The page copies its /cache folder (the render sets, demo/rendercache.h) into the browser's
// storage, so that the next visit finds them; it drops there what /cache no longer holds.
void hostwebkeepcache();
