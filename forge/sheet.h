// sheet: looking at the forge's output: the contact sheet and single frames of every track.
//
//   writesheet("docs/contactsheet.png", "build/data");   // every picture with its name, and a
//                                                        // frame of each object set
//   writetrackframes("frames", "build/data");            // start, quarters, middle, end of every track
//
// Both read the data folder through the demo's own readers (readbmp, bmptopic, readobjfile,
// readtjafile, calcnormals) and draw the object sets through the engine's drawframe3d with the
// modes and textures the scene script uses, at 320 x 200. They use the engine store, so they
// reset it before and after. False, after a line on stderr, when a file is missing or unwritable.
#pragma once
#include <string>

bool writesheet(const std::string& pngpath, const std::string& datadir);
bool writetrackframes(const std::string& outdir, const std::string& datadir);

struct objectset;
// Empties the engine store and sets it up as the show reads object set `set`: 320 x 200 and the
// settings of engine/showsetup.h with the set's scale and near plane.
void prepareobjectstore(const objectset& set);
