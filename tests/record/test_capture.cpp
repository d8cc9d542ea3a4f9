// Recording the show: the frame timeline, the output size and scaler, the PNG and WAV files, and
// whole recorded runs (video through ffmpeg, frames and sound) on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "demo/rendermode.h"
#include "music/wavfile.h"
#include "pc/clock.h"
#include "host/hostaudio.h"
#include "host/keyboard.h"
#include "record/capture.h"
#include "record/encode.h"
#include "record/framesout.h"
#include "record/outscale.h"
#include "record/process.h"
#include "record/progress.h"
#include "tests/record/recordfixture.h"

namespace {

TEST(capturetimeline, framesBeginWhereRefreshSlotsDoAndEveryRateRoundTrips) {
  for (int64_t i = 0; i < 5000; i++) EXPECT_EQ(captureframestart(i, 70), pcrefreshstart(uint64_t(i))) << i;
  for (int32_t fps : {1, 24, 25, 30, 35, 50, 60, 70, 120, 240}) {
    for (int64_t i = 0; i < 3000; i++) {
      const uint64_t start = captureframestart(i, fps);
      ASSERT_EQ(captureframeat(start, fps), i) << fps << " " << i;
      ASSERT_EQ(captureframeat(start + 1, fps), i + 1) << fps << " " << i;
    }
  }
  // A day of the show at 240 frames a second stays exact in 64 bits.
  EXPECT_EQ(captureframeat(captureframestart(240 * 86400, 240), 240), 240 * 86400);
}

TEST(outsizes, defaultsAndAskedSizes) {
  struct testcase {
    int32_t w, h;
    outsize asked;
    bool noaspect;
    outsize expected;
  };
  const testcase cases[] = {
      {320, 200, {}, false, {1280, 960}},        // x4 to 1280 x 800, then 4:3
      {320, 200, {}, true, {1280, 800}},         // the whole-factor picture itself
      {640, 400, {}, false, {1280, 960}},
      {640, 480, {}, false, {1280, 960}},        // x2, already 4:3
      {1280, 1024, {}, true, {1280, 1024}},
      {320, 200, {640, 480}, false, {640, 480}},
      {320, 200, {1000, 1000}, true, {960, 600}}, // the asked size bounds the factor
      {320, 200, {100, 100}, true, {320, 200}},   // never below one display pixel a pixel
  };
  for (const testcase& c : cases) {
    const outsize s = chooseoutsize(c.w, c.h, c.asked, c.noaspect);
    EXPECT_EQ(s.width, c.expected.width) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.expected.height) << c.w << "x" << c.h;
  }
}

TEST(outsizes, parsingAcceptsOnlyEvenSizesInRange) {
  struct testcase {
    const char* text;
    bool ok;
  };
  const testcase cases[] = {{"1280x960", true}, {"640X480", true}, {"7680x4320", true}, {"16x16", true},
                            {"1281x960", false}, {"1280x961", false}, {"14x16", false}, {"7682x4320", false},
                            {"1280x", false},   {"x960", false},     {"1280*960", false}, {"-2x4", false},
                            {"1280x960 ", false}, {"99999999999999999999x2", false}, {"", false}};
  for (const testcase& c : cases) {
    outsize s{7, 7};
    EXPECT_EQ(parseoutsize(c.text, s), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(s.width, 7) << c.text;
    }
  }
}

outscaler testscaler;

// Whole factor first: every output pixel is a display pixel, or (in the stretch) a blend of two
// neighbouring ones exactly where the stretch crosses the edge between them.
TEST(outscale, wholeFactorPixelsThenABlendOnlyAtEdges) {
  std::vector<uint32_t> src(320 * 200);
  for (int32_t y = 0; y < 200; y++) {
    // Green is the row times 41 (odd, so 25 x green gives the row back): neighbours differ a lot.
    for (int32_t x = 0; x < 320; x++) {
      src[size_t(y * 320 + x)] = 0xFF000000u | uint32_t((x * 3 + y * 101) % 256) << 16 | uint32_t(y * 41 % 256) << 8 | uint32_t(x * 7 % 256);
    }
  }
  setoutscaler(testscaler, 320, 200, {1280, 960});
  EXPECT_EQ(testscaler.factor, 4);
  std::vector<uint32_t> out(1280 * 960);
  scaleout(testscaler, src.data(), out.data());
  int32_t blended = 0, lastrow = -1;
  for (int32_t y = 0; y < 960; y++) {
    const uint32_t g = (((out[size_t(y) * 1280] >> 8) & 0xFF) * 25) & 0xFF;  // the display row, if pure
    bool pure = g < 200;
    for (int32_t x = 0; x < 1280; x++) {
      const uint32_t p = out[size_t(y) * 1280 + size_t(x)];
      if (pure && p != (src[size_t(int32_t(g) * 320 + x / 4)] & 0xFFFFFF)) pure = false;
      ASSERT_EQ(p >> 24, 0u);
    }
    if (pure) {
      EXPECT_GE(int32_t(g), lastrow) << y;  // rows in order, none skipped by more than one
      EXPECT_LE(int32_t(g), lastrow + 1) << y;
      lastrow = int32_t(g);
    } else {
      blended++;
    }
  }
  EXPECT_EQ(lastrow, 199);
  // 960 rows from 800 cross each of the 199 edges 1.2 times on average.
  EXPECT_NEAR(blended, 199 * 1.2, 1);

  // Without a stretch the scaling is exact blocks.
  setoutscaler(testscaler, 320, 200, {960, 600});
  std::vector<uint32_t> out3(960 * 600);
  scaleout(testscaler, src.data(), out3.data());
  for (int32_t y = 0; y < 600; y += 7) {
    for (int32_t x = 0; x < 960; x += 5) {
      ASSERT_EQ(out3[size_t(y * 960 + x)], src[size_t(y / 3 * 320 + x / 3)] & 0xFFFFFF) << x << "," << y;
    }
  }
}

TEST(framesout, pngKeepsEveryPixelAndRefusesWhatItCannotWrite) {
  const std::string dir = testfolder();
  std::vector<uint32_t> pic(320 * 200);
  for (size_t i = 0; i < pic.size(); i++) pic[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
  ASSERT_TRUE(writeframepng(dir + "/a.png", pic.data(), 320, 200));
  const pngpicture back = readpng(dir + "/a.png");
  EXPECT_EQ(back.width, 320);
  EXPECT_EQ(back.height, 200);
  EXPECT_EQ(back.rgb, pic);
  EXPECT_FALSE(writeframepng(dir + "/no/such/folder/a.png", pic.data(), 320, 200));
  EXPECT_FALSE(writeframepng(dir + "/wide.png", pic.data(), framepngmaxwidth + 1, 1));
}

TEST(wavfile, headerCarriesTheLengthWrittenInPieces) {
  const std::string dir = testfolder();
  wavwriter wav;
  ASSERT_TRUE(wavopen(wav, dir + "/a.wav", 48000));
  std::vector<int16_t> sound(2 * 1000);
  for (size_t i = 0; i < sound.size(); i++) sound[i] = int16_t(i * 37 - 20000);
  EXPECT_TRUE(wavwrite(wav, sound.data(), 1000));
  EXPECT_TRUE(wavsilence(wav, 2500));
  EXPECT_TRUE(wavwrite(wav, sound.data(), 1));
  ASSERT_TRUE(wavclose(wav));
  const std::string bytes = readfile(dir + "/a.wav");
  ASSERT_EQ(bytes.size(), 44u + 4 * 3501);
  uint8_t header[44];
  wavheader(header, 48000, 3501);
  EXPECT_EQ(bytes.substr(0, 44), std::string(reinterpret_cast<const char*>(header), 44));
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(std::memcmp(bytes.data() + 44, sound.data(), 4000), 0);
  EXPECT_EQ(bytes.substr(44 + 4000, 4 * 2500), std::string(4 * 2500, '\0'));
  // sox reads it back at its length.
  std::string soxi;
  ASSERT_EQ(runprogram({"soxi", "-s", dir + "/a.wav"}, &soxi), 0);
  EXPECT_EQ(soxi, "3501\n");
  wavwriter bad;
  EXPECT_FALSE(wavopen(bad, dir + "/no/such/folder/a.wav", 48000));
  EXPECT_FALSE(wavwrite(bad, sound.data(), 10));
  EXPECT_FALSE(wavclose(bad));
}

TEST(progress, timeLeftIsExactWithAnEndAndEstimatedFromTheMusicWithout) {
  struct testcase {
    progressstate state;
    double left;
  };
  const testcase cases[] = {
      {{.scene = 3, .virtualseconds = 5, .endseconds = 20}, 15},
      {{.scene = 3, .virtualseconds = 25, .endseconds = 20}, 0},
      {{.scene = 0, .virtualseconds = 0}, -1},  // nothing to go on
      // 9 of the 34 designed order positions took 9 s: 25 more, then the hold.
      {{.scene = 3, .pos = 9, .row = 0, .virtualseconds = 9, .finalseconds = 10}, 35},
      // In the second module the first one's 18 positions are done.
      {{.scene = 7, .pos = 4, .row = 32, .virtualseconds = 22.5, .finalseconds = 0}, 11.5},
      {{.scene = 10, .virtualseconds = 200, .finalseconds = 10}, 10},
  };
  for (const testcase& c : cases) EXPECT_NEAR(virtualleft(c.state), c.left, 1e-9) << c.state.scene;
  char text[160];
  progresstext(text, sizeof text, {.scene = 3, .frames = 4521, .virtualseconds = 64, .endseconds = 128}, 20);
  EXPECT_STREQ(text, "scene 3 flow | frame 4521 | 3.2x real time | 0:20 left");
  EXPECT_STREQ(scenename(8), "yoman objects");
  EXPECT_STREQ(scenename(42), "end");
}

struct refusalcase {
  const char* name;
  void (*set)(recordoptions&);
  const char* says;
};

class refusedoptions : public recordfixture, public testing::WithParamInterface<refusalcase> {};

TEST_P(refusedoptions, areRefusedBeforeAnythingRuns) {
  const refusalcase& c = GetParam();
  files();
  recordoptions options;
  c.set(options);
  const recordresult r = record(options);
  // Every refusal before the show is status 2, the outputs' as the options'.
  EXPECT_EQ(r.status, 2) << c.says;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  EXPECT_EQ(hostpresentcount(), 0u);
  // Nothing was made: no frames folder, no video, no hashes.
  EXPECT_FALSE(std::filesystem::exists(path("f")) || std::filesystem::exists(path("a.mp4"))) << c.says;
}

INSTANTIATE_TEST_SUITE_P(
    cannotwork, refusedoptions,
    testing::Values(
        refusalcase{"jsonWithoutBench", [](recordoptions& o) { o.json = true; }, "--json goes with --bench"},
        refusalcase{"fpsAlone", [](recordoptions& o) { o.fps = 30; }, "go with --capture, --frames or --bench"},
        refusalcase{"oddSize", [](recordoptions& o) { o.capture = "a.mp4", o.size = "1281x960"; }, "--size wants"},
        refusalcase{"toBeforeFrom", [](recordoptions& o) { o.frames = "f", o.from = 2, o.to = 1; },
                    "--to must come after --from"},
        refusalcase{"benchWithASize", [](recordoptions& o) { o.bench = true, o.size = "640x480"; }, "--size goes with --capture"},
        refusalcase{"jobsWithoutAVideo", [](recordoptions& o) { o.frames = "f", o.jobs = 4; }, "--jobs goes with --capture"},
        refusalcase{"hashesAlone", [](recordoptions& o) { o.hashes = "h"; }, "--hashes goes with --capture, --frames or --bench"},
        refusalcase{"videoIntoAMissingFolder", [](recordoptions& o) { o.capture = "/nordlys-no-such-folder/a.mp4"; },
                    "there is no folder /nordlys-no-such-folder"},
        refusalcase{"videoOverAFolder", [](recordoptions& o) { o.capture = "/tmp"; }, "cannot write /tmp: it is a folder"},
        refusalcase{"framesIntoAFile", [](recordoptions& o) { o.frames = "/dev/null"; },
                    "cannot write /dev/null: it is not a folder"},
        refusalcase{"overwriteWithoutFrames", [](recordoptions& o) { o.capture = "a.mp4", o.overwrite = true; },
                    "--overwrite goes with --frames"},
        refusalcase{"windowCheckWithACapture", [](recordoptions& o) { o.windowcheck = true, o.capture = "a.mp4"; },
                    "--window-check only tries to open the window"},
        // Two outputs that name one file: one of them would be lost.
        refusalcase{"videoIsTheHashes", [](recordoptions& o) { o.capture = "a.mp4", o.hashes = "./a.mp4"; },
                    "--capture and --hashes both name"},
        refusalcase{"hashesIsTheFramesSound", [](recordoptions& o) { o.frames = "f", o.hashes = "f/audio.wav"; },
                    "--hashes and --frames both name"},
        refusalcase{"hashesIsAFrame", [](recordoptions& o) { o.frames = "f", o.hashes = "f/frame007003.png"; },
                    "--hashes and --frames both name"},
        refusalcase{"hashesIsTheFramesFolder", [](recordoptions& o) { o.frames = "f", o.hashes = "f"; },
                    "--hashes and --frames both name"},
        refusalcase{"videoAndFrames", [](recordoptions& o) { o.capture = "a.mp4", o.frames = "f"; },
                    "--capture and --frames are two recordings"},
        refusalcase{"framesWithASize", [](recordoptions& o) { o.frames = "f", o.size = "640x480"; },
                    "--size goes with --capture; --frames writes the display's own size"},
        refusalcase{"videoToADevice", [](recordoptions& o) { o.capture = "/dev/null"; },
                    "cannot write /dev/null: it is not a plain file"},
        refusalcase{"videoHashesIntoAFolder", [](recordoptions& o) { o.capture = "a.mp4", o.hashes = "/tmp"; },
                    "cannot write /tmp: it is a folder"},
        refusalcase{"framesHashesIntoNoFolder", [](recordoptions& o) { o.frames = "f", o.hashes = "/nordlys-no-such-folder/h"; },
                    "there is no folder /nordlys-no-such-folder"},
        refusalcase{"benchHashesIntoAFolder", [](recordoptions& o) { o.bench = true, o.hashes = "/tmp"; },
                    "cannot write /tmp"},
        refusalcase{"windowCheckWithTheBench", [](recordoptions& o) { o.windowcheck = true, o.bench = true; },
                    "it goes without --capture, --frames and --bench"}),
    [](const testing::TestParamInfo<refusalcase>& info) { return std::string(info.param.name); });

class capturerun : public recordfixture {};

TEST_F(capturerun, aMissingFfmpegIsOneLineAndStatus2BeforeTheShow) {
  files();
  recordoptions o;
  o.capture = path("show.mp4");
  o.ffmpeg = "nordlys-no-such-ffmpeg";
  const recordresult r = record(o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "nordlys: nordlys-no-such-ffmpeg not found: recording a video needs the ffmpeg program (Debian package ffmpeg)\n");
  EXPECT_EQ(r.out, "");  // the show never started
  EXPECT_FALSE(std::filesystem::exists(path("show.mp4")));
}

// ffprobe's view of a file, as "streams.stream.0.codec_type" -> "video" and so on.
std::map<std::string, std::string> probe(const std::string& file) {
  std::string out;
  runprogram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
              "stream=codec_type,codec_name,width,height,nb_read_frames,duration,sample_rate:format=nb_streams",
              "-of", "flat", file},
             &out);
  std::map<std::string, std::string> fields;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    fields[line.substr(0, eq)] = value;
  }
  return fields;
}

TEST_F(capturerun, aShortSpanIsOneVideoAndOneAudioStreamOfTheSpansLength) {
  files();
  recordoptions o;
  o.capture = path("show.mp4");
  o.from = 0.2;
  o.to = 0.7;
  const recordresult r = record(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("35 frames at 70 a second, 0.50 s, 1280x960"), std::string::npos) << r.err;
  auto f = probe(path("show.mp4"));
  EXPECT_EQ(f["format.nb_streams"], "2");
  EXPECT_EQ(f["streams.stream.0.codec_type"], "video");
  EXPECT_EQ(f["streams.stream.0.codec_name"], "h264");
  EXPECT_EQ(f["streams.stream.0.width"], "1280");
  EXPECT_EQ(f["streams.stream.0.height"], "960");
  EXPECT_EQ(f["streams.stream.0.nb_read_frames"], "35");  // frames 14 .. 48
  EXPECT_EQ(f["streams.stream.1.codec_type"], "audio");
  EXPECT_EQ(f["streams.stream.1.codec_name"], "aac");
  EXPECT_EQ(f["streams.stream.1.sample_rate"], "48000");
  const double video = std::stod(f["streams.stream.0.duration"]);
  const double audio = std::stod(f["streams.stream.1.duration"]);
  EXPECT_NEAR(video, 0.5, 1e-6);
  EXPECT_NEAR(audio, video, 1024.0 / 48000);  // one AAC frame
  // Nothing is left beside the video.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().find("part"), std::string::npos) << entry.path();
  }
}

TEST_F(capturerun, twoCapturesOfTheSameSpanAreIdenticalFrameForFrame) {
  files();
  std::string sums[2];
  for (int32_t k = 0; k < 2; k++) {
    recordoptions o;
    o.capture = path("show" + std::to_string(k) + ".mp4");
    o.size = "320x240";
    o.from = 0.1;
    o.to = 0.6;
    ASSERT_EQ(record(o).status, 0);
    ASSERT_EQ(runprogram({"ffmpeg", "-v", "error", "-i", o.capture, "-map", "0", "-f", "framemd5", "-"}, &sums[k]), 0);
  }
  EXPECT_EQ(sums[0], sums[1]);
  // And the span moves: the video frames are not all the same picture.
  std::set<std::string> pictures;
  std::istringstream lines(sums[0]);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("0,")) pictures.insert(line.substr(line.rfind(',') + 1));
  }
  EXPECT_GT(pictures.size(), 5u);
}

// Frames at the display's size, one PNG per frame named by its number in the run, and the sound
// of exactly the frames' span.
TEST_F(capturerun, framesAreOnePngPerFrameAtTheDisplaySizeWithTheSpansSound) {
  files();
  const recordresult r = record(frames("f", 0.1, 0.3));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path("f"))) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 15u);  // frames 7 .. 20 and the sound
  EXPECT_EQ(names.front(), "audio.wav");
  EXPECT_EQ(names[1], "frame000007.png");
  EXPECT_EQ(names.back(), "frame000020.png");
  for (size_t i = 1; i < names.size(); i++) {
    const pngpicture pic = readpng(path("f/" + names[i]));
    EXPECT_EQ(pic.width, 320) << names[i];
    EXPECT_EQ(pic.height, 200) << names[i];
  }
  const uint64_t sound = hostaudioframeat(captureframestart(21, 70)) - hostaudioframeat(captureframestart(7, 70));
  EXPECT_EQ(readfile(path("f/audio.wav")).size(), 44 + 4 * sound);
  EXPECT_EQ(sound, 9600u);
}

// The render mode: the frames are the render size's, one per frame of the recording's own rate,
// with the pictures the forge draws for that size next to the asset set.
TEST_F(capturerun, renderModeFramesAreAtTheRenderSizeAndTheRecordingsRate) {
  files();
  // The render sets go to the user's cache: here, one of the test's own.
  setenv("XDG_CACHE_HOME", path("cache").c_str(), 1);
  recordoptions o = frames("f", 0.1, 0.3);
  o.fps = 35;
  const recordresult r = record(o, {400, 200, false});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  size_t pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path("f"))) {
    if (entry.path().extension() != ".png") continue;
    pictures++;
    const pngpicture pic = readpng(entry.path().string());
    EXPECT_EQ(pic.width, 400) << entry.path();
    EXPECT_EQ(pic.height, 200) << entry.path();
  }
  EXPECT_EQ(pictures, 7u);  // frames 4 .. 10 at 35 a second
  unsetenv("XDG_CACHE_HOME");
  EXPECT_TRUE(std::filesystem::is_directory(path("cache/nordlys/render")));
}

// Sample-exact: a later span is the same pictures and the same sound as that part of a longer one,
// and a lower rate takes the refresh slots it falls on.
TEST_F(capturerun, spansAndRatesCutTheSameTimeline) {
  files();
  ASSERT_EQ(record(frames("long", 0, 0.5)).status, 0);
  ASSERT_EQ(record(frames("late", 0.3, 0.5)).status, 0);
  recordoptions half = frames("half", 0, 0.4);
  half.fps = 35;
  ASSERT_EQ(record(half).status, 0);
  char name[32];
  for (int32_t i = 21; i < 35; i++) {
    std::snprintf(name, sizeof name, "/frame%06d.png", i);
    EXPECT_TRUE(readfile(path("late") + name) == readfile(path("long") + name)) << i;
  }
  for (int32_t j = 0; j < 14; j++) {
    std::snprintf(name, sizeof name, "/frame%06d.png", j);
    const std::string at35 = readfile(path("half") + name);
    std::snprintf(name, sizeof name, "/frame%06d.png", 2 * j);
    EXPECT_TRUE(at35 == readfile(path("long") + name)) << j;
  }
  const std::string longsound = readfile(path("long/audio.wav")).substr(44);
  const std::string latesound = readfile(path("late/audio.wav")).substr(44);
  const size_t skip = 4 * hostaudioframeat(captureframestart(21, 70));
  ASSERT_EQ(latesound.size(), longsound.size() - skip);
  EXPECT_TRUE(latesound == longsound.substr(skip));
  EXPECT_TRUE(latesound != std::string(latesound.size(), '\0'));  // the music plays in it
  // The same 0.4 s of sound as the first 0.4 s at the other rate.
  const std::string halfsound = readfile(path("half/audio.wav")).substr(44);
  EXPECT_EQ(halfsound.size(), 4u * 19200);
  EXPECT_TRUE(halfsound == longsound.substr(0, halfsound.size()));
}

// The whole show: the final picture is on the display for the hold, then the run ends by itself.
TEST_F(capturerun, theFinalPictureIsHeldForFinalSecondsThenTheShowEnds) {
  files();
  recordoptions o = frames("all", 0, -1);
  o.finalseconds = 0.2;
  const recordresult r = record(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(demoscene, 11);
  const uint32_t jen3 = picturecolour("jen3.bmp") & 0xFFFFFF;
  int32_t frames = 0, final = 0;
  bool lastisjen3 = false;
  for (;; frames++) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame%06d.png", frames);
    const pngpicture pic = readpng(path("all") + name);
    if (pic.width == 0) break;
    // The flat jen3 picture, squeezed from 320 x 240 (the rescaler rounds each channel down a little).
    auto nearjen3 = [&](uint32_t p) {
      for (int shift : {0, 8, 16}) {
        if (std::abs(int32_t((p >> shift) & 0xFF) - int32_t((jen3 >> shift) & 0xFF)) > 3) return false;
      }
      return true;
    };
    lastisjen3 = nearjen3(pic.rgb[0]) && std::all_of(pic.rgb.begin(), pic.rgb.end(), [&](uint32_t p) { return p == pic.rgb[0]; });
    final += lastisjen3;
  }
  EXPECT_TRUE(lastisjen3);
  // 0.2 s at 70 frames a second from the scene's start; its first slot or two show the picture
  // before it (the idle slot of its first key test, then the frame being built).
  EXPECT_GE(final, 12);
  EXPECT_LE(final, 14);
  // 34 order positions of 39.2 ms and the hold, to within a few refresh slots.
  EXPECT_NEAR(frames / 70.0, 34 * testpattern + 0.2, 0.1);
  const uint64_t sound = (readfile(path("all/audio.wav")).size() - 44) / 4;
  EXPECT_EQ(sound, hostaudioframeat(captureframestart(frames, 70)));
}

// Every name in the test folder but data/: what a recording left there.
std::vector<std::string> leftnames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() != "data") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(capturerun, aShowThatEndsEarlyIsAFailedRecording) {
  files();
  std::filesystem::remove(path("data/jen3.bmp"));
  recordoptions o;
  o.capture = path("show.mp4");
  const recordresult r = record(o);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with("COuLDn'T finD ThA FiLeZ\n")) << r.out;
  EXPECT_NE(r.err.find("the show ended early (COuLDn'T finD ThA FiLeZ): no recording was made"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(path("show.mp4")));
  EXPECT_EQ(leftnames(folder), std::vector<std::string>{}) << "no part file stays behind";
}

// A recording that fails after the show never touches the file already at its name: ffmpeg
// stand-ins that fail to put the sound to the video, or say they did and wrote nothing.
TEST_F(capturerun, aFailedRecordingLeavesTheEarlierFileAsItWas) {
  files();
  const struct {
    const char* name;
    const char* mux;  // what the stand-in does when it is asked to put the sound to the video
    const char* says;
  } cases[] = {
      {"failing", "exit 1", "could not put the sound to the video (status 1)"},
      {"silent", "exit 0", "reported success but wrote no video"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fake = path(std::string("ffmpeg-") + c.name);
    ASSERT_TRUE(writefilebytes(fake, std::string("#!/bin/sh\ncase \"$*\" in *pipe:0*) exec ffmpeg \"$@\";; esac\n") +
                                         c.mux + "\n"));
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    ASSERT_TRUE(writefilebytes(path("old.mp4"), "the earlier recording"));
    recordoptions o;
    o.capture = path("old.mp4");
    o.to = 0.2;
    o.ffmpeg = fake;
    const recordresult r = record(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the recording failed (an earlier file stays as it was)"), std::string::npos) << r.err;
    EXPECT_EQ(readfile(path("old.mp4")), "the earlier recording");
    EXPECT_EQ(leftnames(folder), (std::vector<std::string>{std::string("ffmpeg-") + c.name, "old.mp4"}));
    std::filesystem::remove(fake);
  }
}

// A frames folder holding an earlier recording is refused; --overwrite removes its frames and its
// audio.wav first, and nothing else.
TEST_F(capturerun, aFramesFolderWithAnEarlierRecordingIsRefusedUnlessOverwritten) {
  files();
  ASSERT_EQ(record(frames("fr", 0, 0.2)).status, 0);
  ASSERT_TRUE(writefilebytes(path("fr/notes.txt"), "mine"));
  ASSERT_TRUE(writefilebytes(path("fr/frame.png"), "not a frame name"));
  const size_t first = leftnames(path("fr")).size();
  const recordresult refused = record(frames("fr", 0, 0.1));
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("already holds a recording (" + std::to_string(first - 3) +
                             " frames and audio.wav); --overwrite replaces it"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(leftnames(path("fr")).size(), first);
  recordoptions again = frames("fr", 0, 0.1);
  again.overwrite = true;
  ASSERT_EQ(record(again).status, 0);
  const std::vector<std::string> names = leftnames(path("fr"));
  // 0.1 s at 70 frames a second: frames 0 .. 6, the sound, and the two files that are not frames.
  EXPECT_EQ(names.size(), 7u + 3u);
  EXPECT_EQ(names.back(), "notes.txt");
  EXPECT_TRUE(std::find(names.begin(), names.end(), "frame000007.png") == names.end());
  EXPECT_TRUE(std::find(names.begin(), names.end(), "frame.png") != names.end());
  const uint64_t sound = (readfile(path("fr/audio.wav")).size() - 44) / 4;
  EXPECT_EQ(sound, hostaudioframeat(captureframestart(7, 70)));
}

// A module that never reaches a scene's end: the recording ends there in order, its files
// complete up to then, with one line naming the module, the position and the scene, status 1.
TEST_F(capturerun, aSceneThatNeverEndsEndsTheRecordingThereWithStatus1) {
  files({.shortorders = 2});
  const recordresult r = record(frames("fr", 0, -1));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("nordlys: absf.xm played through its order list without reaching position 4, where scene 1 "
                       "ends\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("press a key"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("where the module came round"), std::string::npos) << r.err;
  // Every frame up to the end is there and whole, and the sound is as long as they are.
  int64_t frames = 0;
  while (std::filesystem::exists(path("fr/frame" + std::string(6 - std::to_string(frames).size(), '0') +
                                      std::to_string(frames) + ".png"))) {
    frames++;
  }
  EXPECT_GT(frames, 0);
  // Two order positions of 39.2 ms, then the module comes round: within a few frames of that.
  EXPECT_NEAR(double(frames) / 70, 2 * testpattern, 0.05);
  EXPECT_EQ(readpng(path("fr/frame000000.png")).width, 320);
  const uint64_t sound = (readfile(path("fr/audio.wav")).size() - 44) / 4;
  EXPECT_EQ(sound, hostaudioframeat(captureframestart(frames, 70)));
}

}  // namespace

namespace {

TEST_F(capturerun, aSpanAfterTheShowsEndRecordsNothingAndSaysSo) {
  files();
  recordoptions o;
  o.from = 5;
  o.finalseconds = 0.2;
  for (const bool video : {true, false}) {
    (video ? o.capture : o.frames) = path(video ? "show.mp4" : "f");
    (video ? o.frames : o.capture).clear();
    const recordresult r = record(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no frame to record"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(path("show.mp4")));
  EXPECT_TRUE(std::filesystem::is_empty(path("f")));
}

// A recording that fails keeps the earlier hashes whole; a frames folder whose --hashes is refused
// is not made at all, so that a rerun is not refused as if it held a recording.
TEST_F(capturerun, aFailedRecordingKeepsTheEarlierHashesAndARefusedOneMakesNoFolder) {
  files();
  ASSERT_TRUE(writefilebytes(path("run.hashes"), "the earlier hashes\n"));
  std::filesystem::remove(path("data/jen3.bmp"));
  recordoptions o = frames("fr", 0, 0.3);
  o.hashes = path("run.hashes");
  const recordresult failed = record(o);
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_EQ(readfile(path("run.hashes")), "the earlier hashes\n");
  files();
  o.hashes = path("nofolder/run.hashes");
  EXPECT_EQ(record(o).status, 2);
  EXPECT_FALSE(std::filesystem::exists(path("fr/audio.wav")));
  o.hashes = path("run.hashes");
  const recordresult rerun = record(o);
  EXPECT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_TRUE(readfile(path("run.hashes")).starts_with("frame 0 "));
  EXPECT_FALSE(std::filesystem::exists(path("fr/INCOMPLETE.txt"))) << "a whole recording has no marker";
}

}  // namespace

namespace {

// Ctrl-C, as the clock passes 0.3 s of the show.
void interruptat300ms(uint64_t now) {
  static bool raised = false;
  if (now == 0) raised = false;
  if (!raised && now >= pcclockrate * 3 / 10) {
    raised = true;
    std::raise(SIGINT);
  }
}

TEST_F(capturerun, ctrlCEndsTheRecordingInOrderWithStatus130) {
  files();
  interruptat300ms(0);
  pcclockonadvance(interruptat300ms);
  recordoptions o;
  o.capture = path("show.mp4");
  o.size = "320x240";
  const recordresult r = record(o);
  pcclockremovelistener(interruptat300ms);
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_NE(r.err.find("interrupted: the recording ends at frame 21"), std::string::npos) << r.err;
  auto f = probe(path("show.mp4"));
  EXPECT_EQ(f["streams.stream.0.nb_read_frames"], "21");  // the frames begun before 0.3 s
  EXPECT_NEAR(std::stod(f["streams.stream.1.duration"]), 0.3, 1024.0 / 48000);
}

}  // namespace

namespace {

void keyat300ms(uint64_t now) {
  if (now >= pcclockrate * 3 / 10) pckeypress();
}

// A key from elsewhere ends the show before the span: what was recorded is kept, and said to be cut.
TEST_F(capturerun, aShowEndedByAnotherKeyIsACutRecording) {
  files();
  pcclockonadvance(keyat300ms);
  const recordresult r = record(frames("f", 0, 1));
  pcclockremovelistener(keyat300ms);
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_NE(r.err.find("interrupted: the recording ends at frame"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(path("f/frame000020.png")));
  EXPECT_FALSE(std::filesystem::exists(path("f/frame000069.png")));
}

}  // namespace
