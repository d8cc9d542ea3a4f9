// frameclock: the frame clock cell and its tick.
#include "music/frameclock.h"

std::atomic<float> framecount{0.0f};

void frametick() {
  float seen = framecount.load(std::memory_order_relaxed);
  while (!framecount.compare_exchange_weak(seen, seen + 1.0f, std::memory_order_relaxed)) {
  }
}
