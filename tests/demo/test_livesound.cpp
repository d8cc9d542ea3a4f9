// The show played through a real sound server: a private PulseAudio server (or PipeWire's pulse
// server where PulseAudio is missing) with a null sink, the sink's monitor recorded with parec,
// the show ended with SIGTERM after 20 s, and the recording aligned with the virtual-clock mix of
// the same span (--frames DIR --from 0 --to 22 writes DIR/audio.wav). The sound must be that mix
// bit for bit, with no gap of silence the mix does not have and no drift.
//
// Runs only with NORDLYS_LIVESOUND=1 (it takes about 45 s and wants the machine to itself): CI runs
// it on its own; bench/livesound.sh runs it beside a load and prints its figures. The alignment
// itself is checked on made-up recordings every time.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/childprocess.h"
#include "tests/support/runcapture.h"

namespace {

constexpr int32_t rate = 48000;

// What the alignment of a recording with the mix found.
struct alignment {
  bool found = false;          // the music's start was found in the recording
  int64_t offset = 0;          // recording frame - mix frame at the start
  int64_t compared = 0;        // recording frames held against the mix
  int32_t gaps = 0;            // runs of silence the mix does not have
  int64_t gapframes = 0;
  int64_t drift = 0;           // final offset - first offset, in frames
  int32_t mismatches = 0;      // places the recording differed in other ways (resynchronised)
};

using frames = std::vector<uint32_t>;  // a stereo frame as one value: left | right << 16

bool same(const frames& rec, size_t i, const frames& mix, size_t j, size_t n) {
  if (i + n > rec.size() || j + n > mix.size()) return false;
  for (size_t k = 0; k < n; ++k) {
    if (rec[i + k] != mix[j + k]) return false;
  }
  return true;
}

// Walks the recording from the music's first sound to its last (at most `longest` frames), frame
// against mix frame. Where
// they differ and the recording has silence there, the silence is a gap when the mix goes on
// unchanged after it; anything else is a mismatch, and the walk looks for the mix again within
// 0.1 s either way.
alignment align(const frames& rec, const frames& mix, size_t longest) {
  constexpr size_t window = 256, search = rate / 10;
  alignment a;
  size_t x0 = 0, m0 = 0, xend = rec.size();
  while (x0 < rec.size() && rec[x0] == 0) ++x0;
  while (m0 < mix.size() && mix[m0] == 0) ++m0;
  while (xend > x0 && rec[xend - 1] == 0) --xend;
  if (x0 >= rec.size() || m0 >= mix.size()) return a;
  if (!same(rec, x0, mix, m0, window)) return a;
  xend = std::min(xend, x0 + longest);
  a.found = true;
  a.offset = int64_t(x0) - int64_t(m0);
  int64_t offset = a.offset;
  size_t i = x0;
  while (i < xend) {
    const int64_t j = int64_t(i) - offset;
    if (j < 0 || size_t(j) >= mix.size()) break;
    if (rec[i] == mix[size_t(j)]) {
      ++i;
      ++a.compared;
      continue;
    }
    size_t zeros = 0;
    while (i + zeros < xend && rec[i + zeros] == 0) ++zeros;
    size_t shift = 0;
    for (size_t s = 1; s <= zeros && !shift; ++s) {
      if (same(rec, i + s, mix, size_t(j), window)) shift = s;
    }
    if (shift) {
      a.gaps++;
      a.gapframes += int64_t(shift);
      offset += int64_t(shift);
      i += shift;
      continue;
    }
    a.mismatches++;
    bool again = false;
    for (int64_t d = 0; d <= int64_t(search) && !again; ++d) {
      for (int64_t sign : {1, -1}) {
        const int64_t o = offset + sign * d, jj = int64_t(i) - o;
        if (jj >= 0 && same(rec, i, mix, size_t(jj), window)) {
          offset = o;
          again = true;
          break;
        }
      }
    }
    if (!again) ++i;  // a changed frame: look again from the next one
    if (a.mismatches > 1000) break;  // not this mix at all
  }
  a.drift = offset - a.offset;
  return a;
}

// Builds a made-up recording: silence, the mix from frame `from`, with gaps inserted.
frames recording(const frames& mix, size_t lead, size_t from, std::initializer_list<std::pair<size_t, size_t>> gaps) {
  frames rec(lead, 0);
  size_t at = from;
  for (auto [where, length] : gaps) {
    rec.insert(rec.end(), mix.begin() + long(at), mix.begin() + long(where));
    rec.insert(rec.end(), length, 0);
    at = where;
  }
  rec.insert(rec.end(), mix.begin() + long(at), mix.end());
  rec.insert(rec.end(), 3000, 0);
  return rec;
}

TEST(livesound, alignmentFindsGapsAndDriftInARecording) {
  frames mix(rate, 0);
  uint32_t noise = 12345;
  for (size_t i = 1000; i < mix.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    mix[i] = (i / 4000) % 3 == 2 ? 0 : (noise >> 8) | 1;  // music with stretches of true silence
  }
  alignment clean = align(recording(mix, 5000, 0, {}), mix, mix.size());
  EXPECT_TRUE(clean.found);
  EXPECT_EQ(clean.offset, 5000);
  EXPECT_EQ(clean.gaps, 0);
  EXPECT_EQ(clean.drift, 0);
  EXPECT_EQ(clean.mismatches, 0);
  EXPECT_EQ(clean.compared, 43000);  // from the first sound to the last

  alignment gapped = align(recording(mix, 700, 0, {{5000, 63}, {20000, 126}, {30000, 1}}), mix, mix.size());
  EXPECT_EQ(gapped.gaps, 3);
  EXPECT_EQ(gapped.gapframes, 190);
  EXPECT_EQ(gapped.drift, 190);
  EXPECT_EQ(gapped.mismatches, 0);

  frames damaged = recording(mix, 700, 0, {});
  damaged.erase(damaged.begin() + 9000, damaged.begin() + 9040);  // 40 frames lost
  damaged[15000] ^= 0x10001;                                      // one frame changed
  alignment bad = align(damaged, mix, mix.size());
  EXPECT_EQ(bad.gaps, 0);
  EXPECT_EQ(bad.drift, -40);
  EXPECT_EQ(bad.mismatches, 2);
}

// The frames of a 16-bit stereo WAV file (its data chunk), or of raw s16le stereo bytes.
frames readframes(const std::string& path, bool wav) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = 0, end = bytes.size();
  if (wav) {
    at = 12;
    while (at + 8 <= bytes.size() && std::string(&bytes[at], 4) != "data") {
      uint32_t size;
      std::memcpy(&size, &bytes[at + 4], 4);
      at += 8 + size;
    }
    if (at + 8 > bytes.size()) return {};
    uint32_t size;
    std::memcpy(&size, &bytes[at + 4], 4);
    at += 8;
    end = std::min<size_t>(bytes.size(), at + size);
  }
  frames f((end - at) / 4);
  std::memcpy(f.data(), bytes.data() + at, f.size() * 4);
  return f;
}

// A private sound server with a null sink named "nordlys", its monitor recorded into a file.
struct soundserver {
  std::vector<std::string> env;     // what the show and the tools run with
  std::vector<pid_t> daemons;       // stopped in reverse order
  pid_t recorder = -1;
  std::string recording;            // the monitor's frames
  bool wav = false;                 // the recording is a WAV file, not raw s16le
  std::string failure;              // empty once the server is up and the recorder listens
};

void stopserver(soundserver& s) {
  if (s.recorder > 0) {
    kill(s.recorder, SIGINT);
    finishprogram(s.recorder, 5);  // pw-record exits 1 even on a clean SIGINT
    s.recorder = -1;
  }
  for (auto d = s.daemons.rbegin(); d != s.daemons.rend(); ++d) {
    if (*d > 0) kill(*d, SIGTERM);
  }
  for (auto d = s.daemons.rbegin(); d != s.daemons.rend(); ++d) {
    if (*d > 0) finishprogram(*d, 5);
  }
  s.daemons.clear();
}

// Runs a tool against the server and waits for it; its exit status.
int tool(const soundserver& s, const std::string& dir, std::vector<std::string> args) {
  const std::string log = dir + "/" + args[0];
  return finishprogram(startprogram(std::move(args), s.env, log + ".out", log + ".err"), 5);
}

template <typename ready>
bool waitfor(ready&& test) {
  for (int tries = 0; tries < 100; ++tries) {
    if (test()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// PulseAudio (or PipeWire's pulse server where PulseAudio is missing), recorded with parec.
soundserver pulseserver(const std::string& dir) {
  soundserver s;
  const std::string run = dir + "/run", socket = run + "/pulse/native";
  std::filesystem::create_directories(run + "/pulse");
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  s.env = {"XDG_RUNTIME_DIR=" + run, "HOME=" + dir, "PULSE_SERVER=unix:" + socket, "SDL_AUDIODRIVER=pulseaudio"};
  if (onpath("pulseaudio")) {
    s.daemons.push_back(startprogram({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                                      "--log-target=stderr", "-L", "module-native-protocol-unix socket=" + socket},
                                     s.env, dir + "/server.out", dir + "/server.err"));
  } else {
    s.daemons.push_back(startprogram({"pipewire"}, s.env, dir + "/server.out", dir + "/server.err"));
    s.daemons.push_back(startprogram({"pipewire-pulse"}, s.env, dir + "/pulse.out", dir + "/pulse.err"));
  }
  if (!waitfor([&] { return std::filesystem::exists(socket) && tool(s, dir, {"pactl", "info"}) == 0; })) {
    s.failure = "the sound server did not start: " + filetext(dir + "/server.err");
    return s;
  }
  if (tool(s, dir, {"pactl", "load-module", "module-null-sink", "sink_name=nordlys", "rate=48000", "channels=2",
                    "format=s16le"}) != 0) {
    s.failure = "no null sink: " + filetext(dir + "/pactl.err");
    return s;
  }
  tool(s, dir, {"pactl", "set-default-sink", "nordlys"});
  s.recording = dir + "/monitor.raw";
  s.recorder = startprogram({"parec", "--device=nordlys.monitor", "--format=s16le", "--rate=48000", "--channels=2",
                             "--raw", "--latency-msec=20"}, s.env, s.recording, dir + "/parec.err");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return s;
}

// A private PipeWire: its own runtime folder and D-Bus session bus, pipewire, then wireplumber
// (without a session manager SDL's stream never gets ports), a null sink made the default, its
// monitor recorded with pw-record once pw-link shows the recorder linked.
soundserver pipewireserver(const std::string& dir) {
  soundserver s;
  const std::string run = dir + "/run";
  for (const char* sub : {"", "/home", "/config", "/data", "/state", "/cache"}) std::filesystem::create_directories(run + sub);
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  {
    std::ofstream bus(run + "/bus.conf");
    bus << "<busconfig><type>session</type><listen>unix:path=" << run << "/bus</listen><auth>EXTERNAL</auth>"
        << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
        << "<allow own=\"*\"/></policy></busconfig>\n";
  }
  s.env = {"XDG_RUNTIME_DIR=" + run, "PIPEWIRE_RUNTIME_DIR=" + run, "HOME=" + run + "/home",
           "XDG_CONFIG_HOME=" + run + "/config", "XDG_DATA_HOME=" + run + "/data", "XDG_STATE_HOME=" + run + "/state",
           "XDG_CACHE_HOME=" + run + "/cache", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + run + "/bus",
           "SDL_AUDIODRIVER=pipewire"};
  s.daemons.push_back(startprogram({"dbus-daemon", "--nofork", "--config-file=" + run + "/bus.conf"}, s.env,
                                   dir + "/dbus.out", dir + "/dbus.err"));
  if (!waitfor([&] { return std::filesystem::exists(run + "/bus"); })) {
    s.failure = "no D-Bus session bus: " + filetext(dir + "/dbus.err");
    return s;
  }
  s.daemons.push_back(startprogram({"pipewire"}, s.env, dir + "/server.out", dir + "/server.err"));
  if (!waitfor([&] { return tool(s, dir, {"pw-cli", "info", "0"}) == 0; })) {
    s.failure = "pipewire did not start: " + filetext(dir + "/server.err");
    return s;
  }
  s.daemons.push_back(startprogram({"wireplumber"}, s.env, dir + "/wireplumber.out", dir + "/wireplumber.err"));
  if (!waitfor([&] { return tool(s, dir, {"pw-metadata", "0"}) == 0 && filetext(dir + "/pw-metadata.out").size() > 0; })) {
    s.failure = "wireplumber did not start: " + filetext(dir + "/wireplumber.err");
    return s;
  }
  if (tool(s, dir, {"pw-cli", "create-node", "adapter",
                    "{ factory.name=support.null-audio-sink node.name=nordlys media.class=Audio/Sink "
                    "object.linger=true audio.rate=48000 audio.position=[ FL FR ] }"}) != 0) {
    s.failure = "no null sink: " + filetext(dir + "/pw-cli.err");
    return s;
  }
  tool(s, dir, {"pw-metadata", "0", "default.configured.audio.sink", "{ \"name\": \"nordlys\" }"});
  s.recording = dir + "/monitor.wav";
  s.wav = true;
  s.recorder = startprogram({"pw-record", "--target", "nordlys", "-P", "{ stream.capture.sink=true }", "--rate", "48000",
                             "--channels", "2", "--format", "s16", s.recording},
                            s.env, dir + "/pw-record.out", dir + "/pw-record.err");
  if (!waitfor([&] {
        return tool(s, dir, {"pw-link", "-l"}) == 0 && filetext(dir + "/pw-link.out").find("pw-record") != std::string::npos;
      })) {
    s.failure = "the recorder was never linked: " + filetext(dir + "/pw-record.err");
  }
  return s;
}

// The show played through the server for 20 s, its monitor held against the virtual-clock mix.
void playthrough(soundserver (*makeserver)(const std::string&)) {
  const std::string dir = testfolder();
  // The virtual-clock mix first, while nothing else runs.
  const pid_t reference = startprogram({"./nordlys", "--data", "data", "--frames", dir + "/ref", "--from", "0",
                                        "--to", "22"}, {}, dir + "/ref.out", dir + "/ref.err");
  ASSERT_GT(reference, 0);
  ASSERT_EQ(finishprogram(reference, 300), 0) << filetext(dir + "/ref.err");
  const frames mix = readframes(dir + "/ref/audio.wav", true);
  ASSERT_GT(mix.size(), size_t(20 * rate));

  soundserver server = makeserver(dir);
  if (!server.failure.empty()) {
    stopserver(server);
    FAIL() << server.failure;
  }
  std::vector<std::string> showenv = server.env;
  showenv.push_back("SDL_VIDEODRIVER=offscreen");
  const pid_t show = startprogram({"./nordlys", "--data", "data", "--stats"}, showenv, dir + "/show.out", dir + "/show.err");
  std::this_thread::sleep_for(std::chrono::seconds(20));
  // SDL takes SIGTERM as the window's close: the key, so the show ends in order.
  if (show > 0) kill(show, SIGTERM);
  const int shown = show > 0 ? finishprogram(show, 30) : -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  stopserver(server);
  ASSERT_GT(show, 0);
  ASSERT_EQ(shown, 0) << filetext(dir + "/show.err");

  const frames rec = readframes(server.recording, server.wav);
  // The key (SIGTERM) ends the scenes at once and the script goes on through the other modules:
  // only the first 18 s of music (the show had started by 1 s into the 20) are the mix's.
  const alignment a = align(rec, mix, 18 * rate);
  std::printf("livesound compared_s %.2f gaps %d gap_ms %.2f drift_ms %.2f mismatches %d\n",
              double(a.compared) / rate, a.gaps, a.gapframes * 1000.0 / rate, a.drift * 1000.0 / rate,
              a.mismatches);
  std::printf("livesound show_stderr %s\n", filetext(dir + "/show.err").c_str());
  ASSERT_TRUE(a.found) << "the music's start is not in the recording (" << rec.size() << " frames)";
  EXPECT_GT(a.compared, 15 * rate);
  EXPECT_EQ(a.gaps, 0);
  EXPECT_EQ(a.drift, 0);
  EXPECT_EQ(a.mismatches, 0);
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);  // kept to look at otherwise
}

bool livewanted() {
  const char* wanted = std::getenv("NORDLYS_LIVESOUND");
  return wanted && std::string(wanted) == "1";
}

TEST(livesound, showThroughASoundServerHasNoGapAndNoDrift) {
  if (!livewanted()) GTEST_SKIP() << "set NORDLYS_LIVESOUND=1 to run";
  ASSERT_TRUE(onpath("pulseaudio") || (onpath("pipewire") && onpath("pipewire-pulse")))
      << "no sound server: install pulseaudio (scripts/setup.sh does)";
  ASSERT_TRUE(onpath("parec") && onpath("pactl")) << "install pulseaudio-utils (scripts/setup.sh does)";
  playthrough(pulseserver);
}

TEST(livesound, showThroughPipeWireHasNoGapAndNoDrift) {
  if (!livewanted()) GTEST_SKIP() << "set NORDLYS_LIVESOUND=1 to run";
  for (const char* program : {"pipewire", "wireplumber", "pw-cli", "pw-metadata", "pw-record", "pw-link", "dbus-daemon"}) {
    ASSERT_TRUE(onpath(program)) << program << " is missing: install pipewire pipewire-bin wireplumber "
                                               "pipewire-pulse libspa-0.2-modules dbus (.ci/run does)";
  }
  playthrough(pipewireserver);
}

}  // namespace
