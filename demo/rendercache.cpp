// rendercache: the user's cache of render sets: where it is, opening a set (made, checked, held),
// keeping the two sizes used last, and --render-cache's list and clean.
#include "demo/rendercache.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "engine/showsetup.h"
#include "forge/gen/renderset.h"
#include "host/workers.h"
#include "image/renderpic.h"

namespace fs = std::filesystem;

namespace {

// The folder of the set the run holds, locked shared; -1: none.
int heldfd = -1;

// Returns false only for convenience: the callers here drop the result and return an empty string
// of their own.
bool fail(const std::string& what) {
  std::fprintf(stderr, "nordlys: %s\n", what.c_str());
  return false;
}

// A set's folder: "<W>x<H>-v<version>", not hidden.
bool issetname(const std::string& name) {
  // sscanf still returns 2 when the text after the height does not match, so used tells whether
  // "-v" was reached: it stays 0 for "1920x1080" and becomes 11 for "1920x1080-v3z". What follows
  // "-v" is not looked at, so sets of other versions count as sets too.
  int w = 0, h = 0, used = 0;
  return !name.empty() && name[0] != '.' && std::sscanf(name.c_str(), "%dx%d-v%n", &w, &h, &used) == 2 && used > 0;
}

// The process of a maker's temporary folder ".<set>.making-PID", or 0 when the name is not one.
long makerof(const std::string& name) {
  // For ".1920x1080-v3z.making-4711" the mark is found at 14, and the number starts 8 characters
  // on, after ".making-". A name without digits there gives 0, which callers take as no maker.
  const size_t at = name.rfind(".making-");
  if (name.empty() || name[0] != '.' || at == std::string::npos) return 0;
  return std::strtol(name.c_str() + at + 8, nullptr, 10);
}

// Signal 0 delivers nothing and only asks whether the process exists; EPERM means it does but
// belongs to another user. The test for a pid above 0 comes first because kill gives 0 and
// negative numbers the meaning of process groups.
bool alive(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// Takes the set's folder for removal: an exclusive lock no other holder allows. The descriptor is
// returned (to close after the removal), or -1 when the set is held elsewhere or gone.
int takeforremoval(const fs::path& dir) {
  // A flock belongs to the open descriptor, not to the process, so a set this run holds through
  // heldfd refuses the lock here just as another run's set does. With LOCK_NB the call gives up at
  // once instead of waiting for the holder.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Tries the removal lock and drops it at once, so the answer holds only for that moment. A failed
// try can also mean that the folder is gone, which the exists test tells apart.
bool heldelsewhere(const fs::path& dir) {
  const int fd = takeforremoval(dir);
  if (fd < 0) return fs::exists(dir);
  close(fd);
  return false;
}

// Adds up the sizes of the regular files at any depth; a folder that cannot be opened counts as 0
// bytes.
uint64_t folderbytes(const fs::path& dir) {
  uint64_t bytes = 0;
  std::error_code err;
  for (const auto& e : fs::recursive_directory_iterator(dir, err)) {
    std::error_code ferr;
    if (e.is_regular_file(ferr)) bytes += e.file_size(ferr);
  }
  return bytes;
}

// The folder's modification time, which openrenderset and holdnewrenderset set to now when they
// take a set. A folder that cannot be read gives 0 and so sorts as the oldest.
time_t lastused(const fs::path& dir) {
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 ? st.st_mtime : 0;
}

struct keptset {
  fs::path dir;
  time_t used;
};

// The sets under root, the one used last first; prune relies on this order. A missing root gives
// an empty list, and makers' temporary folders are left out since their names start with a dot.
std::vector<keptset> keptsets(const fs::path& root) {
  std::vector<keptset> sets;
  std::error_code err;
  for (const auto& e : fs::directory_iterator(root, err)) {
    std::error_code derr;
    if (issetname(e.path().filename().string()) && e.is_directory(derr)) sets.push_back({e.path(), lastused(e.path())});
  }
  std::sort(sets.begin(), sets.end(), [](const keptset& a, const keptset& b) { return a.used > b.used; });
  return sets;
}

// Checks every file of the set, one job a file over the worker pool: each picture, texture and
// map decoded whole (size and checksum), each object set's level table and the level files it
// names (sizes and sums); the first problem's text (without the program's name) in why.
bool checkset(const std::string& dir, int32_t w, int32_t h, std::string& why) {
  const auto items = renderitems();
  const int32_t pictures = int32_t(items.size());
  // One text for each job, so that the workers write without a lock. They are read in job order
  // afterwards, which makes the reported problem the first by item and not the first to be found.
  std::vector<std::string> problems(items.size() + numshowobjsets);
  runworkers(pictures + numshowobjsets, [&](int32_t i) {
    if (i >= pictures) {
      checkrenderlevels(dir, i - pictures, problems[size_t(i)]);
      return;
    }
    int32_t iw = 0, ih = 0;
    renderitemsize(items[size_t(i)], w, h, iw, ih);
    checkrenderfile(renderitempath(dir, items[size_t(i)]).c_str(), iw, ih, renderitembytes(items[size_t(i)]),
                    &problems[size_t(i)]);
  });
  for (std::string& p : problems) {
    if (p.empty()) continue;
    // The texts may carry the program's name and a line end of their own; both go, because the
    // callers put why in the middle of a line that already starts with "nordlys: ".
    if (p.rfind("nordlys: ", 0) == 0) p.erase(0, 9);
    while (!p.empty() && p.back() == '\n') p.pop_back();
    why = p;
    return false;
  }
  return true;
}

// After a new set: every other set but the one used last goes, save those held elsewhere.
void prune(const fs::path& root, const fs::path& keep) {
  // The first set met other than keep is the one used last before it and stays. With sets used at
  // 12:00 (keep), 11:00, 10:00 and 9:00, those of 10:00 and 9:00 go.
  bool kept = false;
  for (const keptset& s : keptsets(root)) {
    if (s.dir == keep) continue;
    if (!kept) {
      kept = true;
      continue;
    }
    const int fd = takeforremoval(s.dir);
    if (fd < 0) continue;
    std::error_code err;
    fs::remove_all(s.dir, err);
    // Closed only after the removal, so that the exclusive lock covers all of it.
    close(fd);
  }
}

// Decimal megabytes: 1500000 bytes read "1.5 MB".
std::string megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  return text;
}

}  // namespace

std::string cachefolderfor(const char* xdgcachehome, const char* home) {
  if (xdgcachehome && xdgcachehome[0] == '/') return (fs::path(xdgcachehome) / "nordlys").string();
  if (home && home[0] == '/') return (fs::path(home) / ".cache" / "nordlys").string();
  return {};
}

std::string usercachefolder() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    // The string belongs to getpwuid's own storage, so it is used up here before another lookup
    // can overwrite it.
    if (const passwd* user = getpwuid(getuid())) home = user->pw_dir;
  }
  return cachefolderfor(std::getenv("XDG_CACHE_HOME"), home);
}

std::string openrenderset(const std::string& folder, int32_t w, int32_t h, std::FILE* progress) {
  // A set held from before is let go first: its shared lock would otherwise refuse the exclusive
  // one needed below to replace a damaged set of the same size.
  closerenderset();
  const fs::path root = fs::path(folder) / "render";
  // A round starts again when the set vanished between making and locking it, or after a damaged
  // one was removed. Three rounds bound the contest with other runs that keep removing it.
  for (int attempt = 0; attempt < 3; attempt++) {
    bool made = false;
    if (!rendersetmade(folder, w, h)) {
      if (!makerenderset(folder, w, h, progress)) return {};
      made = true;
    }
    const std::string dir = rendersetdir(folder, w, h);
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // removed since: made again
      fail("cannot open the render set in " + dir + ": " + std::strerror(errno));
      return {};
    }
    struct stat st {};
    // The shared lock waits while a remover holds the exclusive one. The descriptor then still
    // opens a folder that no longer has a name, which its link count of 0 shows.
    if (flock(fd, LOCK_SH) != 0 || fstat(fd, &st) != 0 || st.st_nlink == 0) {
      close(fd);  // removed while we waited for it
      continue;
    }
    std::string why;
    if (checkset(dir, w, h, why)) {
      futimens(fd, nullptr);  // the time of its last use
      // The descriptor stays open from here on, and the shared lock with it, until closerenderset.
      heldfd = fd;
      if (made) prune(root, dir);
      return dir;
    }
    // A set made in this round that fails its check ends the open, rather than being made over and
    // over.
    if (made) {
      close(fd);
      fail("the render set just made in " + dir + " cannot be read: " + why);
      return {};
    }
    // Turns the shared lock into an exclusive one, which fails while another run shares the set;
    // its files must not be removed under that run.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      fail("the render set in " + dir + " is damaged (" + why + ") and another run uses it; it is made again after that run");
      return {};
    }
    std::fprintf(stderr, "nordlys: the render set in %s is damaged (%s): making it again\n", dir.c_str(), why.c_str());
    std::error_code err;
    fs::remove_all(dir, err);
    close(fd);
    if (err) {
      fail("cannot remove the damaged render set in " + dir + ": " + err.message());
      return {};
    }
  }
  fail("the render set in " + rendersetdir(folder, w, h) + " keeps being removed by another run");
  return {};
}

std::string holdnewrenderset(const std::string& folder, int32_t w, int32_t h) {
  closerenderset();
  const std::string dir = rendersetdir(folder, w, h);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || flock(fd, LOCK_SH) != 0) {
    // The message comes before the close, which could change errno.
    fail("cannot open the render set in " + dir + ": " + std::strerror(errno));
    if (fd >= 0) close(fd);
    return {};
  }
  futimens(fd, nullptr);
  heldfd = fd;
  prune(fs::path(folder) / "render", dir);
  return dir;
}

void closerenderset() {
  if (heldfd >= 0) close(heldfd);
  // Back to -1, so that a second call does not close a descriptor number since given to something
  // else.
  heldfd = -1;
}

int32_t listrendercache(const std::string& folder, std::FILE* out) {
  const fs::path root = fs::path(folder) / "render";
  const std::vector<keptset> sets = keptsets(root);
  uint64_t total = 0;
  std::vector<std::string> making;
  std::error_code err;
  for (const auto& e : fs::directory_iterator(root, err)) {
    const std::string name = e.path().filename().string();
    // Only makers still running are listed; folders left by ended ones are passed over here and
    // removed by cleanrendercache.
    if (const long pid = makerof(name); pid > 0 && alive(pid)) {
      making.push_back(name.substr(1, name.rfind(".making-") - 1) + "  being made by process " + std::to_string(pid));
    }
  }
  if (sets.empty() && making.empty()) {
    std::fprintf(out, "No render sets in %s.\n", root.c_str());
    return 0;
  }
  std::fprintf(out, "Render sets in %s (the two sizes used last are kept):\n", root.c_str());
  for (const keptset& s : sets) {
    const uint64_t bytes = folderbytes(s.dir);
    total += bytes;
    char when[32] = "?";
    if (const std::tm* t = std::localtime(&s.used)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", t);
    std::fprintf(out, "  %10s  %s  last used %s%s\n", megabytes(bytes).c_str(), s.dir.filename().c_str(), when,
                 heldelsewhere(s.dir) ? " (in use)" : "");
  }
  for (const std::string& m : making) std::fprintf(out, "  %10s  %s\n", "", m.c_str());
  std::fprintf(out, "  %10s  in all\n", megabytes(total).c_str());
  return 0;
}

int32_t cleanrendercache(const std::string& folder, std::FILE* out) {
  const fs::path root = fs::path(folder) / "render";
  uint64_t freed = 0;
  int32_t removed = 0, status = 0;
  std::error_code err;
  // The entries are gathered before anything is removed, so that the walk does not run over a
  // folder that is changing.
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(root, err)) entries.push_back(e.path());
  for (const fs::path& p : entries) {
    const std::string name = p.filename().string();
    const long pid = makerof(name);
    if (pid > 0) {
      if (alive(pid)) {
        std::fprintf(out, "Left %s: process %ld is making it.\n", name.c_str(), pid);
      } else {
        // Left behind by a maker that has ended; it counts neither as a removed set nor towards
        // the bytes freed.
        fs::remove_all(p, err);
      }
      continue;
    }
    if (!issetname(name)) continue;
    // Measured before the removal, and added to the total only once that has succeeded.
    const uint64_t bytes = folderbytes(p);
    const int fd = takeforremoval(p);
    if (fd < 0) {
      std::fprintf(out, "Left %s: another run uses it.\n", name.c_str());
      continue;
    }
    std::error_code rerr;
    fs::remove_all(p, rerr);
    close(fd);
    if (rerr) {
      std::fprintf(stderr, "nordlys: cannot remove %s: %s\n", p.c_str(), rerr.message().c_str());
      // The failure is kept for the exit status while the remaining sets are still tried.
      status = 1;
      continue;
    }
    freed += bytes;
    removed++;
  }
  std::fprintf(out, "Removed %d render set%s (%s) from %s.\n", removed, removed == 1 ? "" : "s", megabytes(freed).c_str(),
               root.c_str());
  return status;
}
