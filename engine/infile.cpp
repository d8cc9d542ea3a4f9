// infile: bounded raw reads from one input file.
#include "engine/infile.h"

infile3d openfile3d(const char* filename) {
  infile3d file;
  file.handle.reset(std::fopen(filename, "rb"));
  if (!file.handle) {
    return file;
  }
  // The size from the end position; a stream that cannot seek reads as empty.
  if (std::fseek(file.handle.get(), 0, SEEK_END) == 0) {
    const long end = std::ftell(file.handle.get());
    file.size = end > 0 ? end : 0;
  }
  std::fseek(file.handle.get(), 0, SEEK_SET);
  return file;
}

int64_t fileleft3d(const infile3d& file) { return file.size - file.pos; }

bool readfile3d(infile3d& file, void* into, size_t bytes) {
  if (static_cast<int64_t>(bytes) > fileleft3d(file)) {
    return false;
  }
  if (bytes == 0) {
    return true;
  }
  if (std::fread(into, 1, bytes, file.handle.get()) != bytes) {
    file.pos = file.size;  // the file shrank under us: treat it as ended here
    return false;
  }
  file.pos += static_cast<int64_t>(bytes);
  return true;
}

bool readint3d(infile3d& file, int32_t& value) { return readfile3d(file, &value, sizeof value); }

bool skipfile3d(infile3d& file, int64_t bytes) {
  if (bytes > fileleft3d(file) || std::fseek(file.handle.get(), static_cast<long>(bytes), SEEK_CUR) != 0) {
    return false;
  }
  file.pos += bytes;
  return true;
}
