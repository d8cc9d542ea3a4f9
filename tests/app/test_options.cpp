// The command line of build/nordlys: defaults as designed, each option, refusals, the data folder.
#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/datafolder.h"
#include "app/dispatch.h"
#include "app/options.h"
#include "demo/entry.h"
#include "record/recordoptions.h"
#include "tests/support/runcapture.h"

namespace {

// Parses args as the program would; returns CLI11's exit code (0 = parsed).
int parse(std::vector<std::string> args, demooptions& options, std::string* help = nullptr) {
  // CLI11 binds each option to the field it was registered with, so a successful parse writes
  // straight into the caller's options, and a field whose option is absent keeps the value it had
  // after adddemooptions.
  CLI::App app{"test"};
  adddemooptions(app, options);
  // argv holds bare pointers into the strings of args, so args must stay alive and unchanged until
  // the parse is over. The first entry stands for the program's name, which the parser skips.
  std::vector<const char*> argv{"nordlys"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  try {
    app.parse(int(argv.size()), const_cast<char**>(argv.data()));
  } catch (const CLI::ParseError& e) {
    // --help arrives here too: CLI11 reports it as a ParseError whose exit code is 0. The caller
    // thus gets 0 and the help text, while a real refusal gives a nonzero code.
    if (help) *help = app.help();
    return e.get_exit_code();
  }
  return 0;
}

TEST(options, noArgumentsKeepTheDesignedRun) {
  demooptions options;
  // ASSERT, not EXPECT: after a failed parse the checks below would say nothing about the
  // defaults.
  ASSERT_EQ(parse({}, options), 0);
  EXPECT_TRUE(options.data.empty());
  EXPECT_FALSE(options.host.fullscreen);
  EXPECT_EQ(options.host.scale, 0);
  EXPECT_FALSE(options.host.noaspect);
  EXPECT_EQ(options.host.fpslimit, 70);
  EXPECT_FALSE(options.host.offscreen);
}

TEST(options, everyOptionReachesItsSetting) {
  demooptions options;
  // The values differ from the defaults checked above (scale 3 against 0, frame limit 0 against
  // 70), so an option that never reached its field would show. A limit of 0 is accepted, where -1
  // is refused below.
  ASSERT_EQ(parse({"--data", "build/data", "--fullscreen", "--scale", "3", "--no-aspect", "--fps-limit", "0",
                   "--threads", "7", "--stats"},
                  options),
            0);
  EXPECT_EQ(options.threads, 7);
  EXPECT_TRUE(options.stats);
  EXPECT_EQ(options.data, "build/data");
  EXPECT_TRUE(options.host.fullscreen);
  EXPECT_EQ(options.host.scale, 3);
  EXPECT_TRUE(options.host.noaspect);
  EXPECT_EQ(options.host.fpslimit, 0);
}

TEST(options, badValuesAreRefusedAndHelpNamesEveryOption) {
  const std::vector<std::vector<std::string>> refused = {
      {"--scale", "0"}, {"--scale", "x"}, {"--fps-limit", "-1"}, {"--threads", "0"}, {"--threads", "257"}, {"--data"}, {"--capture"}, {"extra"}};
  for (const auto& args : refused) {
    // Fresh options for each row, so that nothing a refused parse may already have stored carries
    // over into the next.
    demooptions options;
    EXPECT_NE(parse(args, options), 0) << args[0];
  }
  demooptions options;
  std::string help;
  EXPECT_EQ(parse({"--help"}, options, &help), 0);
  for (const char* name : {"--data", "--fullscreen", "--scale", "--no-aspect", "--fps-limit", "--threads", "--stats", "--render"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
}

TEST(options, statsAreRefusedWithEveryRecordedMode) {
  // The figures are of a show played in real time: a recording, the bench and the window check
  // refuse them before anything runs.
  for (void (*set)(recordoptions&) : {+[](recordoptions& o) { o.bench = true; },
                                      +[](recordoptions& o) { o.frames = "f"; },
                                      +[](recordoptions& o) { o.capture = "a.mp4"; },
                                      +[](recordoptions& o) { o.windowcheck = true; }}) {
    // Exactly one recorded mode is set beside stats in each round, so a refusal can be put down to
    // that pair alone.
    demooptions options;
    options.stats = true;
    recordoptions record;
    set(record);
    // GoogleTest allows one capture of stderr at a time, so each round must fetch its text before
    // the next one starts capturing.
    testing::internal::CaptureStderr();
    // The structs are filled by hand and no command line is parsed, so this refusal has to come
    // from runrecord itself.
    EXPECT_EQ(runrecord(options, record), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("--stats goes with the played show"), std::string::npos) << err;
    EXPECT_EQ(hostpresentcount(), 0u);
  }
}

// The recording's options on the same command line, as the program parses them.
int parseall(std::vector<std::string> args, std::string& message) {
  CLI::App app{"test"};
  demooptions options;
  recordoptions record;
  adddemooptions(app, options);
  addrecordoptions(app, record);
  std::vector<const char*> argv{"nordlys"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  try {
    app.parse(int(argv.size()), const_cast<char**>(argv.data()));
  } catch (const CLI::ParseError& e) {
    // The message is written only on failure. A caller that passes an empty string and finds it
    // still empty knows that the line was accepted, which is what the table below compares with.
    message = e.what();
    return e.get_exit_code();
  }
  return 0;
}

// NaN and the infinities pass a plain range check: every seconds option refuses them with the
// message any value outside the range gets; an empty file name is named as such.
TEST(options, secondsOutsideTheRangeAndEmptyNamesAreRefused) {
  // The upper bound is inclusive: 86400 passes and 86401 does not. 1e400 is too large for a
  // double, yet it gets the range message with the text as typed, not the one for something that
  // is no number. NaN and nan are likewise repeated in the case they were given.
  const struct {
    std::vector<std::string> args;
    std::string message;  // empty: accepted
  } cases[] = {
      {{"--bench", "--final-seconds", "NaN"}, "--final-seconds: wants a decimal number, not NaN"},
      {{"--frames", "f", "--from", "262", "--final-seconds", "nan"}, "--final-seconds: wants a decimal number, not nan"},
      {{"--capture", "a.mp4", "--to", "NaN"}, "--to: wants a decimal number, not NaN"},
      {{"--capture", "a.mp4", "--from", "inf"}, "--from: wants a decimal number, not inf"},
      {{"--capture", "a.mp4", "--to", "-inf"}, "--to: wants a decimal number, not -inf"},
      {{"--capture", "a.mp4", "--to", "1e400"}, "--to: Value 1e400 not in range 0 to 86400"},
      {{"--capture", "a.mp4", "--to", "86401"}, "--to: Value 86401 not in range 0 to 86400"},
      {{"--capture", "a.mp4", "--from", "1.5", "--to", "86400"}, ""},
      {{"--final-seconds", "2.5"}, ""},
      {{"--capture", ""}, "--capture: wants a file name (FILE.mp4), not an empty name"},
      {{"--frames", ""}, "--frames: wants a folder name, not an empty name"},
  };
  for (const auto& c : cases) {
    std::string message;
    const int code = parseall(c.args, message);
    // Both sides are truth values: a row with a message must give a nonzero code, and a row
    // without one must give 0. The exact text is compared separately below.
    EXPECT_EQ(code != 0, !c.message.empty()) << c.args[0] << " " << c.args.back() << ": " << message;
    EXPECT_EQ(message, c.message) << c.args.back();
  }
}

// --render reaches the options as a value once the whole command line is known, and a window of
// the render mode keeps to --fps-limit only when that is given.
TEST(options, theRenderSizeReachesTheOptionsOrIsRefusedWithOneLine) {
  // render and displayrate count only in the accepted rows. "exact" must give the same setting as
  // no --render at all. The accepted --size has the shape of the render size (1920 * 720 and 1080
  // * 1280 are both 1382400), while 1280x960 has not and is refused.
  const struct {
    std::vector<std::string> args;
    bool ok;
    rendersetting render;
    bool displayrate;
  } cases[] = {
      {{}, true, {}, true},
      {{"--render", "exact", "--scale", "2"}, true, {}, true},
      {{"--render", "1920x1080"}, true, {1920, 1080, false}, true},
      {{"--render", "1920x1080", "--fps-limit", "70"}, true, {1920, 1080, false}, false},
      {{"--render", "auto"}, true, {0, 0, true}, true},
      {{"--render", "1920x1080", "--capture", "a.mp4", "--size", "1280x720"}, true, {1920, 1080, false}, true},
      {{"--render", "1921x1080"}, false, {}, true},
      {{"--render", "auto", "--bench"}, false, {}, true},
      {{"--render", "1920x1080", "--no-aspect"}, false, {}, true},
      {{"--render", "1920x1080", "--capture", "a.mp4", "--size", "1280x960"}, false, {}, true},
  };
  for (const auto& c : cases) {
    std::string args;
    for (const std::string& a : c.args) args += a + " ";
    // Names the row in every failure until the end of this round, since the checks below do not
    // print it themselves.
    SCOPED_TRACE(args);
    CLI::App app{"test"};
    demooptions options;
    recordoptions record;
    adddemooptions(app, options);
    addrecordoptions(app, record);
    std::vector<const char*> argv{"nordlys"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    // The refused rows must get through the parser as well: their refusal belongs to
    // readrenderoption, which can weigh options against each other only after all of them have
    // been read.
    ASSERT_NO_THROW(app.parse(int(argv.size()), const_cast<char**>(argv.data())));
    testing::internal::CaptureStderr();
    // The app is passed along with the options because values alone cannot settle displayrate:
    // --fps-limit 70 equals the default, yet giving it must turn displayrate off.
    EXPECT_EQ(readrenderoption(app, options, record), c.ok);
    const std::string err = testing::internal::GetCapturedStderr();
    if (!c.ok) {
      EXPECT_TRUE(err.starts_with("nordlys: --")) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      // After a refusal the settings are not looked at, so nothing is promised about what they
      // hold.
      continue;
    }
    EXPECT_EQ(err, "");
    EXPECT_EQ(options.render.width, c.render.width);
    EXPECT_EQ(options.render.height, c.render.height);
    EXPECT_EQ(options.render.automatic, c.render.automatic);
    EXPECT_EQ(options.host.displayrate, c.displayrate);
  }
}

TEST(options, aMissingDataFolderEndsWithStatusOne) {
  // enterdatadir changes the working directory of the whole process, which the other tests share,
  // so it is remembered here and put back at the end.
  const std::filesystem::path home = std::filesystem::current_path();
  demooptions options;
  options.data = testfolder() + "/nothing-here";
  const capturedrun r = runcapturing([&] { EXPECT_EQ(enterdatadir(options), 1); });
  EXPECT_EQ(r.err, "nordlys: cannot open the data directory " + options.data + " (No such file or directory)\n");
  EXPECT_EQ(std::filesystem::current_path(), home);
  options.data = testfolder();
  EXPECT_EQ(enterdatadir(options), 0);
  // Paths compare as text, and the system reports the current folder in absolute form with links
  // resolved, so testfolder() has to return its path in that form.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(options.data));
  std::filesystem::current_path(home);
}

TEST(datafolder, theCurrentFoldersSetThenTheInstalledOneThenAHint) {
  const std::string root = testfolder();
  const std::string withset = root + "/withset", installed = root + "/installed", empty = root + "/empty";
  for (const std::string& dir : {withset, installed}) {
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(writefilebytes(dir + "/absf.xm", "module"));
    ASSERT_TRUE(writefilebytes(dir + "/vmode.cfg", "config"));
  }
  std::filesystem::create_directories(empty);
  // One of the two files is here, so a search that looked for the module alone would wrongly
  // settle on this folder.
  ASSERT_TRUE(writefilebytes(empty + "/absf.xm", "a module alone is no asset set"));
  // An empty folder with found set means staying where the run is. "mine" is never created, yet
  // counts as found: a given name is passed on unchecked, and a missing folder comes to light only
  // on entering it.
  const struct {
    std::string given, current, installed;
    std::string folder;
    bool found;
  } cases[] = {
      {"", withset, installed, "", true},          // the designed rule: the current folder
      {"", empty, installed, installed, true},     // else the installed set
      {"", empty, root + "/gone", "", false},      // an installed folder that is not there
      {"", empty, "", "", false},                  // a build without one
      {"mine", empty, installed, "mine", true},    // --data as given
  };
  for (const auto& c : cases) {
    const datachoice d = choosedatafolder(c.given, c.current, c.installed);
    EXPECT_EQ(d.folder, c.folder) << c.current << " " << c.installed;
    EXPECT_EQ(d.found, c.found) << c.current << " " << c.installed;
    // rfind from position 0 can match only at the start, so the list of places looked in must
    // begin with the current folder.
    if (!c.found) EXPECT_EQ(d.looked.rfind(empty, 0), 0u) << d.looked;
  }
}

TEST(options, aMistypedOptionGetsTheNearestLongOne) {
  CLI::App app;
  demooptions options;
  recordoptions record;
  adddemooptions(app, options);
  addrecordoptions(app, record);
  // The value after "=" takes no part in the comparison and is not in the answer: --scael=2 gives
  // plain --scale. --window-chek is one letter short of --window-check but gets no suggestion, as
  // that option is kept out of the help.
  const struct {
    const char* typed;
    const char* near;
  } cases[] = {{"--fulscreen", "--fullscreen"}, {"--frame", "--frames"}, {"--scael=2", "--scale"},
               {"--treads", "--threads"}, {"--window-chek", ""}, {"--completelyelse", ""}};
  for (const auto& c : cases) EXPECT_EQ(nearestoption(app, c.typed), c.near) << c.typed;
}

}  // namespace

namespace {

// The whole command line as main parses it: the status (-1 to go on), the options, what it said.
struct parsed {
  int32_t status = -1;
  demooptions demo;
  recordoptions record;
  std::string err;
};

parsed parseline(const std::vector<std::string>& args) {
  // The options are bound to fields of p, so p must exist before the app and stay in place until
  // parsing is done; the app is not used after that.
  parsed p;
  CLI::App app{"test"};
  adddemooptions(app, p.demo);
  addrecordoptions(app, p.record);
  std::vector<const char*> argv{"nordlys"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  // This goes through parsecommandline, not app.parse as parseall does, so the refusals of
  // combined options and their printed lines are covered too.
  const capturedrun r = runcapturing([&] { p.status = parsecommandline(app, int(argv.size()), const_cast<char**>(argv.data())); });
  p.err = r.err;
  return p;
}

}  // namespace

// The window's options mean nothing to a run without a window: refused, each with its line, where
// they were dropped before. --no-aspect shapes the video, not the frames or the bench.
TEST(options, theWindowsOptionsAreRefusedWhereThereIsNoWindow) {
  const struct {
    std::vector<std::string> args;
    const char* says;  // "" = accepted
  } cases[] = {
      {{"--capture", "a.mp4", "--fullscreen"}, "--fullscreen is for the window, which --capture does not open"},
      {{"--frames", "f", "--scale", "2"}, "--scale is for the window, which --frames does not open"},
      {{"--bench", "--fps-limit", "30"}, "--fps-limit is for the window, which --bench does not open"},
      {{"--frames", "f", "--no-aspect"}, "--no-aspect goes with the window or --capture"},
      {{"--bench", "--no-aspect"}, "--no-aspect goes with the window or --capture"},
      {{"--capture", "a.mp4", "--no-aspect"}, ""},
      {{"--fullscreen", "--scale", "2", "--fps-limit", "30", "--no-aspect"}, ""},
  };
  for (const auto& c : cases) {
    const parsed p = parseline(c.args);
    // The first character of says decides: an empty string starts with the terminating zero, so -1
    // is expected, and any other text calls for status 2.
    EXPECT_EQ(p.status, *c.says ? 2 : -1) << c.args.back() << ": " << p.err;
    if (*c.says) EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
  }
}

// Numbers are decimal: a leading zero is no octal, 0x no hex (the parser alone reads both).
TEST(options, numbersAreDecimalOnly) {
  // Read as octal, 010 would be 8 and 030 would be 24, so the 10 and 30 expected below prove
  // decimal reading. 007 is 7 either way and shows only that leading zeros are accepted.
  const parsed zeros = parseline({"--threads", "010", "--scale", "007", "--fps", "030", "--to", "010.5"});
  EXPECT_EQ(zeros.status, -1) << zeros.err;
  EXPECT_EQ(zeros.demo.threads, 10);
  EXPECT_EQ(zeros.demo.host.scale, 7);
  EXPECT_EQ(zeros.record.fps, 30);
  EXPECT_DOUBLE_EQ(zeros.record.to, 10.5);
  // 1e2 is refused for --fps, a whole number, although a seconds option reads an exponent: 1e400
  // got as far as the range check above. 1,5 shows that a comma is no decimal point.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--to", "0x10"}, {"--threads", "0x8"}, {"--jobs", "0b11"}, {"--fps", "1e2"}, {"--from", "1,5"}}) {
    const parsed p = parseline(args);
    EXPECT_EQ(p.status, 2) << args[0] << " " << args[1];
    EXPECT_NE(p.err.find("wants a decimal number, not " + args[1]), std::string::npos) << p.err;
  }
}
