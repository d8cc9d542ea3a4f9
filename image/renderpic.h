// renderpic: the file format of the render sets' pictures, textures and maps, its writer and reader.
//
//   writerenderfile(".../sos4.nrz", pixels, 1920, 1080, 4, threads, why);   // the forge
//   if (!checkrenderfile(".../sos4.nrz", 1920, 1080, 4, &why)) ...damaged...   // opening a set
//   if (!readrenderpic(".../sos4.nrz", sos4frame, 1920, 1080)) exit...
//   if (!readrendermap(".../heimap.nrz", heimap16, 1920, 1080)) exit...
//
// A file is one zstd frame (level 3, with its content size and content checksum) of a 16-byte
// header and the values, little-endian, row-major, top row first:
//   bytes 0..3   "NLRP"
//   bytes 4..7   width, int32
//   bytes 8..11  height, int32
//   bytes 12..15 bytes per value, int32: 4 for pixels 0x00RRGGBB (the fourth byte 0), 2 for 8.8 phases
//   then width x height values; the frame ends there and so does the file. (Read and written as
//   they lie in memory: the machines this runs on are little-endian.)
// The pictures are large flat areas and gradients: a 3840 x 2160 set shrinks about ten times, and
// decoding runs at well over 1 GB/s on one core.
//
// The reader opens plain files only (a FIFO or a device is refused without blocking), checks
// everything the header says against what the caller expects, the frame's checksum and that the
// file ends with the frame, and never writes more than w x h values. A problem prints one line
// naming the file and what is wrong on stderr and returns false; the caller decides how the run
// ends. Given a line to fill, the reader puts that line there instead of printing it (for a reader
// on a thread of its own, whose caller prints it when the show needs the file).
#pragma once
#include <cstdint>
#include <string>

constexpr char renderpicmagic[4] = {'N', 'L', 'R', 'P'};
constexpr int32_t renderpicheaderbytes = 16;
constexpr int32_t renderpiclevel = 3;

bool readrenderpic(const char* path, uint32_t* pixels, int32_t w, int32_t h, std::string* problemline = nullptr);
bool readrendermap(const char* path, uint16_t* phases, int32_t w, int32_t h, std::string* problemline = nullptr);
// Decodes the whole file without keeping it: true when it is whole (size, header and checksum).
bool checkrenderfile(const char* path, int32_t w, int32_t h, int32_t bytesper, std::string* problemline = nullptr);

// Writes a file of w x h values of bytesper bytes, compressing on up to threads threads. False with
// the reason in why (the system's, when a write failed), and no file left behind.
bool writerenderfile(const char* path, const void* values, int32_t w, int32_t h, int32_t bytesper, int32_t threads,
                     std::string& why);
