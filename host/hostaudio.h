// hostaudio: the sound outputs under the music player: the SDL2 audio device and the silent output.
//
// One output is open at a time. The SDL device plays 16-bit stereo at hostaudiorate. Its frames
// are mixed ahead: a mixer thread of this module calls the fill function for blocks of frames and
// keeps them in a ring (host/audioring.h) a fixed lead ahead of the device, and the device callback
// only copies out of the ring, so a slow mix or a busy machine costs lead, not sound. When the ring
// runs dry (a fault: the mixer was held up longer than the lead) the device plays silence and the
// underrun count goes up. The silent output is always there: it plays nothing and pulls nothing;
// its frames count off in time, at the same rate.
//
//   hostaudioformat got;
//   if (!hostaudioopendevice(fill, got)) hostaudioopensilent(got);
//   hostaudiostart();                        // the lead is mixed, then playback begins
//   ... hostaudioheard(pcclocknow()) ...     // frames heard so far
//   hostaudiostop();                         // paused, mixer stopped; the heard count stays
//   hostaudioclose();
//
// hostaudioheard answers for either output: for the silent one it is (now - start) x rate / 1193180.
// For the device it is the frame being heard now: the first frame the last device callback took
// from the ring, moved on by the time since that callback at the device's rate, less the device's
// latency (what was handed in a callback is heard that long after it). The ring's own latency
// needs no term: the count is of frames the device has taken out of it. SDL2 reports no latency,
// only the buffer it took; its callback fills the buffer that plays after the one being heard, so
// the latency is a buffer. Where the driver is PulseAudio's, the server is asked for an end-to-end
// latency (PULSE_LATENCY_MSEC, 60 ms unless set) so that SDL's audio thread and the server's own
// may be late without a gap, and SDL calls back when a buffer fits in it: the server then still
// holds that latency less a buffer (38.7 ms), which is the estimate; the sink's own latency (4 to
// 14 ms as the server reports it for a null sink at 60 ms) is not known to SDL and not counted. The count never decreases and never
// passes what was handed to the device. The device is never opened on the virtual clock (its time
// is not the device's), nor when hostaudioallowdevice(false) was called or SDL has no audio device.
#pragma once
#include <cstdint>

constexpr int32_t hostaudiorate = 48000;    // frames a second, both outputs (and the page's sound)
constexpr int32_t hostaudiobuffer = 1024;   // device buffer asked for, in frames (21 ms), unless
                                            // the sound server prefers another
constexpr int32_t hostaudiolead = 3840;     // frames mixed ahead of the device (80 ms), at least
                                            // two device buffers

enum hostaudiokind : uint8_t { hostaudionone = 0, hostaudiodevice = 1, hostaudiosilent = 2 };

struct hostaudioformat {
  hostaudiokind kind = hostaudionone;
  int32_t rate = 0;
  int32_t bufferframes = 0;  // the device's buffer; 0 for the silent output
};

// Called on the mixer thread (and on the thread of hostaudiostart, for the first lead) for the
// next frames of the stream: fill stereo[0 .. 2 x frames) (left, right).
using hostaudiofill = void (*)(int16_t* stereo, int32_t frames);

// Opens the SDL device, paused, and closes whatever output was open. False (and nothing open)
// when the device is not allowed, the clock is virtual, or SDL cannot open one.
bool hostaudioopendevice(hostaudiofill fill, hostaudioformat& got);
// Selects the silent output (closing the device if it was open). Always succeeds.
void hostaudioopensilent(hostaudioformat& got);
void hostaudioclose();
hostaudiokind hostaudioselected();

// Playback on and off. start restarts the heard count at 0, mixes the lead and lets the device
// play: frame 0 is the first the fill gives after this call.
void hostaudiostart();
void hostaudiostop();

// Frames heard by clock time now since hostaudiostart (frozen while stopped).
uint64_t hostaudioheard(uint64_t now);

// Absolute frame count at clock time ticks: ceil(ticks x rate / 1193180), the first frame whose time
// is at or after it. The silent output's frame n after a start at t0 is absolute frame
// hostaudioframeat(t0) + n.
uint64_t hostaudioframeat(uint64_t ticks);

// Device callbacks that found the ring short while it played (each one a gap in the sound), since
// the device was opened.
uint64_t hostaudiounderruns();

// What the device path did since hostaudioresetstats (over every device opened since, the open
// one included), for the statistics at the end of a show.
struct hostaudiostats {
  bool device = false;          // an SDL device was open
  int32_t bufferframes = 0;     // the device's buffer
  int32_t leadframes = 0;       // the lead the mixer keeps
  int32_t lowestlead = 0;       // the least found in the ring by a device callback
  int32_t latencyframes = 0;    // the device latency the heard count allows for
  uint64_t underruns = 0;
  uint64_t silentframes = 0;    // frames of silence the underruns played
  uint64_t callbacks = 0;
  uint64_t longestcallbacks = 0; // of the device whose latency is given
  const char* driver = "none";  // SDL's audio driver of that device ("pulseaudio", "pipewire", ...)
};
hostaudiostats hostaudiogetstats();
void hostaudioresetstats();

// false keeps the SDL device closed for good (tests, bench, capture, a no-sound option).
void hostaudioallowdevice(bool allow);
