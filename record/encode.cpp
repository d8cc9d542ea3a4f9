// encode: the ffmpeg pipe (an argument list, no shell) and the two encoding passes.
#include "record/encode.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/wholefile.h"
#include "host/workers.h"
#include "record/process.h"

namespace {

void missing(const std::string& program) {
  std::fprintf(stderr, "nordlys: %s not found: recording a video needs the ffmpeg program (Debian package ffmpeg)\n",
               program.c_str());
}

// The first options of every ffmpeg run: quiet but for errors, overwrite the output, and never read
// keys from the terminal (it runs in a process group of its own, where that would stop it).
std::vector<std::string> ffmpegstart(const std::string& program) {
  return {program, "-nostdin", "-hide_banner", "-nostats", "-loglevel", "error", "-y"};
}

bool writeall(int fd, const void* data, size_t bytes) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t n = write(fd, p, bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    bytes -= size_t(n);
  }
  return true;
}

}  // namespace

bool encodestart(encoder& enc, const std::string& program, const std::string& output, int32_t width,
                 int32_t height, int32_t fps, int32_t threads) {
  enc = {};
  enc.program = program;
  enc.output = output;
  enc.width = width;
  enc.height = height;
  enc.fps = fps;
  if (!programexists(program)) {
    missing(program);
    enc.failed = true;
    return false;
  }
  // The video-only file has a name of its own next to the output, so that two recordings to
  // one name never share it.
  if (!wholefileopen(enc.part, output)) {
    std::fprintf(stderr, "nordlys: cannot write next to %s (%s)\n", output.c_str(), std::strerror(errno));
    enc.failed = true;
    return false;
  }
  enc.videopart = enc.part.temporary;
  // A vanished ffmpeg must show as a failed write (EPIPE), not end the capture without a word.
  signal(SIGPIPE, SIG_IGN);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "nordlys: cannot make a pipe to %s (%s)\n", program.c_str(), std::strerror(errno));
    enc.failed = true;
    return false;
  }
  // A bigger pipe lets ffmpeg take a whole frame or more at a time.
  fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  std::vector<std::string> args = ffmpegstart(program);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  for (const char* a : {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-video_size"}) args.emplace_back(a);
  args.push_back(size);
  args.emplace_back("-framerate");
  args.push_back(std::to_string(fps));
  for (const char* a : {"-i", "pipe:0", "-an"}) args.emplace_back(a);
  for (const char* a : videosettings) args.emplace_back(a);
  args.emplace_back("-threads");
  args.push_back(std::to_string(std::max(1, threads)));
  for (const char* a : {"-f", "mp4"}) args.emplace_back(a);
  args.push_back("file:" + enc.videopart);
  int err = 0;
  enc.pid = startprogram(args, fds[0], -1, err);
  close(fds[0]);
  if (enc.pid < 0) {
    close(fds[1]);
    if (err == ENOENT) missing(program);
    else std::fprintf(stderr, "nordlys: cannot start %s (%s)\n", program.c_str(), std::strerror(err));
    enc.failed = true;
    wholefileabort(enc.part);
    return false;
  }
  enc.fd = fds[1];
  enc.yuv.assign(yuv420bytes(width, height), 0);
  return true;
}

size_t yuv420bytes(int32_t width, int32_t height) {
  const size_t w = size_t(std::max(width, 0)), h = size_t(std::max(height, 0));
  return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

// The conversion runs for every recorded pixel: built vectorised, for AVX2 where the processor
// has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define NORDLYS_VECTORISED __attribute__((target_clones("avx2", "default"), optimize("O3")))
#else
#define NORDLYS_VECTORISED
#endif

// Chroma rows cy0 .. cy1 - 1 and their luma rows of rgbtoyuv420's picture.
NORDLYS_VECTORISED void yuv420rows(const uint32_t* pixels, int32_t width, int32_t height, uint8_t* yuv, int32_t cy0,
                                   int32_t cy1) {
  const int32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  for (int32_t y = 2 * cy0; y < std::min(2 * cy1, height); y++) {
    const uint32_t* __restrict row = pixels + size_t(y) * size_t(width);
    uint8_t* __restrict out = yuv + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; x++) {
      const uint32_t c = row[x];
      out[x] = uint8_t((66 * (c >> 16 & 255) + 129 * (c >> 8 & 255) + 25 * (c & 255) + 4096 + 128) >> 8);
    }
  }
  uint8_t* const us = yuv + size_t(width) * size_t(height);
  uint8_t* const vs = us + size_t(cw) * size_t(ch);
  const int32_t pairs = width / 2;
  for (int32_t cy = cy0; cy < cy1; cy++) {
    const uint32_t* __restrict row0 = pixels + size_t(2 * cy) * size_t(width);
    const uint32_t* __restrict row1 = 2 * cy + 1 < height ? row0 + width : row0;
    uint8_t* __restrict u = us + size_t(cy) * size_t(cw);
    uint8_t* __restrict v = vs + size_t(cy) * size_t(cw);
    for (int32_t cx = 0; cx < cw; cx++) {
      const int32_t x0 = 2 * cx, x1 = cx < pairs ? x0 + 1 : x0;
      const uint32_t a = row0[x0], b = row0[x1], c = row1[x0], d = row1[x1];
      // The four pixels' red and blue summed in one go (each sum fits its 16 bits), green apart.
      const uint32_t rb = (a & 0xFF00FFu) + (b & 0xFF00FFu) + (c & 0xFF00FFu) + (d & 0xFF00FFu);
      const int32_t r = int32_t(rb >> 16), bl = int32_t(rb & 0xFFFFu);
      const int32_t g = int32_t((a >> 8 & 255) + (b >> 8 & 255) + (c >> 8 & 255) + (d >> 8 & 255));
      // Sums of four: the coefficients' shift takes two more bits.
      u[cx] = uint8_t((-38 * r - 74 * g + 112 * bl + (128 << 10) + 512) >> 10);
      v[cx] = uint8_t((112 * r - 94 * g - 18 * bl + (128 << 10) + 512) >> 10);
    }
  }
}

// Integer BT.601 at video levels (Y 16..235, U and V 16..240 around 128), the colours H.264
// players assume for a stream that names none; each chroma sample is the mean of its 2x2 pixels
// (a pixel of the last row or column stands in for its missing neighbour). Bands of chroma rows
// (with their luma rows) go over the pool: the conversion runs for every recorded frame.
void rgbtoyuv420(const uint32_t* pixels, int32_t width, int32_t height, uint8_t* yuv) {
  if (width <= 0 || height <= 0) return;
  const int32_t ch = (height + 1) / 2;
  const int32_t bands = std::clamp(ch / 16, 1, 4 * workerthreads());
  runworkers(bands, [&](int32_t band) {
    yuv420rows(pixels, width, height, yuv, int32_t(int64_t(ch) * band / bands), int32_t(int64_t(ch) * (band + 1) / bands));
  });
}

bool encodeframe(encoder& enc, const uint32_t* pixels) {
  if (enc.failed || enc.fd < 0) return false;
  rgbtoyuv420(pixels, enc.width, enc.height, enc.yuv.data());
  if (!writeall(enc.fd, enc.yuv.data(), enc.yuv.size())) {
    std::fprintf(stderr, "nordlys: %s stopped taking frames (%s)\n", enc.program.c_str(), std::strerror(errno));
    enc.failed = true;
    return false;
  }
  enc.frames++;
  return true;
}

bool encodefinish(encoder& enc, const std::string& wavpath) {
  if (enc.fd >= 0) close(enc.fd);
  enc.fd = -1;
  int32_t status = enc.pid >= 0 ? waitprogram(enc.pid) : -1;
  enc.pid = -1;
  if (!enc.failed && status != 0) {
    std::fprintf(stderr, "nordlys: %s could not encode the video (status %i)\n", enc.program.c_str(), status);
    enc.failed = true;
  }
  // The whole file is made under a name of its own and renamed over the output only once ffmpeg
  // has succeeded and the file is there and not empty: an earlier file at the output stays as it
  // was until then, and after any failure.
  if (!enc.failed && !wholefileopen(enc.out, enc.output)) {
    std::fprintf(stderr, "nordlys: cannot write next to %s (%s)\n", enc.output.c_str(), std::strerror(errno));
    enc.failed = true;
  }
  if (!enc.failed) {
    std::vector<std::string> args = ffmpegstart(enc.program);
    args.emplace_back("-i");
    args.push_back("file:" + enc.videopart);
    args.emplace_back("-i");
    args.push_back("file:" + wavpath);
    for (const char* a : {"-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k",
                          "-movflags", "+faststart", "-f", "mp4"}) {
      args.emplace_back(a);
    }
    args.push_back("file:" + enc.out.temporary);
    status = runprogram(args);
    struct stat st;
    if (status != 0) {
      std::fprintf(stderr, "nordlys: %s could not put the sound to the video (status %i)\n", enc.program.c_str(),
                   status);
      enc.failed = true;
    } else if (stat(enc.out.temporary.c_str(), &st) != 0 || st.st_size == 0) {
      std::fprintf(stderr, "nordlys: %s reported success but wrote no video\n", enc.program.c_str());
      enc.failed = true;
    } else if (!wholefileclose(enc.out)) {
      std::fprintf(stderr, "nordlys: cannot write %s (%s)\n", enc.output.c_str(), std::strerror(errno));
      enc.failed = true;
    }
    if (enc.failed) wholefileabort(enc.out);
  }
  wholefileabort(enc.part);
  return !enc.failed;
}

bool encodevideoonly(encoder& enc) {
  if (enc.fd >= 0) close(enc.fd);
  enc.fd = -1;
  const int32_t status = enc.pid >= 0 ? waitprogram(enc.pid) : -1;
  enc.pid = -1;
  if (!enc.failed && status != 0) {
    std::fprintf(stderr, "nordlys: %s could not encode the video (status %i)\n", enc.program.c_str(), status);
    enc.failed = true;
  }
  if (!enc.failed && std::rename(enc.videopart.c_str(), enc.output.c_str()) != 0) {
    std::fprintf(stderr, "nordlys: cannot write %s (%s)\n", enc.output.c_str(), std::strerror(errno));
    enc.failed = true;
  }
  if (enc.failed) std::remove(enc.videopart.c_str());
  return !enc.failed;
}

void encodeabort(encoder& enc) {
  if (enc.fd >= 0) close(enc.fd);
  enc.fd = -1;
  if (enc.pid >= 0) {
    kill(enc.pid, SIGTERM);
    waitprogram(enc.pid);
  }
  enc.pid = -1;
  enc.failed = true;
  wholefileabort(enc.part);
  wholefileabort(enc.out);
}
