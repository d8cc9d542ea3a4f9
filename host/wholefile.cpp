// wholefile: a unique temporary file in the target's folder, renamed into place when complete.
#include "host/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool fail(wholefile& file, int err) {
  if (!file.failed) file.err = err;
  file.failed = true;
  errno = file.err;
  return false;
}

}  // namespace

bool wholefileopen(wholefile& file, const std::string& path) {
  file = {};
  file.path = path;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  file.temporary = folder + "." + base + ".XXXXXX";
  file.fd = mkostemp(file.temporary.data(), O_CLOEXEC);
  if (file.fd < 0) {
    file.temporary.clear();
    return fail(file, errno);
  }
  // mkstemp makes the file 0600: give it the permissions a newly created file would get.
  const mode_t mask = umask(0);
  umask(mask);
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
  if (!file.failed && rename(file.temporary.c_str(), file.path.c_str()) != 0) fail(file, errno);
  if (file.failed) {
    if (!file.temporary.empty()) unlink(file.temporary.c_str());
    errno = file.err;
    return false;
  }
  return true;
}

void wholefileabort(wholefile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  if (!file.temporary.empty()) unlink(file.temporary.c_str());
  file.temporary.clear();
  fail(file, ECANCELED);
}

bool savewholefile(const std::string& path, const void* data, size_t size) {
  wholefile file;
  if (!wholefileopen(file, path)) return false;
  wholefilewrite(file, data, size);
  return wholefileclose(file);
}
