// Seeks of the watching mode held against recordings of the same moments: the picture a seek
// lands on is the first frame `--frames DIR --from S` writes, and the sound from there is the
// recording's, sample for sample. The seeks run one after another in one process, forward and
// back, so that each starts from what the one before left (the kept working frames of scene 2).
#include <algorithm>
#include <cstring>

#include "demo/workframes.h"
#include "music/wavfile.h"
#include "pc/clock.h"
#include "record/seek.h"
#include "tests/record/recordfixture.h"

namespace {

constexpr int32_t soundframes = 2400;  // 50 ms of the sound after the landing

struct landed {
  uint64_t target = 0;
  bool stale = false, done = false, missed = false;
  std::vector<uint32_t> held, picture;
  std::vector<int16_t> sound;
  bool sounding = false;
};
landed got;

void take(uint64_t until, bool keep) {
  int16_t buffer[2 * 4096];
  for (;;) {
    const int32_t n = musictake(until, buffer, 4096);
    if (keep) got.sound.insert(got.sound.end(), buffer, buffer + 2 * n);
    if (n < 4096) return;
  }
}

void hook(const uint32_t* rgb, int32_t width, int32_t height, uint64_t) {
  const uint64_t now = pcclocknow();
  const size_t n = size_t(width) * size_t(height);
  if (!got.sounding && now < got.target) {
    take(now, false);
    got.stale = rgb == nullptr;
    if (rgb) got.held.assign(rgb, rgb + n);
    return;
  }
  if (!got.sounding) {
    if (now > got.target && got.stale) {
      seekmissed = true;
      throw seekabort{};
    }
    if (now == got.target) got.picture.assign(rgb, rgb + n);
    else if (got.held.empty()) got.picture.assign(n, 0);
    else got.picture = got.held;
    take(got.target, false);
    got.sounding = true;
  }
  take(now, true);
  if (got.sound.size() >= 2 * size_t(soundframes)) throw seekabort{};
}

class seekrun_ : public recordfixture {
 protected:
  // The picture and the first sound frames of a seek to `seconds`.
  landed seek(const rendersetting& render, double seconds) {
    seekwide = false;
    do {
      got = landed{};
      got.target = seekmoment(seconds);
      EXPECT_EQ(seekrun(render, got.target, hook), 0);
      seekwide = seekmissed;
    } while (seekmissed);
    return got;
  }
};

TEST_F(seekrun_, landsOnTheRecordingsFirstFrameAndSoundForwardAndBack) {
  files();
  // The moments, in the order sought: a scene's first frame, inside scene 2's chain, back to the
  // start, across the module change, before the start, at and past the final picture.
  struct moment {
    const char* what;
    double seconds;  // < 0: the layout's moment
    int32_t scene;   // the scene whose start it is, when seconds < 0
  };
  const moment moments[] = {
      {"scene 2's first frame", -1, 2}, {"inside scene 2", 0, 0},  {"scene 3's first frame", -1, 3},
      {"back into scene 2", 0, 0},      {"the start", 0, 0},       {"the second module", -1, 6},
      {"the final picture", -1, 10},    {"a frame on from scene 2's start", -1, 2},
  };
  std::vector<std::pair<std::string, double>> sought;
  {
    // The layout of the small set's show, in its own process state.
    demooptions demo;
    demo.data = folder + "/data";
    rendersetting render;
    hostoptions host;
    host.offscreen = true;
    ASSERT_EQ(seekbegin(demo, host, render), 0);
    seeklayout layout;
    int32_t status = 0;
    ASSERT_TRUE(seekscan(render, 10, layout, status));
    std::filesystem::current_path(home);
    ASSERT_GT(layout.scenestart[3], layout.scenestart[2]);
    const double two = seekseconds(layout.scenestart[2]), three = seekseconds(layout.scenestart[3]);
    for (const moment& m : moments) {
      double s = m.seconds;
      if (m.seconds < 0) s = seekseconds(layout.scenestart[m.scene]);
      if (std::strcmp(m.what, "inside scene 2") == 0) s = (two + three) / 2;
      if (std::strcmp(m.what, "back into scene 2") == 0) s = two + (three - two) / 3;
      if (std::strcmp(m.what, "a frame on from scene 2's start") == 0) s = two + 1.0 / 70;
      sought.push_back({m.what, s});
    }
  }
  // The recordings first (each run starts the process state afresh).
  std::vector<pngpicture> frames;
  std::vector<std::vector<int16_t>> sounds;
  for (size_t i = 0; i < sought.size(); i++) {
    const std::string dir = "f" + std::to_string(i);
    const recordresult r = record(this->frames(dir, sought[i].second, sought[i].second + 0.2));
    ASSERT_EQ(r.status, 0) << sought[i].first << r.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path(dir))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    frames.push_back(readpng(path(dir + "/" + names[1])));
    const std::string wav = readfile(path(dir + "/audio.wav"));
    std::vector<int16_t> samples((wav.size() - 44) / 2);
    std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    sounds.push_back(samples);
  }
  restart();
  demooptions demo;
  demo.data = folder + "/data";
  rendersetting render;
  hostoptions host;
  host.offscreen = true;
  ASSERT_EQ(seekbegin(demo, host, render), 0);
  workframeskeep(true);
  for (size_t i = 0; i < sought.size(); i++) {
    const landed l = seek(render, sought[i].second);
    EXPECT_TRUE(l.picture == frames[i].rgb) << sought[i].first << " at " << sought[i].second << " s";
    const size_t n = std::min(l.sound.size(), sounds[i].size());
    ASSERT_GT(n, 1000u) << sought[i].first;
    EXPECT_TRUE(std::equal(l.sound.begin(), l.sound.begin() + long(n), sounds[i].begin())) << sought[i].first;
  }
  workframeskeep(false);
  std::filesystem::current_path(home);
}

// Past the end of a recording of the whole show there is no frame to land on: the watching mode
// takes the last one; the moment's tick is clamped by the frame grid.
TEST(seekmoments, momentsAreTheRecordingsFrameStarts) {
  EXPECT_EQ(seekmoment(0), 0u);
  EXPECT_EQ(seekmoment(-3), 0u);
  EXPECT_EQ(seekmoment(1.0), seekframestart(70));
  EXPECT_EQ(seekmoment(1.0 / 70 / 2), seekframestart(1));
  for (int64_t f : {1, 69, 70, 12345}) EXPECT_EQ(seekframeat(seekframestart(f)), f);
}

}  // namespace
