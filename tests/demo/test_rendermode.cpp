// The render size on the command line: what --render takes, what it refuses, and the options that
// do not go with it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "demo/rendermode.h"

namespace {

// The size forms and the size rule themselves are video/rendersize.h's (tests/video); here what
// --render adds: its two words and the line each refusal prints.
TEST(rendermode, theWordsAndSizesAreTakenAndEachRefusalSaysWhy) {
  // One command line word and its outcome: r is compared only when ok is true, says only when it
  // is false.
  struct rendercase {
    const char* text;
    bool ok;
    rendersetting r;
    const char* says;  // a refusal's line begins so
  };
  // Both 1438 and 1080 are even, yet that row is refused: 1438 * 3 = 4314 falls short of 1080 * 4
  // = 4320, so it is narrower than 4:3, and its line still opens with the even rule. 10080x4320 is
  // exactly 21:9 and passes. A capital X between the numbers is taken, a capital in a word is not.
  const rendercase cases[] = {
      {"exact", true, {}, ""},
      {"auto", true, {0, 0, true}, ""},
      {"1920x1080", true, {1920, 1080, false}, ""},
      {"10080X4320", true, {10080, 4320, false}, ""},
      {"1921x1080", false, {}, "--render 1921x1080: the width and height must be even"},
      {"1438x1080", false, {}, "--render 1438x1080: the width and height must be even"},
      {"99999x99999", false, {}, "--render 99999x99999: the width and height must be even"},
      {"99999999x1080", false, {}, "--render wants exact, auto or WIDTHxHEIGHT (for example 1920x1080), not 99999999x1080"},
      {"big", false, {}, "--render wants exact, auto or WIDTHxHEIGHT (for example 1920x1080), not big"},
      {"Exact", false, {}, "--render wants exact, auto or WIDTHxHEIGHT"},
      {"", false, {}, "--render wants exact, auto or WIDTHxHEIGHT"},
  };
  for (const rendercase& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts from a size no row expects, so an accepted word that leaves width or height unwritten
    // fails, "exact" included.
    rendersetting r{7, 7, false};
    std::string problem;
    EXPECT_EQ(parserender(c.text, r, problem), c.ok) << problem;
    if (c.ok) {
      EXPECT_EQ(r.width, c.r.width);
      EXPECT_EQ(r.height, c.r.height);
      EXPECT_EQ(r.automatic, c.r.automatic);
    } else {
      // Only the beginning is compared; the rest of the line may change without breaking this
      // test.
      EXPECT_TRUE(problem.starts_with(c.says)) << problem;
      EXPECT_EQ(problem.find('\n'), std::string::npos);
    }
  }
}

// The request with the given options (the others as when not given).
renderrequest asking(bool recording, bool scale, bool noaspect, std::string size = {}) {
  // Fields not set here keep the defaults of renderrequest; an empty size stands for no --size.
  renderrequest r;
  r.recording = recording;
  r.scale = scale;
  r.noaspect = noaspect;
  r.size = std::move(size);
  return r;
}

TEST(rendermode, optionsThatDoNotGoWithItAreRefused) {
  const rendersetting wide{1920, 1080, false}, automatic{0, 0, true}, exact{};
  struct conflictcase {
    rendersetting render;
    renderrequest request;
    bool refused;
  };
  // Aspects agree when the cross products do: 1920 * 2160 = 3840 * 1080, and 1920 * 720 = 1280 *
  // 1080, but 1920 * 960 is not 1280 * 1080. Larger and smaller sizes both pass.
  const conflictcase cases[] = {
      {wide, asking(false, false, false), false},
      {wide, asking(true, false, false), false},
      {automatic, asking(true, false, false), true},   // auto is for playing only
      {automatic, asking(false, false, false), false},
      {wide, asking(false, true, false), true},
      {wide, asking(false, false, true), true},
      {exact, asking(false, true, true), false},  // the exact mode keeps them
      {wide, asking(false, false, false, "3840x2160"), false},
      {wide, asking(false, false, false, "1280x720"), false},
      {wide, asking(false, false, false, "1280x960"), true},        // another aspect
      {exact, asking(false, false, false, "1280x960"), false},
  };
  for (const conflictcase& c : cases) {
    SCOPED_TRACE(std::to_string(c.render.width) + (c.render.automatic ? " auto " : " ") + c.request.size);
    const std::string line = renderconflict(c.render, c.request);
    // An empty line means that the options go together.
    EXPECT_EQ(!line.empty(), c.refused) << line;
  }
}

TEST(rendermode, supersamplingGoesWithASizeAndPlaysUpToA4kFrame) {
  const rendersetting hd{1920, 1080, false}, uhd{3840, 2160, false}, automatic{0, 0, true}, exact{};
  struct aacase {
    rendersetting render;
    int32_t aa;
    bool recording, refused;
  };
  // Playing, 1920x1080 at 2 is drawn as 3840x2160 and just fits; at 3 it would be 5760x3240.
  // Recording lifts that limit but not the range of the factor: 2, 3 and 4 pass, 1 and 5 do not.
  // Exact and auto carry no size to multiply, so both are refused.
  const aacase cases[] = {
      {hd, 2, false, false},  {hd, 3, false, true},  {hd, 3, true, false},     {uhd, 2, false, true},
      {uhd, 4, true, false},  {hd, 1, true, true},   {hd, 5, true, true},      {exact, 2, true, true},
      {automatic, 2, false, true},
  };
  for (const aacase& c : cases) {
    SCOPED_TRACE(std::to_string(c.render.width) + " aa " + std::to_string(c.aa) + (c.recording ? " recording" : ""));
    const std::string line = supersampleconflict(c.render, c.aa, c.recording);
    EXPECT_EQ(!line.empty(), c.refused) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

TEST(rendermode, aScreensSizeBecomesTheLargestDrawableSizeInIt) {
  struct screencase {
    int32_t sw, sh, w, h;
  };
  // 1440 * 21 / 9 = 3360 and 1280 * 3 / 4 = 960. 7680x4800 loses rows down to 4320 while keeping
  // its width, odd sides round down to even, and a screen with no drawable size in it gives 0x0.
  const screencase cases[] = {
      {1920, 1080, 1920, 1080}, {3840, 2160, 3840, 2160}, {2560, 1600, 2560, 1600},
      {5120, 1440, 3360, 1440},  // 32:9 is held to 21:9
      {1280, 1024, 1280, 960},   // 5:4 gives up rows to be 4:3
      {7680, 4800, 7680, 4320}, {1365, 767, 1364, 766}, {320, 199, 0, 0},
  };
  for (const screencase& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
    const rendersetting r = fitrendersize(c.sw, c.sh);
    EXPECT_EQ(r.width, c.w);
    EXPECT_EQ(r.height, c.h);
  }
}

}  // namespace

namespace {

// The program itself (the tests run in the build folder): each refusal is one line on standard
// error and status 2, before the show says anything.
TEST(rendermode, theProgramRefusesBeforeTheShowWithOneLineAndStatusTwo) {
  if (!std::filesystem::exists("nordlys")) GTEST_SKIP() << "no build/nordlys here";
  // Each row must be a refused one, since accepted options would go on towards the show.
  const char* const cases[] = {
      "--render 1921x1080",
      "--render 1280x1080",
      "--render big",
      "--render auto --bench",
      "--render auto --frames out",
      "--render 1920x1080 --scale 2",
      "--render 1920x1080 --no-aspect",
      "--render 1920x1080 --capture out.mp4 --size 1280x960",
  };
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    // popen reads standard output alone, so standard error is joined to it; a stray line on either
    // then breaks the count below.
    const std::string command = std::string("./nordlys --data /nonexistent ") + args + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    // A line longer than 511 characters arrives in pieces, which the loop joins again.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // The output is read to its end first, so the program cannot block on a full pipe while pclose
    // waits for it.
    const int status = pclose(pipe);
    // WEXITSTATUS means something only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << out;
    EXPECT_TRUE(out.starts_with("nordlys: ")) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}

}  // namespace
