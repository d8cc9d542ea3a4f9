// outputs: the recording's files checked before the show, and the leftovers of killed runs.
#include "record/outputs.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/wholefile.h"

namespace {

namespace fs = std::filesystem;

bool refuse(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "nordlys: cannot write %s: %s\n", path.c_str(), why.c_str());
  return false;
}

// A file the recording will replace: a folder, a device or pipe (for the video), an unwritable
// file and an unwritable folder are refused before the show rather than found out after it.
bool filewritable(const std::string& path, bool seekable) {
  std::error_code error;
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty() && !fs::is_directory(folder, error)) return refuse(path, "there is no folder " + folder.string());
  if (fs::is_directory(path, error)) return refuse(path, "it is a folder");
  if (!wholefileplain(path)) {
    if (errno == ELOOP) return refuse(path, "its links go round in a loop");
    if (seekable) return refuse(path, "it is not a plain file (a video is written to a file it can seek in)");
  }
  if (fs::exists(fs::symlink_status(path, error)) && access(path.c_str(), W_OK) != 0) {
    return refuse(path, std::strerror(errno));
  }
  if (!wholefileplain(path)) return true;  // a device or a pipe is written through
  const std::string where = folder.empty() ? "." : folder.string();
  if (access(where.c_str(), W_OK | X_OK) != 0) {
    return refuse(path, "the folder " + where + " is not writable (" + std::strerror(errno) + ")");
  }
  return true;
}

// A frames folder that already holds a recording is refused, so that no stale frame stays
// beside a new, shorter one; with --overwrite its frames, audio.wav and marker go first.
bool framesfolderready(const recordoptions& o) {
  std::error_code error;
  if (!fs::exists(o.frames, error)) return true;
  if (!fs::is_directory(o.frames, error)) return refuse(o.frames, "it is not a folder");
  if (access(o.frames.c_str(), W_OK | X_OK) != 0) return refuse(o.frames, std::strerror(errno));
  std::vector<fs::path> earlier;
  size_t pngs = 0;
  bool wav = false, marker = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(o.frames, error)) {
    const std::string name = entry.path().filename().string();
    const bool png = framename(name);
    pngs += png;
    wav = wav || name == "audio.wav";
    marker = marker || name == framesincomplete;
    if (png || name == "audio.wav" || name == framesincomplete) earlier.push_back(entry.path());
  }
  if (earlier.empty()) return true;
  if (!o.overwrite) {
    std::fprintf(stderr, "nordlys: %s already holds %s (%zu frame%s%s); --overwrite replaces it\n", o.frames.c_str(),
                 marker ? "an incomplete recording" : "a recording", pngs, pngs == 1 ? "" : "s",
                 wav ? " and audio.wav" : "");
    return false;
  }
  for (const fs::path& file : earlier) {
    if (!fs::remove(file, error)) return refuse(file.string(), "it cannot be removed (" + error.message() + ")");
  }
  return true;
}

// Where a name finally leads (its links and "..", followed as far as they exist).
std::string resolved(const std::string& path) {
  std::error_code error;
  const fs::path full = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? path : full.string();
}

// True when a and b are one file: the same name once resolved, or one file under two names.
bool samefile(const std::string& a, const std::string& b) {
  if (resolved(a) == resolved(b)) return true;
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// True when path is the frames folder or one of the files its recording writes.
bool inframes(const std::string& path, const std::string& frames) {
  if (samefile(path, frames)) return true;
  const fs::path p = resolved(path);
  const std::string name = p.filename().string();
  if (!framename(name) && name != "audio.wav" && name != framesincomplete) return false;
  return samefile(p.parent_path().string(), frames);
}

bool clash(const char* a, const char* b, const std::string& path) {
  std::fprintf(stderr, "nordlys: %s and %s both name %s: one would be lost\n", a, b, path.c_str());
  return false;
}

// The process that wrote a leftover named PID is gone.
bool gone(const char* digits, const char** end) {
  char* stop = nullptr;
  const long pid = std::strtol(digits, &stop, 10);
  *end = stop;
  if (stop == digits || pid <= 0 || *stop != '.') return false;
  return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// "partN.mp4" or "partN.mp4.hashes".
bool partname(const char* rest) {
  if (std::strncmp(rest, "part", 4) != 0) return false;
  const char* p = rest + 4;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') p++;
  if (std::strncmp(p, ".mp4", 4) != 0) return false;
  p += 4;
  return *p == 0 || std::strcmp(p, ".hashes") == 0;
}

void removeregular(const fs::path& file) {
  struct stat st;
  if (lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(file.c_str());
}

}  // namespace

bool framename(const std::string& name) {
  if (name.size() != 15 || !name.starts_with("frame") || !name.ends_with(".png")) return false;
  return std::all_of(name.begin() + 5, name.begin() + 11, [](char c) { return c >= '0' && c <= '9'; });
}

bool outputsready(const recordoptions& o) {
  if (!o.capture.empty() && !o.hashes.empty() && samefile(o.capture, o.hashes)) {
    return clash("--capture", "--hashes", o.capture);
  }
  if (!o.frames.empty()) {
    if (!o.capture.empty() && inframes(o.capture, o.frames)) return clash("--capture", "--frames", o.capture);
    if (!o.hashes.empty() && inframes(o.hashes, o.frames)) return clash("--hashes", "--frames", o.hashes);
    if (!framesfolderready(o)) return false;
  }
  if (!o.capture.empty() && !filewritable(o.capture, true)) return false;
  if (!o.hashes.empty() && !filewritable(o.hashes, false)) return false;
  return true;
}

void removegonewriters(const std::string& name) {
  const fs::path path(name);
  const std::string prefix = path.filename().string() + ".";
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    // ".NAME.PID.*", and the temporary files of those (a writer's own writer adds a dot).
    const std::string leaf = entry.path().filename().string();
    const size_t dots = leaf.find_first_not_of('.');
    const char* end = nullptr;
    if (dots > 0 && dots != std::string::npos && leaf.compare(dots, prefix.size(), prefix) == 0 &&
        gone(leaf.c_str() + dots + prefix.size(), &end)) {
      removeregular(entry.path());
    }
  }
}

void removerecordleftovers(const std::string& output) {
  const fs::path path(output);
  const std::string base = path.filename().string() + ".";
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string leaf = entry.path().filename().string();
    const size_t dots = leaf.find_first_not_of('.');
    if (dots == std::string::npos || leaf.compare(dots, base.size(), base) != 0) continue;
    const char* end = nullptr;
    if (!gone(leaf.c_str() + dots + base.size(), &end)) continue;
    const char* rest = end + 1;
    // Hidden ones are the temporary files of the run's own processes (their parts, the sound).
    const bool ours = dots > 0 || partname(rest) || std::strcmp(rest, "sound.wav") == 0 ||
                      std::strcmp(rest, "sound.m4a") == 0 || std::strcmp(rest, "parts.txt") == 0;
    if (ours) removeregular(entry.path());
  }
}
