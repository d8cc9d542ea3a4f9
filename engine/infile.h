// infile: the engine readers' view of one input file: opened read-only in binary, closed on every
// way out (the file is released even when a fatal error unwinds in a test), with its size known
// up front so that counts can be checked against the bytes that remain.
//
//   infile3d file = openfile3d(name);      // file.handle is null when it cannot be opened
//   if (!readfile3d(file, &value, 4)) ...  // false, reading nothing, when fewer bytes remain
// Values are read raw, little-endian as on the PC.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

struct infileclose3d {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct infile3d {
  std::unique_ptr<std::FILE, infileclose3d> handle;
  int64_t size = 0;  // bytes in the file
  int64_t pos = 0;   // bytes consumed
};

infile3d openfile3d(const char* filename);
int64_t fileleft3d(const infile3d& file);
bool readfile3d(infile3d& file, void* into, size_t bytes);
bool readint3d(infile3d& file, int32_t& value);
bool skipfile3d(infile3d& file, int64_t bytes);
