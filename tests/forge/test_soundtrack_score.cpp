// Tests of the score language: row tokens, pattern entries, chords, panning and the error lines.
#include <gtest/gtest.h>

#include <string>

#include "forge/music/score.h"

namespace {

// A one-channel score around the given statements; the channel "lead" plays instrument "tone".
std::string onechannel(const std::string& body, const std::string& pan = "") {
  return "module t\ninstrument tone tone\ninstrument drum kick note=d3\nchannel lead tone " + pan +
         "\nchannel drum drum\n" + body + "\norder p\n";
}

// Reads pattern 0, the first one declared. Tests of later patterns call xmcell themselves and pass
// the channel count 2.
xmcellrecord cellof(const scoremodule& m, int row, int channel = 0) {
  xmpattern p = m.song.patterns.at(0);
  return xmcell(p, m.song.channels, row, channel);
}

TEST(scorenotes, namesReadAsXmNoteValues) {
  // The value is octave * 12 + semitone + 1, so a4 is 48 + 9 + 1 = 58 and b7 is 84 + 11 + 1 = 96.
  // Zero stands for no note: cb0 would fall below 1, and c8 would be 97, which XM uses for key
  // off.
  const struct { const char* name; int value; } cases[] = {
      {"c4", 49}, {"C4", 49}, {"c#4", 50}, {"db4", 50}, {"bb2", 35}, {"b4", 60}, {"a4", 58},
      {"c0", 1},  {"b7", 96}, {"cb0", 0},  {"c8", 0},   {"h4", 0},   {"c", 0},   {"c4x", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(scorenotevalue(c.name), c.value) << c.name;
}

TEST(scorephrases, tokensBecomeCells) {
  scoremodule m;
  std::string error;
  // The tokens add up to 64 rows: eight single ones, a4 held over rows 8 to 10, the bracket twice
  // over rows 11 to 14, and 49 empty rows from 15.
  ASSERT_TRUE(parsescore(onechannel("phrase a c4 . ^ d4v40 e4:A0F f4u2 g4d3 -:EC4 a4*3 [b4 .]*2 .*49\n"
                                    "pattern p lead=a"),
                         "t", m, error))
      << error;
  // Each cell lists note, instrument, volume, effect and parameter. The volume column carries v40
  // as 0x10 + 40, u2 as 0x92 and d3 as 0x83. After the colon the first hex digit is the effect and
  // the other two its parameter, so EC4 becomes 0x0E and 0xC4.
  const struct { int row; xmcellrecord cell; } cases[] = {
      {0, {49, 1, 0, 0, 0}},
      {1, {0, 0, 0, 0, 0}},
      {2, {xmkeyoff, 0, 0, 0, 0}},
      {3, {51, 1, 0x10 + 40, 0, 0}},
      {4, {53, 1, 0, 0x0A, 0x0F}},
      {5, {54, 1, 0x92, 0, 0}},
      {6, {56, 1, 0x83, 0, 0}},
      {7, {0, 0, 0, 0x0E, 0xC4}},
      {8, {58, 1, 0, 0, 0}},
      {9, {0, 0, 0, 0, 0}},
      {11, {60, 1, 0, 0, 0}},
      {12, {0, 0, 0, 0, 0}},
      {13, {60, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const xmcellrecord got = cellof(m, c.row);
    EXPECT_EQ(got.note, c.cell.note) << "row " << c.row;
    EXPECT_EQ(got.instrument, c.cell.instrument) << "row " << c.row;
    EXPECT_EQ(got.volume, c.cell.volume) << "row " << c.row;
    EXPECT_EQ(got.effect, c.cell.effect) << "row " << c.row;
    EXPECT_EQ(got.param, c.cell.param) << "row " << c.row;
  }
}

TEST(scorepatterns, shortListsRepeatTransposeAndTheOwnNote) {
  scoremodule m;
  std::string error;
  // The lead entry lists four phrases of 16 rows and fills the 64 by itself. The drum entry has a
  // single phrase of 8 rows, which is repeated eight times.
  ASSERT_TRUE(parsescore(onechannel("phrase a c4 .*15\nphrase k x .*7\npattern p lead=a,a+7,a-12,a drum=k"),
                         "t", m, error))
      << error;
  EXPECT_EQ(m.song.channels, 2);
  // c4 is 49, then 49 + 7 = 56, 49 - 12 = 37, and the plain phrase again.
  const int expected[4] = {49, 56, 37, 49};
  for (int bar = 0; bar < 4; ++bar) {
    EXPECT_EQ(cellof(m, bar * 16).note, expected[bar]) << bar;
    EXPECT_EQ(cellof(m, bar * 16 + 1).note, 0) << bar;
  }
  for (int row = 0; row < 64; row += 8) {
    EXPECT_EQ(cellof(m, row, 1).note, 39) << row;  // 'x' plays the instrument's note=d3
    EXPECT_EQ(cellof(m, row, 1).instrument, 2) << row;
  }
}

TEST(scorepatterns, chordVoicesArpeggioAndRhythm) {
  scoremodule m;
  std::string error;
  // The chords last 16 + 16 + 32 = 64 rows, so Am starts at row 0, Fmaj7 at 16 and Csus4 at 32.
  // The rows checked below follow from that.
  ASSERT_TRUE(parsescore(onechannel("chords prog Am*16 Fmaj7*16 Csus4*32\nphrase beat . . x .\n"
                                    "pattern p lead=prog.3@4 drum=prog.arp\n"
                                    "pattern q lead=prog.4 drum=prog.2/beat\n"
                                    "pattern r lead=prog.1~"),
                         "t", m, error))
      << error;
  // voice 3 at octave 4: E-5 over Am (A-4 + 7), C-5 over F, G-4 over Csus4.
  EXPECT_EQ(cellof(m, 0).note, scorenotevalue("e5"));
  EXPECT_EQ(cellof(m, 16).note, scorenotevalue("c5"));
  EXPECT_EQ(cellof(m, 32).note, scorenotevalue("g4"));
  EXPECT_EQ(cellof(m, 1).note, 0);
  // the arpeggio: root with the other two tones on every row of the chord
  EXPECT_EQ(cellof(m, 0, 1).note, scorenotevalue("a3"));
  // The two hex digits are semitones above the root: 3 and 7 for a minor chord, 5 and 7 for the
  // sus4 chord at row 40. Row 5 repeats the parameter without a note, which keeps the arpeggio
  // going without a new strike.
  EXPECT_EQ(cellof(m, 0, 1).param, 0x37);
  EXPECT_EQ(cellof(m, 5, 1).note, 0);
  EXPECT_EQ(cellof(m, 5, 1).param, 0x37);
  EXPECT_EQ(cellof(m, 40, 1).param, 0x57);
  xmpattern q = m.song.patterns.at(1);
  // a triad's fourth voice is its root an octave up; Fmaj7 has its own fourth tone
  EXPECT_EQ(xmcell(q, 2, 0, 0).note, scorenotevalue("a4"));
  // The seventh of Fmaj7 lies 11 semitones above f3, which is e4.
  EXPECT_EQ(xmcell(q, 2, 16, 0).note, scorenotevalue("e4"));
  // the rhythm strikes the chord's second tone on its note rows only
  EXPECT_EQ(xmcell(q, 2, 0, 1).note, 0);
  // The beat phrase has its x on the third of four rows and repeats, so it strikes rows 2 and 18
  // among others. The tone comes from the chord sounding there: c4 over Am, a3 over Fmaj7.
  EXPECT_EQ(xmcell(q, 2, 2, 1).note, scorenotevalue("c4"));
  EXPECT_EQ(xmcell(q, 2, 18, 1).note, scorenotevalue("a3"));
  // legato: the first chord is struck, the others slide there at once and carry no instrument
  xmpattern r = m.song.patterns.at(2);
  EXPECT_EQ(xmcell(r, 2, 0, 0).instrument, 1);
  EXPECT_EQ(xmcell(r, 2, 0, 0).effect, 0);
  EXPECT_EQ(xmcell(r, 2, 16, 0).note, scorenotevalue("f3"));
  EXPECT_EQ(xmcell(r, 2, 16, 0).effect, 0x03);
  EXPECT_EQ(xmcell(r, 2, 16, 0).param, 0xFF);
  EXPECT_EQ(xmcell(r, 2, 16, 0).instrument, 0);
}

TEST(scorepatterns, echoesComeLaterAndQuieter) {
  scoremodule m;
  std::string error;
  // Written out in full because the echo needs a channel with a panning and a level (128 and 32)
  // and an instrument volume of 48. The phrase has 16 rows with notes on 0, 2 and 4, and >3 moves
  // them to 3, 5 and 7.
  ASSERT_TRUE(parsescore("module t\ninstrument tone tone vol=48\nchannel lead tone\nchannel echo tone 128 32\n"
                         "phrase a c4 . d4v40 . e4 .*11\npattern p lead=a echo=a>3\norder p\n",
                         "t", m, error))
      << error;
  // Level 32 of 64 halves the volume: 48 becomes 24, and the explicit v40 becomes 20. The echo
  // channel has to write the volume even where the phrase gives none.
  const struct { int row; uint8_t note, volume; } cases[] = {
      {0, 0, 0},           // the phrase's empty last rows come round to the start
      {3, 49, 0x10 + 24},  // the instrument's volume, at half the level
      {5, 51, 0x10 + 20},  // v40 at half the level
      {7, 53, 0x10 + 24},
      {8, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cellof(m, c.row, 1).note, c.note) << c.row;
    EXPECT_EQ(cellof(m, c.row, 1).volume, c.volume) << c.row;
    EXPECT_EQ(cellof(m, c.row, 1).effect, c.note ? 0x08 : 0) << c.row;  // and its panning
  }
  EXPECT_EQ(cellof(m, 0, 0).note, 49);
  EXPECT_EQ(cellof(m, 0, 0).volume, 0);  // a full-level channel writes no volume
}

TEST(scorepatterns, fromCopiesAndEntriesOverride) {
  scoremodule m;
  std::string error;
  // The copies form a chain. Pattern r takes the lead that q had replaced, d4 (51), and q keeps
  // the drum entry of p, c4 (49), until r silences it with a dash.
  ASSERT_TRUE(parsescore(onechannel("phrase a c4 .*63\nphrase b d4 .*63\npattern p lead=a drum=a\n"
                                    "pattern q from p lead=b\npattern r from q drum=-"),
                         "t", m, error))
      << error;
  xmpattern q = m.song.patterns.at(1), r = m.song.patterns.at(2);
  EXPECT_EQ(xmcell(q, 2, 0, 0).note, 51);
  EXPECT_EQ(xmcell(q, 2, 0, 1).note, 49);
  EXPECT_EQ(xmcell(r, 2, 0, 0).note, 51);
  EXPECT_EQ(xmcell(r, 2, 0, 1).note, 0);
  EXPECT_EQ(m.patternnames.at(2), "r");
}

TEST(scorepatterns, panningGoesWhereTheCellHasRoom) {
  scoremodule m;
  std::string error;
  ASSERT_TRUE(parsescore(onechannel("phrase a c4 d4:A01 e4v30:A01 ^ .*60\npattern p lead=a", "200"), "t", m,
                         error))
      << error;
  EXPECT_EQ(cellof(m, 0).effect, 0x08);  // the free effect column
  EXPECT_EQ(cellof(m, 0).param, 200);
  // The volume column has room for the upper four bits of the panning: 200 >> 4 is 12, so the cell
  // holds 0xCC. The effect column in row 0 kept the full 200.
  EXPECT_EQ(cellof(m, 1).volume, 0xC0 | (200 >> 4));  // else the volume column's panning
  EXPECT_EQ(cellof(m, 1).effect, 0x0A);
  EXPECT_EQ(cellof(m, 2).volume, 0x10 + 30);  // both taken: the sample's own
  EXPECT_EQ(cellof(m, 3).effect, 0);          // a key off sets nothing
}

TEST(scoreerrors, eachFaultNamesItsLine) {
  const struct { const char* body; const char* message; } cases[] = {
      {"wobble 3", "t line 6: unknown statement 'wobble'"},
      {"phrase a q4", "t line 6: 'q4' is no note"},
      {"phrase a c4v65", "t line 6: 'c4v65': volume is 0..64"},
      {"phrase a c4:A0", "t line 6: 'c4:A0': an effect"},
      {"phrase a [c4 .", "t line 6: '[' without ']'"},
      {"phrase a c4 ]", "t line 6: ']' without '['"},
      {"phrase a [ ]*4", "t line 6: phrase 'a' has no rows"},
      {"phrase a c4*65", "t line 6: 'c4*65': a length is 1..64 rows"},
      {"phrase a c4 .*47\npattern p lead=a", "t line 7: 'lead=a' lasts 48 rows, which does not divide 64"},
      {"pattern p lead=nothing", "t line 6: unknown phrase 'nothing'"},
      {"pattern p bass=-", "t line 6: unknown channel 'bass'"},
      {"phrase a c0\npattern p lead=a-1", "t line 7: 'a-1': the transposed note leaves the note range"},
      {"chords c Xm", "t line 6: 'Xm' is no chord"},
      {"chords c Aminor", "t line 6: 'Aminor': unknown chord quality 'minor'"},
      {"phrase a c4\npattern p lead=a\nchannel late tone", "t line 8: channels are declared before the patterns"},
      {"phrase a c4 .*63\npattern p lead=a\nrestart 1", "t line 9: restart lies past the order list"},
      {"channel two nosuch", "t line 6: unknown instrument 'nosuch'"},
  };
  for (const auto& c : cases) {
    scoremodule m;
    std::string error;
    EXPECT_FALSE(parsescore(onechannel(c.body), "t", m, error)) << c.body;
    // rfind with position 0 can match at the start alone, so this tests for a prefix. The table
    // may therefore leave off the end of a message, as it does after 'an effect'.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.body << " gave: " << error;
  }
  scoremodule m;
  std::string error;
  // Parsed without the onechannel frame, because that would supply the module statement whose
  // absence is tested here.
  EXPECT_FALSE(parsescore("speed 6\n", "t", m, error));
  EXPECT_EQ(error, "t line 1: a score begins with 'module NAME'");
  EXPECT_FALSE(parsescore("", "t", m, error));
}

TEST(scorestatements, continuationLinesAndComments) {
  scoremodule m;
  std::string error;
  // The indented lines, one with spaces and one with a tab, continue phrase a: c4 at row 0, d4 at
  // 16, and the bracket puts e4 at 32 and 48, which makes 64 rows.
  ASSERT_TRUE(parsescore("module t   # the name\nspeed 5\ntempo 140\ngain 0.5\ninstrument tone tone wave=sine\n"
                         "channel lead tone\nphrase a c4 .*15   # one bar\n  d4 .*15\n\t[e4 .*15]*2\n"
                         "pattern p lead=a\norder p*3\n",
                         "t", m, error))
      << error;
  EXPECT_EQ(m.song.speed, 5);
  EXPECT_EQ(m.song.tempo, 140);
  EXPECT_DOUBLE_EQ(m.gain, 0.5);
  EXPECT_EQ(m.song.orders.size(), 3u);
  EXPECT_EQ(cellof(m, 16).note, 51);
  // Row 48 is the second round of the bracket, so this also shows that the repeat on a
  // continuation line was expanded.
  EXPECT_EQ(cellof(m, 48).note, 53);
  ASSERT_EQ(m.instruments.size(), 1u);
  // Instrument settings are kept as pairs of name and value text in the order written, so
  // wave=sine is the first pair.
  EXPECT_EQ(m.instruments[0].params.at(0).first, "wave");
  EXPECT_EQ(m.instruments[0].params.at(0).second, "sine");
}

}  // namespace
