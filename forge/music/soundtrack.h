// soundtrack: the forge's three modules ("absf.xm", "absf2.xm", "fight.xm").
#pragma once
#include <string>

// Writes the soundtrack's modules into dir. Returns false (after one line on stderr) on failure.
bool writesoundtrack(const std::string& dir);

// Renders each module found in datadir to outdir/<name>.wav through the demo's music adapter on the
// virtual clock, with a spectrogram outdir/<name>.png beside it. Returns false on failure.
bool listentosoundtrack(const std::string& datadir, const std::string& outdir);
