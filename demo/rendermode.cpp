// rendermode: parsing and checking the render size.
#include "demo/rendermode.h"

#include <cstdio>

// Brings the height into range first, then cuts the width to 21:9, or the height to 4:3 on a
// narrow screen. 3440x1440 becomes 3360x1440, and an upright 1080x1920 becomes 1080x810.
rendersetting fitrendersize(int32_t width, int32_t height) {
  int32_t h = height > rendermaxheight ? rendermaxheight : height;
  h &= ~1;
  if (h < renderminheight) return {};
  int32_t w = width & ~1;
  const int32_t widest = int32_t(int64_t(21) * h / 9) & ~1;
  if (w > widest) w = widest;
  // A screen narrower than 4:3 keeps its width and gives up height.
  while (int64_t(3) * w < int64_t(4) * h) h -= 2;
  // Giving up height can take it below the minimum: 200x1000 comes down to 200x150 and is refused
  // here.
  if (!rendersizeok(w, h)) return {};
  return {w, h, false};
}

// Sets out only on success and problem only on failure. Auto is stored as 0 x 0 with its flag, so
// rendersized stays false until renderhost has found a size.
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
  if (!parsesize(text, w, h)) {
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
  // The exact mode goes with all of these options, so nothing is checked for it.
  if (!render.automatic && !rendersized(render)) return {};
  if (render.automatic && request.recording) return "--render auto goes with playing only; --capture, --frames and --bench want --render WxH";
  if (request.scale) return "--scale does not go with --render: its pixels are square and the frame is shown as it is";
  if (request.noaspect) return "--no-aspect does not go with --render: its pixels are square already";
  if (!request.size.empty() && !render.automatic) {
    int32_t w = 0, h = 0;
    // The aspects are compared by cross products, without rounding: 1280x720 fits 1920x1080 since
    // 1280 * 1080 and 720 * 1920 are both 1382400. A size that does not parse is not refused here.
    if (parsesize(request.size, w, h) && w > 0 && h > 0 &&
        int64_t(w) * render.height != int64_t(h) * render.width) {
      return "--size " + request.size + " is not of the render size's aspect (" + std::to_string(render.width) + "x" +
             std::to_string(render.height) + ")";
    }
  }
  return {};
}

std::string supersampleconflict(const rendersetting& render, int32_t aa, bool recording) {
  if (aa < 2 || aa > 4) return "--aa wants 2, 3 or 4, not " + std::to_string(aa);
  if (render.automatic || !rendersized(render)) return "--aa goes with --render WxH only";
  // The count is widened to 64 bits before multiplying. 1920x1080 with --aa 2 gives exactly
  // 3840x2160 and may be played; --aa 3 gives 5760x3240 and can only be recorded.
  const int64_t pixels = int64_t(render.width) * aa * render.height * aa;
  if (!recording && pixels > playsupersamplepixels) {
    return "--aa " + std::to_string(aa) + " at " + std::to_string(render.width) + "x" + std::to_string(render.height) +
           " draws the 3D frame at " + std::to_string(render.width * aa) + "x" + std::to_string(render.height * aa) +
           ", more than 3840x2160 can be played; record it instead (--capture, --frames)";
  }
  return {};
}

rendersetting renderhost(hostoptions& host, const rendersetting& render, int32_t slotrate) {
  rendersetting size = render;
  if (render.automatic) {
    int32_t w = 0, h = 0;
    if (hostscreensize(w, h)) size = fitrendersize(w, h);
    // Reached with no size both when there is no screen and when fitrendersize finds none that
    // fits it.
    if (!rendersized(size)) {
      std::fprintf(stderr, "nordlys: no screen size to follow, --render auto draws 1920x1080\n");
      size = {1920, 1080, false};
    }
  }
  // In the exact mode host keeps its own values, slotrate included.
  if (!rendersized(size)) return {};
  // Copied over again, since a size resolved from auto was built afresh and does not carry the
  // caller's choice.
  size.scenebyscene = render.scenebyscene;
  host.framewidth = size.width;
  host.frameheight = size.height;
  host.slotrate = slotrate;
  return size;
}
