// trackfile: the camera track readers: "TJA-File." tracks and the older signature-less format.
//
// readtjafile(name) reads a track into slot numtracks of tracktab, increments numtracks and
// returns the frame count n of its header. Every channel gets n + 1 entries; records past entry n
// are not stored and a final record shorter than 28 bytes is ignored. Channels stay in file axes
// (up = z); 0 .. 5 are times loadscale, 6 (roll in degrees) as read.
// readtrkfile(name) reads the older format (frame count, then 4 + 4 + numobjs bytes per frame)
// into arrays nothing else reads. Limits: 5 track slots per scene. Errors end the program.
#pragma once
#include <cstdint>

int readtjafile(const char* filename);
void readtrkfile(const char* filename);

// What readtrkfile stored: two per-frame arrays and numobjs bytes per frame, trkframes + 1 rows.
extern int32_t trkframes;
extern int32_t* trkvalue1;
extern int32_t* trkvalue2;
extern uint8_t* trkobjbytes;
extern int32_t trkobjcount;   // bytes per row (numobjs when read)
