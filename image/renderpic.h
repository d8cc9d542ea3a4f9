// renderpic: the file format of the render sets' pictures, textures and maps, and its reader.
//
//   if (!readrenderpic("build/data/render/1920x1080-v1a2b/sos4.nrp", sos4frame, 1920, 1080)) exit...
//   if (!readrendermap(".../heimap.nrp", heimap16, 1920, 1080)) exit...
//
// A file is a 16-byte header and the values, little-endian, row-major, top row first:
//   bytes 0..3   "NLRP"
//   bytes 4..7   width, int32
//   bytes 8..11  height, int32
//   bytes 12..15 bytes per value, int32: 4 for pixels 0x00RRGGBB (the fourth byte 0), 2 for 8.8 phases
//   then width x height values; the file ends there. (Read and written as they lie in memory:
//   the machines this runs on are little-endian.)
// Raw values and one read: a 3840 x 2160 picture (33 MB) loads in about the time of copying it.
//
// The reader checks everything the header says against what the caller expects and the file's
// length, and never writes more than w x h values. A problem prints one line naming the file and
// what is wrong on stderr and returns false; the caller decides how the run ends. Given a line to
// fill, the reader puts that line there instead of printing it (for a reader on a thread of its
// own, whose caller prints it when the show needs the file).
#pragma once
#include <cstdint>
#include <string>

constexpr char renderpicmagic[4] = {'N', 'L', 'R', 'P'};
constexpr int32_t renderpicheaderbytes = 16;

bool readrenderpic(const char* path, uint32_t* pixels, int32_t w, int32_t h, std::string* problemline = nullptr);
bool readrendermap(const char* path, uint16_t* phases, int32_t w, int32_t h, std::string* problemline = nullptr);
