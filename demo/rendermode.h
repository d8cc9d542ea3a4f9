// rendermode: the show's render size: "exact" (the design's 320 x 200, the default), "auto" (the
// screen's size, when playing) or W x H, and the checks of the command line that go with it.
//
//   rendersetting r;                                      // demo/options.h
//   if (!parserender("1920x1080", r, problem)) ...        // problem: the one line to print
//   if (std::string no = renderconflict(r, request); !no.empty()) ...   // options that do not go with it
//   options.render = r;                                   // then the run starts with it:
//   rendersetting size = renderhost(host, options.render, 0);   // auto resolved, the host told
//   rundemo(size);                                        // demo/entry.h
//
// W x H: the sizes video/rendersize.h allows (even, H from 200 to 4320, 4:3 to 21:9).
#pragma once
#include <cstdint>
#include <string>

#include "demo/options.h"
#include "host/host.h"
#include "video/present.h"
#include "video/rendersize.h"

// True while the show is drawn in the render mode: from renderstart (demo/renderscript.h) at the
// end of start-up to renderstop at shutdown.
inline bool renderactive() { return presentdirect; }

// True for a setting that draws at a size of its own (W x H, or auto once resolved).
inline bool rendersized(const rendersetting& r) { return r.width > 0 && r.height > 0; }

// The largest drawable size inside width x height (a screen's size made even and brought into the
// aspect range); 0 x 0 when the height is below the minimum.
rendersetting fitrendersize(int32_t width, int32_t height);

bool parserender(const std::string& text, rendersetting& out, std::string& problem);

// What the rest of the command line asks for, as far as the render mode cares.
struct renderrequest {
  bool recording = false;   // --capture, --frames or --bench
  bool scale = false;       // --scale given
  bool noaspect = false;    // --no-aspect given
  std::string size;         // --size, empty when not given
};

// The one line refusing the combination, or an empty string when it is fine.
std::string renderconflict(const rendersetting& render, const renderrequest& request);

// --aa N with the render setting: N from 2 to 4, with --render WxH only; playing, the supersampled
// 3D frame may hold at most 3840 x 2160 pixels. The one line refusing it, or empty.
inline constexpr int64_t playsupersamplepixels = int64_t(3840) * 2160;
std::string supersampleconflict(const rendersetting& render, int32_t aa, bool recording);

// The host's side of the setting: the frame size (auto resolved to the screen's size now, or
// 1920x1080 without a screen) and, on the virtual clock, slotrate presents a second. Returns the
// size the show is drawn at: 0 x 0 for the exact mode.
rendersetting renderhost(hostoptions& host, const rendersetting& render, int32_t slotrate);
