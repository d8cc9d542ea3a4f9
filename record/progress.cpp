// progress: scene names, the estimate of the time left and the terminal's progress line.
#include "record/progress.h"

#include <unistd.h>

#include <algorithm>

#include "demo/script.h"

namespace {

// Indexed by scene number 0 .. 11, so the order matters; scenes 7 and 9 share a name.
constexpr const char* names[12] = {"start-up",     "smeared picture", "ball objects", "flow",
                                   "jitter",       "yo objects",      "str objects",  "flashes",
                                   "yoman objects", "flashes",        "final picture", "end"};

constexpr double rowsperpattern = 64.0;

// Order positions of the designed run played by the position given, counting both modules.
double patternsdone(const progressstate& s) {
  // Capped at one whole pattern: row 32 gives 0.5, row 80 gives 1.
  const double within = std::min(double(s.row), rowsperpattern) / rowsperpattern;
  if (s.scene <= 0) return 0;
  if (s.scene <= 5) return double(s.pos) + within;
  // From scene 6 on, pos counts within the second module, so the first module's length is added.
  if (s.scene <= 9) return double(sceneend[5]) + double(s.pos) + within;
  return double(sceneend[5]) + double(sceneend[9]);
}

void clock(char* out, size_t size, double seconds) {
  // Rounded before it is split, so 59.6 reads 1:00 and never 0:60.
  const long s = long(seconds + 0.5);
  if (s >= 3600) std::snprintf(out, size, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(out, size, "%ld:%02ld", s / 60, s % 60);
}

}  // namespace

const char* scenename(int32_t scene) { return names[std::clamp(scene, 0, 11)]; }

double virtualleft(const progressstate& s) {
  // A known end takes precedence over the music; past it the answer stays 0.
  if (s.endseconds >= 0) return std::max(0.0, s.endseconds - s.virtualseconds);
  if (s.scene >= 10) return s.finalseconds;
  const double done = patternsdone(s);
  // Keeps the division below from a zero count; progresstext shows the negative result as "?".
  if (done <= 0 || s.virtualseconds <= 0) return -1;
  const double total = double(sceneend[5]) + double(sceneend[9]);
  const double perpattern = s.virtualseconds / done;
  // With 10 of 30 positions played in 80 virtual seconds, each took 8, so 20 * 8 = 160 remain plus
  // the hold.
  return std::max(0.0, total - done) * perpattern + s.finalseconds;
}

void progresstext(char* out, size_t size, const progressstate& s, double realseconds) {
  char left[32] = "?";
  const double speed = realseconds > 0 ? s.virtualseconds / realseconds : 0;
  const double v = virtualleft(s);
  // Virtual seconds over speed give real seconds: 60 left at 3x reads 0:20.
  if (v >= 0 && speed > 0) clock(left, sizeof left, v / speed);
  std::snprintf(out, size, "scene %i %s | frame %llu | %.1fx real time | %s left", std::clamp(s.scene, 0, 11),
                scenename(s.scene), static_cast<unsigned long long>(s.frames), speed, left);
}

void progressbegin(progressline& line, std::FILE* stream) {
  line = {};
  // For a file or pipe the stream stays null, which turns progressupdate and progressend into
  // no-ops.
  line.stream = stream && isatty(fileno(stream)) ? stream : nullptr;
  line.start = line.last = std::chrono::steady_clock::now();
}

void progressupdate(progressline& line, const progressstate& state) {
  if (!line.stream) return;
  const auto now = std::chrono::steady_clock::now();
  // The first update is drawn at once because shown is still false.
  if (line.shown && now - line.last < std::chrono::milliseconds(200)) return;
  line.last = now;
  char text[160];
  progresstext(text, sizeof text, state, std::chrono::duration<double>(now - line.start).count());
  // \r back to the start of the line, \033[K clears what a longer line left behind.
  std::fprintf(line.stream, "\r%s\033[K", text);
  // The text has no newline, so a line-buffered stream would hold it back without this.
  std::fflush(line.stream);
  line.shown = true;
}

void progressend(progressline& line) {
  if (line.stream && line.shown) {
    std::fprintf(line.stream, "\r\033[K");
    std::fflush(line.stream);
  }
  // A second call then erases nothing, and a later update draws without waiting.
  line.shown = false;
}
