// sort: Hoare-partition quicksort of faceorder by facedepth, descending, with an explicit stack.
//
// The keys are gathered next to their face numbers first, so that the partition loops compare
// neighbouring memory instead of reading facedepth through faceorder; the comparisons and
// exchanges are exactly those of the quicksort on faceorder, so the permutation is the same.
#include "engine/sort.h"

#include <cstdint>
#include <cstdlib>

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
  if (lo < 0 || hi >= numfaces || lo >= hi || !sortentries) {
    return;  // outside the list, or nothing to order
  }
  sortentry3d* entry = sortentries;
  for (int k = lo; k <= hi; k++) entry[k] = {facedepth[faceorder[k]], faceorder[k]};
  const int first = lo, last = hi;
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
      const int32_t pivot = entry[lo + (hi - lo) / 2].key;
      int i = lo;
      int j = hi;
      while (i <= j) {
        while (entry[i].key > pivot) i += 1;
        while (entry[j].key < pivot) j -= 1;
        if (i <= j) {
          const sortentry3d swap = entry[i];
          entry[i] = entry[j];
          entry[j] = swap;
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
  for (int k = first; k <= last; k++) faceorder[k] = entry[k].face;
}
