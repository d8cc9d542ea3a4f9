// soundtrack: the forge's three modules ("absf.xm", "absf2.xm", "fight.xm"), compiled from the text
// scores in forge/music/*score.h with instruments synthesized by forge/music/synth.h.
//
//   writesoundtrack("build/data");                  // the forge's build step
//   listentosoundtrack("build/data", "build/listen"); // --listen: WAV + spectrogram per module
//
// Deterministic: the same bytes on every run. Limits: those of the score language (score.h).
#pragma once
#include <string>
#include <vector>

#include "forge/music/score.h"

// Writes the soundtrack's modules into dir. Returns false (after one line on stderr) on failure.
bool writesoundtrack(const std::string& dir);

// Renders each module found in datadir to outdir/<name>.wav through the demo's music adapter on the
// virtual clock, with a spectrogram outdir/<name>.png beside it. Returns false on failure.
bool listentosoundtrack(const std::string& datadir, const std::string& outdir);

// One score of the soundtrack: the module's file name and its text.
struct soundtrackscore {
  const char* file;
  const char* text;
};
extern const std::vector<soundtrackscore> soundtrackscores;

// Parses a score and synthesizes its instruments: a module ready for writexm. False with a message.
bool buildmodule(const soundtrackscore& score, scoremodule& out, std::string& error);
