// rendermode: the show's render size: "exact" (the design's 320 x 200, the default), "auto" (the
// screen's size, when playing) or W x H, and the checks of the command line that go with it.
//
//   rendersetting r;
//   if (!parserender("1920x1080", r, problem)) ...     // problem: the one line to print
//   if (const char* no = renderconflict(r, request)) ...   // options that do not go with it
//   renderrequested = r;                               // then the run starts
//
// W x H: both even, H from 200 to 4320, W from 4/3 x H to 21/9 x H (4:3 to 21:9).
#pragma once
#include <cstdint>
#include <string>

#include "host/host.h"

struct rendersetting {
  int32_t width = 0;     // 0 x 0: exact
  int32_t height = 0;
  bool automatic = false;
};

constexpr int32_t renderminheight = 200;
constexpr int32_t rendermaxheight = 4320;

// The setting of this run, set before the show starts (auto is resolved to a size by then).
extern rendersetting renderrequested;
inline bool renderactive() { return renderrequested.width > 0 && renderrequested.height > 0; }

// True for a size the render mode can draw.
bool rendersizeok(int32_t width, int32_t height);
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
  bool fpslimit = false;    // --fps-limit given: the window keeps to it, not the display's refresh
};

// The one line refusing the combination, or an empty string when it is fine.
std::string renderconflict(const rendersetting& render, const renderrequest& request);

// Parses and checks --render against the rest of the command line and makes it this run's
// setting; a refusal prints "nordlys: " and its line on standard error and returns 1.
int32_t setuprender(const std::string& text, const renderrequest& request);

// The host's side of the setting: the frame size (auto resolved to the screen's size now, or
// 1920x1080 without a screen) and, on the virtual clock, slotrate presents a second.
void renderhost(hostoptions& host, int32_t slotrate);
