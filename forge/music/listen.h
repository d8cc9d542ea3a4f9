// listen: plays a module through the demo's music adapter on the virtual clock and keeps what it
// mixed, for the forge's --listen option and for the soundtrack's tests.
//
//   modulerender r; std::string error;
//   if (renderxm("build/data/absf.xm", 600.0, r, error)) writewav("absf.wav", r);
//
// The render selects the virtual clock (restarting it at 0) and the silent output, plays the module
// once through its order list (until the music comes back to its restart position, or maxseconds),
// and records, for every order index, the clock time at which it was first heard. Levels are the
// adapter's meter (peak, clipped values) and the RMS over the whole render.
// Not re-entrant: it drives the process-wide player and clock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct modulerender {
  int32_t rate = 0;
  std::vector<int16_t> stereo;      // left, right
  std::vector<double> orderstart;   // seconds; -1 for an order index never heard
  int32_t peak = 0;                 // largest absolute sample value
  uint64_t clipped = 0;             // sample values at full scale
  double rmsdb = -200.0;            // RMS of both sides over the render, dB below full scale
};

bool renderxm(const std::string& path, double maxseconds, modulerender& out, std::string& error);

// The longest run of frames whose both sides stay within threshold (absolute), in seconds, and
// where it starts.
double longestquiet(const modulerender& r, int16_t threshold, double& startseconds);

// 16-bit stereo PCM WAV (music/wavfile.h). False, without a message, when the file cannot be written.
bool writewav(const std::string& path, const modulerender& r);
