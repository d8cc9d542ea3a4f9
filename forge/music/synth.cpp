// synth: drum one-shots, additive band-limited tones with seamless loops, bells, noise bands.
#include "forge/music/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int zonecount = 4;      // a sample per two octaves
constexpr int tablesize = 4096;   // one cycle of a tone's wave
constexpr int tablemask = tablesize - 1;

// The parameters of one instrument line, read with defaults; a key nobody asked for is an error.
struct params {
  const scoreinstrument* in = nullptr;
  std::vector<bool> used;
  std::string error;

  double number(const char* key, double fallback, double low, double high) {
    for (size_t k = 0; k < in->params.size(); ++k) {
      if (in->params[k].first != key) continue;
      used[k] = true;
      char* end = nullptr;
      const double v = std::strtod(in->params[k].second.c_str(), &end);
      if (*end != '\0' || !(v >= low && v <= high)) {
        if (error.empty())
          error = std::string(key) + "=" + in->params[k].second + " lies outside " + std::to_string(low) +
                  ".." + std::to_string(high);
        return fallback;
      }
      return v;
    }
    return fallback;
  }
  std::string word(const char* key, const char* fallback) {
    for (size_t k = 0; k < in->params.size(); ++k) {
      if (in->params[k].first != key) continue;
      used[k] = true;
      return in->params[k].second;
    }
    return fallback;
  }
  bool finish() {
    for (size_t k = 0; k < used.size() && error.empty(); ++k)
      if (!used[k]) error = "unknown parameter '" + in->params[k].first + "' for a " + in->kind;
    return error.empty();
  }
};

// xorshift32 seeded from the name, so every build makes the same noise.
struct noise {
  uint32_t state;
  explicit noise(const std::string& name) : state(2166136261u) {
    for (char c : name) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
    if (state == 0) state = 1;
  }
  double next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

const std::array<double, tablesize>& sinetable() {
  static const std::array<double, tablesize> table = [] {
    std::array<double, tablesize> t{};
    for (int i = 0; i < tablesize; ++i) t[i] = std::sin(2.0 * pi * i / tablesize);
    return t;
  }();
  return table;
}

// One cycle with the given harmonic amplitudes (index h = harmonic h, 0 unused), built from the
// sine table: harmonic h at table index i is sine[(h * i) mod size], no sin() per term.
std::vector<double> buildcycle(const std::vector<double>& amps) {
  const auto& sine = sinetable();
  std::vector<double> cycle(tablesize, 0.0);
  for (size_t h = 1; h < amps.size(); ++h) {
    if (amps[h] == 0.0) continue;
    const double a = amps[h];
    for (int i = 0; i < tablesize; ++i) cycle[i] += a * sine[(h * i) & tablemask];
  }
  return cycle;
}

// Harmonic amplitudes of a wave shape up to maxhz, shaped by a 4th-order low-pass whose corner is
// at harmonic `corner`. The corner follows the note, so every zone has the same harmonic profile
// and neighbouring notes in different zones sound alike.
std::vector<double> harmonics(const std::string& wave, double f0, double maxhz, double corner) {
  const int count = std::max(1, static_cast<int>(maxhz / f0));
  std::vector<double> amps(count + 1, 0.0);
  for (int h = 1; h <= count; ++h) {
    double a = 0.0;
    if (wave == "saw") a = 1.0 / h;
    else if (wave == "square") a = (h % 2) ? 1.0 / h : 0.0;
    else if (wave == "pulse") a = std::fabs(std::sin(pi * h * 0.25)) / h;  // 25% duty
    else if (wave == "tri") a = (h % 2) ? ((h / 2) % 2 ? -1.0 : 1.0) / (h * h) : 0.0;
    else if (wave == "sine") a = h == 1 ? 1.0 : 0.0;
    else if (wave == "organ") a = (h == 1 || h == 2 || h == 3 || h == 4 || h == 6 || h == 8) ? 1.0 / std::sqrt(h) : 0.0;
    const double ratio = h / corner;
    amps[h] = a / std::sqrt(1.0 + ratio * ratio * ratio * ratio);
  }
  return amps;
}

// Reads cycle at a phase given as cycles x tablesize in 32.32 fixed point, linearly interpolated.
inline double readcycle(const std::vector<double>& cycle, uint64_t phase) {
  const uint32_t index = static_cast<uint32_t>(phase >> 32) & tablemask;
  const double frac = static_cast<double>(static_cast<uint32_t>(phase)) / 4294967296.0;
  return cycle[index] + (cycle[(index + 1) & tablemask] - cycle[index]) * frac;
}

// Scales to gain x full scale and stores as 16-bit.
std::vector<int16_t> topcm(const std::vector<double>& x, double gain) {
  double peak = 1e-9;
  for (double v : x) peak = std::max(peak, std::fabs(v));
  const double scale = 32767.0 * std::min(gain, 1.0) / peak;
  std::vector<int16_t> out(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    out[i] = static_cast<int16_t>(std::lrint(std::clamp(x[i] * scale, -32767.0, 32767.0)));
  return out;
}

// Relative note and finetune that make a sample recorded at rate with its pitch at f play note n at
// notefrequency(n): C-4 plays at 8363 Hz, so the shift is 12 log2(261.63 x rate / (8363 x f)).
void tune(xmsample& s, double rate, double f) {
  const double shift = 12.0 * std::log2(notefrequency(49) * rate / (8363.0 * f));
  const long total = std::lrint(shift * 128.0);  // in 1/128 semitone
  long rel = total >= 0 ? (total + 64) / 128 : -((-total + 63) / 128);
  long fine = total - rel * 128;  // -64..63
  s.relativenote = static_cast<int8_t>(std::clamp(rel, -96L, 96L));
  s.finetune = static_cast<int8_t>(std::clamp(fine, -128L, 127L));
}

// A one-shot at rate: C-4 plays it unchanged.
void tuneoneshot(xmsample& s, double rate) { tune(s, rate, notefrequency(49)); }

void fadeend(std::vector<double>& x, size_t count) {
  count = std::min(count, x.size());
  for (size_t i = 0; i < count; ++i) x[x.size() - 1 - i] *= static_cast<double>(i) / count;
}

// The volume envelope: attack to 64, a curve down to the sustain level, release to 0 after key
// off. ticks = seconds x tickrate. Up to 8 points.
void makeenvelope(xminstrument& out, double tickrate, double attack, double decay, double sustain,
                  double release) {
  xmenvelope& e = out.volenv;
  int n = 0;
  int t = 0;
  const int at = static_cast<int>(std::lrint(attack * tickrate));
  e.points[n++] = {0, static_cast<uint16_t>(at > 0 ? 0 : 64)};
  if (at > 0) e.points[n++] = {static_cast<uint16_t>(t = at), 64};
  const int s = static_cast<int>(std::lrint(sustain * 64.0));
  const int dt = static_cast<int>(std::lrint(decay * tickrate));
  if (dt > 0 && s < 64) {
    for (int k = 1; k <= 4; ++k) {  // roughly exponential: (1 - k/4)^2 of the way above sustain
      const double left = (1.0 - k / 4.0) * (1.0 - k / 4.0);
      const int tick = t + std::max(1, dt * k / 4 - dt * (k - 1) / 4);
      e.points[n++] = {static_cast<uint16_t>(tick), static_cast<uint16_t>(std::lrint(s + (64 - s) * left))};
      t = tick;
    }
  } else if (s < 64) {
    e.points[n - 1].value = static_cast<uint16_t>(s);
  }
  e.sustain = static_cast<uint8_t>(n - 1);
  const int rt = std::max(1, static_cast<int>(std::lrint(release * tickrate)));
  e.points[n++] = {static_cast<uint16_t>(t + rt), 0};
  e.numpoints = static_cast<uint8_t>(n);
  e.flags = xmenvon | xmenvsustain;
  // Fadeout as a backstop after the envelope: volume falls 1/65536 x fadeout a tick.
  out.fadeout = static_cast<uint16_t>(std::clamp(65536.0 / (rt + 4), 64.0, 4095.0));
}

// A one-shot's envelope: full until key off, then a short release.
void oneshotenvelope(xminstrument& out, double tickrate, double release) {
  makeenvelope(out, tickrate, 0.0, 0.0, 1.0, release);
}

bool kick(params& p, xmsample& s) {
  const double rate = 22050;
  const double start = p.number("start", 150, 40, 1000), end = p.number("end", 48, 20, 400);
  const double sweep = p.number("sweep", 0.045, 0.001, 1), decay = p.number("decay", 0.35, 0.02, 3);
  const double click = p.number("click", 0.35, 0, 1), drive = p.number("drive", 1.8, 0.1, 10);
  const size_t count = static_cast<size_t>(rate * decay * 1.6);
  std::vector<double> x(count);
  noise n(p.in->name);
  double phase = 0.0, lp = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double t = i / rate;
    const double f = end + (start - end) * std::exp(-t / sweep);
    phase += 2.0 * pi * f / rate;
    const double body = std::sin(phase) * std::exp(-t / (decay * 0.55));
    lp += 0.5 * (n.next() - lp);
    const double snap = click * lp * std::exp(-t / 0.004);
    x[i] = std::tanh(drive * (body + snap)) / std::tanh(drive);
  }
  fadeend(x, 256);
  s.pcm16 = topcm(x, 1.0);
  tuneoneshot(s, rate);
  return true;
}

bool snare(params& p, xmsample& s) {
  const double rate = 32000;
  const double tone = p.number("tone", 190, 60, 1000), tonedecay = p.number("tonedecay", 0.06, 0.005, 1);
  const double decay = p.number("decay", 0.18, 0.02, 2), mix = p.number("noise", 0.7, 0, 1);
  const double bright = p.number("bright", 0.5, 0, 1);
  const size_t count = static_cast<size_t>(rate * decay * 2.2);
  std::vector<double> x(count);
  noise n(p.in->name);
  double phase = 0.0, lp = 0.0, hp = 0.0;
  const double lpk = 0.25 + 0.65 * bright;  // noise low-pass coefficient
  for (size_t i = 0; i < count; ++i) {
    const double t = i / rate;
    phase += 2.0 * pi * tone * (1.0 + 0.5 * std::exp(-t / 0.01)) / rate;
    const double body = (std::sin(phase) + 0.5 * std::sin(phase * 1.72)) * std::exp(-t / tonedecay);
    lp += lpk * (n.next() - lp);
    hp += 0.08 * (lp - hp);  // the high-passed noise is lp - hp
    const double rattle = (lp - hp) * std::exp(-t / decay);
    x[i] = (1.0 - mix) * body + mix * 1.6 * rattle;
  }
  fadeend(x, 256);
  s.pcm16 = topcm(x, 1.0);
  tuneoneshot(s, rate);
  return true;
}

// Hats and cymbals: high-passed noise with a cluster of detuned square waves for the metal.
void metalnoise(params& p, xmsample& s, double decay, double bright, double metal, double length) {
  const double rate = 44100;
  static constexpr double partials[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  const size_t count = static_cast<size_t>(rate * length);
  std::vector<double> x(count);
  noise n(p.in->name);
  double phases[6] = {};
  double lp = 0.0, hp1 = 0.0, hp2 = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double t = i / rate;
    double sq = 0.0;
    for (int k = 0; k < 6; ++k) {
      phases[k] += partials[k] * 11.0 / rate;  // up where the ear hears shimmer, not a pitch
      sq += (phases[k] - std::floor(phases[k])) < 0.5 ? 1.0 : -1.0;
    }
    const double raw = (1.0 - metal) * n.next() + metal * sq / 6.0;
    lp += (0.35 + 0.6 * bright) * (raw - lp);
    hp1 += 0.3 * (lp - hp1);
    const double h1 = lp - hp1;
    hp2 += 0.3 * (h1 - hp2);
    x[i] = (h1 - hp2) * std::exp(-t / decay) * (1.0 - std::exp(-t / 0.0005));
  }
  fadeend(x, 512);
  s.pcm16 = topcm(x, 1.0);
  tuneoneshot(s, rate);
}

// A looped band of noise: the filters run twice round the ring, so the loop has no seam.
bool noiseband(params& p, xmsample& s) {
  const double rate = 22050;
  const double bright = p.number("bright", 0.5, 0, 1), loop = p.number("loop", 0.8, 0.1, 3);
  const size_t count = static_cast<size_t>(rate * loop);
  std::vector<double> white(count), x(count);
  noise n(p.in->name);
  for (double& w : white) w = n.next();
  double lp = 0.0, hp = 0.0;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < count; ++i) {
      lp += (0.08 + 0.8 * bright) * (white[i] - lp);
      hp += 0.05 * (lp - hp);
      x[i] = lp - hp;
    }
  }
  s.pcm16 = topcm(x, 1.0);
  s.looptype = xmloopforward;
  s.loopstart = 0;
  s.looplength = static_cast<uint32_t>(count);
  tuneoneshot(s, rate);
  return true;
}

// The pitch a zone's sample is made at: C of its upper octave (octave 2z + 1).
double zonefrequency(int zone) { return notefrequency(49 + (2 * zone + 1 - 4) * 12); }

void zonekeymap(xminstrument& out, int low) {
  for (int note = 1; note <= 96; ++note) {
    const int zone = std::max(low, (note - 1) / 24);
    out.keymap[note - 1] = static_cast<uint8_t>(zone - low);
  }
}

bool tone(params& p, xminstrument& out, double tickrate, double gain) {
  const double rate = 32000;
  const std::string wave = p.word("wave", "saw");
  if (wave != "saw" && wave != "square" && wave != "pulse" && wave != "tri" && wave != "sine" && wave != "organ") {
    p.error = "wave=" + wave + " is none of saw, square, pulse, tri, sine, organ";
    return false;
  }
  const int voices = static_cast<int>(p.number("voices", 1, 1, 7));
  const int detune = static_cast<int>(p.number("detune", 1, 0, 8));
  const double corner = p.number("harmonic", 16, 0.5, 256);
  const double pluck = p.number("pluck", 0, 0, 2), pluckcorner = p.number("pluckharmonic", 32, 0.5, 256);
  const double sub = p.number("sub", 0, 0, 1);
  const double attack = p.number("attack", 0.005, 0, 5), decay = p.number("decay", 0.3, 0, 10);
  const double sustain = p.number("sustain", 0.7, 0, 1), release = p.number("release", 0.2, 0.01, 10);
  const double loop = p.number("loop", 0.5, 0.05, 2);
  out.vibratodepth = static_cast<uint8_t>(p.number("vibdepth", 0, 0, 15));
  out.vibratorate = static_cast<uint8_t>(p.number("vibrate", 0, 0, 63));
  out.vibratosweep = out.vibratodepth ? 12 : 0;
  const int low = static_cast<int>(p.number("low", 0, 0, zonecount - 1));
  if (!p.error.empty()) return false;

  for (int zone = low; zone < zonecount; ++zone) {
    const double f0 = zonefrequency(zone);
    // Whole cycles in the loop for every voice: the centre voice has m, the others m +- detune steps.
    int m = std::max(2 * voices * detune + 2, static_cast<int>(std::lrint(loop * f0)));
    if (sub > 0 && (m % 2)) ++m;  // the sub-octave needs m / 2 whole cycles too
    const size_t looplength = static_cast<size_t>(std::lrint(m * rate / f0));
    const double f = m * rate / looplength;  // the loop's exact pitch
    const double maxhz = std::min(11000.0, rate * 0.45);
    const std::vector<double> steady = buildcycle(harmonics(wave, f, maxhz, corner));
    const std::vector<double> bright = pluck > 0 ? buildcycle(harmonics(wave, f, maxhz, pluckcorner)) : steady;
    const size_t attacklength = static_cast<size_t>(pluck * rate);
    // The attack part must end where the loop part begins in phase: start it attacklength samples
    // before a loop boundary, that is at an offset that makes the total a whole number of loops.
    const size_t lead = (looplength - attacklength % looplength) % looplength;
    const size_t total = attacklength + lead + looplength;
    const size_t loopstart = total - looplength;
    std::vector<double> x(total, 0.0);
    for (int v = 0; v < voices; ++v) {
      // voices 0, 1, 2, 3, 4 ... sit at m, m + d, m - d, m + 2d, m - 2d ...
      const int cycles = m + ((v + 1) / 2) * detune * (v % 2 ? 1 : -1);
      // phase step in 32.32 fixed point of table entries: cycles x tablesize / looplength
      const uint64_t step = (static_cast<uint64_t>(cycles) * tablesize << 32) / looplength;
      for (size_t i = 0; i < total; ++i) {
        // exact phase from i, so the loop closes on the same phase however long the sample is
        const size_t within = i % looplength;
        const uint64_t phase = step * within;  // every voice starts at phase 0: the note starts at 0, no click
        const double t = loopstart > 0 ? std::min(1.0, static_cast<double>(i) / loopstart) : 1.0;
        const double s = pluck > 0 ? readcycle(bright, phase) * (1.0 - t) + readcycle(steady, phase) * t
                                   : readcycle(steady, phase);
        x[i] += s / voices;
      }
    }
    if (sub > 0) {
      const auto& sine = sinetable();
      for (size_t i = 0; i < total; ++i) {
        const size_t within = i % looplength;
        x[i] += sub * sine[(static_cast<uint64_t>(m / 2) * tablesize * within / looplength) & tablemask];
      }
    }
    xmsample& s = out.samples.emplace_back();
    s.name = out.name + " " + std::to_string(zone);
    s.pcm16 = topcm(x, gain);
    s.looptype = xmloopforward;
    s.loopstart = static_cast<uint32_t>(loopstart);
    s.looplength = static_cast<uint32_t>(looplength);
    tune(s, rate, f);
  }
  zonekeymap(out, low);
  makeenvelope(out, tickrate, attack, decay, sustain, release);
  return true;
}

// Bells: inharmonic partials, each decaying at its own rate, with a short struck noise.
bool bell(params& p, xminstrument& out, double tickrate, double gain) {
  const double rate = 32000;
  const double decay = p.number("decay", 1.6, 0.1, 4), bright = p.number("bright", 0.5, 0, 1);
  const int low = static_cast<int>(p.number("low", 1, 0, zonecount - 1));
  if (!p.error.empty()) return false;
  static constexpr double ratio[6] = {1.0, 2.0, 2.76, 4.07, 5.43, 6.8};
  static constexpr double level[6] = {1.0, 0.6, 0.45, 0.3, 0.2, 0.12};
  const auto& sine = sinetable();
  for (int zone = low; zone < zonecount; ++zone) {
    const double f0 = zonefrequency(zone);
    const size_t count = static_cast<size_t>(rate * decay * 1.5);
    std::vector<double> x(count, 0.0);
    noise n(p.in->name);
    for (int k = 0; k < 6; ++k) {
      if (f0 * ratio[k] > 11000.0) break;
      const double a = level[k] * (k == 0 ? 1.0 : bright * 1.6);
      const double tau = decay / (1.0 + k * 0.7);
      const double kdecay = std::exp(-1.0 / (rate * tau));
      const uint64_t step = static_cast<uint64_t>(f0 * ratio[k] * tablesize / rate * 4294967296.0);
      uint64_t phase = 0;
      double env = a;
      for (size_t i = 0; i < count; ++i) {
        x[i] += env * sine[(phase >> 32) & tablemask];
        phase += step;
        env *= kdecay;
      }
    }
    for (size_t i = 0; i < std::min<size_t>(count, 320); ++i) x[i] += 0.3 * bright * n.next() * (1.0 - i / 320.0);
    fadeend(x, 2048);
    xmsample& s = out.samples.emplace_back();
    s.name = out.name + " " + std::to_string(zone);
    s.pcm16 = topcm(x, gain);
    tune(s, rate, f0);
  }
  zonekeymap(out, low);
  oneshotenvelope(out, tickrate, 0.4);
  return true;
}

}  // namespace

double notefrequency(int note) { return 261.6255653005986 * std::pow(2.0, (note - 49) / 12.0); }

bool synthinstrument(const scoreinstrument& in, double gain, int tempo, xminstrument& out, std::string& error) {
  out = xminstrument{};
  out.name = in.name;
  params p;
  p.in = &in;
  p.used.assign(in.params.size(), false);
  const double volume = p.number("vol", 64, 0, 64);
  p.word("note", "");
  const double tickrate = tempo * 0.4;  // a tick lasts 2.5 / tempo s
  bool ok = true;
  if (in.kind == "kick" || in.kind == "snare" || in.kind == "hat" || in.kind == "cymbal" || in.kind == "noise") {
    xmsample& s = out.samples.emplace_back();
    s.name = in.name;
    if (in.kind == "kick") ok = kick(p, s);
    else if (in.kind == "snare") ok = snare(p, s);
    else if (in.kind == "hat") {
      const double d = p.number("decay", 0.05, 0.005, 2), b = p.number("bright", 0.8, 0, 1);
      const double metal = p.number("metal", 0.2, 0, 1);
      metalnoise(p, s, d, b, metal, std::min(2.0, d * 5.0));
    } else if (in.kind == "cymbal") {
      const double d = p.number("decay", 1.2, 0.05, 3), b = p.number("bright", 0.7, 0, 1);
      metalnoise(p, s, d, b, 0.5, std::min(4.0, d * 3.0));
    } else {
      ok = noiseband(p, s);
    }
    if (ok && gain < 1.0)
      for (int16_t& v : s.pcm16) v = static_cast<int16_t>(std::lrint(v * gain));
    if (ok && in.kind == "noise") makeenvelope(out, tickrate, 0.0, 0.0, 1.0, 0.3);
    else if (ok) oneshotenvelope(out, tickrate, 0.08);
  } else if (in.kind == "tone") {
    ok = tone(p, out, tickrate, gain);
  } else if (in.kind == "bell") {
    ok = bell(p, out, tickrate, gain);
  } else {
    p.error = "unknown instrument kind '" + in.kind + "'";
    ok = false;
  }
  if (ok) ok = p.finish();
  for (xmsample& s : out.samples) s.volume = static_cast<uint8_t>(std::lrint(volume));
  if (!ok || !p.error.empty()) {
    error = "line " + std::to_string(in.line) + ": instrument '" + in.name + "': " + p.error;
    return false;
  }
  return true;
}
