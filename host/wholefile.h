// wholefile: files that are either whole or absent: written under a unique temporary name in
// their own folder, then renamed over their name.
//
//   wholefile f;
//   if (!wholefileopen(f, "out/frame000001.png")) ...   // errno says why
//   wholefilewrite(f, bytes, size);  ...               // false once a write failed
//   if (!wholefileclose(f)) ...                          // renamed into place, or removed
//
//   savewholefile("data/lava.bmp", bytes, size);        // the same in one call
//
// Until the close the name keeps what it held before (nothing, or the earlier file); a failed
// write (a full disk), an abort or the end of the process leaves it so (a process that is killed
// leaves its temporary file, ".NAME.XXXXXX", behind). Renaming replaces a symlink at the name
// instead of writing through it, so a file outside the folder is never touched. A new file gets
// the permissions any new file gets (0666 less the umask). Every failing call keeps errno's
// reason; wholefilename is the temporary name (for a program that writes it, such as ffmpeg).
// Not thread-safe (the umask is read by setting it).
#pragma once
#include <cstddef>
#include <string>

struct wholefile {
  int fd = -1;
  std::string path;        // the final name
  std::string temporary;   // where the bytes go until the close
  bool failed = false;
  int err = 0;             // errno of the first failure
};

bool wholefileopen(wholefile& file, const std::string& path);
bool wholefilewrite(wholefile& file, const void* data, size_t size);
// Writes at an offset (a header filled in at the end).
bool wholefilewriteat(wholefile& file, size_t offset, const void* data, size_t size);
bool wholefileclose(wholefile& file);
void wholefileabort(wholefile& file);

bool savewholefile(const std::string& path, const void* data, size_t size);
