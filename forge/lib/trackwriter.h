// trackwriter: writes camera tracks: "TJA-File." files (.tja) and the older signature-less format.
//
//   forgebytes file;
//   puttjafile(file, frames.size(), frames);   // signature, frame count n, one record per frame
//   savebytes("scene.tja", file);
// The header's n is written as given, independent of the records (the reader returns n and keeps
// at most n + 1 records). Records are in the file's frame (up = z), roll in degrees.
// The older format: puttrkheader(file, m), then puttrkrecord per frame with one byte per object.
#pragma once
#include <cstdint>
#include <span>

#include "forge/lib/objwriter.h"

struct trackframe {
  float camx, camy, camz;           // camera position, file axes
  float targetx, targety, targetz;  // look-at point, file axes
  float roll;                       // degrees
};

void puttjafile(forgebytes& out, int32_t n, std::span<const trackframe> frames);
void puttjarecord(forgebytes& out, const trackframe& frame);  // one 28-byte record

void puttrkheader(forgebytes& out, int32_t m);
void puttrkrecord(forgebytes& out, int32_t value1, int32_t value2, std::span<const uint8_t> objbytes);
