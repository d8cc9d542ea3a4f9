// trackfile: reads "TJA-File." camera tracks into tracktab, and the older signature-less tracks.
#include "engine/trackfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/fatal.h"
#include "engine/infile.h"
#include "engine/store.h"
#include "pc/console.h"

static constexpr int64_t tjarecordbytes = 28;  // seven floats
// A header may promise more frames than the file holds records (the channels past the last
// record stay 0), but not more than this many beyond them: a corrupt count must not allocate
// far more than the file could ever fill.
static constexpr int64_t framesbeyondrecords = 65536;

int readtjafile(const char* filename) {
  infile3d file = openfile3d(filename);
  if (!file.handle) {
    pcfilereason(filename, errno);  // the design's line says "not found" whatever the reason
    fatal3d(true, "%s could not be found\n", filename);
  }
  char signature[9];
  if (!readfile3d(file, signature, sizeof signature) || std::memcmp(signature, "TJA-File.", 9) != 0) {
    fatal3d(true, "Er du HELT DuSt!??... %s er faen ikke noen TJA-fil!\n", filename);
  }
  int32_t n = 0;
  if (!readint3d(file, n)) {
    fatal3d(true, "%s: the file ends before its frame count\n", filename);
  }
  if (n < 0) {
    fatal3d(true, "%s: negative frame count %i\n", filename, n);
  }
  const int64_t records = fileleft3d(file) / tjarecordbytes;
  if (n > records + framesbeyondrecords) {
    fatal3d(true, "%s: frame count %i is far more than the %lld records the file holds\n", filename, n,
            static_cast<long long>(records));
  }
  if (numtracks >= maxtracks) {
    fatal3d(true, "%s: more than %i tracks in one scene\n", filename, maxtracks);
  }
  const int slot = numtracks;
  alloctrack(slot, n + 1);
  track3d& track = tracktab[slot];
  // Entries 0 .. n only; a final record shorter than 28 bytes is left unread.
  for (int32_t i = 0; i <= n && fileleft3d(file) >= tjarecordbytes; i++) {
    float record[7];
    if (!readfile3d(file, record, sizeof record)) {
      break;
    }
    for (int ch = 0; ch < 6; ch++) {
      track.ch[ch][i] = record[ch] * loadscale;
    }
    track.ch[6][i] = record[6];
  }
  numtracks += 1;
  return n;
}

template <typename T>
static T* alloctrk(int64_t count, int code) {
  return static_cast<T*>(allocarray3d(count, sizeof(T), code));
}

void readtrkfile(const char* filename) {
  infile3d file = openfile3d(filename);
  if (!file.handle) {
    pcfilereason(filename, errno);  // the design's line says "not found" whatever the reason
    fatal3d(true, "%s could not be found (readtrkfile procedure)\n", filename);
  }
  int32_t m = 0;
  if (!readint3d(file, m)) {
    fatal3d(true, "%s: the file ends before its frame count\n", filename);
  }
  std::printf("Reading track info (%i frames)\n", m);
  const int64_t recordbytes = 8 + int64_t{numobjs};
  const int64_t records = fileleft3d(file) / recordbytes;
  if (m < 0) {
    fatal3d(true, "%s: negative frame count %i\n", filename, m);
  }
  if (m > records + framesbeyondrecords) {
    fatal3d(true, "%s: frame count %i is far more than the %lld records the file holds\n", filename, m,
            static_cast<long long>(records));
  }
  freetrkfile();
  const int64_t rows = int64_t{m} + 1;
  trkvalue1 = alloctrk<int32_t>(rows, 42);
  trkvalue2 = alloctrk<int32_t>(rows, 43);
  trkobjbytes = alloctrk<uint8_t>(rows * numobjs, 44);
  trkframes = m;
  trkobjcount = numobjs;
  for (int64_t i = 0; i < rows && fileleft3d(file) >= recordbytes; i++) {
    if (!readint3d(file, trkvalue1[i]) || !readint3d(file, trkvalue2[i]) ||
        !readfile3d(file, trkobjbytes + i * numobjs, static_cast<size_t>(numobjs))) {
      break;
    }
  }
}
