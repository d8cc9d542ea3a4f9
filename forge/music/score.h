// score: the soundtrack's text score language, parsed into an XM module's patterns and orders.
//
// A score is read line by line; '#' starts a comment, and a line that begins with a space or a tab
// continues the statement above it. Statements, in the order a score uses them:
//   module absf                      the module's name (written to "absf.xm")
//   speed 6 / tempo 125 / restart 13 ticks a row, beats a minute, order index the song loops to
//   gain 0.9                         scales every instrument of the module (loudness across modules)
//   instrument pad tone wave=saw ... an instrument: name, kind, parameters for the synthesizer
//   channel echo bell 176 24         a channel: name, its instrument, panning 0..255 and a level
//                                    0..64 that scales its notes' volumes, written or the
//                                    instrument's vol= (both optional)
//   chords home Am*16 F*16 C*16 G*16 a progression: chord symbols with their length in rows
//   phrase beat x . . . x . . .      a phrase: one token a row
//   pattern drive [from title] kick=beat bass=walk,walk+5 pad1=home.1@4
//   order title title2 drive*2       the order list, by pattern name (*N repeats)
// Phrase tokens: '.' empty row, '^' key off, 'x' the instrument's own note, a note name (c4, f#3,
// bb2), '-' no note; a note may carry v40 (volume 0..64), u2 / d2 (fine volume slide up / down in
// the volume column), :A0F (effect letter or digit, two hex digits) and *4 (the token fills 4
// rows). '[' ... ']*N' repeats a group; the brackets may touch their tokens ("[x . x]*2").
// Chord symbols: root (A..G, # or b), quality (m, 7, m7, maj7, sus2, sus4, dim, add9, m9, madd9,
// 5) and *rows (16 when left out).
// Pattern entries name a channel and a comma list of phrases (+N / -N transposes, >N delays by N
// rows, the item's last N rows coming round to its start, for echoes) or chord voices
// (prog.2 is the progression's second chord tone, prog.arp its root with an arpeggio of the other
// two tones on every row; @O sets the root's octave, 3 by default; prog.2/beat strikes the voice
// on the note rows of the phrase beat instead of once a chord; prog.1~ glides from chord to chord
// with a tone portamento instead of striking each anew). A list shorter than the pattern
// repeats to fill it and must divide its 64 rows. A pattern "from" another starts as a copy of it.
// Every note of a channel carries its instrument, except a tone portamento (3xx), which slides the
// sounding note; a channel with a panning sets it on each note (effect 8xx when the effect is
// free, else the volume column's panning). A score with a fault is refused whole, with its line.
// Limits: 32 channels, 64 rows a pattern, 128 instruments, 256 patterns and orders.
#pragma once
#include <string>
#include <vector>

#include "forge/lib/xmwriter.h"

// An instrument as the score declares it; the synthesizer reads kind and parameters.
struct scoreinstrument {
  std::string name;
  std::string kind;
  std::vector<std::pair<std::string, std::string>> params;  // key=value, in the score's order
  int line = 0;                                             // for messages
};

// A parsed module: everything but the instruments' sound, which song.instruments lacks until
// the synthesizer fills it from instruments (same order, instrument k is number k + 1).
struct scoremodule {
  xmmodule song;
  double gain = 1.0;
  std::vector<scoreinstrument> instruments;
  std::vector<std::string> channelnames;
  std::vector<std::string> patternnames;  // index = pattern number
};

constexpr int scorerows = 64;
constexpr int scoremaxchannels = 32;

// Parses one module's score. False with a message "<where> line N: <what>" in error.
bool parsescore(const std::string& text, const std::string& where, scoremodule& out,
                std::string& error);

// The note value of a name like "c4", "f#3", "bb2" (1..96), or 0 when it is no note name.
int scorenotevalue(const std::string& name);
