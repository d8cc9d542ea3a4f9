// script: the scene script: ten scenes in order, their per-frame pipelines, the transitions and the
// two module switches.
//
//   runscript();   // after start-up (demo/entry.h); returns when the final picture ends by a key
//
// Every scene but the last is a frame loop: key test, then musicpos against the scene's end
// position, then one frame built and presented. The final scene has only the key test. Between
// scenes the transitions read the next object set, register frametick again and reset framecount,
// and twice switch the module, with no test at all, so a pending key ends every later scene at once
// while every file is still read.
//
// The scene frames are callable on their own (tests set musicpos, musicrow and framecount and look
// at the frames). They need the buffers of demo/assets.h, initlist3d and maketables, and the scene
// script's 320 x 200 render size. With a render size set (demo/rendermode.h) sceneframe draws the
// render run's passes instead (demo/renderscript.h), and each scene's start reads its W x H set
// (demo/renderset.h).
#pragma once
#include <cstdint>

#include "demo/scenerules.h"
#include "music/music.h"

// The module that is playing, from loadmodule to freemodule; null while none is held.
extern modulehandle playingmodule;

extern int32_t timerregistrations;  // frametick registrations made, removed again at shutdown

// Which scene is running: 0 during start-up, 1 .. 10, 11 after the final scene.
extern int32_t demoscene;

// What each scene saw when it began, and how many frames it built (1 .. 10; 0 is unused).
struct scenerecord {
  bool started;
  uint16_t startpos;      // musicpos at the scene's start
  uint16_t startrow;
  float startclock;       // framecount at the scene's start
  uint32_t frames;        // frames built
};
extern scenerecord scenelog[11];

// The name of the module that is playing ("absf.xm", ...), for the messages about it.
extern const char* playingname;

// A scene whose end position its module never reaches: the module played through its order list
// and came round again first. The script says so once on standard error (one line naming the
// module, the position and the scene), adding "press a key to go on" where a key can come, and
// then waits for the key as designed. The recording modes and the bench, where no key comes,
// clear keyexpected and end the run in order when stalledscene is set.
extern int32_t stalledscene;   // 0: none yet in this run
extern bool keyexpected;       // true in the played run

// The scene end positions in their module's order list (scenes 1 .. 9).
constexpr uint16_t sceneend[10] = {0, 4, 8, 12, 13, 18, 3, 5, 12, 16};

void runscript();

// One frame of scene 1 .. 10, presented (scenes 7 and 9 may present none or both pictures); the
// scene frames themselves are demo/scenes.cpp, each drawn by the run of demo/scenepass.h. A frame
// a fast-forward skips advances the show's state as a drawn one does and logs what a later frame
// reads; a drawn frame first draws that log when its scene draws over its previous frame.
void sceneframe(int32_t scene);
// A scene's start: demoscene, the render set and steps of the scene (in the render mode), the log
// of skipped passes (scenelogstart), the scene log's record.
void beginscene(int32_t scene);
// At a scene's start: the log of skipped passes drawn when the scene draws over its previous
// frame (scene 2 over scene 1's last), else dropped.
void scenelogstart(int32_t scene);

// The two module switches and the music check of start-up: a non-zero musicerror prints the
// player's text and ends the run with status 1.
void soundcheck();
void firstmoduleswitch();
void secondmoduleswitch();

// The playing module's steps, shared by start-up, the two switches and shutdown: loadplaying
// loads it with amplification 200 (nothing while the player is in error; its errors end the run
// through soundcheck), startplaying starts it (when one was loaded), dropplaying stops and frees
// it and forgets the handle.
void loadplaying(const char* name);
void startplaying();
void dropplaying();

// Removes the frame clock registrations the script made (timerregistrations of them).
void removeframeclocks();

// Puts the script's own state back to where a run starts: trackframes, flowoffset,
// timerregistrations, demoscene and the scene log. The playing module is released by dropplaying.
void resetscript();
