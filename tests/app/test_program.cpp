// build/nordlys run as a user runs it, where only a separate process shows the behaviour: two
// recordings at once, a user who may not write the file, a full disk, a recording killed outright,
// a run with neither window nor terminal, a standard output that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "record/process.h"
#include "tests/demo/demofiles.h"
#include "tests/support/runcapture.h"

namespace {

namespace fs = std::filesystem;

std::string programpath() { return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "nordlys").string(); }

struct runresult {
  int status;
  std::string out;  // standard output and standard error, unless the command sends them elsewhere
};

// Runs a shell command line (the program's path is $N, the data folder $D) in folder.
runresult runshell(const std::string& folder, const std::string& command) {
  // The command goes into a script beside the folder, so that no quoting stands between.
  const std::string script = folder + ".sh";
  if (!writefilebytes(script, "cd '" + folder + "' || exit 99\nN='" + programpath() + "'\nD='" + folder +
                                  "/data'\nexport SDL_AUDIODRIVER=dummy\n" + command + "\n")) {
    return {-1, "no script"};
  }
  FILE* pipe = popen(("sh '" + script + "' 2>&1").c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string out;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  const int status = pclose(pipe);
  fs::remove(script);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every name in folder but data/, sorted: what the runs left there.
std::vector<std::string> names(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != "data") found.push_back(entry.path().filename().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

class program : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(programpath())) GTEST_SKIP() << "nordlys is not built";
    folder = testfolder();
    fs::create_directory(folder + "/data");
    ASSERT_TRUE(writedemofiles(folder + "/data", setup));
  }
  void TearDown() override {
    if (!folder.empty()) fs::remove_all(folder);
  }
  bool ffmpeg() const { return programexists("ffmpeg") && programexists("ffprobe"); }
  std::string folder;
  demofilesetup setup;
};

// Two recordings to one name at once: each makes its video under names of its own, so both
// succeed and the name holds one whole video, with nothing else left behind.
TEST_F(program, twoRecordingsToOneNameSideBySideBothMakeAWholeVideo) {
  if (!ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  const runresult r = runshell(folder,
                               "($N --data $D --capture same.mp4 --to 0.5 >one.txt 2>&1; echo $? >>one.txt) & "
                               "($N --data $D --capture same.mp4 --to 0.5 >two.txt 2>&1; echo $? >>two.txt) & wait");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* log : {"one.txt", "two.txt"}) {
    const std::string said = contents(folder + "/" + log);
    EXPECT_TRUE(said.ends_with("\n0\n")) << said;
    EXPECT_NE(said.find("wrote " + folder + "/same.mp4: 35 frames"), std::string::npos) << said;
  }
  std::string streams;
  ASSERT_EQ(runprogram({"ffprobe", "-v", "error", "-count_frames", "-show_entries", "stream=codec_type,nb_read_frames",
                        "-of", "csv=p=0", folder + "/same.mp4"},
                       &streams),
            0);
  EXPECT_NE(streams.find("video,35"), std::string::npos) << streams;
  EXPECT_NE(streams.find("audio"), std::string::npos) << streams;
  EXPECT_EQ(names(folder), (std::vector<std::string>{"one.txt", "same.mp4", "two.txt"}));
}

// What the user may not write is refused before the show, one line and status 2, and stays as
// it was: a write-protected earlier recording, a folder the user may not write in (run as
// "nobody": root may write anything), a folder given as the file.
TEST_F(program, anOutputThatCannotBeWrittenIsRefusedBeforeTheShow) {
  if (!ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  ASSERT_TRUE(writefilebytes(folder + "/old.mp4", "the earlier recording"));
  fs::permissions(folder + "/old.mp4", fs::perms(0444));
  fs::create_directory(folder + "/empty");
  const bool root = geteuid() == 0;
  const std::string asuser = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (root && !programexists("setpriv")) GTEST_SKIP() << "no setpriv to run as another user";
  const struct {
    std::string command;
    std::string says;
  } cases[] = {
      {asuser + "$N --data $D --capture old.mp4 --to 0.2", "cannot write " + folder + "/old.mp4: Permission denied\n"},
      {asuser + "$N --data $D --capture new.mp4 --to 0.2",
       "cannot write " + folder + "/new.mp4: the folder " + folder + " is not writable (Permission denied)\n"},
      {"$N --data $D --capture empty --to 0.2", "cannot write " + folder + "/empty: it is a folder\n"},
  };
  for (const auto& c : cases) {
    const runresult r = runshell(folder, c.command);
    EXPECT_EQ(r.status, 2) << c.command << "\n" << r.out;
    EXPECT_TRUE(r.out.ends_with("nordlys: " + c.says)) << c.command << "\n" << r.out;
    EXPECT_EQ(r.out.find("Hei"), std::string::npos) << "the show did not start";
  }
  EXPECT_EQ(contents(folder + "/old.mp4"), "the earlier recording");
  EXPECT_TRUE(fs::is_empty(folder + "/empty"));
  EXPECT_EQ(names(folder), (std::vector<std::string>{"empty", "old.mp4"}));
}

// On a full disk (files limited to 300 kB) the recording fails: the earlier file stays whole and
// no part file is left, for the video and for the frames' audio.wav alike.
TEST_F(program, aFullDiskKeepsTheEarlierFiles) {
  if (!ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  ASSERT_TRUE(writefilebytes(folder + "/old.mp4", "the earlier recording"));
  fs::create_directory(folder + "/fr");
  ASSERT_TRUE(writefilebytes(folder + "/fr/audio.wav", "the earlier sound"));
  const std::string full = "trap '' XFSZ; prlimit --fsize=300000 ";
  const runresult video = runshell(folder, full + "$N --data $D --capture old.mp4 --to 3");
  EXPECT_EQ(video.status, 1) << video.out;
  EXPECT_NE(video.out.find("the recording failed (an earlier file stays as it was)"), std::string::npos) << video.out;
  EXPECT_EQ(contents(folder + "/old.mp4"), "the earlier recording");
  const runresult frames = runshell(folder, full + "$N --data $D --frames fr --overwrite --to 3");
  EXPECT_EQ(frames.status, 1) << frames.out;
  EXPECT_NE(frames.out.find("cannot write " + folder + "/fr/audio.wav (File too large)"), std::string::npos)
      << frames.out;
  EXPECT_FALSE(fs::exists(folder + "/fr/audio.wav")) << "--overwrite removed it; no cut-off file replaced it";
  // What the disk took is marked as no whole recording, and a rerun is told so.
  EXPECT_NE(contents(folder + "/fr/INCOMPLETE.txt").find("failed: frame "), std::string::npos);
  const runresult rerun = runshell(folder, "$N --data $D --frames fr --to 3");
  EXPECT_EQ(rerun.status, 2) << rerun.out;
  EXPECT_NE(rerun.out.find("already holds an incomplete recording"), std::string::npos) << rerun.out;
  EXPECT_EQ(names(folder), (std::vector<std::string>{"fr", "old.mp4"}));
  for (const auto& entry : fs::directory_iterator(folder + "/fr")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

// A closed terminal (SIGHUP) ends a recording in parallel in order, as Ctrl-C does: every process
// ends and nothing of the parts stays. A part killed on its own ends the recording with a line
// that names it, its span and the signal, and its files go too.
TEST_F(program, aHangUpOrAKilledPartEndsAParallelRecordingInOrder) {
  if (!ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  const std::string start = "$N --data $D --capture long.mp4 --to 600 --jobs 2 >log.txt 2>&1 & P=$!; ";
  // Waits until the parts run (a part's temporary file is there), then acts.
  const std::string parts = "for i in $(seq 200); do ls -a | grep -q 'part0.mp4' && break; sleep 0.05; done; sleep 0.3; ";
  const struct {
    const char* name;
    std::string act;
    int status;
    const char* says;
  } cases[] = {
      {"hang-up", "kill -HUP $P", 130, "interrupted"},
      {"killed part", "pkill -KILL -P $P -f -- '--part 0:' || kill -KILL $(pgrep -P $P | head -n 1)", 1,
       "(frames 0 to "},
  };
  for (const auto& c : cases) {
    const runresult r = runshell(folder, start + parts + c.act + "; wait $P; echo status $?; cat log.txt");
    EXPECT_NE(r.out.find("status " + std::to_string(c.status)), std::string::npos) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << "\n" << r.out;
    for (int i = 0; i < 100 && names(folder).size() > 2; i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::string> left = names(folder);
    left.erase(std::remove(left.begin(), left.end(), "long.mp4"), left.end());
    EXPECT_EQ(left, std::vector<std::string>{"log.txt"}) << c.name;
    fs::remove(folder + "/long.mp4");
  }
}

// The refusals and warnings of numbers that cannot do what they ask: a bad --data once, not once
// per process; --threads beyond the machine's with a warning; a bench past the show's end.
TEST_F(program, farFetchedNumbersAreSaidOnce) {
  const runresult data = runshell(folder, "$N --data nowhere --capture a.mp4 --jobs 3");
  EXPECT_EQ(data.status, 1);
  size_t said = 0;
  for (size_t at = 0; (at = data.out.find("cannot open the data directory", at)) != std::string::npos; at++) said++;
  EXPECT_EQ(said, 1u) << data.out;
  const runresult threads = runshell(folder, "$N --data $D --threads 256 --window-check");
  EXPECT_NE(threads.out.find("nordlys: --threads 256 is more than the "), std::string::npos) << threads.out;
  const runresult bench = runshell(folder, "$N --data $D --bench --from 280 --final-seconds 0.2");
  EXPECT_EQ(bench.status, 1) << bench.out;
  EXPECT_NE(bench.out.find("nothing to measure: the show ends before --from"), std::string::npos) << bench.out;
  EXPECT_EQ(bench.out.find("total "), std::string::npos) << bench.out;
}

// Killed outright, the recording takes its ffmpeg with it (it would run on for seconds).
TEST_F(program, aKilledRecordingTakesItsFfmpegWithIt) {
  if (!ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  // Orphans come to this process, so that it can see ffmpeg end.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    chdir(folder.c_str());
    const std::string data = folder + "/data";
    execl(programpath().c_str(), "nordlys", "--data", data.c_str(), "--capture", "long.mp4", "--to", "600",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_t child = -1;
  for (int i = 0; i < 200 && child < 0; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    int found = -1;
    if (children >> found) child = found;
  }
  ASSERT_GT(child, 0) << "ffmpeg never started";
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // Every process the recording started (span processes, their ffmpegs) is this process's child
  // now: all of them end, and only then may the folder they write in go.
  bool ended = false;
  for (int i = 0; i < 500 && !ended; i++) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    ended = waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_TRUE(ended) << "processes of the recording still run 10 s after it was killed";
  if (!ended) kill(child, SIGKILL);
}

// Neither a window nor a terminal: no key can come, so the show ends as a recording does, after
// the final picture's hold (status 0), or where a scene never ends (status 1).
TEST_F(program, withNeitherWindowNorTerminalTheShowEndsByItself) {
  const std::string nodisplay = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen ";
  const runresult r = runshell(folder, nodisplay + "timeout 60 $N --data $D --final-seconds 0.2 </dev/null");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("running offscreen; no terminal for a key either: the final picture is held, then the show "
                       "ends\n"),
            std::string::npos)
      << r.out;
  writemodule(folder + "/data", "absf.xm", 2);
  const runresult stalled = runshell(folder, nodisplay + "timeout 60 $N --data $D </dev/null");
  EXPECT_EQ(stalled.status, 1) << stalled.out;
  EXPECT_NE(stalled.out.find("absf.xm played through its order list without reaching position 4, where scene 1 "
                             "ends\n"),
            std::string::npos)
      << stalled.out;
}

TEST_F(program, aStandardOutputThatCannotBeWrittenIsStatus1) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const runresult r = runshell(folder, "$N --data $D --bench --json --final-seconds 0.1 >/dev/full");
  EXPECT_EQ(r.status, 1) << r.out;
  // The reason is known when the last flush is the one that fails.
  EXPECT_NE(r.out.find("nordlys: cannot write the standard output ("), std::string::npos) << r.out;
}

}  // namespace

// Every refusal of the command line ends with status 2 before anything runs: a recording's option
// with the window check, a mistyped option (with the nearest one suggested), a bad value, a
// refused combination.
TEST_F(program, commandLineRefusalsAreStatus2WithTheirLine) {
  const struct {
    const char* options;
    const char* says;
  } cases[] = {
      {"--window-check --fps 30", "--window-check only tries to open the window"},
      {"--window-check --hashes h.txt", "--window-check only tries to open the window"},
      {"--fulscreen", "unknown option --fulscreen; did you mean --fullscreen?"},
      {"--rendr 1920x1080", "did you mean --render?"},
      {"--zzzzzzzzzz", "unknown option --zzzzzzzzzz; --help lists the options"},
      {"--scale 0", "--scale"},
      {"--bench --capture a.mp4", "--bench runs without --capture or --frames"},
      {"--render 1921x1080", "1921x1080"},
      {"--render-cache everything", "--render-cache"},
      {"--watch --capture a.mp4", "--watch plays the show in the window"},
      {"--watch --frames f", "--watch plays the show in the window"},
      {"--watch --bench", "--watch plays the show in the window"},
  };
  for (const auto& c : cases) {
    const runresult r = runshell(folder, std::string("$N --data $D ") + c.options);
    EXPECT_EQ(r.status, 2) << c.options << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.options << ": " << r.out;
    EXPECT_EQ(r.out.find("Hei"), std::string::npos) << "the show did not start";
  }
}

// The help lists the options by group, without the internal ones or the parser's notes.
TEST_F(program, helpIsGroupedWithoutInternalOptions) {
  const runresult r = runshell(folder, "$N --help");
  EXPECT_EQ(r.status, 0);
  for (const char* shown : {"Playing:", "Render size:", "Recording:", "Measuring:", "--render-cache"})
    EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
  for (const char* hidden : {"--window-check", "--part", "--sound-only", "--ffmpeg", "Excludes"})
    EXPECT_EQ(r.out.find(hidden), std::string::npos) << hidden << "\n" << r.out;
}

// Outside an asset set and with none installed, the run's own message comes with where it looked.
TEST_F(program, noAssetSetSaysWhereItLookedAndWhatDataIsFor) {
  const runresult r = runshell(folder, "XDG_CACHE_HOME=$PWD/cache $N --final-seconds 0.1");
  EXPECT_NE(r.out.find("Music player: cannot open the module file (absf.xm)\nnordlys: no asset set in " + folder),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("--data DIR"), std::string::npos) << r.out;
}
