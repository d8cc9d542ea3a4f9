// options: the options of the played show and of the recorded runs on one CLI11 app.
#include "app/options.h"
#include <CLI/CLI.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo/rendermode.h"

namespace {

// The options that only mean something with --capture or --frames (or --bench): given alone
// they must not quietly start the played run.
std::array<CLI::Option*, 6> recordonly{};

// --part FIRST:LAST as given.
std::string partspan;

// --render as given: read into the options once the whole command line is known.
std::string rendertext;

// The longest span a recording may ask for: a day of virtual time.
constexpr double maxseconds = 86400;

// A number of seconds from 0 to a day. NaN and the infinities pass a plain range check (every
// comparison with NaN is false): they get the range's own message.
CLI::Validator seconds() {
  return CLI::Validator(
      [](std::string& text) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != 0) return std::string();  // the option's own parse says so
        if (std::isfinite(value) && value >= 0.0 && value <= maxseconds) return std::string();
        return "Value " + text + " not in range 0 to 86400";
      },
      "S");
}

// A file or folder name: an empty one is refused with its own message.
CLI::Validator nonempty(const char* what) {
  return CLI::Validator(
      [what](std::string& text) {
        return text.empty() ? "wants " + std::string(what) + ", not an empty name" : std::string();
      },
      "");
}

}  // namespace

void adddemooptions(CLI::App& app, demooptions& options) {
  app.add_option("--data", options.data, "read the demo's files from DIR (default: the current directory)")
      ->option_text("DIR");
  app.add_flag("--fullscreen", options.host.fullscreen, "start in full screen (F11 or Alt+Enter toggles)");
  app.add_option("--scale", options.host.scale, "show every pixel N times larger (default: as large as fits)")
      ->option_text("N")
      ->check(CLI::Range(1, 64));
  app.add_flag("--no-aspect", options.host.noaspect, "square pixels instead of the 4:3 picture of a CRT");
  app.add_option("--fps-limit", options.host.fpslimit, "present at most N frames a second (0 = no limit)")
      ->option_text("N")
      ->check(CLI::Range(0, 100000));
  app.add_option("--threads", options.threads, "draw with N threads, the main one counted (default: every core)")
      ->option_text("N")
      ->check(CLI::Range(1, 256));
  app.add_flag("--stats", options.stats,
               "at the end of the played show, print its sound and frame statistics on standard error");
  app.add_flag("--watch", options.watch,
               "watch the show: pause, seek and a time bar with the scenes as chapters (keys in the manual)");
  rendertext = "exact";
  app.add_option("--render", rendertext, "draw the show natively at WxH (even, height 200..4320, 4:3 to 21:9), "
                                         "at the screen's size (auto) or as designed (exact, the default)")
      ->option_text("WxH|exact|auto");
}

bool readrenderoption(const CLI::App& app, demooptions& options, const recordoptions& record) {
  std::string problem;
  rendersetting render;
  if (parserender(rendertext, render, problem)) {
    const renderrequest request{!record.capture.empty() || !record.frames.empty() || record.bench,
                                app.count("--scale") > 0, options.host.noaspect, record.size};
    problem = renderconflict(render, request);
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "nordlys: %s\n", problem.c_str());
    return false;
  }
  options.render = render;
  // A window of the render mode keeps to the display's refresh unless a limit was asked for.
  options.host.displayrate = app.count("--fps-limit") == 0;
  return true;
}

void addrecordoptions(CLI::App& app, recordoptions& o) {
  CLI::Option* capture = app.add_option("--capture", o.capture,
                                        "record the whole show to a video (H.264 + AAC through ffmpeg) instead of playing it")
                             ->option_text("FILE.mp4")
                             ->check(nonempty("a file name (FILE.mp4)"));
  CLI::Option* frames = app.add_option("--frames", o.frames, "write every frame as a PNG and the sound as DIR/audio.wav")
                            ->option_text("DIR")
                            ->check(nonempty("a folder name"));
  CLI::Option* overwrite =
      app.add_flag("--overwrite", o.overwrite, "with --frames: replace the frames and audio.wav already in DIR");
  CLI::Option* bench = app.add_flag("--bench", o.bench,
                                    "build every frame as fast as possible, no window, no sound; print the time per frame of each scene");
  app.add_flag("--json", o.json, "with --bench: print the results as one JSON object");
  CLI::Option* windowcheck = app.add_flag("--window-check", o.windowcheck, "only try to open the window: status 0 when it opens, 1 when not");
  recordonly[0] = app.add_option("--fps", o.fps, "frames a second of the recording (default 70, the display's refresh)")
                      ->option_text("N")
                      ->check(CLI::Range(1, 240));
  recordonly[1] = app.add_option("--size", o.size, "size of the video (default 1280x960 for the 320x200 display)")
                      ->option_text("WxH");
  recordonly[2] = app.add_option("--from", o.from, "start the recording at this second of the show")
                      ->option_text("S")
                      ->check(seconds());
  recordonly[3] = app.add_option("--to", o.to, "end the recording at this second of the show")
                      ->option_text("S")
                      ->check(seconds());
  // Also for the played run: it holds the final picture so long when no key can come.
  app.add_option("--final-seconds", o.finalseconds,
                 "hold the final picture this long, then end as if a key were pressed (default 10; when "
                 "playing, only where no key can come: no window and no terminal)")
                      ->option_text("S")
                      ->check(seconds());
  o.jobs = -1;
  partspan.clear();
  recordonly[5] = app.add_option("--jobs", o.jobs,
                                 "with --capture: record N spans of the show side by side in N processes and join them "
                                 "(default: one per core; 1 = one process)")
                      ->option_text("N")
                      ->check(CLI::Range(1, 256));
  CLI::Option* hashes = app.add_option("--hashes", o.hashes, "also write a hash of every recorded frame and of the sound to FILE")
                            ->option_text("FILE");
  // The processes of a recording in parallel (record/parallel.h): not for the command line's user.
  app.add_option("--part", partspan, "")->group("");
  app.add_option("--sound-only", o.soundonly, "")->group("");
  app.add_option("--ffmpeg", o.ffmpeg, "")->group("");
  bench->excludes(capture);
  bench->excludes(frames);
  recordonly[4] = overwrite;
  // The window check opens the window and nothing else: an option of a recording would be dropped.
  for (CLI::Option* option : recordonly) windowcheck->excludes(option);
  windowcheck->excludes(hashes);
}

bool recordmode(recordoptions& o) {
  if (!partspan.empty()) {
    long long first = -1, last = -1;
    char end = 0;
    if (std::sscanf(partspan.c_str(), "%lld:%lld%c", &first, &last, &end) == 2 && first >= 0 && last > first) {
      o.partfirst = first;
      o.partlast = last;
    } else {
      o.partfirst = o.partlast = 0;  // refused by the checks
    }
  }
  if (!o.soundonly.empty() || o.partfirst >= 0) return true;
  if (!o.capture.empty() || !o.frames.empty() || o.bench || o.json || o.windowcheck) return true;
  for (CLI::Option* option : recordonly) {
    if (option && option->count() > 0) return true;
  }
  return false;
}
