// soundtrack: placeholder until the composed modules land; writes nothing.
#include "forge/music/soundtrack.h"

bool writesoundtrack(const std::string&) { return true; }
bool listentosoundtrack(const std::string&, const std::string&) { return true; }
