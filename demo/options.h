// options: how build/nordlys is asked to play the show (the command line fills it,
// app/options.h).
//
//   demooptions options;  options.data = "build/data";  options.host.fullscreen = true;
//   options.render = {1920, 1080, false};   // the render mode (demo/rendermode.h)
//   return playdemo(options);   // demo/entry.h
//
// With no options the program behaves as designed: files from the current directory, the window
// as large as fits, 4:3, presents paced to the 70 Hz emulated refresh.
#pragma once
#include <string>

#include "host/host.h"

// The render size the show is drawn at: 0 x 0 the design's own frames (exact), or W x H, or the
// screen's size (automatic, resolved to a W x H before the show starts; demo/rendermode.h).
struct rendersetting {
  int32_t width = 0;
  int32_t height = 0;
  bool automatic = false;
  // --aa: the 3D frame (faces, glows, lens images) drawn at aa x W by aa x H and box-filtered into
  // the W x H frame; 1 draws it at W x H.
  int32_t aa = 1;
  // Its pictures drawn a scene at a time as the show reaches them (the web page), instead of the
  // whole set before the show (demo/renderset.h).
  bool scenebyscene = false;
};

struct demooptions {
  std::string data;    // directory to change into first; empty = stay
  int threads = 0;     // threads that draw, the main one counted (host/workers.h); 0 = the machine's
  hostoptions host;
  rendersetting render;  // --render
  bool stats = false;  // print the played show's statistics at its end
  bool watch = false;  // --watch: pause, seeking and the time bar (record/watch.h)
  // With neither a window nor a terminal no key can come: the final picture is held this long
  // and the show ends as if a key were pressed (--final-seconds).
  double finalseconds = 10;
  std::string rendercache;  // --render-cache: "list" or "clean" instead of the show; empty: play
};
