// The show in a real SDL window on an X server of its own (Xvfb): the window opens and frames are
// presented in it. How evenly they come is measured by bench/framepace.sh, not here.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/childprocess.h"
#include "tests/support/runcapture.h"

namespace {

TEST(window, opensAndPresentsUnderXvfb) {
  if (!onpath("Xvfb")) GTEST_SKIP() << "no Xvfb (scripts/setup.sh installs it)";
  const std::string dir = testfolder();
  // Xvfb picks a free display and writes its number to descriptor 3.
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  const pid_t x = startprogram({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                               {}, dir + "/x.out", dir + "/x.err", pipefd[1]);
  close(pipefd[1]);
  ASSERT_GT(x, 0);
  std::string display;
  char c;
  while (read(pipefd[0], &c, 1) == 1 && c != '\n') display += c;
  close(pipefd[0]);
  if (display.empty()) {
    kill(x, SIGTERM);
    finishprogram(x, 5);
    FAIL() << "Xvfb did not start: " << filetext(dir + "/x.err");
  }
  // The X11 and D-Bus client libraries that SDL loads keep allocations past exit, which a
  // sanitizer build's leak check would report as the program's: leaks are not looked for here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanoptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0";
  const pid_t show = startprogram({"./nordlys", "--data", "data", "--stats"},
                                  {"DISPLAY=:" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", asanoptions},
                                  dir + "/show.out", dir + "/show.err");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  if (show > 0) kill(show, SIGTERM);
  const int status = finishprogram(show, 30);
  kill(x, SIGTERM);
  finishprogram(x, 5);
  const std::string err = filetext(dir + "/show.err");
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err.find("offscreen"), std::string::npos) << err;  // the window opened
  const size_t at = err.find("frames_presented ");
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_GT(std::stol(err.substr(at + 17)), 10) << err;
}

}  // namespace
