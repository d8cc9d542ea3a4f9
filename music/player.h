// player: the music player the demo talks to: XM modules played by libxmp through the host's sound
// output, the playing position, the error cell, the timer service and the capture of the mix.
//
// The demo's calls, in their order:
//   initsound();                               // once
//   detectsound();                             // SDL device, else the silent output
//   modulehandle m = loadmodule("absf.xm");    // musicerror != 0: printsounderror, exit 0
//   setamplify(200);
//   playmodule(m);                             // musicpos = musicrow = 0, music starts
//   ... musicpos, musicrow ...                 // read by the frame loop
//   stopmodule(); freemodule(m);
//   addtimer(frametick, 23863); ... removetimer(frametick);
//
// Positions: on the first tick of every row musicpos becomes its order index and musicrow its row
// + 1, at the moment that tick's first frame is heard (so a pattern break into row r gives r + 1,
// a jump or the end of the order list, which continues at the restart position, moves musicpos;
// a pattern delay keeps both). With the device the moment is the device's heard count (host/hostaudio.h);
// with the silent output it is the frame's own time: frame n of a playback is heard at
// ceil(t0 x rate / 1193180) + n frames of clock time, t0 being the time of playmodule, and a row is
// published at the first clock advance (or timer interrupt) past its frame. After stopmodule they
// keep their last values. A tick lasts 2.5 / tempo seconds: row k of a steady tempo begins on frame
// floor(k x speed x rate x 2.5 / tempo) of the playback, with no drift at any tempo.
//
// Timer service: addtimer / removetimer are the emulated timer chip's registrations (pc/timer.h):
// 4 slots, of which the playing output holds one (a 1 ms registration that publishes the
// positions), so the demo has three while music plays.
//
// Capture on the virtual clock (capture, bench, the forge's soundtrack render): the silent output
// is selected (the device never is on the virtual clock); time advances as the program advances
// it, the mix follows, and musictake hands out the mixed frames of each span of clock time:
//   pcclockadvanceto(t1); n = musictake(t1, buffer, capacity);   // the frames of [t0, t1)
// Frames are counted in absolute clock time at soundrate() frames a second: the frame a lies at
// a x 1193180 / rate ticks, and musictake(when) returns the frames from where the last take ended
// up to, not including, the first frame at or after `when` (ceil(when x rate / 1193180)), with
// silence where no module played. Runs repeat exactly. The last 65536 frames are kept; a caller
// that does not take in time loses the oldest (none are lost taking once a displayed frame).
//
// Outputs: detectsound opens the SDL device (16-bit stereo, 48 kHz, the buffer the server prefers
// or 1024 frames, mixed ahead into a ring: host/hostaudio.h), which then runs until the next
// detectsound, playing silence while no module plays; or, when there is no device or the clock is
// virtual, the silent output. stopmodule ends the mix at once; on the device what was mixed ahead
// (the ring's lead, 80 ms) still plays out.
// Threads: the positions and the error cell are atomics, written by the timer thread (or the
// advancing one) and read by the main loop; the device's mixer thread mixes under the player's
// lock; the operations run on the main thread.
// Levels: amplification a adds an 8-bit sample value s at channel volume v as s x v x a / 250 to
// the side a channel is panned to (half of it to each side at the centre); libxmp saturates.
// Limits: one module plays at a time; 4 modules loaded at once; XM files only (version 0x0104 or
// later, "Extended Module: "), at most 64 channels to play, files up to 64 MiB.
#pragma once
#include <atomic>
#include <cstdint>

#include "music/musicerror.h"

struct musicmodule;
using modulehandle = musicmodule*;

// The position and error cells.
extern std::atomic<uint16_t> musicpos;   // order index of the pattern being heard
extern std::atomic<uint16_t> musicrow;   // rows of it begun: row index + 1
extern std::atomic<int32_t> musicerror;  // 0 = no error, else one of musicerrorcode


// Starts the player and its timer service afresh: no module, no output selected, no timer
// registrations, the cells at 0, amplification 200. Called again, it stops and frees everything.
void initsound();
void detectsound();
modulehandle loadmodule(const char* name);  // nullptr (and musicerror set) on failure
void setamplify(int32_t amplification);     // 0..500; 200 is the demo's
void playmodule(modulehandle module);
void stopmodule();
void freemodule(modulehandle module);       // stops it first when it is playing
void printsounderror(int32_t code);         // one line on standard output

// For a process that plays the show's modules from their start again and again (the watching
// mode's seeks): on, a freed module's loaded context is kept for a later load of the same bytes, and
// each module's soundtrack is mixed once, ahead (music/premix.h). Off frees what was kept.
void musicrepeats(bool on);

// Timer callbacks at 1193180 / period calls a second; false when no slot is free.
bool addtimer(void (*callback)(), uint32_t period);
bool removetimer(void (*callback)());      // the first registration of callback

// The selected output's frame rate (0 before detectsound).
int32_t soundrate();

// Capture: the mixed frames (left, right) of clock time from the last take up to `when`, at most
// maxframes of them (the rest stay for the next take). Returns the number written.
int32_t musictake(uint64_t when, int16_t* stereo, int32_t maxframes);
// The absolute frame at or after clock time `when`: musictake(when) ends just before it.
uint64_t musicframeat(uint64_t when);

// How often the heard music has come to the end of its order list since playmodule.
int32_t musicloops();

// The loudest heard sample value (absolute) and the number of clipped sample values (at full
// scale) since playmodule, over everything mixed. For level checks of modules.
struct musiclevels {
  int32_t peak;
  uint64_t clipped;
  uint64_t samples;
};
musiclevels musicmeter();
