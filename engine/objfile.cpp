// objfile: reads a .32d object file, chunk by chunk, into objtab and lighttab.
#include "engine/objfile.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/fatal.h"
#include "engine/infile.h"
#include "engine/store.h"
#include "pc/console.h"

static constexpr int64_t pointbytes = 12;    // x, y, z
static constexpr int64_t uvpointbytes = 20;  // x, y, z, u, v
static constexpr int64_t facebytes = 12;     // a, b, c
static constexpr int64_t camerarest = 20;    // ten 16-bit values after the camera's name

void addlight(float x, float y, float z, int range) {
  if (numlights >= maxlights) {
    fatal3d(true, "addlight: more than %i lights in one scene\n", maxlights);
  }
  light3d& light = lighttab[numlights];
  light.x = x;
  light.y = y;
  light.z = z;
  light.flaresize = static_cast<float>(range / 4);
  numlights += 1;
}

// The chunk's name string: a length byte, then that many bytes (kept zero-terminated in name
// when name is not null). False when the file ends inside it.
static bool readname(infile3d& file, char* name) {
  uint8_t length = 0;
  if (!readfile3d(file, &length, 1)) {
    return false;
  }
  char buffer[256];
  if (!readfile3d(file, buffer, length)) {
    return false;
  }
  buffer[length] = '\0';
  if (name != nullptr) {
    std::memcpy(name, buffer, length + 1u);
  }
  return true;
}

[[noreturn]] static void endsinside(const char* filename, const char* tag) {
  fatal3d(true, "%s: the file ends inside a %s chunk\n", filename, tag);
}

// lightrange as the int that addlight takes: truncated, and held inside the int range so that a
// strange setting cannot make the conversion undefined.
static int rangeint(float range) {
  if (!(range > -2147483648.0f)) {
    return range < 0.0f ? INT32_MIN : 0;  // -inf and below, or NaN
  }
  if (range >= 2147483648.0f) {
    return INT32_MAX;
  }
  return static_cast<int>(range);
}

static void readobject(infile3d& file, const char* filename) {
  const int k = numobjs;
  obj3d& o = objtab[k];
  uint8_t uvflag = 0;
  int32_t lastface = 0;
  int32_t lastpoint = 0;
  if (!readname(file, o.name) || !readfile3d(file, &uvflag, 1) || !readint3d(file, lastface) ||
      !readint3d(file, lastpoint)) {
    endsinside(filename, "3D-OBJ");
  }
  o.hasuv = uvflag == 1 ? 1 : 0;
  o.altmode = 0;
  if (lastface < -1 || lastpoint < -1) {
    fatal3d(true, "%s: object %i has a negative count (last face %i, last point %i)\n", filename, k,
            lastface, lastpoint);
  }
  // The counts are checked against the bytes left before anything is allocated, so that neither
  // F + 3 nor the allocation can run away with a corrupt count.
  const int64_t facecount = int64_t{lastface} + 1;
  const int64_t pointcount = int64_t{lastpoint} + 1;
  const int64_t recordbytes = o.hasuv ? uvpointbytes : pointbytes;
  const int64_t needed = pointcount * recordbytes + facecount * facebytes;
  if (needed > fileleft3d(file)) {
    fatal3d(true,
            "%s: object %i claims %lld points and %lld faces, %lld bytes, but only %lld bytes remain\n",
            filename, k, static_cast<long long>(pointcount), static_cast<long long>(facecount),
            static_cast<long long>(needed), static_cast<long long>(fileleft3d(file)));
  }
  if (facecount > INT32_MAX - 2 || pointcount > INT32_MAX - 2) {
    fatal3d(true, "%s: object %i is too large for the engine\n", filename, k);
  }
  allocobj(k, lastface + 3, lastpoint + 3);
  o.nfaces = lastface + 1;
  o.npoints = lastpoint + 1;
  for (int32_t i = 0; i < o.npoints; i++) {
    float record[5] = {};
    if (!readfile3d(file, record, static_cast<size_t>(recordbytes))) {
      endsinside(filename, "3D-OBJ");
    }
    // File z is up: engine y = file z, engine z = file y.
    o.x[i] = record[0] * loadscale;
    o.y[i] = record[2] * loadscale;
    o.z[i] = record[1] * loadscale;
    if (o.hasuv) {
      o.u[i] = record[3] * 65536.0f;
      o.v[i] = record[4] * 65536.0f;
    }
  }
  for (int32_t j = 0; j < o.nfaces; j++) {
    int32_t corners[3];
    if (!readfile3d(file, corners, sizeof corners)) {
      endsinside(filename, "3D-OBJ");
    }
    // The axis swap mirrors the object; exchanging two corners keeps its faces' winding.
    o.fa[j] = corners[0];
    o.fb[j] = corners[2];
    o.fc[j] = corners[1];
  }
  numobjs += 1;
}

static void readlight(infile3d& file, const char* filename) {
  float position[3];
  uint8_t flag = 0;
  if (!readname(file, nullptr) || !readfile3d(file, position, sizeof position) ||
      !readfile3d(file, &flag, 1)) {
    endsinside(filename, "DLIGHT");
  }
  if (flag != 0) {
    return;
  }
  if (numlights >= maxlights) {
    fatal3d(true, "%s: more than %i enabled lights (DLIGHT chunks with flag 0)\n", filename, maxlights);
  }
  const float x = position[0] * loadscale;
  const float y = position[1] * loadscale;
  const float z = position[2] * loadscale;
  addlight(x, z, y, rangeint(lightrange));
}

void readobjfile(const char* filename) {
  freeobjs();
  infile3d file = openfile3d(filename);
  if (!file.handle) {
    pcfilereason(filename, errno);  // the design's line says "not found" whatever the reason
    fatal3d(true, "%s could not be found\n", filename);
  }
  char signature[9];
  if (!readfile3d(file, signature, sizeof signature) || std::memcmp(signature, "Co2-File.", 9) != 0) {
    fatal3d(true, "Eh... J\x92VLA DUST!!!!!!!! %s var IKKE EN HELVETES CO2-fil!\n", filename);
  }
  while (fileleft3d(file) > 0) {
    char tag[6];
    // A tag cut short by the end of the file matches nothing and ends the loop.
    if (!readfile3d(file, tag, sizeof tag)) {
      return;
    }
    if (std::memcmp(tag, "CAMERA", 6) == 0) {
      if (!readname(file, nullptr) || !skipfile3d(file, camerarest)) {
        endsinside(filename, "CAMERA");
      }
    } else if (std::memcmp(tag, "3D-OBJ", 6) == 0) {
      if (numobjs >= maxobjs) {
        fatal3d(true, "Wupz! Wake Up BreAd HeAd-> engine maxobjs: %i ..objectfile objectoverflow\n",
                maxobjs);
      }
      readobject(file, filename);
    } else if (std::memcmp(tag, "DLIGHT", 6) == 0) {
      readlight(file, filename);
    }
    // Any other tag: chunks carry no length, so the next 6 bytes are taken as the next tag.
  }
}
