// audioring: the single-producer, single-consumer ring of stereo frames.
#include "host/audioring.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies count frames between the ring's storage from frame number `at` and a flat buffer, in at
// most two pieces (the ring wraps once at most, count being at most the capacity).
void copyout(const audioring& ring, uint64_t at, int16_t* to, int32_t count) {
  // The remainder turns a frame number into a slot. With capacity 8, at 13 and count 6, start is 5
  // and first is 3, and the other 3 frames come from slot 0. A frame is two samples, four bytes,
  // hence the * 2 and * 4.
  const int32_t start = int32_t(at % uint64_t(ring.capacity));
  const int32_t first = std::min(count, ring.capacity - start);
  std::memcpy(to, &ring.samples[size_t(start) * 2], size_t(first) * 4);
  if (count > first) std::memcpy(to + size_t(first) * 2, ring.samples.data(), size_t(count - first) * 4);
}

void copyin(audioring& ring, uint64_t at, const int16_t* from, int32_t count) {
  const int32_t start = int32_t(at % uint64_t(ring.capacity));
  const int32_t first = std::min(count, ring.capacity - start);
  std::memcpy(&ring.samples[size_t(start) * 2], from, size_t(first) * 4);
  if (count > first) std::memcpy(ring.samples.data(), from + size_t(first) * 2, size_t(count - first) * 4);
}

}  // namespace

bool audioringcreate(audioring& ring, int32_t capacity) {
  // Emptied before the range check, so a refused capacity leaves capacity at 0, which
  // audioringwrite and audioringread test before they touch samples.
  ring.samples.clear();
  ring.capacity = 0;
  audioringreset(ring);
  if (capacity < 1 || capacity > audioringmaxcapacity) return false;
  ring.samples.assign(size_t(capacity) * 2, 0);
  ring.capacity = capacity;
  return true;
}

void audioringdestroy(audioring& ring) {
  ring.samples.clear();
  ring.samples.shrink_to_fit();
  ring.capacity = 0;
  audioringreset(ring);
}

void audioringreset(audioring& ring) {
  ring.written.store(0);
  ring.read.store(0);
  // After a reset or a create the producer has to call audioringsetflowing again before short
  // reads are counted.
  ring.flowing.store(false);
  ring.underruns.store(0);
  ring.silentframes.store(0);
}

int32_t audioringwrite(audioring& ring, const int16_t* stereo, int32_t frames) {
  if (ring.capacity == 0 || frames <= 0 || !stereo) return 0;
  // Relaxed is enough here, since the producer is the one side that advances written.
  const uint64_t w = ring.written.load(std::memory_order_relaxed);
  const uint64_t r = ring.read.load(std::memory_order_acquire);  // frames before r are free again
  // Unread frames never exceed the capacity, so the difference fits 32 bits. With capacity 8, w 13
  // and r 7 there is room for 2, and an offer of 5 returns 2.
  const int32_t space = ring.capacity - int32_t(w - r);
  const int32_t count = std::min(frames, space);
  if (count <= 0) return 0;
  copyin(ring, w, stereo, count);
  ring.written.store(w + uint64_t(count), std::memory_order_release);  // publishes the samples
  return count;
}

void audioringsetflowing(audioring& ring, bool flowing) {
  ring.flowing.store(flowing, std::memory_order_release);
}

int32_t audioringread(audioring& ring, int16_t* stereo, int32_t frames) {
  if (frames <= 0 || !stereo) return 0;
  int32_t count = 0;
  if (ring.capacity > 0) {
    const uint64_t r = ring.read.load(std::memory_order_relaxed);
    const uint64_t w = ring.written.load(std::memory_order_acquire);  // samples before w are there
    count = std::min(frames, int32_t(w - r));
    if (count > 0) {
      copyout(ring, r, stereo, count);
      // Stored after copyout, because the writer may overwrite these slots as soon as it sees the
      // new count.
      ring.read.store(r + uint64_t(count), std::memory_order_release);  // frees them for the writer
    } else {
      count = 0;
    }
  }
  // Reached without storage too, so the caller's buffer is still filled. Asking for 512 with 200
  // queued zeroes 312 frames from sample 400 on and, while flowing, adds 1 to underruns and 312 to
  // silentframes. read moves by 200, so silence takes no frame numbers.
  if (count < frames) {
    std::memset(stereo + size_t(count) * 2, 0, size_t(frames - count) * 4);
    if (ring.flowing.load(std::memory_order_acquire)) {
      ring.underruns.fetch_add(1, std::memory_order_relaxed);
      ring.silentframes.fetch_add(uint64_t(frames - count), std::memory_order_relaxed);
    }
  }
  return count;
}

int32_t audioringlead(const audioring& ring) {
  // read is loaded before written: in the other order both sides could advance between the loads
  // and r could pass w.
  const uint64_t r = ring.read.load(std::memory_order_acquire);
  const uint64_t w = ring.written.load(std::memory_order_acquire);
  return w > r ? int32_t(w - r) : 0;
}

// For the producer this is a lower bound, as the consumer can only free more meanwhile.
int32_t audioringspace(const audioring& ring) { return ring.capacity - audioringlead(ring); }

uint64_t audioringwrittenframes(const audioring& ring) { return ring.written.load(std::memory_order_acquire); }

uint64_t audioringreadframes(const audioring& ring) { return ring.read.load(std::memory_order_acquire); }

uint64_t audioringunderruns(const audioring& ring) { return ring.underruns.load(std::memory_order_relaxed); }

uint64_t audioringsilentframes(const audioring& ring) {
  return ring.silentframes.load(std::memory_order_relaxed);
}
