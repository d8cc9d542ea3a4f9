// encode: H.264 + AAC video files through the ffmpeg program (started as record/process.h does).
//
//   encoder enc;
//   if (!encodestart(enc, "ffmpeg", "out.mp4", 1280, 960, 70)) ...   // message printed
//   encodeframe(enc, pixels);               // width x height 0x00RRGGBB pixels, one frame
//   ...
//   encodefinish(enc, "sound.wav");          // the frames' sound, already written and closed
//
// The frames go raw (bgr0) through a pipe into ffmpeg's standard input, which encodes them to an
// H.264 video-only file next to the output; encodefinish then has ffmpeg put that video and the
// WAV's sound, encoded to AAC, into a file of its own next to the output, which replaces the
// output only when ffmpeg succeeded and the file is there and not empty, and removes the
// video-only file. Both have unique names (".NAME.XXXXXX"), so two recordings to one name never
// mix their parts, and an earlier file at the output is never removed or cut: it stays until a
// complete new recording replaces it. The sound is
// never interleaved through a pipe, so nothing can deadlock, and it stays sample-exact to the
// frames because both start at time 0 and the WAV holds exactly the frames' span.
// ffmpeg is started as record/process.h starts programs, with an argument list (no shell); every file name is handed
// over as "file:NAME", so a name beginning with "-" or naming a protocol is still a plain file.
// Programs run in a process group of their own, so Ctrl-C on the terminal reaches only this one.
// When the program is not on the PATH, encodestart says so in one line and fails. A failed
// encoder (ffmpeg ended early, a write failed) ignores further frames; encodefinish then fails.
// encodeabort ends ffmpeg and removes what it wrote. SIGPIPE is ignored from encodestart on, so a
// vanished ffmpeg shows as a failed write instead of ending this process.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "pc/wholefile.h"

struct encoder {
  pid_t pid = -1;
  int fd = -1;              // the write end of ffmpeg's standard input
  bool failed = false;
  std::string program;
  std::string output;       // the final file
  std::string videopart;    // the video-only file the first pass writes (part.temporary)
  wholefile part;           // its unique name next to the output, removed at the end
  wholefile out;            // the whole file's name until it is renamed over the output
  int32_t width = 0, height = 0, fps = 0;
  uint64_t frames = 0;
};

bool encodestart(encoder& enc, const std::string& program, const std::string& output, int32_t width,
                 int32_t height, int32_t fps);
bool encodeframe(encoder& enc, const uint32_t* pixels);
bool encodefinish(encoder& enc, const std::string& wavpath);
// Ends the first pass only: the H.264 video without sound becomes the output file.
bool encodevideoonly(encoder& enc);
void encodeabort(encoder& enc);
