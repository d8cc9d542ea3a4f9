// audioring: stereo 16-bit frames handed from one producer to one consumer without a lock, so that
// the side that plays (a sound device's callback, a browser's audio worklet feeder) never waits for
// the side that mixes (a mixer thread, or a mixing step called from a host's own loop).
//
//   audioring ring;
//   if (!audioringcreate(ring, 8192)) ...        // capacity in frames, fixed until destroyed
//
//   // Producer (one thread, or a host loop without threads): keep the ring a lead ahead.
//   audioringsetflowing(ring, true);              // from now on a dry ring is an underrun
//   while (audioringlead(ring) < lead) {
//     mix(block, 512);                            // left, right, left, right, ...
//     audioringwrite(ring, block, 512);           // returns the frames that fitted
//   }
//   audioringsetflowing(ring, false);             // draining to empty is no fault from here on
//
//   // Consumer (one thread: the device callback, or the worklet feeder):
//   uint64_t first = audioringreadframes(ring);   // stream frame number of out[0]
//   audioringread(ring, out, frames);             // copies; short: the rest is silence
//
//   audioringdestroy(ring);                       // once neither side runs
//
// Frames are numbered from 0 at creation (or audioringreset) in the order written; the consumer
// gets them in the same order, so audioringreadframes() is the stream position of the next frame
// the consumer will hand on. A read that finds fewer frames than it asks for copies what there is,
// writes silence for the rest and, while the ring is flowing, counts one underrun and the silent
// frames. The write side never overwrites: a full ring takes fewer frames than offered.
//
// Threads: audioringwrite and audioringsetflowing belong to the producer, audioringread to the
// consumer; the queries may be called from anywhere (they read atomics). Create, reset and destroy
// run while neither side does. No allocation after creation; no lock, no system call on any path.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

constexpr int32_t audioringmaxcapacity = 1 << 20;  // frames (21.8 s at 48 kHz)

struct audioring {
  std::vector<int16_t> samples;          // 2 x capacity: left, right per frame
  int32_t capacity = 0;                  // frames
  std::atomic<uint64_t> written{0};      // frames written since creation (the producer's count)
  std::atomic<uint64_t> read{0};         // frames read since creation (the consumer's count)
  std::atomic<bool> flowing{false};      // the producer is keeping the ring filled
  std::atomic<uint64_t> underruns{0};    // reads that came short while flowing
  std::atomic<uint64_t> silentframes{0}; // frames of silence those reads wrote
};

// Allocates capacity frames (1 .. audioringmaxcapacity) and empties the ring; false otherwise
// (the ring is then left without storage and every operation on it does nothing).
bool audioringcreate(audioring& ring, int32_t capacity);
void audioringdestroy(audioring& ring);
// Empties the ring and zeroes its counts (frame numbers start again at 0), keeping its storage.
void audioringreset(audioring& ring);

// Producer: copies up to frames frames (left, right) in; returns how many fitted.
int32_t audioringwrite(audioring& ring, const int16_t* stereo, int32_t frames);
void audioringsetflowing(audioring& ring, bool flowing);

// Consumer: fills stereo[0 .. 2 x frames) from the ring, silence where it runs dry; returns the
// frames that came from the ring.
int32_t audioringread(audioring& ring, int16_t* stereo, int32_t frames);

// Frames written and not yet read (the lead the producer keeps), and the room left.
int32_t audioringlead(const audioring& ring);
int32_t audioringspace(const audioring& ring);
uint64_t audioringwrittenframes(const audioring& ring);
uint64_t audioringreadframes(const audioring& ring);
uint64_t audioringunderruns(const audioring& ring);
uint64_t audioringsilentframes(const audioring& ring);
