// rendermode: parsing and checking the render size.
#include "demo/rendermode.h"

#include <cstdio>
#include <cstdlib>

// Turns the --render text into one setting for the whole run and later into host options.
// setuprender parses the text, checks it against the other options and stores it only when both
// succeed; renderhost then replaces auto by a real size and copies it to the host. Until that
// happens an auto setting is 0 x 0 and renderactive() is false, so renderhost has to come first.
rendersetting renderrequested;

namespace {
bool keepfpslimit = false;
}

namespace {

// "WxH" with plain decimal numbers of at most five digits each.
bool parsepair(const std::string& text, int32_t& w, int32_t& h) {
  const size_t x = text.find_first_of("xX");
  // The index of the x is also the number of width digits: 1920x1080 has x at 4 and 4 digits after
  // it. Five digits at most keep atoi within range.
  if (x == std::string::npos || x == 0 || x + 1 >= text.size() || x > 5 || text.size() - x - 1 > 5) return false;
  for (size_t i = 0; i < text.size(); i++) {
    // Only the first x is exempt, so a second one, a sign or a space fails.
    if (i != x && (text[i] < '0' || text[i] > '9')) return false;
  }
  w = std::atoi(text.substr(0, x).c_str());
  h = std::atoi(text.substr(x + 1).c_str());
  return true;
}

}  // namespace

// The aspect is cross-multiplied to avoid rounding: 1920x1080 passes with 5760 >= 4320 and 17280
// <= 22680, while 1280x1024 fails with 3840 < 4096.
bool rendersizeok(int32_t width, int32_t height) {
  if (width % 2 != 0 || height % 2 != 0) return false;
  if (height < renderminheight || height > rendermaxheight) return false;
  // 4:3 <= W / H <= 21:9, in integers.
  return int64_t(3) * width >= int64_t(4) * height && int64_t(9) * width <= int64_t(21) * height;
}

rendersetting fitrendersize(int32_t width, int32_t height) {
  int32_t h = height > rendermaxheight ? rendermaxheight : height;
  // Rounds down to even, so the result never exceeds the screen.
  h &= ~1;
  if (h < renderminheight) return {};
  int32_t w = width & ~1;
  // The widest even width at 21:9: a 3440x1440 screen is cut to 3360x1440.
  const int32_t widest = int32_t(int64_t(21) * h / 9) & ~1;
  if (w > widest) w = widest;
  // A screen narrower than 4:3 keeps its width and gives up height.
  while (int64_t(3) * w < int64_t(4) * h) h -= 2;
  // Giving up height can end below the minimum: 200x300 shrinks to 200x150 and is refused.
  if (!rendersizeok(w, h)) return {};
  return {w, h, false};
}

// out is written only on success and problem only on failure.
bool parserender(const std::string& text, rendersetting& out, std::string& problem) {
  if (text == "exact") {
    out = {};
    return true;
  }
  if (text == "auto") {
    out = {0, 0, true};
    return true;
  }
  int32_t w = 0, h = 0;
  if (!parsepair(text, w, h)) {
    problem = "--render wants exact, auto or WIDTHxHEIGHT (for example 1920x1080), not " + text;
    return false;
  }
  if (!rendersizeok(w, h)) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "--render %ix%i: the width and height must be even, the height 200..4320 and the "
                  "width 4/3 to 21/9 of the height (4:3 to 21:9)",
                  w, h);
    problem = line;
    return false;
  }
  out = {w, h, false};
  return true;
}

std::string renderconflict(const rendersetting& render, const renderrequest& request) {
  const bool active = render.automatic || (render.width > 0 && render.height > 0);
  if (!active) return {};
  if (render.automatic && request.recording) return "--render auto goes with playing only; --capture, --frames and --bench want --render WxH";
  if (request.scale) return "--scale does not go with --render: its pixels are square and the frame is shown as it is";
  if (request.noaspect) return "--no-aspect does not go with --render: its pixels are square already";
  if (!request.size.empty() && !render.automatic) {
    int32_t w = 0, h = 0;
    // 1280x720 matches 1920x1080, as both products are 1382400; 1280x960 does not. A size that
    // cannot be parsed passes here and is left to checkoptions.
    if (parsepair(request.size, w, h) && w > 0 && h > 0 &&
        int64_t(w) * render.height != int64_t(h) * render.width) {
      return "--size " + request.size + " is not of the render size's aspect (" + std::to_string(render.width) + "x" +
             std::to_string(render.height) + ")";
    }
  }
  return {};
}

int32_t setuprender(const std::string& text, const renderrequest& request) {
  rendersetting setting;
  std::string problem;
  if (!parserender(text, setting, problem)) {
    std::fprintf(stderr, "nordlys: %s\n", problem.c_str());
    return 1;
  }
  problem = renderconflict(setting, request);
  if (!problem.empty()) {
    std::fprintf(stderr, "nordlys: %s\n", problem.c_str());
    return 1;
  }
  renderrequested = setting;
  keepfpslimit = request.fpslimit;
  return 0;
}

void renderhost(hostoptions& host, int32_t slotrate) {
  if (renderrequested.automatic) {
    int32_t w = 0, h = 0;
    rendersetting fitted;
    if (hostscreensize(w, h)) fitted = fitrendersize(w, h);
    // Still 0 when there is no screen size or fitrendersize found nothing drawable.
    if (fitted.width == 0) {
      std::fprintf(stderr, "nordlys: no screen size to follow, --render auto draws 1920x1080\n");
      fitted = {1920, 1080, false};
    }
    // Storing the size also clears automatic, so a later call keeps it.
    renderrequested = fitted;
  }
  // The exact mode leaves the host's fields as they came.
  if (!renderactive()) return;
  host.framewidth = renderrequested.width;
  host.frameheight = renderrequested.height;
  host.displayrate = !keepfpslimit;
  host.slotrate = slotrate;
}
