// objwriter: the .32d chunk writers and the little-endian byte puts.
#include "forge/lib/objwriter.h"

#include <cstdio>
#include <cstring>

#include "host/wholefile.h"

// Appends everything to the end of the caller's vector, so the order of calls is the layout of the
// file and nothing is patched afterwards. A chunk is a six-character tag, a length-prefixed name
// and then its own fields. No chunk size is stored, so where an object chunk ends follows only
// from its counts and uvflag. savebytes takes the finished vector to disk.
void putbytes(forgebytes& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

void putint32(forgebytes& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  // Shifting gives the same byte order on any host: 0x01020304 goes out as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<uint8_t>(bits >> shift));
  }
}

void putfloat32(forgebytes& out, float value) {
  int32_t bits;
  // Copies the bit pattern without converting the value: 1.0f goes out as 00 00 80 3F.
  std::memcpy(&bits, &value, sizeof bits);
  putint32(out, bits);
}

void putname(forgebytes& out, std::string_view name) {
  const size_t length = name.size() < 255 ? name.size() : 255;
  out.push_back(static_cast<uint8_t>(length));
  putbytes(out, name.data(), length);
}

void putobjsignature(forgebytes& out) { putbytes(out, "Co2-File.", 9); }

void putobjcamera(forgebytes& out, std::string_view name) {
  putbytes(out, "CAMERA", 6);
  putname(out, name);
  out.insert(out.end(), 20, 0);
}

void putobject(forgebytes& out, std::string_view name, std::span<const objpoint> points,
               std::span<const objface> faces, uint8_t uvflag) {
  putbytes(out, "3D-OBJ", 6);
  putname(out, name);
  out.push_back(uvflag);
  // The face count precedes the point count, although the point records below precede the faces.
  putint32(out, static_cast<int32_t>(faces.size()) - 1);
  putint32(out, static_cast<int32_t>(points.size()) - 1);
  for (const objpoint& p : points) {
    putfloat32(out, p.x);
    putfloat32(out, p.y);
    putfloat32(out, p.z);
    if (uvflag == 1) {
      putfloat32(out, p.u);
      putfloat32(out, p.v);
    }
  }
  for (const objface& f : faces) {
    putint32(out, f.a);
    putint32(out, f.b);
    putint32(out, f.c);
  }
}

void putobjlight(forgebytes& out, std::string_view name, float x, float y, float z, uint8_t flag) {
  putbytes(out, "DLIGHT", 6);
  putname(out, name);
  putfloat32(out, x);
  putfloat32(out, y);
  putfloat32(out, z);
  out.push_back(flag);
}

bool savebytes(const char* path, const forgebytes& bytes) {
  // Whole or as it was: a temporary file in the same folder renamed over the name.
  return savewholefile(path, bytes.data(), bytes.size());
}
