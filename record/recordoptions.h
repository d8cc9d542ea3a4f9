// recordoptions: what a recorded or measured run of build/nordlys is asked to do (the command line
// fills it, app/options.h).
//
//   recordoptions o;  o.frames = "out";  o.from = 60;  o.to = 65;   // PNG frames and out/audio.wav
//   recordoptions b;  b.bench = true;  b.json = true;               // the bench as one JSON object
#pragma once
#include <cstdint>
#include <string>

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
  bool overwrite = false;     // --overwrite: replace the frames already in the --frames folder
  std::string ffmpeg = "ffmpeg";  // the encoder program (tests name a missing one)
  int32_t jobs = 1;           // --jobs: spans of a video recorded side by side; 0 = the machine's cores
                              // (the command line's default; -1 there until it is given)
  std::string program = "/proc/self/exe";  // the program that records the spans (tests name build/nordlys)
  std::string hashes;         // --hashes FILE: a hash of every recorded frame and of the sound
  // A share of a recording in parallel (record/parallel.h): frames [partfirst, partlast) as the
  // H.264 video alone (--part, on the processes it starts), or the sound alone into soundonly.
  int64_t partfirst = -1, partlast = -1;
  std::string soundonly;
  int64_t minspanframes = -1;      // a recording in parallel's shortest spans, in frames (see
                                   // queuespans); < 0 = a second's (tests shorten it)
  int64_t fastforwardmargin = -1;  // ticks: frames presented this close to --from are drawn;
                                   // < 0 = the fast-forward's own (tests shorten it)
};
