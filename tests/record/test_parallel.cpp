// Jumping to a moment of the show without drawing, and a video recorded in several processes: both
// give the frames and the sound of one process that drew everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "record/capture.h"
#include "record/jobplan.h"
#include "record/parallel.h"
#include "record/process.h"
#include "tests/record/recordfixture.h"

namespace {

// Span bounds from first to last, each after the one before, and the expected ones where given.
void expectspans(const std::vector<int64_t>& bounds, int64_t first, int64_t last,
                 const std::vector<int64_t>& expected) {
  if (!expected.empty()) {
    EXPECT_EQ(bounds, expected);
  }
  EXPECT_EQ(bounds.front(), first);
  EXPECT_EQ(bounds.back(), last);
  for (size_t k = 0; k + 1 < bounds.size(); k++) EXPECT_GT(bounds[k + 1], bounds[k]);
}

TEST(splitspans, wholeFramesInOrderCoveringTheSpanOnce) {
  struct testcase {
    int64_t first, last;
    int32_t jobs;
    std::vector<int64_t> bounds;
  };
  const testcase cases[] = {
      {0, 10, 3, {0, 3, 6, 10}},
      {14, 49, 1, {14, 49}},
      {100, 104, 8, {100, 101, 102, 103, 104}},  // fewer frames than jobs: one frame each
      {5, 5, 4, {}},                             // nothing to record
      {0, 18980, 16, {}},
  };
  for (const testcase& c : cases) {
    std::vector<int64_t> bounds(size_t(c.jobs) + 1, -1);
    const int32_t spans = splitspans(c.first, c.last, c.jobs, bounds.data());
    SCOPED_TRACE(c.last);
    if (c.last <= c.first) {
      EXPECT_EQ(spans, 0);
      continue;
    }
    bounds.resize(size_t(spans) + 1);
    expectspans(bounds, c.first, c.last, c.bounds);
    for (int32_t k = 0; k < spans; k++) {
      // As equal as whole frames allow.
      EXPECT_LE(bounds[size_t(k) + 1] - bounds[size_t(k)], (c.last - c.first + spans - 1) / spans);
    }
  }
}

// The queue's spans: in order, covering the frames once, in waves of jobs spans that halve what is
// left, as many waves as keep the shortest spans at least minframes long.
TEST(queuespans, halvingWavesOfJobsSpansInOrder) {
  struct testcase {
    int64_t first, last;
    int32_t jobs;
    int64_t minframes;
    std::vector<int64_t> bounds;  // empty: only the count is checked
    int32_t spans;
  };
  const testcase cases[] = {
      {0, 16, 2, 1, {0, 4, 8, 10, 12, 13, 14, 15, 16}, 8},  // 1/2, 1/4, 1/8, 1/8
      {0, 16, 2, 2, {0, 4, 8, 10, 12, 14, 16}, 6},           // 1/8 of it in a span is too short
      {10, 22, 2, 3, {10, 13, 16, 19, 22}, 4},
      {10, 22, 2, 4, {10, 16, 22}, 2},
      {0, 52, 3, 70, {0, 17, 34, 52}, 3},                    // a short recording: jobs spans
      {100, 104, 8, 1, {100, 101, 102, 103, 104}, 4},        // fewer frames than jobs
      {5, 5, 4, 1, {}, 0},
      {0, 18980, 16, 70, {}, 64},                            // the whole show on 16 cores
      {0, 18980, 256, 70, {}, 256},
      {0, 1000000, 256, 1, {}, maxrecordspans},
  };
  for (const testcase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.last << " frames, " << c.jobs << " jobs");
    std::vector<int64_t> bounds(size_t(maxrecordspans) + 1, -1);
    const int32_t spans = queuespans(c.first, c.last, c.jobs, c.minframes, bounds.data());
    ASSERT_EQ(spans, c.spans);
    if (spans == 0) continue;
    bounds.resize(size_t(spans) + 1);
    expectspans(bounds, c.first, c.last, c.bounds);
    for (int32_t k = 0; k < spans; k++) {
      // Never longer than a span before it, beyond a frame of rounding.
      if (k > 0) {
        EXPECT_LE(bounds[size_t(k) + 1] - bounds[size_t(k)], bounds[size_t(k)] - bounds[size_t(k) - 1] + 1);
      }
    }
  }
}

// The lines of a hash file ("frame N HASH" and "sound HASH BYTES").
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class fastforward : public recordfixture {};

// A span recorded after a jump has the pictures of a recording that drew every frame from the
// start, wherever it starts: inside scene 2, which draws over its previous frame, at scene changes,
// in the flash scenes and the final picture. The margin is cut to two refresh slots here, so that
// almost every frame before the span is skipped; the capture itself refuses to write a frame whose
// picture was skipped.
TEST_F(fastforward, aJumpAnywhereGivesTheFramesOfTheWholeRun) {
  files();
  recordoptions whole = frames("whole", 0, -1);
  whole.finalseconds = 0.2;
  whole.hashes = path("whole.hashes");
  ASSERT_EQ(record(whole).status, 0);
  std::map<int64_t, std::string> drawn;
  for (const std::string& line : lines(readfile(whole.hashes))) {
    if (line.starts_with("frame ")) drawn[std::stoll(line.substr(6))] = line;
  }
  ASSERT_GT(drawn.size(), 100u);
  const int64_t lastframe = drawn.rbegin()->first;
  for (double from : {0.05, 0.17, 0.3, 0.45, 0.62, 0.81, 0.99, 1.2, 1.33, 1.4}) {
    SCOPED_TRACE(from);
    recordoptions o = frames("jump" + std::to_string(int(from * 100)), from, -1);
    o.finalseconds = 0.2;
    o.hashes = path("jump.hashes");
    o.fastforwardmargin = 2 * pcclockrate / 70;
    const recordresult r = record(o);
    ASSERT_EQ(r.status, 0) << r.err;
    int64_t count = 0;
    for (const std::string& line : lines(readfile(o.hashes))) {
      if (!line.starts_with("frame ")) continue;
      count++;
      EXPECT_EQ(line, drawn[std::stoll(line.substr(6))]);
    }
    EXPECT_EQ(count, lastframe + 1 - captureframeat(uint64_t(std::ceil(from * pcclockrate - 1e-6)), 70));
  }
}

class parallelrecording : public recordfixture {
 protected:
  // build/nordlys, beside the test programs' folder.
  static std::string nordlys() {
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "nordlys").string();
  }
  static std::string run(const std::vector<std::string>& args) {
    std::string out;
    EXPECT_EQ(runprogram(args, &out), 0);
    return out;
  }
  // ffprobe's frame count and length of the video, the length of the sound.
  static std::string streams(const std::string& file) {
    return run({"ffprobe", "-v", "error", "-count_frames", "-show_entries", "stream=codec_type,nb_read_frames,duration",
                "-of", "csv", file});
  }
};

// Three processes and one give the same recording: the same frame hashes before encoding and the
// same sound byte for byte (from --hashes), the same frame count and length, the same AAC stream;
// with --to the sound and the first parts start at once, without it the sound's run first finds
// the show's end. With short spans allowed there are more spans than processes, started as others
// end; with --to beyond the show's end the parts past it record nothing.
TEST_F(parallelrecording, equalsTheOneProcessRecording) {
  files();
  struct testcase {
    double from, to;
    int64_t minspanframes;
    const char* parts;
  };
  for (const testcase c : {testcase{0.15, 0.9, -1, "(3 parts)"}, testcase{0.4, -1, -1, "(3 parts)"},
                           testcase{0.15, 0.9, 2, "(12 parts)"}, testcase{0.3, -1, 3, " parts)"},
                           testcase{0.3, 60, 2, " parts)"}}) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << ", spans of at least " << c.minspanframes);
    std::string hashes[2], video[2], sound[2];
    for (int32_t jobs : {1, 3}) {
      const int32_t k = jobs == 1 ? 0 : 1;
      recordoptions o;
      o.capture = path("show" + std::to_string(jobs) + ".mp4");
      o.size = "320x240";
      o.from = c.from;
      o.to = c.to;
      o.finalseconds = 0.3;
      o.jobs = jobs;
      o.minspanframes = c.minspanframes;
      o.program = nordlys();
      o.hashes = path("show" + std::to_string(jobs) + ".hashes");
      const recordresult r = record(o);
      ASSERT_EQ(r.status, 0) << r.err;
      if (jobs > 1) {
        EXPECT_NE(r.err.find(c.parts), std::string::npos) << r.err;
      }
      hashes[k] = readfile(o.hashes);
      video[k] = streams(o.capture);
      sound[k] = run({"ffmpeg", "-v", "error", "-i", o.capture, "-map", "0:a", "-c", "copy", "-f", "md5", "-"});
    }
    EXPECT_GT(lines(hashes[0]).size(), 30u);
    EXPECT_TRUE(lines(hashes[0]).back().starts_with("sound "));
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(video[0], video[1]);
    EXPECT_EQ(sound[0], sound[1]);
    // Nothing of the parts is left beside the video.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      EXPECT_EQ(entry.path().filename().string().find("part"), std::string::npos) << entry.path();
    }
  }
}

}  // namespace

namespace {

// In parallel as in one process: every output is checked before any process starts, a name the
// parts' list cannot hold is refused, and the report gives the video's real size.
TEST_F(parallelrecording, outputsAreCheckedFirstAndTheSizeReportedIsTheVideos) {
  files();
  ASSERT_TRUE(writefilebytes(path("show.mp4"), "the earlier video"));
  // Leftovers of a recording whose process is gone go; a live process's and the user's stay.
  const std::string gone = path("show.mp4.2147483646."), live = path("show.mp4." + std::to_string(getppid()) + ".");
  for (const std::string& name : {gone + "part0.mp4", gone + "sound.wav", path(".show.mp4.2147483646.part1.mp4.77.abcdef"),
                                  live + "part0.mp4", gone + "mine.txt"}) {
    ASSERT_TRUE(writefilebytes(name, "left"));
  }
  recordoptions o;
  o.capture = path("show.mp4");
  o.to = 0.3;
  o.jobs = 3;
  o.program = nordlys();
  const struct {
    const char* name;
    void (*set)(recordoptions&);
    const char* says;
  } refused[] = {
      {"hashes", [](recordoptions& r) { r.hashes = r.capture + ".d/h"; }, "there is no folder"},
      {"newline", [](recordoptions& r) { r.capture += "\nx.mp4"; }, "a line break is recorded in one process"},
  };
  for (const auto& c : refused) {
    recordoptions r = o;
    c.set(r);
    const recordresult result = record(r);
    EXPECT_EQ(result.status, 2) << c.name << ": " << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(readfile(path("show.mp4")), "the earlier video") << "the span was not recorded first";
  }
  const recordresult made = record(o, {640, 480, false});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.err.find(", 640x480 (3 parts)"), std::string::npos) << made.err;
  EXPECT_NE(streams(o.capture).find("video,"), std::string::npos);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find("show.mp4.") != std::string::npos) left.push_back(entry.path().string());
  }
  std::vector<std::string> kept = {gone + "mine.txt", live + "part0.mp4"};
  std::sort(left.begin(), left.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(left, kept);
}

}  // namespace
