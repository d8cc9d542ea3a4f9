// player: libxmp behind the demo's music operations, the heard-position timeline and the mix ring.
#include "music/player.h"

#include <xmp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "music/premix.h"
#include "music/tickmix.h"
#include "music/xmcheck.h"
#include "pc/clock.h"
#include "host/hostaudio.h"
#include "pc/timer.h"

std::atomic<uint16_t> musicpos{0};
std::atomic<uint16_t> musicrow{0};
std::atomic<int32_t> musicerror{0};

struct musicmodule {
  bool used = false;
  xmp_context xmp = nullptr;  // null for a module with more than 64 channels (libxmp refuses it)
  uint16_t channels = 0;
  std::vector<uint8_t> bytes;  // the file, for a track mixed ahead (music/premix.h)
};

namespace {

constexpr int maxmodules = 4;
constexpr uint32_t ringframes = 1u << 16;  // 1.37 s at 48 kHz
constexpr uint32_t ringmask = ringframes - 1;
constexpr int maxevents = 1024;
constexpr int maxchannels = 64;
constexpr uint32_t publishperiod = pcclockrate / 1000;  // the output's registration: 1 ms
constexpr int32_t maxamplify = 500;

// A row's first tick, as mixed: published when its first frame is heard.
struct rowevent {
  uint64_t frame;  // absolute frame of the tick's first sample
  uint16_t pos;
  uint16_t row;    // row index + 1
  int32_t loops;
};

// The playing state, guarded by playerlock (the device's mixer thread mixes, the timer thread
// publishes).
// Frames are kept in a ring indexed by absolute frame (frame a at a x 1193180 / rate ticks);
// the playback's stream frame n is absolute frame startframe + n.
struct playback {
  musicmodule* module = nullptr;
  bool playing = false;
  hostaudioformat output{};
  uint64_t startframe = 0;
  uint64_t devicebase = 0;      // absolute frame of the device's first frame since it started
  uint64_t mixed = 0;           // stream frames mixed
  tickmixer mixer;              // the module's own mix
  // The track mixed ahead that the stream reads instead, while there is one, and its ticks read:
  // the module's own mix has not moved since playmodule.
  premixtrack* track = nullptr;
  uint64_t trackticks = 0;
  uint64_t ringend = 0;         // absolute frame up to which the ring holds frames
  uint64_t taken = 0;           // absolute frame the next take or fill starts at
  std::array<rowevent, maxevents> events{};
  int eventhead = 0, eventcount = 0;
  int32_t loops = 0;            // of the heard music
  musiclevels levels{};
};

std::mutex playerlock;
playback play;
std::array<int16_t, size_t(ringframes) * 2> ring{};
std::array<musicmodule, maxmodules> modules{};
int32_t amplify = 200;
char lastname[256] = "";
bool listening = false;

int16_t* ringat(uint64_t frame) { return &ring[size_t(frame & ringmask) * 2]; }

// Keeps at most a ring's worth of frames: a caller that falls behind loses the oldest.
void keepring() {
  if (play.ringend - play.taken > ringframes) play.taken = play.ringend - ringframes;
}

// Writes silence up to absolute frame end (no music plays there).
void silenceto(uint64_t end) {
  if (end <= play.ringend) return;
  uint64_t from = play.ringend;
  if (end - from > ringframes) from = end - ringframes;
  for (uint64_t f = from; f < end; ++f) {
    int16_t* p = ringat(f);
    p[0] = p[1] = 0;
  }
  play.ringend = end;
  keepring();
}

void publish(const rowevent& e) {
  musicpos.store(e.pos, std::memory_order_release);
  musicrow.store(e.row, std::memory_order_release);
  play.loops = e.loops;
}

void queueevent(const rowevent& e) {
  if (play.eventcount == maxevents) {  // mixed far ahead of the ear: the oldest goes out now
    publish(play.events[size_t(play.eventhead)]);
    play.eventhead = (play.eventhead + 1) % maxevents;
    play.eventcount--;
  }
  play.events[size_t((play.eventhead + play.eventcount) % maxevents)] = e;
  play.eventcount++;
}

// From here on the module mixes on its own: its mix is brought to where the track's reading got.
void mixlive() {
  if (!play.track) return;
  mixedtick skipped;
  for (uint64_t i = 0; i < play.trackticks; ++i) tickmixone(play.mixer, skipped);
  play.track = nullptr;
}

// Mixes one tick into the ring (or reads it from the track). Tick 0 of a row is the row's start,
// processed before it sounds.
void mixtick() {
  mixedtick tick;
  if (play.track && premixtick(play.track, play.trackticks, tick)) {
    play.trackticks++;
  } else {
    mixlive();
    tickmixone(play.mixer, tick);
  }
  if (tick.rowstart) queueevent({play.startframe + play.mixed, tick.pos, tick.row, tick.loops});
  silenceto(play.startframe + play.mixed);
  if (!tick.samples) {
    play.mixed += tick.frames;
    silenceto(play.startframe + play.mixed);
    return;
  }
  const uint64_t frames = tick.frames;
  const uint64_t at = play.startframe + play.mixed;
  // In at most two pieces: the ring wraps once at most (a tick is far shorter than the ring).
  const uint64_t first = std::min<uint64_t>(frames, ringframes - (at & ringmask));
  std::memcpy(ringat(at), tick.samples, size_t(first) * 4);
  std::memcpy(ringat(at + first), tick.samples + 2 * first, size_t(frames - first) * 4);
  const mixlevels levels = tick.measured ? tick.levels : tickmixlevels(tick.samples, frames);
  play.levels.peak = std::max(play.levels.peak, levels.peak);
  play.levels.clipped += levels.clipped;
  play.levels.samples += frames * 2;
  play.mixed += frames;
  play.ringend = play.startframe + play.mixed;
  keepring();
}

// The absolute frame up to which the output has been heard by clock time now (frames before it
// have begun to sound): on the silent output the clock's own frame, on the device its estimate.
uint64_t heardframe(uint64_t now) {
  if (play.output.kind == hostaudiosilent) return hostaudioframeat(now);
  return play.devicebase + hostaudioheard(now);
}

// Publishes every row whose first frame has been heard (frame < heard). The silent output has
// nobody pulling frames, so it mixes here as far as the ear has got.
void publishheard(uint64_t heard) {
  for (;;) {
    while (play.eventcount > 0 && play.events[size_t(play.eventhead)].frame < heard) {
      publish(play.events[size_t(play.eventhead)]);
      play.eventhead = (play.eventhead + 1) % maxevents;
      play.eventcount--;
    }
    if (play.output.kind != hostaudiosilent || play.startframe + play.mixed >= heard) return;
    mixtick();
  }
}

// The output's registration with the timer service: publishes the positions every millisecond.
// On the virtual clock it counts from the interrupt's own time, so the timeline does not depend
// on how far one advance went.
void publishtick() {
  std::lock_guard<std::mutex> hold(playerlock);
  if (!play.playing) return;
  const uint64_t now = pcclockisvirtual() ? pctimerirqtime() : pcclocknow();
  publishheard(heardframe(now));
}

// The virtual clock's listener: positions exactly as of the new time.
void musiclistener(uint64_t now) {
  std::lock_guard<std::mutex> hold(playerlock);
  if (!play.playing || play.output.kind != hostaudiosilent) return;
  publishheard(heardframe(now));
}

// The device's fill, on its mixer thread (a lead ahead of the device): the next frames of the
// stream, mixed as needed.
void devicefill(int16_t* stereo, int32_t frames) {
  std::lock_guard<std::mutex> hold(playerlock);
  const uint64_t end = play.taken + uint64_t(frames);
  if (play.playing) {
    while (play.ringend < end) mixtick();
  } else {
    silenceto(end);
  }
  for (int32_t i = 0; i < frames; ++i) {
    const int16_t* p = ringat(play.taken + uint64_t(i));
    stereo[2 * i] = p[0];
    stereo[2 * i + 1] = p[1];
  }
  play.taken = end;
}

void applyamplify(musicmodule* m) { tickmixamplify(m->xmp, amplify); }

// Loaded modules kept for a process that plays them again and again (musicrepeats): a later load
// of the same bytes takes the kept context instead of loading the file into a new one.
struct keptmodule {
  std::vector<uint8_t> bytes;
  xmp_context xmp = nullptr;
  uint16_t channels = 0;
};
std::array<keptmodule, maxmodules> kept{};
bool repeating = false;

void freekept(keptmodule& k) {
  if (k.xmp) {
    xmp_release_module(k.xmp);
    xmp_free_context(k.xmp);
  }
  k = keptmodule{};
}

void releasemodule(musicmodule* m) {
  if (m->xmp && repeating) {
    keptmodule* to = &kept[0];
    for (keptmodule& k : kept) {
      if (!k.xmp) to = &k;
    }
    freekept(*to);
    *to = {std::move(m->bytes), m->xmp, m->channels};
    m->xmp = nullptr;
  }
  if (m->xmp) {
    xmp_release_module(m->xmp);
    xmp_free_context(m->xmp);
  }
  *m = musicmodule{};
}

bool ismodule(modulehandle m) {
  for (musicmodule& slot : modules) {
    if (&slot == m) return slot.used;
  }
  return false;
}

// The largest module file taken: far above any XM (samples are at most a few MiB each).
constexpr uint64_t maxmodulebytes = 64u << 20;

// Reads the whole file into bytes. Returns musicnoerror, musicnofile (it cannot be opened or is
// not a regular file, e.g. a folder), musicnostore (too large) or musicbadheader (a read error).
int32_t readfile(const char* name, std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(name, "rb");
  if (!f) return musicnofile;
  struct stat info {};
  int32_t code = musicnoerror;
  if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode)) {
    code = musicnofile;
  } else if (uint64_t(info.st_size) > maxmodulebytes) {
    code = musicnostore;
  } else {
    bytes.resize(size_t(info.st_size));
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) code = musicbadheader;
  }
  std::fclose(f);
  return code;
}

}  // namespace

void initsound() {
  pctimerstart();
  pctimerreset();  // a fresh player has no timer registrations
  if (!listening) {
    pcclockonadvance(musiclistener);
    listening = true;
  }
  stopmodule();
  for (musicmodule& m : modules) {
    if (m.used) releasemodule(&m);
  }
  hostaudioclose();
  std::lock_guard<std::mutex> hold(playerlock);
  play.output = hostaudioformat{};
  play.module = nullptr;
  play.ringend = play.taken = 0;
  play.eventcount = play.eventhead = 0;
  amplify = 200;
  lastname[0] = 0;
  musicpos = 0;
  musicrow = 0;
  musicerror = 0;
}

void detectsound() {
  stopmodule();
  hostaudioformat got;
  if (!hostaudioopendevice(devicefill, got)) hostaudioopensilent(got);
  {
    std::lock_guard<std::mutex> hold(playerlock);
    play.output = got;
    // The ring's absolute frames go on from the present time on the silent output (so takes stay
    // in step with the clock) and from the last one handed over on the device.
    if (got.kind == hostaudiosilent) {
      silenceto(hostaudioframeat(pcclocknow()));
    } else {
      play.taken = play.ringend;
      play.devicebase = play.ringend;
    }
  }
  // The device runs from now on, with silence while no module plays, so that starting and
  // stopping a module never starts or stops the mixer thread (which takes the player's lock).
  if (got.kind == hostaudiodevice) hostaudiostart();
}

modulehandle loadmodule(const char* name) {
  std::snprintf(lastname, sizeof lastname, "%s", name ? name : "");
  std::vector<uint8_t> bytes;
  if (!name) {
    musicerror = musicnofile;
    return nullptr;
  }
  if (int32_t code = readfile(name, bytes); code != musicnoerror) {
    musicerror = code;
    return nullptr;
  }
  musicmodule* slot = nullptr;
  for (musicmodule& m : modules) {
    if (!m.used) {
      slot = &m;
      break;
    }
  }
  for (keptmodule& k : kept) {
    if (slot && k.xmp && k.bytes == bytes) {
      *slot = {true, k.xmp, k.channels, std::move(k.bytes)};
      k = keptmodule{};
      return slot;
    }
  }
  xmlayout layout;
  if (int32_t code = xmcheckbytes(bytes.data(), bytes.size(), layout); code != musicnoerror) {
    musicerror = code;
    return nullptr;
  }
  if (!slot) {
    musicerror = musicnostore;
    return nullptr;
  }
  slot->channels = layout.channels;
  if (layout.channels <= maxchannels) {
    slot->xmp = xmp_create_context();
    if (!slot->xmp || xmp_load_module_from_memory(slot->xmp, bytes.data(), long(bytes.size())) != 0) {
      if (slot->xmp) xmp_free_context(slot->xmp);
      slot->xmp = nullptr;
      musicerror = musicnostore;
      return nullptr;
    }
  }
  slot->used = true;
  slot->bytes = std::move(bytes);
  return slot;
}

void setamplify(int32_t amplification) {
  if (amplification < 0 || amplification > maxamplify) {
    musicerror = musicbadamplify;
    return;
  }
  std::lock_guard<std::mutex> hold(playerlock);
  amplify = amplification;
  if (play.playing) {
    // The track was mixed at the old level.
    mixlive();
    applyamplify(play.module);
  }
}

void playmodule(modulehandle module) {
  stopmodule();
  if (!ismodule(module)) {
    musicerror = musicnomodule;
    return;
  }
  if (module->channels > maxchannels || !module->xmp) {
    musicerror = musictoomanychannels;
    return;
  }
  {
    std::lock_guard<std::mutex> hold(playerlock);
    if (play.output.kind == hostaudionone ||
        xmp_start_player(module->xmp, play.output.rate, 0) != 0) {
      musicerror = musicnooutput;
      return;
    }
    applyamplify(module);
    play.module = module;
    play.mixed = 0;
    tickmixstart(play.mixer, module->xmp, play.output.rate);
    play.track = premixfind(module->bytes.data(), module->bytes.size(), play.output.rate, amplify);
    play.trackticks = 0;
    play.eventcount = play.eventhead = 0;
    play.loops = 0;
    play.levels = musiclevels{};
    musicpos = 0;
    musicrow = 0;
  }
  if (!pctimeradd(publishtick, publishperiod)) {
    std::lock_guard<std::mutex> hold(playerlock);
    xmp_end_player(module->xmp);
    play.module = nullptr;
    musicerror = musicnooutput;
    return;
  }
  {
    std::lock_guard<std::mutex> hold(playerlock);
    // Frame 0 of the music: on the silent output the first frame at or after now; on the device
    // the next one the fill hands over to the ring (the fill is not running while the lock is held).
    if (play.output.kind == hostaudiosilent) {
      play.startframe = hostaudioframeat(pcclocknow());
      silenceto(play.startframe);
    } else {
      play.startframe = play.taken;
      play.ringend = play.taken;
    }
    play.playing = true;
  }
  musicerror = musicnoerror;
}

void stopmodule() {
  {
    std::lock_guard<std::mutex> hold(playerlock);
    if (!play.playing) return;
    // The rows heard up to now are the last positions; what was mixed beyond the ear (silent
    // output) or beyond the last fill (device) is dropped, so the music stops where it is.
    const uint64_t heard = heardframe(pcclocknow());
    publishheard(heard);
    play.playing = false;
    const uint64_t end = play.output.kind == hostaudiosilent ? heard : play.taken;
    if (play.ringend > end) play.ringend = end;
    if (play.taken > play.ringend) play.taken = play.ringend;
    play.eventcount = play.eventhead = 0;
    xmp_end_player(play.module->xmp);
    play.module = nullptr;
    play.track = nullptr;
  }
  pctimerremove(publishtick);
}

void freemodule(modulehandle module) {
  if (!ismodule(module)) return;
  bool playing;
  {
    std::lock_guard<std::mutex> hold(playerlock);
    playing = play.playing && play.module == module;
  }
  if (playing) stopmodule();
  releasemodule(module);
}

void printsounderror(int32_t code) {
  const char* text;
  bool named = true;
  switch (code) {
    case musicnoerror: text = "no error"; named = false; break;
    case musicnofile: text = "cannot open the module file"; break;
    case musicnotxm: text = "not an XM module (no \"Extended Module: \" signature)"; break;
    case musicoldversion: text = "XM version below 1.04, too old to play"; break;
    case musicbadheader: text = "the module's header is cut short or malformed"; break;
    case musicbadpatterns: text = "the module's patterns cannot be read"; break;
    case musicbadinstruments: text = "the module's instruments cannot be read"; break;
    case musicbadsamples: text = "the module's sample data cannot be read"; break;
    case musicnostore: text = "the module cannot be stored"; break;
    case musictoomanychannels: text = "the module has more than 64 channels"; named = false; break;
    case musicnooutput: text = "no sound output can start"; named = false; break;
    case musicnomodule: text = "no module to play"; named = false; break;
    case musicbadamplify: text = "amplification outside 0..500"; named = false; break;
    default:
      std::printf("Music player: unknown error %d\n", code);
      return;
  }
  if (named && lastname[0]) {
    std::printf("Music player: %s (%s)\n", text, lastname);
  } else {
    std::printf("Music player: %s\n", text);
  }
}

void musicrepeats(bool on) {
  premixenable(on);
  repeating = on;
  if (!on) {
    for (keptmodule& k : kept) freekept(k);
  }
}

bool addtimer(void (*callback)(), uint32_t period) { return pctimeradd(callback, period); }

bool removetimer(void (*callback)()) { return pctimerremove(callback); }

int32_t soundrate() {
  std::lock_guard<std::mutex> hold(playerlock);
  return play.output.rate;
}

uint64_t musicframeat(uint64_t when) { return hostaudioframeat(when); }

int32_t musictake(uint64_t when, int16_t* stereo, int32_t maxframes) {
  std::lock_guard<std::mutex> hold(playerlock);
  if (play.output.kind != hostaudiosilent || maxframes <= 0 || !stereo) return 0;
  // Only what the clock has reached: the future is not heard yet.
  const uint64_t now = pcclocknow();
  uint64_t target = hostaudioframeat(when < now ? when : now);
  if (play.playing) {
    publishheard(heardframe(now));
    while (play.ringend < target) mixtick();
  } else {
    silenceto(target);
  }
  if (target > play.ringend) target = play.ringend;
  if (target <= play.taken) return 0;
  uint64_t count = target - play.taken;
  if (count > uint64_t(maxframes)) count = uint64_t(maxframes);
  const uint64_t first = std::min<uint64_t>(count, ringframes - (play.taken & ringmask));
  std::memcpy(stereo, ringat(play.taken), size_t(first) * 4);
  std::memcpy(stereo + 2 * first, ringat(play.taken + first), size_t(count - first) * 4);
  play.taken += count;
  return int32_t(count);
}

int32_t musicloops() {
  std::lock_guard<std::mutex> hold(playerlock);
  return play.loops;
}

musiclevels musicmeter() {
  std::lock_guard<std::mutex> hold(playerlock);
  return play.levels;
}
