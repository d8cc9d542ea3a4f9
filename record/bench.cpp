// bench: the timed run (a present hook that stamps every frame), the statistics and the reports.
#include "record/bench.h"

#include <sys/resource.h>

#include <string>

#include "host/workers.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "demo/fastforward.h"
#include "demo/rendermode.h"
#include "demo/script.h"
#include "pc/clock.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "record/framehash.h"
#include "record/progress.h"
#include "record/recordedrun.h"

namespace {

using benchclock = std::chrono::steady_clock;

constexpr size_t maxsamples = size_t(1) << 20;

struct benchsession {
  benchclock::time_point start, lastframe;
  bool seenpicture = false;
  int32_t scene = -1;               // the scene at the previous picture
  uint32_t built = 0;               // its frame count then
  uint64_t clock = 0;               // the virtual clock at the previous picture
  uint64_t hold = 0;                // the final picture's hold in ticks
  uint64_t holdend = 0;
  bool holding = false, pressed = false;
  bool stalled = false;             // the bench pressed the key where a scene never ended
  size_t count = 0;                 // samples kept
  size_t first[12] = {};            // each scene's first sample
  size_t end[12] = {};
  // The span timed: from the first picture at or after spanstart up to the first at or after
  // spanend; the scene script's frame counts when it began and ended.
  uint64_t spanstart = 0, spanend = UINT64_MAX;
  bool inspan = false, spanover = false;
  uint64_t stopclock = 0;
  uint32_t builtbefore[12] = {};
  uint32_t builtend[12] = {};
  bool ended[12] = {};
  benchclock::time_point spanbegan;
  benchreport* report = nullptr;
  hashfile* hashes = nullptr;       // --hashes: every picture of the span
};

benchsession bench;
std::vector<float> samples;         // milliseconds per frame, scene after scene

double msbetween(benchclock::time_point a, benchclock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void benchhook(const uint32_t* rgb, int32_t width, int32_t height, uint64_t slot) {
  benchsession& b = bench;
  if (b.spanover) return;
  const benchclock::time_point now = benchclock::now();
  const int32_t scene = std::clamp(demoscene, 0, 11);
  const uint32_t built = scene >= 1 && scene <= 10 ? scenelog[scene].frames : 0;
  if (!b.inspan) {
    // Before the span (the fast-forward) nothing is timed; its first picture starts it as a new
    // scene would, in the scene that is running.
    if (pcclocknow() < b.spanstart) {
      // The final picture's hold counts from where the final scene began, inside the span or
      // not: a span after it ends with it, measuring nothing.
      if (scene == 10 && !b.holding) {
        b.holding = true;
        b.holdend = b.clock + b.hold;
      }
      b.clock = pcclocknow();
      if (b.holding && !b.pressed && b.clock >= b.holdend) {
        b.pressed = true;
        pckeypress();
      }
      return;
    }
    b.inspan = true;
    b.spanbegan = now;
    b.builtbefore[scene] = built;
    if (b.spanstart > 0) b.clock = std::max(b.clock, b.spanstart);
  }
  if (!b.seenpicture) {
    b.seenpicture = true;
    b.report->startupms = msbetween(b.start, now);
  }
  if (pcclocknow() >= b.spanend) {
    // The span's end: what this picture shows lies after it.
    if (b.scene >= 1 && b.scene <= 10) {
      b.report->scenes[b.scene - 1].endseconds = double(b.spanend) / pcclockrate;
      b.end[b.scene] = b.count;
    }
    b.builtend[scene] = built;
    b.ended[scene] = true;
    b.scene = -1;
    b.spanover = b.pressed = true;
    b.stopclock = b.spanend;
    pckeypress();
    return;
  }
  // The next frame's time runs from here, after the picture's hash.
  benchclock::time_point resume = now;
  if (b.hashes && rgb) {
    hashframe(*b.hashes, int64_t(slot), rgb, size_t(width) * size_t(height));
    resume = benchclock::now();
  }
  if (scene != b.scene) {
    // A new scene: its first picture carries the transition before it, so it is not a sample.
    if (b.scene >= 1 && b.scene <= 10) {
      b.report->scenes[b.scene - 1].endseconds = double(b.clock) / pcclockrate;
      b.end[b.scene] = b.count;
    }
    if (scene >= 1 && scene <= 10) {
      benchscene& r = b.report->scenes[scene - 1];
      r.ran = true;
      r.beginseconds = double(b.clock) / pcclockrate;
      b.first[scene] = b.end[scene] = b.count;
    }
    if (scene == 10 && !b.holding) {
      b.holding = true;
      b.holdend = b.clock + b.hold;
    }
    b.scene = scene;
    b.lastframe = resume;
  } else if (built != b.built) {
    // The scene script counted a frame since the last picture: this picture starts the next.
    if (b.count < maxsamples) samples[b.count++] = float(msbetween(b.lastframe, now));
    b.end[scene] = b.count;
    b.lastframe = resume;
  } else {
    b.lastframe += resume - now;
  }
  b.built = built;
  b.clock = pcclocknow();
  if (b.holding && !b.pressed && b.clock >= b.holdend) {
    b.pressed = true;
    pckeypress();
  }
  // A scene whose end the module never reaches would run for ever: the bench ends there.
  if (stalledscene != 0 && !b.stalled) {
    b.stalled = true;
    pckeypress();
  }
}

void jsonstring(std::FILE* out, const char* text) {
  std::fputc('"', out);
  for (const char* p = text; *p; p++) {
    if (*p == '"' || *p == '\\') std::fputc('\\', out);
    if (uint8_t(*p) < 0x20) std::fprintf(out, "\\u%04x", unsigned(uint8_t(*p)));
    else std::fputc(*p, out);
  }
  std::fputc('"', out);
}

}  // namespace

void benchstats(std::span<float> s, double& median, double& p99) {
  median = p99 = 0;
  if (s.empty()) return;
  std::sort(s.begin(), s.end());
  const size_t n = s.size();
  median = n % 2 ? s[n / 2] : (double(s[n / 2 - 1]) + double(s[n / 2])) / 2;
  // Nearest rank: ceil(0.99 n), counted from 1; in integers so that n = 100 gives rank 99.
  const size_t rank = (99 * n + 99) / 100;
  p99 = s[std::clamp<size_t>(rank, 1, n) - 1];
}

bool benchrun(benchreport& report, const rendersetting& render, double finalseconds, int32_t& status, double from, double to, hashfile* hashes) {
  report = {};
  bench = {};
  bench.report = &report;
  bench.hashes = hashes;
  bench.spanstart = uint64_t(std::ceil(from * pcclockrate - 1e-6));
  if (to >= 0) bench.spanend = uint64_t(std::ceil(to * pcclockrate - 1e-6));
  fastforwardto(bench.spanstart);
  samples.assign(maxsamples, 0.0f);
  for (int32_t i = 0; i < 10; i++) report.scenes[i].scene = i + 1;
  report.threads = workerthreads();
  // The hold starts where the final scene began: the hook learns that and adds the hold.
  bench.hold = uint64_t(std::ceil(finalseconds * pcclockrate - 1e-6));
  hostonpresent(benchhook);
  bench.start = benchclock::now();
  const bool finished = runrecordeddemo(render, status);
  const benchclock::time_point stop = benchclock::now();
  hostonpresent(nullptr);
  fastforwardto(0);
  const bool span = from > 0 || to >= 0;
  if (bench.scene >= 1 && bench.scene <= 10) {
    report.scenes[bench.scene - 1].endseconds = double(pcclocknow()) / pcclockrate;
    bench.end[bench.scene] = bench.count;
  }
  for (int32_t i = 0; i < 10; i++) {
    benchscene& r = report.scenes[i];
    const int32_t scene = i + 1;
    // Scenes cut by the span count the frames built inside it.
    const uint32_t built = bench.ended[scene] ? bench.builtend[scene] : scenelog[scene].frames;
    r.frames = r.ran || !span ? built - std::min(built, bench.builtbefore[scene]) : 0;
    r.startpos = scenelog[scene].startpos;
    r.startrow = scenelog[scene].startrow;
    std::span<float> mine(samples.data() + bench.first[scene], bench.end[scene] - bench.first[scene]);
    double sum = 0;
    for (float v : mine) sum += v;
    r.realseconds = sum / 1000;
    r.fps = sum > 0 ? double(mine.size()) * 1000 / sum : 0;
    benchstats(mine, r.medianms, r.p99ms);
    report.frames += r.frames;
  }
  // Only the bench's own key ends the final picture: any other (Ctrl-C) cut the show short.
  report.complete = finished && bench.pressed;
  report.realseconds = std::chrono::duration<double>(stop - (bench.inspan ? bench.spanbegan : bench.start)).count();
  const uint64_t endclock = bench.spanover ? bench.stopclock : pcclocknow();
  report.showseconds = double(endclock - std::min(endclock, bench.spanstart)) / pcclockrate;
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) report.peakrssmb = double(usage.ru_maxrss) / 1024.0;
  report.renderwidth = render.width;
  report.renderheight = render.height;
  samples = {};
  return finished;
}

int32_t benchdemo(const demooptions& demo, const recordoptions& options) {
  // The hashes' file is opened before the show: one that cannot be written stops it from starting.
  static hashfile hashes;
  const bool hashing = !options.hashes.empty();
  if (hashing && !hashopen(hashes, options.hashes)) return 2;
  rendersetting render;
  if (const int32_t status = beginrecordedrun(demo, render); status != 0) {
    hashabort(hashes);
    return status;
  }
  benchreport report;
  int32_t status = 0;
  // With --json, standard output carries the JSON object alone: the show's own console lines
  // (the greeting, the video set-up) go to standard error meanwhile.
  int savedout = -1;
  if (options.json) {
    std::fflush(stdout);
    savedout = dup(STDOUT_FILENO);
    if (savedout >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  const bool finished = benchrun(report, render, options.finalseconds, status, options.from, options.to, hashing ? &hashes : nullptr);
  // A span that begins after the show's end measures nothing: no table, no hashes.
  const bool empty = finished && !bench.inspan;
  if (!finished || empty) hashabort(hashes);
  const bool hashed = !hashing || !finished || empty || hashclose(hashes);
  if (savedout >= 0) {
    std::fflush(stdout);
    dup2(savedout, STDOUT_FILENO);
    close(savedout);
  }
  endrecordedrun();
  if (!finished && status == 130) {
    std::fprintf(stderr, "nordlys: interrupted: no bench\n");
    return 130;
  }
  if (!finished) {
    std::fprintf(stderr, "nordlys: the show ended early (%s): no bench\n", recordedrunreason().c_str());
    return 1;
  }
  if (empty) {
    std::fprintf(stderr, "nordlys: nothing to measure: the show ends before --from\n");
    return 1;
  }
  if (options.json) printbenchjson(stdout, report);
  else printbenchtable(stdout, report);
  std::fflush(stdout);
  if (!hashed) return 1;
  if (!report.complete) {
    // After the key every later scene ends at once: the last one that built a frame is where it cut.
    int32_t last = 0;
    for (const benchscene& scene : report.scenes) {
      if (scene.frames > 0) last = scene.scene;
    }
    if (bench.stalled) {
      std::fprintf(stderr, "nordlys: the bench covers the show up to scene %i only, where the module came round\n",
                   last);
      return 1;
    }
    std::fprintf(stderr, "nordlys: interrupted: the bench covers the show up to scene %i only\n", last);
    return 130;
  }
  return 0;
}

namespace {
std::string rendername(const benchreport& r) {
  if (r.renderwidth <= 0 || r.renderheight <= 0) return "exact";
  return std::to_string(r.renderwidth) + "x" + std::to_string(r.renderheight);
}
}  // namespace

void printbenchtable(std::FILE* out, const benchreport& r) {
  std::fprintf(out, "scene  name             frames  median ms   p99 ms   frames/s\n");
  for (const benchscene& s : r.scenes) {
    std::fprintf(out, "%5i  %-15s  %6u  %9.3f  %7.3f  %9.1f\n", s.scene, scenename(s.scene), s.frames, s.medianms,
                 s.p99ms, s.fps);
  }
  std::fprintf(out, "start-up %.1f ms\n", r.startupms);
  std::fprintf(out, "total %llu frames in %.2f s (%.1f frames/s) for %.2f s of the show (%.1fx real time) on %i thread%s\n",
               static_cast<unsigned long long>(r.frames), r.realseconds,
               r.realseconds > 0 ? double(r.frames) / r.realseconds : 0.0, r.showseconds,
               r.realseconds > 0 ? r.showseconds / r.realseconds : 0.0, r.threads, r.threads == 1 ? "" : "s");
  std::fprintf(out, "render %s, peak memory %.1f MB\n", rendername(r).c_str(), r.peakrssmb);
}

void printbenchjson(std::FILE* out, const benchreport& r) {
  std::fprintf(out, "{\"scenes\": [");
  for (int32_t i = 0; i < 10; i++) {
    const benchscene& s = r.scenes[i];
    std::fprintf(out, "%s\n  {\"scene\": %i, \"name\": ", i ? "," : "", s.scene);
    jsonstring(out, scenename(s.scene));
    std::fprintf(out,
                 ", \"frames\": %u, \"median_ms\": %.4f, \"p99_ms\": %.4f, \"fps\": %.2f, \"begin_s\": %.6f, "
                 "\"end_s\": %.6f, \"startpos\": %u, \"startrow\": %u}",
                 s.frames, s.medianms, s.p99ms, s.fps, s.beginseconds, s.endseconds, unsigned(s.startpos),
                 unsigned(s.startrow));
  }
  std::fprintf(out, "\n], \"threads\": %i, \"startup_ms\": %.3f, \"complete\": %s, \"total\": {\"frames\": %llu, "
                    "\"seconds\": %.4f, \"fps\": %.2f, \"show_seconds\": %.6f}, \"render\": \"%s\", \"peak_rss_mb\": %.1f}\n",
               r.threads, r.startupms, r.complete ? "true" : "false", static_cast<unsigned long long>(r.frames),
               r.realseconds, r.realseconds > 0 ? double(r.frames) / r.realseconds : 0.0, r.showseconds,
               rendername(r).c_str(), r.peakrssmb);
}
