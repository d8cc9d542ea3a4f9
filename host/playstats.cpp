// playstats: the present-interval histogram and the statistics lines of a played show.
#include "host/playstats.h"

#include <array>

#include "pc/clock.h"
#include "host/hostaudio.h"

namespace {

constexpr uint64_t binticks = pcclockrate / 100000;  // ~10 us (11.9 ticks, rounded down to 11)
constexpr size_t bins = 100000;                       // up to ~1 s

struct presentrecord {
  bool begun = false;
  uint64_t last = 0;       // clock time of the last present
  uint64_t lastslot = 0;
  uint64_t presents = 0;
  uint64_t intervals = 0;
  uint64_t late = 0;
  std::array<uint32_t, bins> histogram{};
};

presentrecord record;

// The interval below which a share of all intervals lie, in ms (the bin's middle).
double quantile(double share) {
  if (record.intervals == 0) return 0.0;
  const uint64_t want = uint64_t(share * double(record.intervals - 1)) + 1;
  uint64_t seen = 0;
  for (size_t b = 0; b < bins; ++b) {
    seen += record.histogram[b];
    if (seen >= want) return (double(b) + 0.5) * double(binticks) * 1000.0 / pcclockrate;
  }
  return double(bins) * double(binticks) * 1000.0 / pcclockrate;
}

double ms(int64_t frames) { return double(frames) * 1000.0 / hostaudiorate; }

}  // namespace

void playstatsreset() {
  record = presentrecord{};
  hostaudioresetstats();
}

void playstatspresent(uint64_t now) {
  const uint64_t slot = pcrefreshslot(now);
  if (record.begun) {
    const uint64_t bin = (now > record.last ? now - record.last : 0) / binticks;
    record.histogram[bin < bins ? size_t(bin) : bins - 1]++;
    record.intervals++;
    if (slot > record.lastslot + 1) record.late++;
  }
  record.begun = true;
  record.last = now;
  record.lastslot = slot;
  record.presents++;
}

presentstats playstatspresents() {
  return {record.presents, record.late, quantile(0.5), quantile(0.99)};
}

void printplaystats(std::FILE* out) {
  const hostaudiostats a = hostaudiogetstats();
  const presentstats p = playstatspresents();
  std::fprintf(out, "sound_device %d\n", a.device ? 1 : 0);
  std::fprintf(out, "underruns %llu\n", static_cast<unsigned long long>(a.underruns));
  std::fprintf(out, "underrun_silence_ms %.1f\n", ms(int64_t(a.silentframes)));
  std::fprintf(out, "lead_ms %.1f\n", ms(a.leadframes));
  std::fprintf(out, "lead_lowest_ms %.1f\n", ms(a.lowestlead));
  std::fprintf(out, "device_buffer_frames %d\n", a.bufferframes);
  std::fprintf(out, "device_latency_ms %.1f\n", ms(a.latencyframes));
  // Whose heard-position estimate the latency is: PulseAudio's server latency less a buffer, or a
  // buffer on the others (PipeWire's SDL driver among them).
  std::fprintf(out, "sound_driver %s\n", a.driver);
  std::fprintf(out, "frames_presented %llu\n", static_cast<unsigned long long>(p.presents));
  std::fprintf(out, "frame_interval_median_ms %.3f\n", p.medianms);
  std::fprintf(out, "frame_interval_p99_ms %.3f\n", p.p99ms);
  std::fprintf(out, "frames_late %llu\n", static_cast<unsigned long long>(p.late));
}
