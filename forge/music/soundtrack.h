// soundtrack: the forge's three modules ("absf.xm", "absf2.xm", "fight.xm").
#pragma once
#include <string>

// Writes the soundtrack's modules into dir. Returns false (after one line on stderr) on failure.
bool writesoundtrack(const std::string& dir);
