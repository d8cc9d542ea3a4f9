// options: the options of the played show and of the recorded runs on one CLI11 app.
#include "app/options.h"
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/rendermode.h"

namespace {

constexpr const char* playinggroup = "Playing";
constexpr const char* rendergroup = "Render size";
constexpr const char* recordinggroup = "Recording";
constexpr const char* measuringgroup = "Measuring";

// The options that only mean something with --capture or --frames (or --bench): given alone
// they must not quietly start the played run.
std::array<CLI::Option*, 6> recordonly{};
CLI::Option* windowcheckoption = nullptr;
CLI::Option* hashesoption = nullptr;
// The window's options: a recording or the bench has no window, so they would be dropped there.
std::array<CLI::Option*, 3> windowonly{};  // --fullscreen, --scale, --fps-limit
CLI::Option* noaspectoption = nullptr;
CLI::Option* captureoption = nullptr;
CLI::Option* framesoption = nullptr;
CLI::Option* benchoption = nullptr;

// --part FIRST:LAST as given.
std::string partspan;

// --render and --aa as given: read into the options once the whole command line is known.
std::string rendertext;
int32_t aatimes = 1;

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

// The demo's numbers are decimal: "010" is ten and "0x10" is refused (the parser alone would read
// them as octal and hex). Leading zeros of a whole number are dropped so that no base is guessed.
CLI::Validator decimal(bool whole) {
  return CLI::Validator(
      [whole](std::string& text) {
        size_t at = text.size() > 0 && (text[0] == '+' || (!whole && text[0] == '-')) ? 1 : 0;
        const size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') at++;
        bool ok = at > digits;
        if (!whole) {
          size_t fraction = at;
          if (at < text.size() && text[at] == '.') {
            fraction = ++at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') at++;
          }
          ok = ok || at > fraction;
          if (ok && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            at++;
            if (at < text.size() && (text[at] == '+' || text[at] == '-')) at++;
            const size_t exponent = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') at++;
            ok = at > exponent;
          }
        }
        if (!ok || at != text.size()) return "wants a decimal number, not " + text;
        if (whole) {
          size_t zeros = digits;
          while (zeros + 1 < text.size() && text[zeros] == '0') zeros++;
          text = text.substr(zeros);
        }
        return std::string();
      },
      "");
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
      ->check(CLI::Range(1, 64))
      ->transform(decimal(true));
  app.add_flag("--no-aspect", options.host.noaspect, "square pixels instead of the 4:3 picture of a CRT");
  app.add_option("--fps-limit", options.host.fpslimit, "present at most N frames a second (0 = no limit)")
      ->option_text("N")
      ->check(CLI::Range(0, 100000))
      ->transform(decimal(true));
  app.add_option("--threads", options.threads, "draw with N threads, the main one counted (default: every core)")
      ->option_text("N")
      ->check(CLI::Range(1, 256))
      ->transform(decimal(true));
  app.add_flag("--stats", options.stats,
               "at the end of the played show, print its sound and frame statistics on standard error")
      ->group(measuringgroup);
  app.add_option("--render-cache", options.rendercache,
                 "list the render sets kept in the user's cache, or clean it out; then end")
      ->option_text("list|clean")
      ->check(CLI::IsMember({"list", "clean"}));
  app.add_flag("--watch", options.watch,
               "watch the show: pause, seek and a time bar with the scenes as chapters (keys in the manual)")
      ->group(playinggroup);
  rendertext = "exact";
  app.add_option("--render", rendertext, "draw the show natively at WxH (even, height 200..4320, 4:3 to 21:9), "
                                         "at the screen's size (auto) or as designed (exact, the default)")
      ->option_text("WxH|exact|auto")
      ->group("Render size");
  aatimes = 1;
  app.add_option("--aa", aatimes, "with --render WxH: draw the 3D frame at N times the size each way and filter it down "
                                  "(anti-aliasing; playing, up to a 3840x2160 3D frame)")
      ->option_text("N (2..4)")
      ->group("Render size");
  for (CLI::Option* option : app.get_options()) {
    if (option->get_group() == "Options") option->group(playinggroup);
  }
  windowonly = {app.get_option("--fullscreen"), app.get_option("--scale"), app.get_option("--fps-limit")};
  noaspectoption = app.get_option("--no-aspect");
}

bool readrenderoption(const CLI::App& app, demooptions& options, const recordoptions& record) {
  std::string problem;
  rendersetting render;
  if (parserender(rendertext, render, problem)) {
    const renderrequest request{!record.capture.empty() || !record.frames.empty() || record.bench,
                                app.count("--scale") > 0, options.host.noaspect, record.size};
    problem = renderconflict(render, request);
    if (problem.empty() && app.count("--aa") > 0) {
      problem = supersampleconflict(render, aatimes, request.recording);
      render.aa = aatimes;
    }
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
                      ->check(CLI::Range(1, 240))
                      ->transform(decimal(true));
  recordonly[1] = app.add_option("--size", o.size, "size of the video (default 1280x960 for the 320x200 display)")
                      ->option_text("WxH");
  recordonly[2] = app.add_option("--from", o.from, "start the recording at this second of the show")
                      ->option_text("S")
                      ->check(seconds())
                      ->transform(decimal(false));
  recordonly[3] = app.add_option("--to", o.to, "end the recording at this second of the show")
                      ->option_text("S")
                      ->check(seconds())
                      ->transform(decimal(false));
  // Also for the played run: it holds the final picture so long when no key can come.
  app.add_option("--final-seconds", o.finalseconds,
                 "hold the final picture this long, then end as if a key were pressed (default 10; when "
                 "playing, only where no key can come: no window and no terminal)")
                      ->option_text("S")
                      ->check(seconds())
                      ->transform(decimal(false))
                      ->group(playinggroup);
  o.jobs = -1;
  partspan.clear();
  recordonly[5] = app.add_option("--jobs", o.jobs,
                                 "with --capture: record N spans of the show side by side in N processes and join them "
                                 "(default: one per core; 1 = one process)")
                      ->option_text("N")
                      ->check(CLI::Range(1, 256))
                      ->transform(decimal(true));
  CLI::Option* hashes = app.add_option("--hashes", o.hashes, "also write a hash of every recorded frame and of the sound to FILE")
                            ->option_text("FILE");
  // The processes of a recording in parallel (record/parallel.h): not for the command line's user.
  app.add_option("--part", partspan, "")->group("");
  app.add_option("--sound-only", o.soundonly, "")->group("");
  app.add_option("--ffmpeg", o.ffmpeg, "")->group("");
  // --bench with --capture or --frames, and the window check with a recording's option, are
  // refused after parsing (runrecord, parsecommandline), each with its own line.
  (void)capture;
  (void)frames;
  recordonly[4] = overwrite;
  windowcheckoption = windowcheck;
  hashesoption = hashes;
  captureoption = capture;
  framesoption = frames;
  benchoption = bench;
  for (CLI::Option* option : {capture, frames, overwrite, hashes}) option->group(recordinggroup);
  for (CLI::Option* option : recordonly) option->group(recordinggroup);
  for (CLI::Option* option : {bench, app.get_option("--json")}) option->group(measuringgroup);
  windowcheck->group("");
}

namespace {

// Edits that turn a into b (insert, delete, replace one character).
size_t editdistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); j++) row[j] = j;
  for (size_t i = 1; i <= a.size(); i++) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); j++) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The help: the options by group, in the groups' order, without the internal ones.
std::string helptext(const CLI::App* app) {
  std::string text = app->get_description() + "\n\nUsage: nordlys [OPTIONS]\n";
  for (const char* group : {playinggroup, rendergroup, recordinggroup, measuringgroup}) {
    text += std::string("\n") + group + ":\n";
    for (const CLI::Option* option : app->get_options()) {
      if (option->get_group() != group) continue;
      std::string name = option->get_name(false, true);
      if (!option->get_option_text().empty()) name += " " + option->get_option_text();
      char line[64];
      std::snprintf(line, sizeof line, "  %-26s ", name.c_str());
      text += line;
      if (name.size() > 26) text += "\n" + std::string(29, ' ');
      // Words wrapped at 100 columns, continued under the description's start.
      size_t column = 29;
      const std::string& words = option->get_description();
      for (size_t at = 0; at < words.size();) {
        size_t end = words.find(' ', at);
        if (end == std::string::npos) end = words.size();
        if (column > 29 && column + (end - at) >= 100) {
          text += "\n" + std::string(29, ' ');
          column = 29;
        } else if (column > 29) {
          text += ' ';
          column++;
        }
        text += words.substr(at, end - at);
        column += end - at;
        at = end + 1;
      }
      text += "\n";
    }
  }
  return text;
}

// The window's options with a run that has no window: one line and 2, else -1.
int32_t refusewindowoptions() {
  const bool video = captureoption && captureoption->count() > 0;
  const bool frames = framesoption && framesoption->count() > 0;
  const bool bench = benchoption && benchoption->count() > 0;
  if (!video && !frames && !bench) return -1;
  const char* run = video ? "--capture" : frames ? "--frames" : "--bench";
  for (CLI::Option* option : windowonly) {
    if (option && option->count() > 0) {
      std::fprintf(stderr, "nordlys: %s is for the window, which %s does not open\n",
                   option->get_name(false, true).c_str(), run);
      return 2;
    }
  }
  // The video keeps or drops the 4:3 stretch as the window would; frames and the bench are the
  // display's own pixels.
  if (!video && noaspectoption && noaspectoption->count() > 0) {
    std::fprintf(stderr, "nordlys: --no-aspect goes with the window or --capture; %s keeps the display's own pixels\n", run);
    return 2;
  }
  return -1;
}

}  // namespace

std::string nearestoption(const CLI::App& app, const std::string& typed) {
  const std::string word = typed.substr(0, typed.find('='));
  std::string best;
  size_t bestdistance = 0;
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_group().empty()) continue;
    for (const std::string& name : option->get_lnames()) {
      const size_t d = editdistance(word, "--" + name);
      if (best.empty() || d < bestdistance) best = "--" + name, bestdistance = d;
    }
  }
  // Only a near miss: at most a third of the word, and never more than three edits.
  return bestdistance <= std::min<size_t>(3, std::max<size_t>(1, word.size() / 3)) ? best : std::string();
}

int32_t parsecommandline(CLI::App& app, int argc, char** argv) {
  app.formatter_fn([](const CLI::App* a, std::string, CLI::AppFormatMode) { return helptext(a); });
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(helptext(&app).c_str(), stdout);
    return 0;
  } catch (const CLI::ExtrasError&) {
    const std::vector<std::string> extras = app.remaining();
    const std::string typed = extras.empty() ? std::string() : extras.front();
    const std::string near = typed.rfind("--", 0) == 0 ? nearestoption(app, typed) : std::string();
    std::fprintf(stderr, "nordlys: unknown option %s%s\n", typed.c_str(),
                 near.empty() ? "; --help lists the options" : ("; did you mean " + near + "?").c_str());
    return 2;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "nordlys: %s\n", e.what());
    return 2;
  }
  if (windowcheckoption && windowcheckoption->count() > 0) {
    bool recording = hashesoption && hashesoption->count() > 0;
    for (CLI::Option* option : recordonly) recording = recording || (option && option->count() > 0);
    if (recording) {
      std::fprintf(stderr, "nordlys: --window-check only tries to open the window: it takes no recording's option\n");
      return 2;
    }
  }
  return refusewindowoptions();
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
