// The bench: its statistics, and a whole show timed on the virtual clock, printed as a table and
// as JSON with every scene at its designed music position.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

#include "record/bench.h"
#include "record/progress.h"
#include "pc/clock.h"
#include "host/keyboard.h"
#include "host/workers.h"
#include "tests/record/recordfixture.h"

namespace {

TEST(benchstats, medianAndNearestRank99thPercentile) {
  struct testcase {
    std::vector<float> samples;
    double median, p99;
  };
  std::vector<float> hundred, thousand;
  for (int i = 100; i >= 1; i--) hundred.push_back(float(i));  // any order
  for (int i = 0; i < 1000; i++) thousand.push_back(float(i * 7 % 1000 + 1));  // 1 .. 1000 shuffled
  const testcase cases[] = {
      {{}, 0, 0},
      {{5}, 5, 5},
      {{3, 1, 2}, 2, 3},
      {{4, 1, 3, 2}, 2.5, 4},
      {hundred, 50.5, 99},     // rank ceil(99) = 99
      {thousand, 500.5, 990},  // rank 990
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 40}, 1, 40},  // one slow frame in ten is above the 99th
  };
  for (const testcase& c : cases) {
    std::vector<float> s = c.samples;
    double median = -1, p99 = -1;
    benchstats(s, median, p99);
    EXPECT_DOUBLE_EQ(median, c.median) << c.samples.size();
    EXPECT_DOUBLE_EQ(p99, c.p99) << c.samples.size();
  }
}

class benchrunning : public recordfixture {
 protected:
  // Runs the bench as the command line would: --bench [--json] --final-seconds 0.3.
  recordresult bench(bool json) {
    recordoptions o;
    o.bench = true;
    o.json = json;
    o.finalseconds = 0.3;
    return record(o);
  }
};

// Where each scene begins in its module: the end position of the one before (0 in a new module).
constexpr uint16_t designedstart[11] = {0, 0, 4, 8, 12, 13, 0, 3, 5, 12, 0};

TEST_F(benchrunning, jsonListsTheTenScenesInOrderAtTheirDesignedMusicPositions) {
  files();
  startworkers(3);  // the frames are drawn by three threads, and the report says so
  const recordresult r = bench(true);
  stopworkers();
  ASSERT_EQ(r.status, 0) << r.err;
  // Standard output is the JSON object alone; the show's own lines went to standard error.
  ASSERT_TRUE(r.out.starts_with("{\"scenes\": [")) << r.out;
  EXPECT_NE(r.err.find("Hei, no kj0rer vi !"), std::string::npos);
  const std::regex scenepattern(
      "\\{\"scene\": (\\d+), \"name\": \"([a-z -]+)\", \"frames\": (\\d+), \"median_ms\": ([0-9.]+), "
      "\"p99_ms\": ([0-9.]+), \"fps\": ([0-9.]+), \"begin_s\": ([0-9.]+), \"end_s\": ([0-9.]+), "
      "\"startpos\": (\\d+), \"startrow\": (\\d+)\\}");
  std::vector<std::smatch> scenes;
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), scenepattern); it != std::sregex_iterator(); ++it) {
    scenes.push_back(*it);
  }
  ASSERT_EQ(scenes.size(), 10u) << r.out;
  double module2 = 0, lastend = 0;
  for (int32_t i = 0; i < 10; i++) {
    const std::smatch& m = scenes[size_t(i)];
    const int32_t scene = i + 1;
    SCOPED_TRACE(scene);
    EXPECT_EQ(std::stoi(m[1]), scene);
    EXPECT_EQ(m[2].str(), scenename(scene));
    EXPECT_GT(std::stoi(m[3]), 0);
    const double begin = std::stod(m[7]), end = std::stod(m[8]);
    EXPECT_EQ(std::stoi(m[9]), designedstart[scene]);
    // The first row of that position has begun, or the second, as these rows (9.8 ms) are shorter
    // than a refresh slot (14.3 ms); 0 while nothing has, in a fresh module.
    const int32_t row = std::stoi(m[10]);
    if (designedstart[scene] == 0) {
      EXPECT_EQ(row, 0);
    } else {
      EXPECT_GE(row, 1);
      EXPECT_LE(row, 2);
    }
    EXPECT_DOUBLE_EQ(begin, lastend);  // each scene begins where the one before ended
    EXPECT_GT(end, begin);
    lastend = end;
    // The second module starts at the first module switch, when scene 6 begins.
    if (scene == 6) module2 = begin;
    const double origin = scene <= 5 ? 0 : module2;
    // A position is seen at the first refresh slot after it began, plus the slot of the frame under way.
    const double designed = origin + designedstart[scene] * testpattern;
    if (scene != 6 && scene != 10) {
      EXPECT_GE(begin, designed);
      EXPECT_LT(begin, designed + 2.0 / 70);
    }
  }
  // Scene 10 begins when the second module reaches its scene 9's end (16), and is held 0.3 s.
  const double begin10 = std::stod(scenes[9][7]), end10 = std::stod(scenes[9][8]);
  EXPECT_GE(begin10, module2 + sceneend[9] * testpattern);
  EXPECT_LT(begin10, module2 + sceneend[9] * testpattern + 2.0 / 70);
  EXPECT_NEAR(end10 - begin10, 0.3, 1.0 / 70);
  EXPECT_NEAR(std::stod(scenes[9][3]), 0.3 * 70, 2);
  EXPECT_NE(r.out.find("\"startup_ms\": "), std::string::npos);
  EXPECT_NE(r.out.find("\"threads\": 3, "), std::string::npos);
  EXPECT_NE(r.out.find("\"complete\": true"), std::string::npos);
  EXPECT_NE(r.out.find("\"render\": \"exact\""), std::string::npos);
  EXPECT_NE(r.out.find("\"peak_rss_mb\": "), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("}\n")) << r.out;
}

TEST_F(benchrunning, tableHasARowPerSceneThenStartUpAndTotal) {
  files();
  const recordresult r = bench(false);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out.substr(r.out.find("scene  name")));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 14u) << r.out;
  for (int32_t scene = 1; scene <= 10; scene++) {
    const std::regex row("\\s*" + std::to_string(scene) + "  " + scenename(scene) + "\\s+\\d+\\s+[0-9.]+\\s+[0-9.]+\\s+[0-9.]+");
    EXPECT_TRUE(std::regex_match(lines[size_t(scene)], row)) << lines[size_t(scene)];
  }
  EXPECT_TRUE(lines[11].starts_with("start-up ")) << lines[11];
  EXPECT_TRUE(lines[12].starts_with("total ")) << lines[12];
  EXPECT_TRUE(std::regex_search(lines[12], std::regex(" on \\d+ threads?$"))) << lines[12];
  EXPECT_TRUE(lines[13].starts_with("render exact, peak memory ")) << lines[13];
}

// A span: only its frames are timed and counted; the scenes it cuts begin or end at its edges and
// count the frames they had inside it, the others none.
TEST_F(benchrunning, aSpanTimesOnlyItsOwnFrames) {
  files();
  recordoptions o;
  o.bench = true;
  o.json = true;
  o.from = 0.3;
  o.to = 0.8;
  const recordresult r = record(o);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::regex scenepattern("\\{\"scene\": (\\d+), \"name\": \"[a-z -]+\", \"frames\": (\\d+), .*?\"begin_s\": ([0-9.]+), "
                                "\"end_s\": ([0-9.]+), ");
  uint32_t frames = 0;
  double firstbegin = -1, lastend = -1;
  int32_t ran = 0;
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), scenepattern); it != std::sregex_iterator(); ++it) {
    const uint32_t n = uint32_t(std::stoul((*it)[2]));
    if (n == 0) continue;
    ran++;
    frames += n;
    if (firstbegin < 0) firstbegin = std::stod((*it)[3]);
    lastend = std::stod((*it)[4]);
  }
  EXPECT_GE(ran, 2) << r.out;  // the test show changes scenes every few tenths of a second
  EXPECT_LT(ran, 10) << r.out;
  // One frame a refresh slot, less the slot or two that each change of scene spends without one.
  EXPECT_LE(frames, 35u) << r.out;
  EXPECT_GE(frames, 35u - 2 * uint32_t(ran)) << r.out;
  EXPECT_DOUBLE_EQ(firstbegin, 0.3);
  EXPECT_NEAR(lastend, 0.8, 1e-6);
  EXPECT_NE(r.out.find("\"show_seconds\": 0.500000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(", \"complete\": true"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"frames\": " + std::to_string(frames) + ", \"seconds\""), std::string::npos) << r.out;
}

// --hashes: the pictures of the span, each with its refresh slot, hashed as drawn; at 70 frames a
// second a recording's frame i is refresh slot i, so the PNG frames of that span hash the same,
// less the recording's sound line.
TEST_F(benchrunning, hashesTheSpansPicturesAsARecordingOfItsFramesDoes) {
  files();
  recordoptions o;
  o.bench = true;
  o.from = 0.3;
  o.to = 0.8;
  o.hashes = path("bench.hashes");
  const recordresult b = record(o);
  ASSERT_EQ(b.status, 0) << b.err;
  recordoptions f = frames("frames", 0.3, 0.8);
  f.hashes = path("frames.hashes");
  const recordresult r = record(f);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string benched = readfile(o.hashes), recorded = readfile(f.hashes);
  ASSERT_TRUE(benched.starts_with("frame 21 ")) << benched;  // 0.3 s is slot 21
  EXPECT_EQ(benched.find("sound"), std::string::npos);
  EXPECT_EQ(benched, recorded.substr(0, recorded.find("sound ")));

  o.hashes = path("nofolder/bench.hashes");
  const recordresult refused = record(o);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(hostpresentcount(), 0u) << "refused before the show";
  EXPECT_NE(refused.err.find("nofolder/bench.hashes"), std::string::npos) << refused.err;
}

// The modules swapped so that scene 5's end never comes (absf2.xm, 18 order positions, plays as
// absf.xm): the bench measures up to there, says where, and ends with status 1 instead of never.
TEST_F(benchrunning, aSceneThatNeverEndsEndsTheBenchThereWithStatus1) {
  files();
  std::filesystem::copy_file(path("data/absf2.xm"), path("data/absf.xm"),
                             std::filesystem::copy_options::overwrite_existing);
  const recordresult r = bench(false);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("absf.xm played through its order list without reaching position 18, where scene 5 ends\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("the bench covers the show up to scene 5 only, where the module came round"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("\nscene  name"), std::string::npos) << r.out;  // after the show's own lines
  EXPECT_GT(scenelog[5].frames, 0u);
  EXPECT_EQ(scenelog[6].frames, 0u);
}

TEST_F(benchrunning, aShowThatEndsEarlyGivesNoBench) {
  files();
  std::filesystem::remove(path("data/cpix.yo"));
  const recordresult r = bench(true);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.find("raw file not found") != std::string::npos) << r.err;
  // The reason, which the show prints on standard output, is repeated on standard error.
  EXPECT_NE(r.err.find("the show ended early (raw file not found): no bench"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("scenes"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// Another key (a person, or Ctrl-C through the host) as the clock passes 0.3 s of the show.
void keyat300ms(uint64_t now) {
  if (now >= pcclockrate * 3 / 10) pckeypress();
}

TEST_F(benchrunning, aShowCutShortByAnotherKeyIsMarkedIncomplete) {
  files();
  pcclockonadvance(keyat300ms);
  const recordresult r = bench(true);
  pcclockremovelistener(keyat300ms);
  EXPECT_EQ(r.status, 130);
  EXPECT_NE(r.out.find("\"complete\": false"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("interrupted: the bench covers the show up to scene"), std::string::npos) << r.err;
}

}  // namespace
