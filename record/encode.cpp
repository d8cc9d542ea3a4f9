// encode: the ffmpeg pipe (an argument list, no shell) and the two encoding passes.
#include "record/encode.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/wholefile.h"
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
                 int32_t height, int32_t fps) {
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
  for (const char* a : {"-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size"}) args.emplace_back(a);
  args.push_back(size);
  args.emplace_back("-framerate");
  args.push_back(std::to_string(fps));
  for (const char* a : {"-i", "pipe:0", "-an", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                        "-pix_fmt", "yuv420p", "-f", "mp4"}) {
    args.emplace_back(a);
  }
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
  return true;
}

bool encodeframe(encoder& enc, const uint32_t* pixels) {
  if (enc.failed || enc.fd < 0) return false;
  if (!writeall(enc.fd, pixels, size_t(enc.width) * size_t(enc.height) * 4)) {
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
