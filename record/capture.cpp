// capture: the recording session: the present hook that settles frames on the timeline, the sound
// taken from the music for the same span, and the sinks (ffmpeg, PNG files, the WAV).
#include "record/capture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "demo/fastforward.h"
#include "demo/rendermode.h"
#include "demo/script.h"
#include "music/music.h"
#include "music/wavfile.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "host/host.h"
#include "host/hostaudio.h"
#include "host/keyboard.h"
#include "host/workers.h"
#include "host/wholefile.h"
#include "record/encode.h"
#include "record/framehash.h"
#include "record/framesout.h"
#include "record/jobplan.h"
#include "record/outputs.h"
#include "record/outscale.h"
#include "record/process.h"
#include "record/progress.h"
#include "record/recordedrun.h"

namespace {

constexpr int64_t noframe = std::numeric_limits<int64_t>::max();
constexpr uint64_t notick = std::numeric_limits<uint64_t>::max();
// One take holds everything the music keeps (it keeps the last 65536 frames).
constexpr int32_t takeframes = 65536;

struct capturesession {
  recordoptions options;
  rendersetting render;            // the size the show is drawn at; 0 x 0 for the exact mode
  bool tovideo = false, toframes = false;
  bool videopart = false;          // frames [partfirst, partlast) as the video alone
  hashfile hashes;
  std::string wavpath;
  bool tempwav = false;
  wholefile soundpart;             // the video's sound file: a unique name next to the output
  bool stalled = false;            // a scene's end never came: the recording ended there
  std::string framepath;           // DIR/frameNNNNNN.png of the frame being written

  // The timeline: frames [first, last) are written; next is the first not yet settled.
  int64_t first = 0, last = noframe, next = 0;
  uint64_t lasthookclock = 0;      // the clock at the previous present (a scene begins there)
  bool holdknown = false;
  bool done = false;               // the span is complete: the key has been pressed
  bool failed = false;
  uint64_t written = 0;

  // The picture on the display since the last hook, at the display's size; stale while the
  // fast-forward skipped it.
  std::vector<uint32_t> shown;
  bool shownstale = false;
  int32_t width = 0, height = 0;   // 0 until the first picture
  bool started = false;

  // Sound: absolute frames of the music's clock; [soundfirst, soundend) is written.
  uint64_t soundnext = 0;          // the next frame not yet taken
  uint64_t soundfirst = 0;
  int32_t rate = 0;
  wavwriter wav;

  encoder enc;
  outsize size;
  std::vector<uint32_t> scaled;
  progressline progress;
};

capturesession session;
// Set by Ctrl-C: the recording ends at the next picture, with files that are complete up to it.
volatile std::sig_atomic_t interrupted = 0;
outscaler scaler;  // large tables: kept out of the session and the stack
std::array<int16_t, size_t(takeframes) * 2> takebuffer;

uint64_t secondstotick(double seconds) { return uint64_t(std::ceil(seconds * pcclockrate - 1e-6)); }

uint64_t lasttick(const capturesession& s) {
  return s.last == noframe ? notick : captureframestart(s.last, s.options.fps);
}

void endrun(capturesession& s) {
  if (s.done) return;
  s.done = true;
  pckeypress();
}

// The frames folder's marker of a recording that is not whole (record/outputs.h).
bool markframes(capturesession& s, const std::string& why) {
  const std::string path = s.options.frames + "/" + framesincomplete;
  const std::string text = "This folder's recording " + why + ".\n";
  if (savewholefile(path, text.data(), text.size())) return true;
  std::fprintf(stderr, "nordlys: cannot write %s (%s)\n", path.c_str(), std::strerror(errno));
  return false;
}

bool startsinks(capturesession& s, int32_t width, int32_t height) {
  s.width = width;
  s.height = height;
  s.shown.assign(size_t(width) * size_t(height), 0);
  s.rate = soundrate() > 0 ? soundrate() : hostaudiorate;
  if (s.toframes) {
    std::error_code error;
    std::filesystem::create_directories(s.options.frames, error);
    if (error) {
      std::fprintf(stderr, "nordlys: cannot make the folder %s (%s)\n", s.options.frames.c_str(),
                   error.message().c_str());
      return false;
    }
    if (!markframes(s, "is being recorded (process " + std::to_string(getpid()) + "); until this file goes, "
                       "the frames and audio.wav here are not a whole recording")) {
      return false;
    }
  }
  if (!wavopen(s.wav, s.wavpath, s.rate)) return false;
  if (s.tovideo) {
    outsize asked;
    if (!s.options.size.empty()) parseoutsize(s.options.size.c_str(), asked);
    s.size = rendersized(s.render) ? chooseframesize(width, height, asked)
                            : chooseoutsize(width, height, asked, s.options.noaspect);
    setoutscaler(scaler, width, height, s.size);
    s.scaled.assign(size_t(s.size.width) * size_t(s.size.height), 0);
    // The encoder has this process's share of the cores: all of them, or one part of a recording in
    // parallel's.
    const int32_t threads = std::max(1, machinethreads() / recordjobs(s.options.jobs));
    if (!encodestart(s.enc, s.options.ffmpeg, s.options.capture, s.size.width, s.size.height, s.options.fps, threads)) {
      return false;
    }
  }
  return true;
}

// Writes frame i with the picture on the display.
bool writeframe(capturesession& s, int64_t i) {
  if (s.toframes) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame%06lld.png", static_cast<long long>(i));
    // Built in place: the capacity reserved at the start holds every name.
    s.framepath.resize(s.options.frames.size());
    s.framepath += name;
    if (!writeframepng(s.framepath, s.shown.data(), s.width, s.height)) return false;
  }
  if (s.tovideo) {
    scaleout(scaler, s.shown.data(), s.scaled.data());
    if (!encodeframe(s.enc, s.scaled.data())) return false;
    hashframe(s.hashes, i, s.scaled.data(), s.scaled.size());
  } else if (s.toframes) {
    hashframe(s.hashes, i, s.shown.data(), s.shown.size());
  }
  s.written++;
  return true;
}

// Every frame beginning before tick `until` shows the picture on the display until then.
void settleframes(capturesession& s, uint64_t until) {
  while (!s.failed && s.next < s.last && captureframestart(s.next, s.options.fps) < until) {
    if (s.next >= s.first && s.shownstale && (s.tovideo || s.toframes)) {
      std::fprintf(stderr, "nordlys: frame %lld would show a picture the fast-forward skipped\n",
                   static_cast<long long>(s.next));
      s.failed = true;
    }
    if (s.next >= s.first && !s.failed && !writeframe(s, s.next)) s.failed = true;
    s.next++;
  }
}

// Takes the music's frames up to tick `when` and writes those inside the span.
void takesound(capturesession& s, uint64_t when) {
  const uint64_t soundend = s.last == noframe ? notick : musicframeat(lasttick(s));
  for (;;) {
    const int32_t n = musictake(when, takebuffer.data(), takeframes);
    const uint64_t end = n < takeframes ? musicframeat(when) : s.soundnext + uint64_t(n);
    const uint64_t start = end - uint64_t(n);
    // Frames the music no longer kept (never, taking once a frame) are silence, so the sound
    // keeps its length and its place against the frames.
    const uint64_t gapfrom = std::max(s.soundnext, s.soundfirst), gapto = std::min(start, soundend);
    if (gapto > gapfrom) wavsilence(s.wav, gapto - gapfrom);
    const uint64_t from = std::max(start, s.soundfirst), to = std::min(end, soundend);
    if (to > from) wavwrite(s.wav, takebuffer.data() + 2 * (from - start), int32_t(to - from));
    s.soundnext = std::max(s.soundnext, end);
    if (n < takeframes) break;
  }
  if (s.wav.failed) s.failed = true;
}

// The end of the final picture's hold: the final scene began at the previous present.
void learnhold(capturesession& s) {
  if (s.holdknown || demoscene < 10) return;
  s.holdknown = true;
  const uint64_t holdend = s.lasthookclock + secondstotick(s.options.finalseconds);
  s.last = std::min(s.last, captureframeat(holdend, s.options.fps));
}

progressstate progressnow(const capturesession& s) {
  progressstate p;
  p.scene = demoscene;
  p.pos = musicpos;
  p.row = musicrow;
  p.frames = s.written;
  p.virtualseconds = double(pcclocknow()) / pcclockrate;
  p.endseconds = s.last == noframe ? -1 : double(lasttick(s)) / pcclockrate;
  p.finalseconds = s.options.finalseconds;
  return p;
}

void oninterrupt(int) { interrupted = 1; }

// A video part tells the recording that started it how far it is: "part frames N" lines on
// standard output, at most one a tenth of a second.
void reportpart(uint64_t written) {
  static std::chrono::steady_clock::time_point last;
  const auto now = std::chrono::steady_clock::now();
  if (written > 0 && now - last < std::chrono::milliseconds(100)) return;
  last = now;
  std::printf("part frames %llu\n", static_cast<unsigned long long>(written));
  std::fflush(stdout);
}

void capturehook(const uint32_t* rgb, int32_t width, int32_t height, uint64_t) {
  capturesession& s = session;
  if (s.done) return;
  const uint64_t now = pcclocknow();
  if (interrupted) s.last = std::min(s.last, std::max(s.first, captureframeat(now, s.options.fps)));
  // The module came round without ending its scene: no key will come, the recording ends here.
  if (stalledscene != 0 && !s.stalled) {
    s.stalled = true;
    s.last = std::min(s.last, std::max(s.first, captureframeat(now, s.options.fps)));
  }
  if (!s.started) {
    s.started = true;
    if (!startsinks(s, width, height)) {
      s.failed = true;
      endrun(s);
      return;
    }
  }
  learnhold(s);
  // What was on the display up to now belongs to the frames that began before now.
  settleframes(s, now);
  const uint64_t end = lasttick(s);
  takesound(s, std::min(now, end));
  // The key goes only once the clock has passed the span's end, so that all of its sound is
  // mixed while the music still plays.
  if (s.failed || (s.next >= s.last && now >= end)) {
    endrun(s);
    return;
  }
  s.shownstale = rgb == nullptr;
  if (s.shownstale) {
    // A skipped picture: the frames until the next one lie before the span.
  } else if (width == s.width && height == s.height) {
    std::copy(rgb, rgb + size_t(width) * size_t(height), s.shown.begin());
  } else {
    // The display changed its size: a picture of the first size keeps the recording's, centred
    // or cut, so that every frame keeps one size.
    std::fill(s.shown.begin(), s.shown.end(), 0);
    const int32_t w = std::min(width, s.width), h = std::min(height, s.height);
    for (int32_t y = 0; y < h; y++) {
      std::copy(rgb + size_t(y) * size_t(width), rgb + size_t(y) * size_t(width) + size_t(w),
                s.shown.begin() + ptrdiff_t(size_t(y) * size_t(s.width)));
    }
  }
  s.lasthookclock = now;
  if (s.videopart) reportpart(s.written);
  else progressupdate(s.progress, progressnow(s));
}

// After the run: the frames and the sound up to the end of the span (a run that ended before
// the span did ends the span there), then the files finished.
bool finishcapture(capturesession& s, bool runfinished) {
  bool ok = !s.failed && runfinished && s.started;
  if (ok) {
    if (s.next < s.last) {
      // The run ended before the span: the frames that began by now still show the last picture.
      settleframes(s, pcclocknow());
      s.last = std::max(s.next, s.first);
    }
    takesound(s, lasttick(s));
    // Anything the clock never reached is silence (the music stopped with the run).
    const uint64_t soundend = musicframeat(lasttick(s));
    const uint64_t soundstart = std::max(s.soundnext, s.soundfirst);
    if (soundend > soundstart) wavsilence(s.wav, soundend - soundstart);
    ok = !s.failed;
  }
  ok = wavclose(s.wav) && ok;
  if (ok && !s.videopart && !s.options.hashes.empty()) ok = hashsound(s.hashes, s.wavpath);
  if (s.tovideo) {
    // A span without frames (it begins after the show's end) makes no video.
    if (ok && s.written > 0) ok = s.videopart ? encodevideoonly(s.enc) : encodefinish(s.enc, s.wavpath);
    else encodeabort(s.enc);
  }
  if (s.tempwav) wholefileabort(s.soundpart);
  // The hashes go into place with the recording they describe, or not at all.
  if (ok && s.written > 0) ok = hashclose(s.hashes);
  else hashabort(s.hashes);
  if (s.toframes && s.started) {
    // Whole up to its end (also when cut by Ctrl-C): the marker goes; else it says what is missing.
    const std::string marker = s.options.frames + "/" + framesincomplete;
    if (ok) ok = std::remove(marker.c_str()) == 0;
    else markframes(s, "failed: frame " + std::to_string(s.next) + " and those after it, and audio.wav from there on, are missing");
  }
  return ok;
}

bool refuse(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "nordlys: cannot write %s: %s\n", path.c_str(), why.c_str());
  return false;
}

// The span's frames and first sound frame, and the files the session writes.
void plancapture(capturesession& s) {
  const recordoptions& o = s.options;
  s.first = capturefirstframe(o);
  s.last = capturelastframe(o);
  s.soundfirst = hostaudioframeat(captureframestart(s.first, o.fps));
  if (!o.soundonly.empty()) {
    s.wavpath = o.soundonly;
  } else if (s.toframes) {
    s.framepath = o.frames;
    s.framepath.reserve(o.frames.size() + 32);
    s.wavpath = o.frames + "/audio.wav";
  } else {
    s.tempwav = true;
  }
}

// The video's sound goes to a file of a unique name next to the output (two recordings to one
// name never share it), removed when the video is made.
bool plansoundpart(capturesession& s) {
  if (!s.tempwav) return true;
  if (!wholefileopen(s.soundpart, s.options.capture)) {
    return refuse(s.options.capture, std::string("no file can be made next to it (") + std::strerror(errno) + ")");
  }
  s.wavpath = s.soundpart.temporary;
  return true;
}

// The demo run with the capture's present hook and with Ctrl-C (and SIGTERM) ending the recording
// in order; true when the show ran to its end, with the demo's status in status.
bool runcapture(capturesession& s, int32_t& status) {
  // The sound frames are counted from the start of the clock, as the music counts them.
  s.soundnext = 0;
  // The shares of a recording in parallel leave the progress line to the recording.
  progressbegin(s.progress, s.videopart || !s.options.soundonly.empty() ? nullptr : stderr);
  interrupted = 0;
  using sighandler = void (*)(int);
  const sighandler oldint = std::signal(SIGINT, oninterrupt);
  const sighandler oldterm = std::signal(SIGTERM, oninterrupt);
  // A closed terminal (SIGHUP) ends it in order too, instead of leaving cut files behind.
  const sighandler oldhup = std::signal(SIGHUP, oninterrupt);
  hostonpresent(capturehook);
  const bool finished = runrecordeddemo(s.render, status);
  hostonpresent(nullptr);
  std::signal(SIGINT, oldint);
  std::signal(SIGTERM, oldterm);
  std::signal(SIGHUP, oldhup);
  endrecordedrun();
  progressend(s.progress);
  return finished;
}

// The last lines: what was written, or why nothing usable was; the exit status.
int32_t reportcapture(const capturesession& s, bool finished, bool ok, int32_t status) {
  // A share of a recording in parallel leaves the report to the recording.
  if (s.videopart || !s.options.soundonly.empty()) {
    if (s.videopart) std::printf("part done %llu\n", static_cast<unsigned long long>(s.written));
    else std::printf("sound span %lld %lld %i %i\n", static_cast<long long>(s.first), static_cast<long long>(s.last), s.width, s.height);
    std::fflush(stdout);
    if (!finished) std::fprintf(stderr, "nordlys: the show ended early (status %i): the recording is incomplete\n", status);
    return !finished || !ok ? 1 : interrupted || !s.done ? 130 : 0;
  }
  if (finished && ok && s.written == 0) {
    std::fprintf(stderr, "nordlys: no frame to record: the show ends before --from\n");
    if (s.toframes) {
      std::remove(s.wavpath.c_str());
      std::remove((s.options.frames + "/" + framesincomplete).c_str());
    }
    return 1;
  }
  if (!finished && status == 130) {
    // Stopped before the show began (while its render set was drawn).
    std::fprintf(stderr, "nordlys: interrupted: nothing was recorded%s\n", s.tovideo ? " (an earlier file stays as it was)" : "");
    return 130;
  }
  if (!finished) {
    std::fprintf(stderr, "nordlys: the show ended early (%s): no recording was made%s\n", recordedrunreason().c_str(),
                 s.tovideo ? " (an earlier file stays as it was)" : "");
    return 1;
  }
  if (!ok) {
    std::fprintf(stderr, "nordlys: the recording failed%s\n", s.tovideo ? " (an earlier file stays as it was)" : "");
    return 1;
  }
  // The show ended before the span did only if something else pressed the key.
  const bool cut = interrupted || !s.done;
  if (s.stalled && !interrupted) {
    std::fprintf(stderr, "nordlys: the recording ends at frame %lld, where the module came round\n",
                 static_cast<long long>(s.last));
  }
  if (cut) std::fprintf(stderr, "nordlys: interrupted: the recording ends at frame %lld\n", static_cast<long long>(s.last));
  const int32_t fps = s.options.fps;
  const double seconds = double(s.written) / fps;
  if (s.tovideo) {
    std::fprintf(stderr, "nordlys: wrote %s: %llu frames at %i a second, %.2f s, %ix%i\n", s.options.capture.c_str(),
                 static_cast<unsigned long long>(s.written), fps, seconds, s.size.width, s.size.height);
  }
  if (s.toframes) {
    std::fprintf(stderr, "nordlys: wrote %llu frames (%ix%i) and audio.wav to %s\n",
                 static_cast<unsigned long long>(s.written), s.width, s.height, s.options.frames.c_str());
  }
  if (s.stalled && !interrupted) return 1;
  return cut ? 130 : 0;
}

}  // namespace

uint64_t captureframestart(int64_t frame, int32_t fps) {
  return (uint64_t(frame) * pcclockrate + uint64_t(fps) - 1) / uint64_t(fps);
}

// Before anything runs: a video needs ffmpeg and a file it may write; frames a folder free of an
// earlier recording.
bool capturepossible(const recordoptions& o) {
  if (!outputsready(o)) return false;
  if (o.capture.empty()) return true;
  if (!programexists(o.ffmpeg)) {
    std::fprintf(stderr, "nordlys: %s not found: recording a video needs the ffmpeg program (Debian package ffmpeg)\n",
                 o.ffmpeg.c_str());
    return false;
  }
  return true;
}

int64_t capturefirstframe(const recordoptions& o) {
  return o.partfirst >= 0 ? o.partfirst : captureframeat(secondstotick(o.from), o.fps);
}

int64_t capturelastframe(const recordoptions& o) {
  if (o.partfirst >= 0) return o.partlast;
  return o.to >= 0 ? captureframeat(secondstotick(o.to), o.fps) : noframe;
}

int64_t captureframeat(uint64_t when, int32_t fps) {
  if (when == 0) return 0;
  return int64_t((when - 1) * uint64_t(fps) / pcclockrate) + 1;
}

int32_t capturedemo(const demooptions& demo, const recordoptions& options) {
  session = {};
  capturesession& s = session;
  s.options = options;
  s.options.noaspect = demo.host.noaspect;
  s.tovideo = !options.capture.empty();
  s.toframes = !options.frames.empty();
  s.videopart = s.tovideo && options.partfirst >= 0;
  if (!capturepossible(options)) return 2;
  plancapture(s);
  // The hashes' file is opened before the show: one that cannot be written stops it from starting.
  if (!options.hashes.empty() && !hashopen(s.hashes, options.hashes)) return 2;
  if (!plansoundpart(s)) {
    hashabort(s.hashes);
    return 2;
  }
  if (const int32_t status = beginrecordedrun(demo, s.render); status != 0) {
    wholefileabort(s.soundpart);
    hashabort(s.hashes);
    return status;
  }
  // Frames before the span are not drawn: only the state they leave is needed; the sound alone
  // needs no picture at all.
  const uint64_t margin = options.fastforwardmargin >= 0 ? uint64_t(options.fastforwardmargin) : fastforwardmargin;
  fastforwardto(s.tovideo || s.toframes ? captureframestart(s.first, s.options.fps) : notick, margin);
  int32_t status = 0;
  const bool finished = runcapture(s, status);
  fastforwardto(0);
  const bool ok = finishcapture(s, finished);
  return reportcapture(s, finished, ok, status);
}
