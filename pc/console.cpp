// console: DOS letters as UTF-8 on a UTF-8 terminal, and the final check of standard output.
#include "pc/console.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The code page 865 bytes the console lines use, and their letters in UTF-8.
struct dosletter {
  unsigned char dos;
  const char* utf8;
};
constexpr dosletter dosletters[] = {
    {0x86, "\xC3\xA5"},      // å
    {0x9B, "\xC3\xB8"},      // ø
    {0x92, "\xC3\x86"},      // Æ
    {0xFE, "\xE2\x96\xA0"},  // ■
};

// The character set of the environment's locale, read without changing the program's own locale
// (printf keeps the C locale's number format). Asked afresh each time: only a few lines go out.
bool localeisutf8() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(0));
  if (locale == locale_t(0)) return false;
  const char* codeset = nl_langinfo_l(CODESET, locale);
  const bool utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
  freelocale(locale);
  return utf8;
}

}  // namespace

std::string pcconsoleutf8text(const char* text) {
  std::string out;
  for (const char* p = text; *p; p++) {
    const char* letter = nullptr;
    for (const dosletter& d : dosletters) {
      if (static_cast<unsigned char>(*p) == d.dos) letter = d.utf8;
    }
    if (letter) out += letter;
    else out += *p;
  }
  return out;
}

bool pcconsoleutf8() { return isatty(STDOUT_FILENO) == 1 && localeisutf8(); }

int pcvprintf(const char* format, std::va_list args) {
  if (!pcconsoleutf8()) return std::vprintf(format, args);
  const std::string letters = pcconsoleutf8text(format);
  return std::vprintf(letters.c_str(), args);
}

int pcprintf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int n = pcvprintf(format, args);
  va_end(args);
  return n;
}

namespace {
int teeerror = 0;  // the first failed write through pcteestdout's keeper, and its reason
}  // namespace

int32_t pcfinishstdout(const char* program, int32_t status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return status;
  const int err = errno != 0 ? errno : teeerror;
  std::fprintf(stderr, "%s: cannot write the standard output (%s)\n", program,
               err != 0 ? std::strerror(err) : "a write failed");
  return 1;
}

void pcfileproblem(const char* name, const char* problem) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, name, problem);
}

void pcfilereason(const char* name, int err) { pcfileproblem(name, std::strerror(err)); }

namespace {

// The last line and the one being written, at most 512 bytes kept of each.
std::string keptline, partline;

}  // namespace

#if defined(__EMSCRIPTEN__)
// The web page's standard output is a constant stream, and the page keeps its last line itself.
void pcteestdout(bool) {}
#else
namespace {

std::FILE* plainstdout = nullptr;
std::FILE* teedstdout = nullptr;

ssize_t teewrite(void*, const char* data, size_t size) {
  for (size_t i = 0; i < size; i++) {
    if (data[i] == '\n') {
      if (!partline.empty()) keptline = partline;
      partline.clear();
    } else if (partline.size() < 512) {
      partline += data[i];
    }
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(STDOUT_FILENO, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (teeerror == 0) teeerror = n < 0 ? errno : ENOSPC;
      return done > 0 ? ssize_t(done) : -1;
    }
    done += size_t(n);
  }
  return ssize_t(size);
}

}  // namespace

void pcteestdout(bool on) {
  if (on == (teedstdout != nullptr)) return;
  std::fflush(stdout);
  if (on) {
    keptline.clear();
    partline.clear();
    cookie_io_functions_t tee{};
    tee.write = teewrite;
    teedstdout = fopencookie(nullptr, "w", tee);
    if (!teedstdout) return;
    // Buffered as standard output itself is: by line on a terminal, in blocks elsewhere.
    setvbuf(teedstdout, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    plainstdout = stdout;
    stdout = teedstdout;
  } else {
    stdout = plainstdout;
    std::fclose(teedstdout);
    teedstdout = nullptr;
  }
}
#endif

std::string pclastline() {
  std::fflush(stdout);
  return partline.empty() ? keptline : partline;
}
