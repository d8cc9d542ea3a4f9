// listen: the virtual-clock render of a module, its levels, quiet stretches and WAV file.
#include "forge/music/listen.h"

#include <cmath>
#include <cstdio>

#include "music/player.h"
#include "music/wavfile.h"
#include "pc/clock.h"
#include "host/hostaudio.h"

// Plays a module in fixed steps of virtual time and collects the mixed samples, order times and
// levels in a modulerender, which longestquiet and writewav then read. The clock and the silent
// output are chosen before the sound setup, and the module is loaded only after it. Both early
// failures leave out empty, and the second also frees the module.
bool renderxm(const std::string& path, double maxseconds, modulerender& out, std::string& error) {
  out = modulerender{};
  pcclockinit(pcclockvirtual);
  hostaudioallowdevice(false);
  initsound();
  detectsound();
  modulehandle module = loadmodule(path.c_str());
  if (!module || musicerror != 0) {
    error = path + ": the player refuses it (music error " + std::to_string(musicerror.load()) + ")";
    return false;
  }
  setamplify(200);
  playmodule(module);
  if (musicerror != 0) {
    freemodule(module);
    error = path + ": does not play (music error " + std::to_string(musicerror.load()) + ")";
    return false;
  }
  out.rate = soundrate();
  // 10 ms steps: well inside a row (120 ms at tempo 125) and the adapter's ring.
  constexpr uint64_t step = pcclockrate / 100;
  const uint64_t start = pcclocknow();
  const uint64_t end = start + static_cast<uint64_t>(maxseconds * pcclockrate);
  static int16_t chunk[2 * 4096];
  // Time moves before each take, so a maxseconds shorter than one step records nothing.
  for (uint64_t t = start + step; t <= end && musicloops() == 0; t += step) {
    pcclockadvanceto(t);
    // Drains all that is ready at t before the clock moves on. n counts frames, hence 2 * n
    // values.
    int32_t n;
    while ((n = musictake(t, chunk, 4096)) > 0) out.stereo.insert(out.stereo.end(), chunk, chunk + 2 * n);
    const uint16_t pos = musicpos.load();
    // No time is noted while the row reads 0, or once the music has looped.
    if (musicrow.load() == 0 || musicloops() != 0) continue;
    // A jump from order 2 to order 5 leaves 3 and 4 at -1.
    if (out.orderstart.size() <= pos) out.orderstart.resize(pos + 1, -1.0);
    if (out.orderstart[pos] < 0) out.orderstart[pos] = static_cast<double>(t - start) / pcclockrate;
  }
  const musiclevels levels = musicmeter();
  stopmodule();
  freemodule(module);
  out.peak = levels.peak;
  out.clipped = levels.clipped;
  double sum = 0.0;
  for (int16_t v : out.stereo) sum += static_cast<double>(v) * v;
  // Silence keeps the default level, as the logarithm of 0 is not finite. A constant 16384 gives
  // about -6 dB.
  if (!out.stereo.empty() && sum > 0.0)
    out.rmsdb = 10.0 * std::log10(sum / out.stereo.size() / (32768.0 * 32768.0));
  return true;
}

double longestquiet(const modulerender& r, int16_t threshold, double& startseconds) {
  size_t best = 0, bestat = 0, run = 0;
  const size_t frames = r.stereo.size() / 2;
  for (size_t f = 0; f < frames; ++f) {
    const bool quiet = std::abs(r.stereo[2 * f]) <= threshold && std::abs(r.stereo[2 * f + 1]) <= threshold;
    run = quiet ? run + 1 : 0;
    // The strict comparison keeps the earliest of equally long runs.
    if (run > best) {
      best = run;
      // A run of 3 ending at frame 9 starts at 10 - 3 = 7.
      bestat = f + 1 - run;
    }
  }
  startseconds = r.rate ? static_cast<double>(bestat) / r.rate : 0.0;
  return r.rate ? static_cast<double>(best) / r.rate : 0.0;
}

bool writewav(const std::string& path, const modulerender& r) {
  // The caller says what failed: the writer stays quiet.
  wavwriter wav;
  if (!wavopen(wav, path, r.rate, nullptr)) return false;
  wavwrite(wav, r.stereo.data(), int32_t(r.stereo.size() / 2));
  return wavclose(wav);
}
