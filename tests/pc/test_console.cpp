// Tests of the console lines: the DOS letters of the text become UTF-8 letters on a UTF-8
// terminal only, and a lost write on standard output turns into status 1 with a line on stderr.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/console.h"

namespace {

TEST(console, dosLettersOfTheTextBecomeUtf8Letters) {
  const struct {
    const char* text;
    const char* utf8;
  } cases[] = {
      {"\xFE VESA mode: %i\n", "\xE2\x96\xA0 VESA mode: %i\n"},
      {"oi da.. du glemte \x86 kj\x9bre", "oi da.. du glemte \xC3\xA5 kj\xC3\xB8re"},
      {"J\x92VLA DUST", "J\xC3\x86VLA DUST"},
      {"plain ASCII 100%%", "plain ASCII 100%%"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pcconsoleutf8text(c.text), c.utf8) << c.text;
}

// What pcprintf writes in a child whose standard output is a terminal (a pseudo-terminal) or a
// pipe, with the locale the environment names.
std::string printedby(const char* locale, bool terminal) {
  int fds[2] = {-1, -1};
  int master = -1;
  pid_t pid;
  // What the test program has not written yet must not reach the child's output.
  std::fflush(nullptr);
  if (terminal) {
    pid = forkpty(&master, nullptr, nullptr, nullptr);
  } else {
    if (pipe(fds) != 0) return "no pipe";
    pid = fork();
  }
  if (pid < 0) return "no child";
  if (pid == 0) {
    if (!terminal) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
    }
    setenv("LC_ALL", locale, 1);
    // The pseudo-terminal would turn \n into \r\n: raw bytes are compared.
    if (terminal) std::system("stty raw -echo");
    pcprintf("\xFE VGA mode: %i J\x92VLA %s\n", 19, "\xC3\xB8-name");
    std::fflush(stdout);
    _exit(0);
  }
  const int from = terminal ? master : fds[0];
  if (!terminal) close(fds[1]);
  std::string out;
  char chunk[256];
  for (;;) {
    const ssize_t n = read(from, chunk, sizeof chunk);
    if (n <= 0) break;  // EIO once the child's side of the terminal is closed
    out.append(chunk, size_t(n));
  }
  close(from);
  waitpid(pid, nullptr, 0);
  return out;
}

TEST(console, lettersOnAUtf8TerminalAndTheDesignsBytesElsewhere) {
  const std::string bytes = "\xFE VGA mode: 19 J\x92VLA \xC3\xB8-name\n";
  const std::string letters = "\xE2\x96\xA0 VGA mode: 19 J\xC3\x86VLA \xC3\xB8-name\n";
  const struct {
    const char* locale;
    bool terminal;
    const std::string& expected;
  } cases[] = {
      {"C.UTF-8", true, letters},
      {"C.UTF-8", false, bytes},   // a pipe: the design's bytes
      {"C", true, bytes},          // a terminal of another character set
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printedby(c.locale, c.terminal), c.expected) << c.locale << (c.terminal ? " terminal" : " pipe");
  }
}

TEST(console, aLostWriteOnStandardOutputIsStatusOne) {
  const int full = open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  close(full);
  const struct {
    const char* out;
    int32_t status, expected;
  } cases[] = {{"/dev/full", 0, 1}, {"/dev/null", 0, 0}, {"/dev/null", 130, 130}};
  for (const auto& c : cases) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::freopen(c.out, "w", stdout);
      dup2(err[1], STDERR_FILENO);
      std::printf("a line\n");
      _exit(pcfinishstdout("prog", c.status));
    }
    close(err[1]);
    std::string said;
    char chunk[256];
    for (ssize_t n; (n = read(err[0], chunk, sizeof chunk)) > 0;) said.append(chunk, size_t(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), c.expected) << c.out;
    if (c.expected == 1) {
      EXPECT_EQ(said, "prog: cannot write the standard output (No space left on device)\n");
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

}  // namespace
