// wholefile: a unique temporary file in the target's folder, renamed into place when complete.
#include "host/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Where a name leads: through its symbolic links (at most 40, as the system allows) to the name
// that is finally replaced, which need not exist yet. Empty (errno ELOOP) for a loop.
std::string followlinks(std::string path) {
  for (int depth = 0; depth < 40; depth++) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return path;
    target.resize(size_t(n));
    if (target.empty() || target[0] == '/') {
      path = target;
    } else {
      const size_t slash = path.rfind('/');
      path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
    }
  }
  errno = ELOOP;
  return std::string();
}

// The leftovers of earlier writers of this name whose process is gone (".NAME.PID.XXXXXX", a
// process killed before its close), removed. A live process's file is its own business.
void removeleftovers(const std::string& folder, const std::string& base) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const std::string prefix = "." + base + ".";
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name + prefix.size(), &end, 10);
    if (end == name + prefix.size() || pid <= 0 || *end != '.' || std::strlen(end + 1) != 6) continue;
    if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string leftover = folder + name;
    struct stat st;
    if (lstat(leftover.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(leftover.c_str());
  }
  closedir(dir);
}

bool fail(wholefile& file, int err) {
  if (!file.failed) file.err = err;
  file.failed = true;
  errno = file.err;
  return false;
}

}  // namespace

// The name a whole file replaces: what the name leads to when it exists (the system resolves its
// links, /proc's too), else the end of its chain of dangling links. Empty for a loop.
std::string replacedname(const std::string& given, struct stat& st, bool& exists) {
  exists = stat(given.c_str(), &st) == 0;
  if (!exists) return errno == ELOOP ? std::string() : followlinks(given);
  if (!S_ISREG(st.st_mode)) return given;
  char* real = realpath(given.c_str(), nullptr);
  if (!real) return given;
  std::string path = real;
  std::free(real);
  return path;
}

bool wholefileplain(const std::string& path) {
  struct stat st;
  bool exists = false;
  if (replacedname(path, st, exists).empty()) return false;
  if (!exists || S_ISREG(st.st_mode)) return true;
  errno = S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
  return false;
}

bool wholefileopen(wholefile& file, const std::string& given) {
  file = {};
  struct stat st;
  bool exists = false;
  file.path = replacedname(given, st, exists);
  if (file.path.empty()) return fail(file, ELOOP);
  const std::string& path = file.path;
  if (exists && !S_ISREG(st.st_mode)) {
    // A character device or a pipe is written through (/dev/null discards, /dev/stdout is the
    // terminal or a pipe); anything else that is not a plain file is never replaced. A pipe
    // without a reader refuses at once (ENXIO) instead of blocking.
    if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) return fail(file, S_ISDIR(st.st_mode) ? EISDIR : EEXIST);
    file.fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0) return fail(file, errno);
    fcntl(file.fd, F_SETFL, fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    file.through = true;
    file.temporary = path;
    return true;
  }
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  removeleftovers(folder, base);
  file.temporary = folder + "." + base + "." + std::to_string(getpid()) + ".XXXXXX";
  file.fd = mkostemp(file.temporary.data(), O_CLOEXEC);
  if (file.fd < 0) {
    file.temporary.clear();
    return fail(file, errno);
  }
  // mkstemp makes the file 0600: give it the permissions a newly created file would get. The web
  // page's file system starts with a umask of 0777, which would leave the file unreadable: there
  // it is the owner's to read and write.
#if defined(__EMSCRIPTEN__)
  const mode_t mask = 0022;
#else
  const mode_t mask = umask(0);
  umask(mask);
#endif
  if (fchmod(file.fd, 0666 & ~mask) != 0) return fail(file, errno);
  return true;
}

bool wholefilewrite(wholefile& file, const void* data, size_t size) {
  if (file.failed || file.fd < 0) return fail(file, file.err ? file.err : EBADF);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(file.fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(file, n == 0 ? ENOSPC : errno);
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool wholefilewriteat(wholefile& file, size_t offset, const void* data, size_t size) {
  if (file.failed || file.fd < 0) return fail(file, file.err ? file.err : EBADF);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(file.fd, p, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(file, n == 0 ? ENOSPC : errno);
    p += n;
    size -= size_t(n);
    offset += size_t(n);
  }
  return true;
}

bool wholefileclose(wholefile& file) {
  if (file.fd >= 0 && close(file.fd) != 0) fail(file, errno);
  file.fd = -1;
  if (file.through) {
    errno = file.err;
    return !file.failed;
  }
  if (!file.failed && rename(file.temporary.c_str(), file.path.c_str()) != 0) fail(file, errno);
  if (file.failed) {
    // The reason survives the clean-up.
    const int err = errno;
    if (!file.temporary.empty()) unlink(file.temporary.c_str());
    errno = err;
    errno = file.err;
    return false;
  }
  return true;
}

void wholefileabort(wholefile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  if (!file.temporary.empty() && !file.through) unlink(file.temporary.c_str());
  file.temporary.clear();
  fail(file, ECANCELED);
}

bool savewholefile(const std::string& path, const void* data, size_t size) {
  wholefile file;
  if (!wholefileopen(file, path)) return false;
  wholefilewrite(file, data, size);
  return wholefileclose(file);
}
