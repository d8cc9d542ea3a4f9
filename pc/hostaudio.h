// hostaudio: the sound outputs under the music player: the SDL2 audio device and the silent output.
//
// One output is open at a time. The SDL device plays 16-bit stereo at hostaudiorate, pulling
// frames through the fill function on SDL's audio thread, in small buffers (hostaudiobuffer frames)
// so that what is mixed is heard within a few milliseconds. The silent output is always there:
// it plays nothing and pulls nothing; its frames count off in time, at the same rate.
//
//   hostaudioformat got;
//   if (!hostaudioopendevice(fill, got)) hostaudioopensilent(got);
//   hostaudiostart();                        // playback begins: frame 0 is heard now
//   ... hostaudioheard(pcclocknow()) ...     // frames that have reached the output so far
//   hostaudiostop();                         // paused; the heard count stays where it was
//   hostaudioclose();
//
// hostaudioheard answers for either output: for the silent one it is (now - start) x rate / 1193180;
// for the device it is estimated from the time of the last fill and the buffer ahead of it (the
// fill's first frame is heard one buffer after the fill ran), never decreasing and never past what
// was filled. The device is never opened on the virtual clock (its time is not the device's), nor
// when hostaudioallowdevice(false) was called or SDL has no audio device.
#pragma once
#include <cstdint>

constexpr int32_t hostaudiorate = 48000;    // frames a second, both outputs
constexpr int32_t hostaudiobuffer = 256;    // device buffer asked for, in frames (5.3 ms)

enum hostaudiokind : uint8_t { hostaudionone = 0, hostaudiodevice = 1, hostaudiosilent = 2 };

struct hostaudioformat {
  hostaudiokind kind = hostaudionone;
  int32_t rate = 0;
  int32_t bufferframes = 0;  // the device's buffer; 0 for the silent output
};

// Called on the audio thread for the next frames: fill stereo[0 .. 2 x frames) (left, right).
using hostaudiofill = void (*)(int16_t* stereo, int32_t frames);

// Opens the SDL device, paused, and closes whatever output was open. False (and nothing open)
// when the device is not allowed, the clock is virtual, or SDL cannot open one.
bool hostaudioopendevice(hostaudiofill fill, hostaudioformat& got);
// Selects the silent output (closing the device if it was open). Always succeeds.
void hostaudioopensilent(hostaudioformat& got);
void hostaudioclose();
hostaudiokind hostaudioselected();

// Playback on and off. start restarts the heard count at 0 (frame 0 is heard from now on).
void hostaudiostart();
void hostaudiostop();

// Frames heard by clock time now since hostaudiostart (frozen while stopped).
uint64_t hostaudioheard(uint64_t now);

// Absolute frame count at clock time ticks: ceil(ticks x rate / 1193180), the first frame whose time
// is at or after it. The silent output's frame n after a start at t0 is absolute frame
// hostaudioframeat(t0) + n.
uint64_t hostaudioframeat(uint64_t ticks);

// Device fills that took longer to mix than their buffer lasts (each one a gap in the sound), since
// the device was opened.
uint64_t hostaudiounderruns();

// false keeps the SDL device closed for good (tests, bench, capture, a no-sound option).
void hostaudioallowdevice(bool allow);
