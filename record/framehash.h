// framehash: the hashes that tell two recordings apart frame by frame, before any encoding.
//
//   hashfile h;
//   if (!hashopen(h, "run.hashes")) ...               // message printed
//   hashframe(h, 2100, pixels, 1280 * 960);            // "frame 2100 1f3a...\n"
//   hashsound(h, "sound.wav");                         // "sound 9c0e... 43200044\n"
//   hashclose(h);
//
// A frame's hash is 64-bit FNV-1a over its pixels' bytes (0x00RRGGBB words, little-endian, as
// they go to the encoder), taken eight bytes at a step; the sound's over the WAV file's bytes,
// with its length. Lines in frame order, 16 hex digits: equal files mean equal recordings.
// The file is written whole (host/wholefile.h): until hashclose succeeds the name keeps what it
// held; hashabort (or a failed write) leaves it so.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/wholefile.h"

struct hashfile {
  wholefile file;
  bool open = false;
  bool failed = false;
  size_t used = 0;        // bytes of buffer not yet written
  char buffer[16384];
};

uint64_t hashbytes(const void* data, size_t bytes, uint64_t seed = 0xcbf29ce484222325ull);

bool hashopen(hashfile& h, const std::string& path);
void hashframe(hashfile& h, int64_t frame, const uint32_t* pixels, size_t count);
// Appends the hash of the file at path (false when it cannot be read).
bool hashsound(hashfile& h, const std::string& path);
// Copies another hash file's lines after this one's (the parts of a recording in parallel).
bool hashappend(hashfile& h, const std::string& path);
// Puts the file in place; false (after a line) when any write failed.
bool hashclose(hashfile& h);
// Drops what was written: the name keeps what it held.
void hashabort(hashfile& h);
