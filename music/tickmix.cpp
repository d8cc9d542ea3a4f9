// tickmix: a module's ticks mixed without drift.
#include "music/tickmix.h"

#include <cmath>

namespace {

double exactend(const tickmixer& m, uint64_t ticks) {
  return m.segmentstart + double(ticks * uint64_t(m.rate) * 5) / double(2 * m.tempo);
}

}  // namespace

void tickmixamplify(xmp_context xmp, int32_t amplification) {
  // libxmp at amplification 0 with full stereo separation adds an 8-bit value s at volume v to a
  // side as s x v x volume / 100 (a channel at the centre gives half of that to each side).
  xmp_set_player(xmp, XMP_PLAYER_AMP, 0);
  xmp_set_player(xmp, XMP_PLAYER_MIX, 100);
  xmp_set_player(xmp, XMP_PLAYER_VOLUME, amplification * 100 / 250);
}

void tickmixstart(tickmixer& m, xmp_context xmp, int32_t rate) {
  m = tickmixer{};
  m.xmp = xmp;
  m.rate = rate;
  xmp_module_info info{};
  xmp_get_module_info(xmp, &info);
  m.tempo = info.mod && info.mod->bpm > 0 ? info.mod->bpm : 125;
}

void tickmixone(tickmixer& m, mixedtick& tick) {
  xmp_frame_info info{};
  const double exact = double(m.rate) * 2.5 / m.tempo;
  const double want = std::floor(exactend(m, m.segmentticks + 1)) - double(m.mixed);
  xmp_set_tempo_factor(m.xmp, (want + 0.5) / exact);
  xmp_play_frame(m.xmp);
  xmp_get_frame_info(m.xmp, &info);
  // A tempo effect on this tick already timed it: the new tempo counts from this tick on.
  if (info.bpm > 0 && info.bpm != m.tempo) {
    m.segmentstart = exactend(m, m.segmentticks);
    m.segmentticks = 0;
    m.tempo = info.bpm;
  }
  m.segmentticks++;
  tick.rowstart = info.frame == 0;
  tick.pos = uint16_t(info.pos);
  tick.row = uint16_t(info.row + 1);
  tick.loops = info.loop_count;
  tick.samples = static_cast<const int16_t*>(info.buffer);
  tick.frames = info.buffer_size > 0 ? uint64_t(info.buffer_size) / 4 : 0;
  if (tick.frames == 0 || !tick.samples) {
    // The mixer gave nothing (it has stopped): a tick of silence keeps time going.
    tick.samples = nullptr;
    tick.frames = uint64_t(m.rate) / 50;
  }
  m.mixed += tick.frames;
}

mixlevels tickmixlevels(const int16_t* stereo, uint64_t frames) {
  mixlevels l;
  for (uint64_t i = 0; i < frames * 2; ++i) {
    const int32_t v = stereo[i];
    const int32_t magnitude = v < 0 ? -v : v;
    if (magnitude > l.peak) l.peak = magnitude;
    if (v >= 32767 || v <= -32768) l.clipped++;
  }
  return l;
}
