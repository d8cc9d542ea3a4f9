// trackfile: the camera track readers: "TJA-File." tracks and the older signature-less format.
//
// readtjafile(name) reads a track into slot numtracks of tracktab, increments numtracks and
// returns the frame count n of its header. Every channel gets n + 1 entries; records past entry n
// are not stored and a final record shorter than 28 bytes is ignored. Channels stay in file axes
// (up = z); 0 .. 5 are times loadscale, 6 (roll in degrees) as read.
// Limits: 5 track slots per scene. Errors end the program.
#pragma once
#include <cstdint>

int readtjafile(const char* filename);

// The older format, which the show never reads: its reader and what it stores are all here.
// readtrkfile(name) reads a frame count, then 4 + 4 + numobjs bytes per frame, into arrays
// nothing else reads (trkframes and the rest, kept with the other tables in engine/store.h).
void readtrkfile(const char* filename);
