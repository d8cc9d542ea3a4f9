// objwriter: the .32d chunk writers and the little-endian byte puts.
#include "forge/lib/objwriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

void putbytes(forgebytes& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

void putint32(forgebytes& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<uint8_t>(bits >> shift));
  }
}

void putfloat32(forgebytes& out, float value) {
  int32_t bits;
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
  // Written under a unique temporary name in the file's own folder, then renamed over the name:
  // the file is either whole or as it was, and a symlink at the name is replaced, not followed.
  const std::string target(path);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = folder + "." + base + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  // mkstemp makes the file 0600: give it the permissions a newly created file would get.
  const mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0;
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (ok && left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      ok = false;
      break;
    }
    p += n;
    left -= size_t(n);
  }
  if (close(fd) != 0) ok = false;
  if (ok && rename(temporary.c_str(), path) != 0) ok = false;
  if (!ok) {
    const int err = errno;
    unlink(temporary.c_str());
    errno = err;
  }
  return ok;
}
