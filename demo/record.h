// record: the recorded and measured runs of build/nordlys: their options and the set-up they share.
//
//   demooptions options;  recordoptions record;
//   adddemooptions(app, options);
//   addrecordoptions(app, record);     // --capture, --frames, --fps, --size, --from, --to,
//   CLI11_PARSE(app, argc, argv);      // --final-seconds, --bench, --json
//   if (recordmode(record)) return runrecord(options, record);
//   return playdemo(options);
//
// A recorded run plays the whole demo on the virtual clock, offscreen, with the silent sound output:
// the program believes it runs in real time while every frame takes as long as it needs. The
// capture (demo/capture.h) writes a video, or PNG frames and a WAV; the bench (demo/bench.h) times
// every frame. Both hold the final picture, which waits for a key, for --final-seconds of virtual
// time and then press a key themselves. --no-aspect (of the window) also applies to the video.
// File names on the command line are taken relative to the folder the program started in, also
// with --data. A run that ends early on a fatal error of the demo (a missing file, ...) prints the
// demo's own message and then ends with status 1: there is no recording, whatever status the
// demo itself would have ended with.
#pragma once
#include <cstdint>
#include <string>

namespace CLI {
class App;
}

#include "demo/options.h"

struct recordoptions {
  std::string capture;        // --capture FILE.mp4
  std::string frames;         // --frames DIR
  bool bench = false;         // --bench
  bool json = false;          // --json (with --bench)
  int32_t fps = 70;           // --fps: frames a second of the recording
  std::string size;           // --size WxH of the video; empty = the default
  double from = 0;            // --from: seconds of the run
  double to = -1;             // --to: seconds of the run; < 0 = to the end
  double finalseconds = 10;   // --final-seconds: how long the final picture is held
  bool noaspect = false;      // the video without the 4:3 stretch (the window's --no-aspect)
  bool windowcheck = false;   // --window-check: status 0 when a window opens, 1 when not
  std::string ffmpeg = "ffmpeg";  // the encoder program (tests name a missing one)
};

void addrecordoptions(CLI::App& app, recordoptions& options);

// True when the options ask for a capture or a bench instead of the played run.
bool recordmode(const recordoptions& options);

// Runs the capture or the bench; returns the exit status.
int32_t runrecord(const demooptions& demo, const recordoptions& options);

// The shared start of a recorded run: the data folder entered, the virtual clock from 0, the
// emulated PC reset, the display offscreen, the sound device kept closed. Returns 0, or the
// status of a data folder that cannot be entered.
int32_t beginrecordedrun(const demooptions& demo);

// Runs the demo with fatal exits caught; returns true when it ran to its end, false (the demo's
// message already printed) when it ended early, with that exit status in status.
bool runrecordeddemo(int32_t& status);
