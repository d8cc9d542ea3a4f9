#include "record/jobplan.h"

#include <algorithm>
#include <thread>

int32_t recordjobs(int32_t asked) {
  const int32_t n = asked > 0 ? asked : int32_t(std::thread::hardware_concurrency());
  return std::clamp(n, 1, maxrecordjobs);
}

int32_t splitspans(int64_t first, int64_t last, int32_t jobs, int64_t* bounds) {
  if (last <= first || jobs <= 0) return 0;
  const int64_t n = last - first;
  const int32_t spans = int32_t(std::min<int64_t>(jobs, n));
  for (int32_t k = 0; k <= spans; k++) bounds[k] = first + n * k / spans;
  return spans;
}

int32_t queuespans(int64_t first, int64_t last, int32_t jobs, int64_t minframes, int64_t* bounds) {
  if (last <= first || jobs <= 0) return 0;
  const int64_t n = last - first;
  // As many waves as keep the last wave's spans at least minframes long: each wave holds half
  // of what is left, the last one all of it.
  int32_t waves = 1;
  while (waves < maxqueuewaves && n / (int64_t(jobs) << waves) >= std::max<int64_t>(minframes, 1)) waves++;
  int32_t spans = 0;
  int64_t from = first;
  for (int32_t w = 1; w <= waves; w++) {
    const int64_t to = w == waves ? last : last - (last - from) / 2;
    spans += splitspans(from, to, jobs, bounds + spans);
    from = to;
  }
  return spans;
}
