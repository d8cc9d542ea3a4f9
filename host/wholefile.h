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
// write (a full disk), an abort or the end of the process leaves it so. A process that is killed
// leaves its temporary file, ".NAME.PID.XXXXXX", behind: the next open of that name removes those
// whose process is gone. A symbolic link is followed: its target is replaced whole, next to the
// target, and the link stays. A name that is a character device or a pipe is written through,
// with no temporary file (/dev/null, /dev/stdout; a pipe without a reader is refused with ENXIO);
// a folder or any other kind of file is never replaced (EISDIR, EEXIST). A new file gets the
// permissions any new file gets (0666 less the umask). Every failing call keeps errno's reason;
// `temporary` is the name written until the close (for a program that writes it, such as ffmpeg:
// such callers first check wholefileplain, since a device cannot stand in for a file there).
// Not thread-safe (the umask is read by setting it).
#pragma once
#include <cstddef>
#include <string>

struct wholefile {
  int fd = -1;
  std::string path;        // the final name
  std::string temporary;   // where the bytes go until the close
  bool failed = false;
  bool through = false;    // a device or pipe written directly: nothing to rename
  int err = 0;             // errno of the first failure
};

// True when the name (through its links) is a plain file or nothing yet; false with errno
// EISDIR, EEXIST (a device, pipe or socket) or ELOOP otherwise.
bool wholefileplain(const std::string& path);

bool wholefileopen(wholefile& file, const std::string& path);
bool wholefilewrite(wholefile& file, const void* data, size_t size);
// Writes at an offset (a header filled in at the end).
bool wholefilewriteat(wholefile& file, size_t offset, const void* data, size_t size);
bool wholefileclose(wholefile& file);
void wholefileabort(wholefile& file);

bool savewholefile(const std::string& path, const void* data, size_t size);
