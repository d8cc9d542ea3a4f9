// synth: the forge's instrument synthesizer, from a score's instrument line to XM samples.
//
//   xminstrument out; std::string error;
//   if (!synthinstrument(score.instruments[k], score.gain, score.song.tempo, out, error)) ...
//
// Kinds and their parameters (seconds unless noted; every kind takes vol=0..64 and note=, the note
// the score's 'x' plays, which the synthesizer itself ignores):
//   kick    start= end= (Hz of the pitch sweep) sweep= decay= click= drive=
//   snare   tone= (Hz) tonedecay= decay= noise= (0..1) bright= (0..1)
//   hat     decay= bright= metal= (0..1)          cymbal  decay= bright=
//   noise   bright= loop=                          a looped noise band, for risers and wind
//   tone    wave=saw|square|pulse|tri|sine|organ voices= detune= (cycles a loop between voices)
//           harmonic= (the low-pass corner, in harmonics of the note) pluck= (s of a brighter
//           start) pluckharmonic= sub= (0..1) attack= decay= sustain= (0..1)
//           release= loop= vibdepth= vibrate= (XM auto-vibrato, 0..15 and 0..63) low= (lowest zone)
//   bell    decay= bright= (0..1) low=
// Drums are one-shots that play at their own rate on C-4. Tone and bell instruments hold a sample
// per two octaves (zone 0 octaves 0-1 up to zone 3 octaves 6-7, notes below `low` use zone `low`),
// tuned through relative note and finetune so that every note sounds at equal temperament
// (A-4 = 440 Hz). Tone samples loop over a whole number of cycles of every voice, so the loop
// has no seam; the shape of the sound over time is in the volume envelope (attack, a decay curve
// to the sustain level, release after key off). Samples are 16-bit with their peak at gain x full
// scale. Deterministic: noise comes from a generator seeded by the instrument's name.
#pragma once
#include <string>

#include "forge/lib/xmwriter.h"
#include "forge/music/score.h"

// Fills out from the instrument's kind and parameters. tempo sets the envelope's tick length
// (2.5 / tempo s). False with a message naming the score line on an unknown kind or parameter.
bool synthinstrument(const scoreinstrument& in, double gain, int tempo, xminstrument& out,
                     std::string& error);

// Equal-tempered frequency of an XM note value (49 = C-4 = 261.63 Hz).
double notefrequency(int note);
