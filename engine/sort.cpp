// sort: Hoare-partition quicksort of faceorder by facedepth, descending, with an explicit stack.
#include "engine/sort.h"

#include <cstdint>

#include "engine/store.h"

void sortlist3d() {
  if (numfaces > 0) {
    quicksort3d(0, numfaces - 1);
  }
}

// The two parts left by a partition are disjoint, so the order in which they are sorted does not
// change the result: the smaller one is sorted first and the larger one waits on the stack, which
// keeps the stack below log2(numfaces) + 1 entries whatever the keys.
void quicksort3d(int lo, int hi) {
  if (lo < 0 || hi >= numfaces) {
    return;  // outside the list
  }
  const int32_t* key = facedepth;
  int32_t* order = faceorder;
  struct range3d {
    int lo, hi;
  };
  range3d stack[64];
  int depth = 0;
  stack[depth++] = {lo, hi};
  while (depth > 0) {
    const range3d r = stack[--depth];
    lo = r.lo;
    hi = r.hi;
    while (lo < hi) {
      const int32_t pivot = key[order[lo + (hi - lo) / 2]];
      int i = lo;
      int j = hi;
      while (i <= j) {
        while (key[order[i]] > pivot) i += 1;
        while (key[order[j]] < pivot) j -= 1;
        if (i <= j) {
          const int32_t swap = order[i];
          order[i] = order[j];
          order[j] = swap;
          i += 1;
          j -= 1;
        }
      }
      // Left part [lo, j], right part [i, hi]; an empty or one-face part needs nothing.
      if (j - lo < hi - i) {
        if (i < hi) stack[depth++] = {i, hi};
        hi = j;
      } else {
        if (lo < j) stack[depth++] = {lo, j};
        lo = i;
      }
    }
  }
}
