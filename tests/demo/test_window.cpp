// The show in a real SDL window on an X server of its own (Xvfb): the window opens and frames are
// presented in it. How evenly they come is measured by bench/framepace.sh, not here.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/childprocess.h"
#include "tests/support/runcapture.h"

namespace {

// An X server of its own: Xvfb picks a free display and writes its number to descriptor 3.
struct xserver {
  pid_t pid = -1;
  std::string display;  // ":N"; empty when it did not start
  std::string why;
  explicit xserver(const std::string& dir) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return;
    pid = startprogram({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {},
                       dir + "/x.out", dir + "/x.err", pipefd[1]);
    close(pipefd[1]);
    std::string number;
    char c;
    while (pid > 0 && read(pipefd[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipefd[0]);
    if (!number.empty()) display = ":" + number;
    else why = filetext(dir + "/x.err");
  }
  ~xserver() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    finishprogram(pid, 5);
  }
};

// The X11 and D-Bus client libraries that SDL loads keep allocations past exit, which a sanitizer
// build's leak check would report as the program's: leaks are not looked for here.
std::string asanoptions() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0";
}

TEST(window, opensAndPresentsUnderXvfb) {
  if (!onpath("Xvfb")) GTEST_SKIP() << "no Xvfb (scripts/setup.sh installs it)";
  const std::string dir = testfolder();
  const xserver x(dir);
  ASSERT_FALSE(x.display.empty()) << "Xvfb did not start: " << x.why;
  // The X11 and D-Bus client libraries that SDL loads keep allocations past exit, which a
  // sanitizer build's leak check would report as the program's: leaks are not looked for here.
  const pid_t show = startprogram({"./nordlys", "--data", "data", "--stats"},
                                  {"DISPLAY=" + x.display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", asanoptions()},
                                  dir + "/show.out", dir + "/show.err");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  if (show > 0) kill(show, SIGTERM);
  const int status = finishprogram(show, 30);
  const std::string err = filetext(dir + "/show.err");
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err.find("offscreen"), std::string::npos) << err;  // the window opened
  const size_t at = err.find("frames_presented ");
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_GT(std::stol(err.substr(at + 17)), 10) << err;
}

// Watching: a key shows the time bar over the picture in the window, and a recording of the same
// moment does not have it. The window shows the frame pixel for pixel (scale 1, square pixels);
// End lands on the final picture, which holds (with the bar, which offers to start again), so the
// recording's frame of any moment of the hold is the picture under the bar.
TEST(window, aKeyShowsTheBarOverThePictureAndNotInTheRecording) {
  for (const char* tool : {"Xvfb", "xdotool", "import", "compare"}) {
    if (!onpath(tool)) GTEST_SKIP() << "no " << tool << " (scripts/test.sh installs it)";
  }
  const std::string dir = testfolder();
  const xserver x(dir);
  ASSERT_FALSE(x.display.empty()) << "Xvfb did not start: " << x.why;
  const pid_t show = startprogram({"./nordlys", "--data", "data", "--watch", "--scale", "1", "--no-aspect"},
                                  {"DISPLAY=" + x.display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", asanoptions()},
                                  dir + "/show.out", dir + "/show.err");
  ASSERT_GT(show, 0);
  const std::string on = "DISPLAY=" + x.display + " ";
  const auto shell = [&](const std::string& command) { return std::system((on + command).c_str()); };
  // The window, once it is shown and has the show's size.
  std::string id;
  for (int i = 0; i < 100 && id.empty(); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (shell("xdotool search --onlyvisible --name '^Nordlys$' > " + dir + "/id 2>/dev/null") == 0) {
      id = filetext(dir + "/id");
      id = id.substr(0, id.find('\n'));
    }
  }
  ASSERT_FALSE(id.empty()) << filetext(dir + "/show.err");
  // The show has started once the window holds more than one colour (the watching mode's start-up
  // runs the show through once first: many seconds in a sanitizer build on a busy machine).
  bool started = false;
  for (int i = 0; i < 480 && !started; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    shell("import -window " + id + " -format %k info: > " + dir + "/colours 2>/dev/null");
    started = std::atol(filetext(dir + "/colours").c_str()) > 1;
  }
  ASSERT_TRUE(started) << filetext(dir + "/show.err");
  // Without a window manager the window takes the keyboard's focus when told.
  shell("xdotool windowfocus " + id);
  EXPECT_EQ(shell("xdotool key End"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(shell("import -window " + id + " " + dir + "/bar.png"), 0);
  EXPECT_EQ(shell("xdotool key q"), 0);
  const int status = finishprogram(show, 20);
  EXPECT_EQ(status, 0) << filetext(dir + "/show.err");
  // The recording of a moment in the final picture's hold (made long enough to hold 1000 s).
  ASSERT_EQ(std::system(("./nordlys --data data --final-seconds 2000 --frames " + dir +
                         "/rec --from 1000 --to 1000.01 > " + dir + "/rec.out 2>&1").c_str()),
            0)
      << filetext(dir + "/rec.out");
  std::string frame;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/rec")) {
    const std::string name = entry.path().string();
    if (name.ends_with(".png") && (frame.empty() || name < frame)) frame = name;
  }
  ASSERT_FALSE(frame.empty()) << filetext(dir + "/rec.out");
  // Pixels that differ from the recording's frame, in a band of rows: all over the bar's strip,
  // none above it.
  const auto differing = [&](const std::string& crop) {
    const std::string a = dir + "/a.png", b = dir + "/b.png", out = dir + "/ae";
    std::system(("convert " + dir + "/bar.png -crop " + crop + " +repage " + a + " && convert " + frame + " -crop " +
                 crop + " +repage " + b + " && compare -metric AE " + a + " " + b + " null: 2> " + out)
                    .c_str());
    return std::atol(filetext(out).c_str());
  };
  EXPECT_GT(differing("320x30+0+170"), 320 * 10) << "the bar shows in the window";
  EXPECT_EQ(differing("320x120+0+0"), 0) << "above the bar the window is the recording's frame";
}

}  // namespace
