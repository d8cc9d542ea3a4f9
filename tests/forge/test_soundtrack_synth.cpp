// Tests of the instrument synthesizer: tuning, seamless loops, envelopes, determinism, refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "forge/music/synth.h"

namespace {

scoreinstrument instrument(const std::string& kind, std::vector<std::pair<std::string, std::string>> params = {}) {
  return scoreinstrument{"test " + kind, kind, std::move(params), 3};
}

xminstrument synth(const scoreinstrument& in, double gain = 1.0) {
  xminstrument out;
  std::string error;
  EXPECT_TRUE(synthinstrument(in, gain, 125, out, error)) << error;
  return out;
}

// The rate note n plays a sample at: C-4 at 8363 Hz, shifted by relative note and finetune.
double playrate(const xmsample& s, int note) {
  return 8363.0 * std::pow(2.0, (note - 49 + s.relativenote + s.finetune / 128.0) / 12.0);
}

// Rising zero crossings over a sample's loop: the sine's cycles in it.
int cyclesinloop(const xmsample& s) {
  int count = 0;
  for (uint32_t i = 0; i < s.looplength; ++i) {
    const int16_t a = s.pcm16[s.loopstart + i];
    const int16_t b = s.pcm16[s.loopstart + (i + 1) % s.looplength];
    if (a < 0 && b >= 0) ++count;
  }
  return count;
}

TEST(synthtone, everyNoteSoundsAtEqualTemperament) {
  const xminstrument sine = synth(instrument("tone", {{"wave", "sine"}}));
  ASSERT_EQ(sine.samples.size(), 4u);
  for (int note : {13, 25, 37, 46, 58, 70, 81, 96}) {  // C-1 .. B-7 through every zone
    const xmsample& s = sine.samples.at(sine.keymap[note - 1]);
    ASSERT_GT(s.looplength, 0u);
    const double heard = cyclesinloop(s) * playrate(s, note) / s.looplength;
    const double wanted = 440.0 * std::pow(2.0, (note - 58) / 12.0);
    EXPECT_NEAR(1200.0 * std::log2(heard / wanted), 0.0, 1.0) << "note " << note;  // within a cent
  }
  EXPECT_NEAR(notefrequency(58), 440.0, 1e-9);
}

TEST(synthtone, everyZoneHasTheSameBrightness) {
  // The mean harmonic number of a loop, from its slope: rms(x') / rms(x) / (2 pi f / rate).
  const xminstrument saw = synth(instrument("tone", {{"wave", "saw"}, {"harmonic", "4"}}));
  std::vector<double> brightness;
  for (const xmsample& s : saw.samples) {
    double slope = 0, level = 0;
    for (uint32_t i = 0; i < s.looplength; ++i) {
      const double a = s.pcm16[s.loopstart + i], b = s.pcm16[s.loopstart + (i + 1) % s.looplength];
      slope += (b - a) * (b - a);
      level += a * a;
    }
    // the loop's pitch at its own rate: 32000 / (playrate at C-4 / 261.63)
    const double f = 32000.0 * notefrequency(49) / playrate(s, 49);
    brightness.push_back(std::sqrt(slope / level) / (2 * 3.14159265358979 * f / 32000.0));
  }
  ASSERT_EQ(brightness.size(), 4u);
  // Zones 0..2; the top zone (octaves 6-7) keeps only the harmonics below 11 kHz, against aliasing.
  for (int zone = 1; zone < 3; ++zone) EXPECT_NEAR(brightness[zone], brightness[0], brightness[0] * 0.05) << zone;
  EXPECT_GT(brightness[0], 1.5);  // more than the fundamental
  EXPECT_LT(brightness[0], 5.0);  // and rolled off near the 4th harmonic
}

TEST(synthtone, loopsCloseWithoutASeam) {
  const std::vector<scoreinstrument> cases = {
      instrument("tone", {{"wave", "saw"}, {"voices", "3"}, {"detune", "2"}}),
      instrument("tone", {{"wave", "square"}, {"pluck", "0.13"}, {"sub", "0.5"}}),
      instrument("tone", {{"wave", "organ"}, {"voices", "2"}, {"loop", "0.31"}}),
      instrument("noise"),
  };
  for (const scoreinstrument& in : cases) {
    const xminstrument out = synth(in);
    for (const xmsample& s : out.samples) {
      ASSERT_EQ(s.looptype, xmloopforward) << s.name;
      ASSERT_LE(s.loopstart + s.looplength, s.pcm16.size()) << s.name;
      // The jump from the loop's last frame back to its first is no bigger than the steps inside it.
      int largest = 0;
      for (uint32_t i = s.loopstart + 1; i < s.loopstart + s.looplength; ++i)
        largest = std::max(largest, std::abs(s.pcm16[i] - s.pcm16[i - 1]));
      const int seam = std::abs(s.pcm16[s.loopstart] - s.pcm16[s.loopstart + s.looplength - 1]);
      EXPECT_LE(seam, largest) << s.name;
      if (in.kind == "tone") {
        EXPECT_EQ(s.pcm16[0], 0) << s.name;  // a note starts without a step
      }
    }
  }
}

TEST(synthtone, envelopeAttacksDecaysAndReleases) {
  const xminstrument out =
      synth(instrument("tone", {{"attack", "0.2"}, {"decay", "0.4"}, {"sustain", "0.5"}, {"release", "0.3"}}));
  const xmenvelope& e = out.volenv;
  ASSERT_GE(e.numpoints, 4);
  EXPECT_EQ(e.flags, xmenvon | xmenvsustain);
  EXPECT_EQ(e.points[0].tick, 0);
  EXPECT_EQ(e.points[0].value, 0);
  EXPECT_EQ(e.points[1].tick, 10);  // 0.2 s at 50 ticks a second
  EXPECT_EQ(e.points[1].value, 64);
  for (int k = 1; k < e.numpoints; ++k) EXPECT_GT(e.points[k].tick, e.points[k - 1].tick);
  EXPECT_EQ(e.points[e.sustain].value, 32);
  EXPECT_EQ(e.points[e.sustain].tick, 30);
  EXPECT_EQ(e.points[e.numpoints - 1].value, 0);
  EXPECT_EQ(e.points[e.numpoints - 1].tick, 45);
  EXPECT_GT(out.fadeout, 0);
}

TEST(synthdrums, oneShotsPlayAtTheirRateOnC4AndEndQuiet) {
  for (const char* kind : {"kick", "snare", "hat", "cymbal"}) {
    const xminstrument out = synth(instrument(kind, {{"vol", "40"}}));
    ASSERT_EQ(out.samples.size(), 1u) << kind;
    const xmsample& s = out.samples[0];
    EXPECT_EQ(s.looptype, xmloopnone) << kind;
    EXPECT_EQ(s.volume, 40) << kind;
    const double rate = playrate(s, 49);
    EXPECT_TRUE(std::fabs(rate / 22050 - 1) < 0.003 || std::fabs(rate / 32000 - 1) < 0.003 ||
                std::fabs(rate / 44100 - 1) < 0.003)
        << kind << " plays at " << rate;
    int peak = 0;
    for (int16_t v : s.pcm16) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GE(peak, 32000) << kind;
    EXPECT_LE(std::abs(s.pcm16.back()), 64) << kind;  // faded out: no click where it stops
  }
}

TEST(synthall, gainScalesAndRunsRepeat) {
  for (const char* kind : {"kick", "tone", "bell", "noise"}) {
    const xminstrument full = synth(instrument(kind)), half = synth(instrument(kind), 0.5);
    const xminstrument again = synth(instrument(kind));
    ASSERT_EQ(full.samples.size(), again.samples.size()) << kind;
    for (size_t k = 0; k < full.samples.size(); ++k) {
      EXPECT_EQ(full.samples[k].pcm16, again.samples[k].pcm16) << kind;
      int a = 0, b = 0;
      for (int16_t v : full.samples[k].pcm16) a = std::max(a, std::abs(int(v)));
      for (int16_t v : half.samples[k].pcm16) b = std::max(b, std::abs(int(v)));
      EXPECT_NEAR(b, a / 2, 2) << kind;
    }
  }
}

TEST(synthall, refusesUnknownKindsParametersAndValues) {
  const struct { scoreinstrument in; const char* message; } cases[] = {
      {instrument("flute"), "line 3: instrument 'test flute': unknown instrument kind 'flute'"},
      {instrument("tone", {{"colour", "red"}}), "line 3: instrument 'test tone': unknown parameter 'colour' for a tone"},
      {instrument("tone", {{"wave", "noise"}}), "line 3: instrument 'test tone': wave=noise is none of"},
      {instrument("kick", {{"decay", "9"}}), "line 3: instrument 'test kick': decay=9 lies outside"},
      {instrument("bell", {{"vol", "x"}}), "line 3: instrument 'test bell': vol=x lies outside"},
  };
  for (const auto& c : cases) {
    xminstrument out;
    std::string error;
    EXPECT_FALSE(synthinstrument(c.in, 1.0, 125, out, error)) << c.message;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

}  // namespace
