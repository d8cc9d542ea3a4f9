// objwriter: writes object files (.32d) chunk by chunk, and the little-endian puts the writers share.
//
// Build a file in a byte vector and save it:
//   forgebytes file;
//   putobjsignature(file);                         // "Co2-File."
//   putobject(file, "ball", points, faces, 1);    // a "3D-OBJ" chunk, with uv
//   putobjlight(file, "lamp", 0, 50, 10, 0);      // an enabled "DLIGHT" chunk
//   savebytes("scene.32d", file);
// Everything is written in the file's own frame (up = z), exactly as given: the reader swaps the
// axes and the face corners. putobject writes the last face and point indices (count - 1), so an
// empty span writes -1. Broken fixtures are made with the plain puts or by cutting the vector.
// Names longer than 255 bytes are cut to 255 (the length is one byte).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

using forgebytes = std::vector<uint8_t>;

struct objpoint {
  float x, y, z;  // file axes, up = z
  float u, v;     // texture coordinates in texels (the reader stores them x 65536)
};

struct objface {
  int32_t a, b, c;  // 0-based point indices
};

void putbytes(forgebytes& out, const void* data, size_t size);
void putint32(forgebytes& out, int32_t value);
void putfloat32(forgebytes& out, float value);
void putname(forgebytes& out, std::string_view name);  // length byte, then the bytes

void putobjsignature(forgebytes& out);
void putobjcamera(forgebytes& out, std::string_view name);  // tag, name, ten zero 16-bit values
// uvflag 1: every point record carries u, v (20 bytes); any other value: x, y, z only (12 bytes).
void putobject(forgebytes& out, std::string_view name, std::span<const objpoint> points,
               std::span<const objface> faces, uint8_t uvflag);
// flag 0: the light is part of the scene; anything else: read and dropped.
void putobjlight(forgebytes& out, std::string_view name, float x, float y, float z, uint8_t flag);

// Writes the bytes to path through a temporary file in the same folder renamed over it, so that
// path is either the whole new file or what it was before (a symlink there is replaced, never
// written through). False, with errno's reason, when the file cannot be written completely.
bool savebytes(const char* path, const forgebytes& bytes);
