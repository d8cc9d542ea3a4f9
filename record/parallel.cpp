// parallel: the processes of a recording in parallel, their progress, and the join.
#include "record/parallel.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "demo/rendermode.h"
#include "host/wholefile.h"
#include "record/capture.h"
#include "record/jobplan.h"
#include "record/framehash.h"
#include "record/outputs.h"
#include "record/outscale.h"
#include "host/workers.h"
#include "record/process.h"

namespace {

constexpr int64_t noframe = INT64_MAX;

// One started process: its pid, the read end of its standard output and the line being read.
struct child {
  pid_t pid = -1;
  int fd = -1;
  std::string pending;
  int32_t status = -1;
  int32_t signal = 0;  // the signal that ended it, if one did
  bool ended = false;
  // Video parts: the span, the file, the frames done; the sound: the span it settled.
  int64_t first = 0, last = 0;
  uint64_t frames = 0;
  bool done = false;
  std::string file, hashes;
  int32_t width = 0, height = 0;
};

volatile std::sig_atomic_t interrupted = 0;
void oninterrupt(int) { interrupted = 1; }

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The options every process of the recording shares: the data, the display, the timeline.
std::vector<std::string> commonargs(const demooptions& demo, const recordoptions& o) {
  std::vector<std::string> args = {o.program};
  std::error_code error;
  const std::string data = demo.data.empty() ? std::filesystem::current_path(error).string()
                                             : std::filesystem::absolute(demo.data, error).string();
  for (const std::string& a : {std::string("--data"), data, std::string("--fps"), std::to_string(o.fps),
                               std::string("--final-seconds"), number(o.finalseconds), std::string("--ffmpeg"), o.ffmpeg}) {
    args.push_back(a);
  }
  if (demo.host.noaspect) args.emplace_back("--no-aspect");
  // Each process draws with its share of the cores, unless --threads said how many.
  const int32_t jobs = recordjobs(o.jobs);
  args.emplace_back("--threads");
  args.push_back(std::to_string(demo.threads > 0 ? demo.threads : std::max(1, machinethreads() / jobs)));
  if (rendersized(demo.render)) {
    args.emplace_back("--render");
    args.push_back(std::to_string(demo.render.width) + "x" + std::to_string(demo.render.height));
  }
  if (!o.size.empty()) {
    args.emplace_back("--size");
    args.push_back(o.size);
  }
  return args;
}

bool start(child& c, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  int err = 0;
  c.pid = startprogram(args, -1, fds[1], err);
  close(fds[1]);
  if (c.pid < 0) {
    close(fds[0]);
    std::fprintf(stderr, "nordlys: cannot start %s (%s)\n", args[0].c_str(), std::strerror(err));
    return false;
  }
  c.fd = fds[0];
  return true;
}

// A line from a process: its report ("part frames N", "part done N", "sound span A B W H"); the
// show's own console lines are dropped (the sound's process shows them once, see below).
void takeline(child& c, const std::string& line, bool echo) {
  unsigned long long n = 0;
  long long a = 0, b = 0;
  int w = 0, h = 0;
  if (std::sscanf(line.c_str(), "part frames %llu", &n) == 1) {
    c.frames = n;
  } else if (std::sscanf(line.c_str(), "part done %llu", &n) == 1) {
    c.frames = n;
    c.done = true;
  } else if (std::sscanf(line.c_str(), "sound span %lld %lld %i %i", &a, &b, &w, &h) == 4) {
    c.first = a;
    c.last = b;
    c.width = w;
    c.height = h;
    c.done = true;
  } else if (echo) {
    std::printf("%s\n", line.c_str());
  }
}

// Reads what the processes wrote, for up to a tenth of a second; false when all have ended.
bool pump(std::vector<child*>& running, bool echofirst) {
  std::vector<pollfd> fds;
  for (child* c : running) {
    if (c->fd >= 0) fds.push_back({c->fd, POLLIN, 0});
  }
  if (fds.empty()) return false;
  if (poll(fds.data(), fds.size(), 100) <= 0) return true;
  for (const pollfd& p : fds) {
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    child* c = *std::find_if(running.begin(), running.end(), [&](child* k) { return k->fd == p.fd; });
    char buffer[4096];
    const ssize_t n = read(c->fd, buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      close(c->fd);
      c->fd = -1;
      c->status = waitprogram(c->pid, &c->signal);
      c->ended = true;
      // What a process killed on its own leaves behind (its unfinished files) goes with it.
      if (!c->file.empty()) removegonewriters(c->file);
      continue;
    }
    c->pending.append(buffer, size_t(n));
    for (size_t eol; (eol = c->pending.find('\n')) != std::string::npos;) {
      takeline(*c, c->pending.substr(0, eol), echofirst && c == running.front());
      c->pending.erase(0, eol + 1);
    }
  }
  return true;
}

struct progressview {
  bool shown = false;
  bool terminal = false;
  std::chrono::steady_clock::time_point start, last;
};

void showprogress(progressview& v, const std::vector<child>& parts, uint64_t total, int32_t fps) {
  if (!v.terminal) return;
  const auto now = std::chrono::steady_clock::now();
  if (v.shown && now - v.last < std::chrono::milliseconds(200)) return;
  v.last = now;
  if (parts.empty()) {
    std::fprintf(stderr, "\rthe sound first, to find where the show ends\033[K");
    std::fflush(stderr);
    v.shown = true;
    return;
  }
  uint64_t frames = 0;
  size_t done = 0;
  for (const child& c : parts) {
    frames += c.frames;
    if (c.ended && c.done) done++;
  }
  const double real = std::chrono::duration<double>(now - v.start).count();
  const double speed = real > 0 ? double(frames) / fps / real : 0;
  char left[32] = "?";
  if (speed > 0 && total > 0) {
    const long s = long(double(total - std::min(total, frames)) / fps / speed + 0.5);
    std::snprintf(left, sizeof left, "%ld:%02ld", s / 60, s % 60);
  }
  std::fprintf(stderr, "\rparts %zu of %zu done | frame %llu of %llu | %.1fx real time | %s left\033[K", done, parts.size(),
               static_cast<unsigned long long>(frames), static_cast<unsigned long long>(total), speed, left);
  std::fflush(stderr);
  v.shown = true;
}

void endprogress(progressview& v) {
  if (v.shown) std::fprintf(stderr, "\r\033[K");
  v.shown = false;
}

void stopall(std::vector<child>& parts, child& sound) {
  for (child& c : parts) {
    if (c.pid > 0 && !c.ended) kill(c.pid, SIGTERM);
  }
  if (sound.pid > 0 && !sound.ended) kill(sound.pid, SIGTERM);
}

// The sound encoded to AAC, once, as the one-process recording's join would encode it: started
// as soon as the sound is written, while the parts still run, so that the join only copies it.
struct soundencoder {
  child run;
  std::vector<std::string> args;
  bool started = false;
};

// The parts not yet started: the next is started whenever fewer than jobs parts run; a part that
// fails (or one that cannot start) stops the others and starts no more.
struct partqueue {
  size_t next = 0;
  int32_t jobs = 1;
  std::function<bool(child&)> start;
  bool failed = false;
};

// The line that says which part ended the recording, its span and how it ended.
void saypartended(const child& c, const std::vector<child>& parts) {
  const size_t k = size_t(&c - parts.data());
  char how[64];
  if (c.signal != 0) std::snprintf(how, sizeof how, "was killed by signal %i (%s)", c.signal, strsignal(c.signal));
  else std::snprintf(how, sizeof how, "ended with status %i", c.status);
  std::fprintf(stderr, "nordlys: part %zu of %zu (frames %lld to %lld) %s: the recording stops\n", k + 1, parts.size(),
               static_cast<long long>(c.first), static_cast<long long>(c.last - 1), how);
}

// Starts parts from the queue up to its limit; false once it failed.
bool startqueued(partqueue& queue, std::vector<child>& parts, child& sound, std::vector<child*>& running) {
  int32_t active = 0;
  for (child& c : parts) {
    if (c.pid > 0 && !c.ended) active++;
    if (c.ended && c.status != 0 && !interrupted && !queue.failed) {
      queue.failed = true;
      saypartended(c, parts);
    }
    // A part that ended short met the show's end: the spans after it would record nothing.
    if (c.ended && c.done && c.frames < uint64_t(c.last - c.first)) queue.next = parts.size();
  }
  while (!queue.failed && !interrupted && queue.next < parts.size() && active < queue.jobs) {
    child& c = parts[queue.next++];
    if (!queue.start(c)) {
      queue.failed = true;
      break;
    }
    running.push_back(&c);
    active++;
  }
  if (queue.failed) stopall(parts, sound);
  return !queue.failed;
}

// Waits for the processes given, and with a queue for the parts it starts, showing the progress;
// Ctrl-C stops them all. With an encoder, it starts once the sound's process has written the sound.
void waitfor(std::vector<child*> running, std::vector<child>& parts, child& sound, uint64_t total, int32_t fps,
             progressview& view, bool echofirst, soundencoder* encoder = nullptr, partqueue* queue = nullptr) {
  bool stopped = false;
  for (;;) {
    if (encoder && !encoder->started && sound.ended && sound.status == 0 && sound.done && !interrupted) {
      encoder->started = true;
      if (start(encoder->run, encoder->args)) running.push_back(&encoder->run);
    }
    if (queue && !queue->failed) startqueued(*queue, parts, sound, running);
    if (!pump(running, echofirst)) break;
    if (interrupted && !stopped) {
      stopped = true;
      stopall(parts, sound);
    }
    showprogress(view, parts, total, fps);
  }
}

void removeall(const std::vector<std::string>& files) {
  for (const std::string& f : files) std::remove(f.c_str());
}

// The concat demuxer's list: one "file" line per part, the names quoted ('\'' for a quote), each
// with its exact length in frames (as the container states it, a part's length is rounded up to
// the encoder's delay, and the joined video would drift by that at every join).
bool writelist(const std::string& path, const std::vector<std::string>& files, const std::vector<uint64_t>& frames,
               int32_t fps) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) return false;
  std::fprintf(out, "ffconcat version 1.0\n");
  for (size_t i = 0; i < files.size(); i++) {
    std::string quoted;
    for (char ch : files[i]) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    std::fprintf(out, "file 'file:%s'\nduration %.9f\n", quoted.c_str(), double(frames[i]) / fps);
  }
  return std::fclose(out) == 0;
}

std::vector<std::string> ffmpegstart(const recordoptions& o) {
  return {o.ffmpeg, "-nostdin", "-hide_banner", "-nostats", "-loglevel", "error", "-y"};
}

// The parts joined without re-encoding and the sound, already encoded (aac) or encoded here from
// the WAV, into the output.
bool join(const recordoptions& o, const std::string& list, const std::string& wav, const std::string& aac, bool cut) {
  std::vector<std::string> args = ffmpegstart(o);
  for (const std::string& a : {std::string("-f"), std::string("concat"), std::string("-safe"), std::string("0"),
                               std::string("-i"), "file:" + list, std::string("-i"), "file:" + (aac.empty() ? wav : aac)}) {
    args.push_back(a);
  }
  for (const char* a : {"-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy"}) args.emplace_back(a);
  if (aac.empty()) {
    for (const char* a : {"-c:a", "aac", "-b:a", "192k"}) args.emplace_back(a);
  } else {
    for (const char* a : {"-c:a", "copy"}) args.emplace_back(a);
  }
  // A recording cut by Ctrl-C ends its sound with its frames.
  if (cut) args.emplace_back("-shortest");
  for (const char* a : {"-movflags", "+faststart", "-f", "mp4"}) args.emplace_back(a);
  // Joined under a name of its own next to the output, which it replaces only when ffmpeg
  // succeeded and the file is there and not empty: an earlier file stays as it was until then.
  wholefile whole;
  if (!wholefileopen(whole, o.capture)) {
    std::fprintf(stderr, "nordlys: cannot write next to %s (%s)\n", o.capture.c_str(), std::strerror(errno));
    return false;
  }
  args.push_back("file:" + whole.temporary);
  const int32_t status = runprogram(args);
  struct stat st;
  if (status != 0) {
    std::fprintf(stderr, "nordlys: %s could not join the parts (status %i)\n", o.ffmpeg.c_str(), status);
  } else if (stat(whole.temporary.c_str(), &st) != 0 || st.st_size == 0) {
    std::fprintf(stderr, "nordlys: %s reported success but wrote no video\n", o.ffmpeg.c_str());
  } else if (!wholefileclose(whole)) {
    std::fprintf(stderr, "nordlys: cannot write %s (%s)\n", o.capture.c_str(), std::strerror(errno));
    return false;
  } else {
    return true;
  }
  wholefileabort(whole);
  return false;
}

int32_t runparallel(const demooptions& demo, const recordoptions& options) {
  const recordoptions& o = options;
  // The parts are joined through a list of their names, one a line.
  if (o.capture.find_first_of("\n\r") != std::string::npos) {
    std::fprintf(stderr, "nordlys: a video whose name holds a line break is recorded in one process: add --jobs 1\n");
    return 2;
  }
  if (!capturepossible(o)) return 2;
  removerecordleftovers(o.capture);
  // The hashes' file is opened before the show: one that cannot be written stops it from starting.
  static hashfile h;
  if (!o.hashes.empty() && !hashopen(h, o.hashes)) return 2;
  const int32_t jobs = recordjobs(o.jobs);
  const std::string stem = o.capture + "." + std::to_string(getpid());
  const std::string wav = stem + ".sound.wav", list = stem + ".parts.txt", aac = stem + ".sound.m4a";
  std::vector<std::string> temporary = {wav, list, aac};
  soundencoder encoder;
  encoder.args = ffmpegstart(o);
  for (const std::string& a : {std::string("-i"), "file:" + wav, std::string("-c:a"), std::string("aac"),
                               std::string("-b:a"), std::string("192k"), std::string("-f"), std::string("mp4"),
                               "file:" + aac}) {
    encoder.args.push_back(a);
  }

  progressview view;
  view.terminal = isatty(STDERR_FILENO);
  view.start = std::chrono::steady_clock::now();

  child sound;
  sound.file = wav;
  std::vector<std::string> soundargs = commonargs(demo, o);
  for (const std::string& a : {std::string("--sound-only"), wav, std::string("--from"), number(o.from)}) soundargs.push_back(a);
  if (o.to >= 0) {
    soundargs.emplace_back("--to");
    soundargs.push_back(number(o.to));
  }
  std::vector<child> parts;
  bool ok = start(sound, soundargs);
  // The spans are planned at once and started from the queue, at most jobs at a time.
  partqueue queue;
  queue.jobs = jobs;
  queue.start = [&](child& c) {
    std::vector<std::string> args = commonargs(demo, o);
    args.emplace_back("--capture");
    args.push_back(c.file);
    args.emplace_back("--part");
    args.push_back(std::to_string(c.first) + ":" + std::to_string(c.last));
    // The part's encoder takes its share of the cores, as its drawing does.
    args.emplace_back("--jobs");
    args.push_back(std::to_string(jobs));
    if (!c.hashes.empty()) {
      args.emplace_back("--hashes");
      args.push_back(c.hashes);
    }
    return start(c, args);
  };
  const int64_t minframes = o.minspanframes >= 0 ? o.minspanframes : int64_t(o.fps);
  const auto planparts = [&](int64_t first, int64_t last) {
    std::vector<int64_t> bounds(size_t(maxrecordspans) + 1);
    const int32_t spans = queuespans(first, last, jobs, minframes, bounds.data());
    parts.resize(size_t(spans));
    for (int32_t k = 0; k < spans; k++) {
      child& c = parts[size_t(k)];
      c.first = bounds[size_t(k)];
      c.last = bounds[size_t(k) + 1];
      c.file = stem + ".part" + std::to_string(k) + ".mp4";
      temporary.push_back(c.file);
      if (!o.hashes.empty()) {
        c.hashes = c.file + ".hashes";
        temporary.push_back(c.hashes);
      }
    }
  };
  const int64_t first = capturefirstframe(o), asked = capturelastframe(o);
  std::vector<child*> running;
  if (ok && asked != noframe) {
    // The end is asked for: the sound and the first parts start at once.
    planparts(first, asked);
    running.push_back(&sound);
    waitfor(running, parts, sound, uint64_t(asked - first), o.fps, view, true, &encoder, &queue);
  } else if (ok) {
    // The end is the show's: the sound's run learns it, then the parts start.
    waitfor({&sound}, parts, sound, 0, o.fps, view, true);
    if (sound.status == 0 && sound.done && sound.last > sound.first && !interrupted) {
      planparts(sound.first, sound.last);
      waitfor(running, parts, sound, uint64_t(sound.last - sound.first), o.fps, view, false, &encoder, &queue);
    }
  }
  ok = ok && !queue.failed;
  if (!ok) {
    stopall(parts, sound);
    running.clear();
    for (child& c : parts) {
      if (c.pid > 0) running.push_back(&c);
    }
    running.push_back(&sound);
    waitfor(running, parts, sound, 0, o.fps, view, false);
  }
  endprogress(view);

  const bool cut = interrupted != 0;
  bool failed = !ok || (!cut && (sound.status != 0 || !sound.done));
  if (!cut && sound.ended && sound.signal != 0) {
    std::fprintf(stderr, "nordlys: the sound's process was killed by signal %i (%s): the recording stops\n", sound.signal,
                 strsignal(sound.signal));
  }
  // Parts never started lie past a part that met the show's end (or a cut or failed recording).
  for (const child& c : parts) failed = failed || (!cut && c.pid > 0 && (c.status != 0 || !c.done));
  if (!failed && !cut && sound.last <= sound.first) {
    std::fprintf(stderr, "nordlys: no frame to record: the show ends before --from\n");
    removeall(temporary);
    hashabort(h);
    return 1;
  }
  // The parts in order up to the first that is short: with --to beyond the show's end, parts past
  // it recorded nothing; after Ctrl-C, the ones cut are the end.
  std::vector<std::string> files;
  std::vector<uint64_t> partframes;
  uint64_t frames = 0;
  for (const child& c : parts) {
    if (c.frames == 0 || !std::filesystem::exists(c.file)) break;
    files.push_back(c.file);
    partframes.push_back(c.frames);
    frames += c.frames;
    if (c.frames < uint64_t(c.last - c.first)) break;
  }
  if (!failed && !cut && int64_t(frames) != sound.last - sound.first) {
    std::fprintf(stderr, "nordlys: the parts hold %llu frames, the span %lld\n", static_cast<unsigned long long>(frames),
                 static_cast<long long>(sound.last - sound.first));
    failed = true;
  }
  // Stopped before the sound's process wrote its file: there is nothing to join the parts with.
  if (cut && !std::filesystem::exists(wav)) files.clear();
  if (failed || files.empty()) {
    std::fprintf(stderr, cut ? "nordlys: interrupted: nothing was recorded\n" : "nordlys: the recording failed (an earlier file stays as it was)\n");
    removeall(temporary);
    hashabort(h);
    return cut ? 130 : 1;
  }
  // A sound cut by Ctrl-C, or one its encoder failed on, is encoded in the join.
  const bool encoded = !cut && encoder.started && encoder.run.ended && encoder.run.status == 0;
  ok = writelist(list, files, partframes, o.fps) && join(o, list, wav, encoded ? aac : std::string(), cut);
  if (ok && !o.hashes.empty() && !cut) {
    // The joined parts' frames: the parts after them recorded none.
    for (size_t k = 0; k < files.size(); k++) ok = ok && hashappend(h, parts[k].hashes);
    ok = ok && hashsound(h, wav);
    ok = ok ? hashclose(h) : (hashabort(h), false);
  }
  hashabort(h);
  removeall(temporary);
  if (!ok) {
    std::fprintf(stderr, "nordlys: the recording failed (an earlier file stays as it was)\n");
    return 1;
  }
  if (cut) std::fprintf(stderr, "nordlys: interrupted: the recording ends at frame %lld\n", static_cast<long long>(first + int64_t(frames)));
  outsize asked_size;
  if (!o.size.empty()) parseoutsize(o.size.c_str(), asked_size);
  // The size as the one-process recording chooses it (record/capture.cpp).
  const outsize size = rendersized(demo.render) ? chooseframesize(sound.width, sound.height, asked_size)
                                                : chooseoutsize(sound.width, sound.height, asked_size, demo.host.noaspect);
  std::fprintf(stderr, "nordlys: wrote %s: %llu frames at %i a second, %.2f s, %ix%i (%zu parts)\n", o.capture.c_str(),
               static_cast<unsigned long long>(frames), o.fps, double(frames) / o.fps, size.width, size.height,
               files.size());
  return cut ? 130 : 0;
}

}  // namespace

// Ctrl-C and SIGTERM stop the processes and let the join finish, up to the end of the recording.
int32_t paralleldemo(const demooptions& demo, const recordoptions& options) {
  interrupted = 0;
  using sighandler = void (*)(int);
  const sighandler oldint = std::signal(SIGINT, oninterrupt);
  const sighandler oldterm = std::signal(SIGTERM, oninterrupt);
  const sighandler oldhup = std::signal(SIGHUP, oninterrupt);
  const int32_t status = runparallel(demo, options);
  std::signal(SIGINT, oldint);
  std::signal(SIGTERM, oldterm);
  std::signal(SIGHUP, oldhup);
  return status;
}
