// encode: H.264 + AAC video files through the ffmpeg program (started as record/process.h does).
//
//   encoder enc;
//   if (!encodestart(enc, "ffmpeg", "out.mp4", 1280, 960, 70, 16)) ...   // message printed
//   encodeframe(enc, pixels);               // width x height 0x00RRGGBB pixels, one frame
//   ...
//   encodefinish(enc, "sound.wav");          // the frames' sound, already written and closed
//
// The frames are converted here to the encoder's 4:2:0 YUV (rgbtoyuv420), which holds 1.5 bytes a
// pixel instead of 4, and go raw through a pipe into ffmpeg's standard input, which encodes them to an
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
// The encoder runs with the threads given (at least 1): a recording in parallel gives each of its
// processes its share of the cores, so that the encoders together do not oversubscribe the machine.
// Every recording, in one process or in parallel, encodes with videosettings (see below).
// When the program is not on the PATH, encodestart says so in one line and fails. A failed
// encoder (ffmpeg ended early, a write failed) ignores further frames; encodefinish then fails.
// encodeabort ends ffmpeg and removes what it wrote. SIGPIPE is ignored from encodestart on, so a
// vanished ffmpeg shows as a failed write instead of ending this process.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/wholefile.h"

// The H.264 settings of every recording: x264's veryfast preset at constant quality 18, with the
// motion search cut to the diamond at whole pixels, one partition size with 4x4 transforms, a
// fixed pattern of B frames, and without weighted prediction or adaptive quantisation. The show's
// pictures are display pixels scaled up, which move by whole pixels and have hard edges: on
// them these take about half the encoder time of the plain preset, for files of about the same
// size and quality (measured on 0.6 s of every scene: 4 % smaller in all, PSNR from 1.5 dB
// lower to 2.9 dB higher).
inline constexpr const char* videosettings[] = {
    "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
    "-x264-params", "me=dia:subme=0:8x8dct=0:partitions=none:weightp=0:aq-mode=0:b-adapt=0"};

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
  std::vector<uint8_t> yuv; // the frame converted for the pipe
};

// The bytes of a width x height picture in planar 4:2:0 YUV: the Y plane, then U and V at half
// the width and height (rounded up).
size_t yuv420bytes(int32_t width, int32_t height);
// 0x00RRGGBB pixels to that picture (BT.601 at video levels, each chroma sample the mean of its
// 2x2 pixels), as ffmpeg's yuv420p takes it.
void rgbtoyuv420(const uint32_t* pixels, int32_t width, int32_t height, uint8_t* yuv);

bool encodestart(encoder& enc, const std::string& program, const std::string& output, int32_t width,
                 int32_t height, int32_t fps, int32_t threads);
bool encodeframe(encoder& enc, const uint32_t* pixels);
bool encodefinish(encoder& enc, const std::string& wavpath);
// Ends the first pass only: the H.264 video without sound becomes the output file.
bool encodevideoonly(encoder& enc);
void encodeabort(encoder& enc);
