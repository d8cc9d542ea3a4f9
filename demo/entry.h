// entry: the whole run of the demo: start-up in its fixed order, the scene script, shutdown.
//
//   return playdemo(options);        // the played show: data folder, clock, window, rundemo
//
//   pcreset();  hostopen(options);   // or by hand: the emulated PC and its window (or offscreen)
//   int status = rundemo();          // reads every file from the current directory
//   rundemo({1920, 1080, false});    // the same, drawn in the render mode at 1920 x 1080
//
// rundemo() returns 0 after a normal end. Fatal conditions end the process through pcexit with
// their own message and status: a missing picture ("COuLDn'T finD ThA FiLeZ\n", 1), a missing raw
// map ("raw file not found\n", 1), the music player's errors (its text, 1), a render size other
// than 320 x 200 in vmode.cfg (one line, 1, while the display is still in text mode; not in the
// render mode, demo/rendermode.h, where vmode.cfg's size does not apply), the render set's errors
// (demo/renderset.h) and the errors of the video, image and engine layers. Nothing is released on those paths; a later
// rundemo in the same process (tests) starts over from the driver's initial state.
//
// Limits: the exact scene script is laid out for a 320 x 200 render size only (the render mode draws
// its own frames at its own size, demo/renderscript.h); the music player, the
// clock and the display must be set up by the caller (real or virtual clock, window or offscreen).
#pragma once
#include <cstdint>

#include "demo/options.h"

// render: the size the show is drawn at (resolved, demo/rendermode.h); 0 x 0 draws it as designed.
int32_t rundemo(const rendersetting& render = {});

// rundemo's two ends, around the scene script: the start-up in its designed order (every buffer,
// table and file of the run, the display, the render mode when asked, then the music started) and
// the shutdown that releases it all. Without music no module is loaded or started: for drawing a
// scene's frames by hand (tests), with the music's position set by the caller.
void demostartup(const rendersetting& render = {}, bool music = true);
void demoshutdown();

// Changes into options.data ("cannot open the data directory DIR" and status 1 when that fails),
// without touching anything else.
int32_t enterdatadir(const demooptions& options);

// The designed run on the real clock: power-on reset of the emulated PC, the window, rundemo,
// the window closed. Returns the exit status. When no key can come (no window and no terminal),
// it ends as a recording does: the final picture is held for options.finalseconds, and a scene
// whose end position the module never reaches ends the show at once with status 1.
int32_t playdemo(const demooptions& options);

// True when the demo plays at this render size (the display's size, halved with doubling): the
// scene script is laid out for 320 x 200 only.
bool playsrendersize(int32_t renderwidth, int32_t renderheight);

// Refuses, with one line and exit status 1, a vmode.cfg whose render size (after doubling) is not
// 320 x 200. A file that cannot be read is left for initvideo to report.
void checkrendersize(const char* configname);

// Puts the driver's own state back to where a run starts: each file's own reset (resetrandom,
// resetassets, resetscript).
void resetdemo();
