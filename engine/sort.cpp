// sort: Hoare-partition quicksort of faceorder by facedepth, descending, with an explicit stack.
//
// The keys are gathered next to their face numbers first, so that the partition loops compare
// neighbouring memory instead of reading facedepth through faceorder; the comparisons and
// exchanges are exactly those of the quicksort on faceorder, so the permutation is the same.
// Parts of up to four faces take their order from a table made by the procedure itself, and the
// scans compare four keys at a time; the long stretches of a partition are exchanged block by
// block from masks of the scans' stops. Where the processor has AVX-512, partitions run sixteen
// keys at a time instead and parts of five to sixteen faces are set aside and ordered in
// registers, four at a time (engine/sortwide.cpp). All of it only spares the processor's wrong
// guesses at branches. On several threads a long list is shared out among the workers.
#include "engine/sort.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/sortwide.h"
#include "engine/store.h"
#include "host/workers.h"

void sortlist3d() {
  if (numfaces > 0) {
    quicksort3d(0, numfaces - 1);
  }
}

namespace {

// A part of two to four faces is put in order by a table instead of partitions. The quicksort
// only compares keys with each other, so what it does to a few faces depends on nothing but how
// their keys compare: the table, made at compile time by running the procedure itself on every
// pattern of keys, gives the same order at once, without the branches of the small partitions.
constexpr int32_t smallpart = 4;

// The procedure as designed, recursion and all, on order[lo .. hi] with keys[order[k]].
constexpr void designquicksort(const int32_t* keys, int32_t* order, int lo, int hi) {
  const int32_t pivot = keys[order[(lo + hi) / 2]];
  int i = lo, j = hi;
  while (i <= j) {
    while (keys[order[i]] > pivot) i++;
    while (keys[order[j]] < pivot) j--;
    if (i <= j) {
      const int32_t swap = order[i];
      order[i] = order[j];
      order[j] = swap;
      i++;
      j--;
    }
  }
  if (lo < j) designquicksort(keys, order, lo, j);
  if (i < hi) designquicksort(keys, order, i, hi);
}

// How key a compares with key b: 0 below, 1 equal, 2 above.
constexpr uint32_t compared(int32_t a, int32_t b) {
  return static_cast<uint32_t>(a > b) + static_cast<uint32_t>(a >= b);
}

// The pattern of n keys: how every pair compares, in base 3.
constexpr uint32_t keypattern(const int32_t* key, int n) {
  uint32_t code = 0, weight = 1;
  for (int a = 0; a < n; a++) {
    for (int b = a + 1; b < n; b++) {
      code += compared(key[a], key[b]) * weight;
      weight *= 3;
    }
  }
  return code;
}

// For n faces (2 .. 4) and each pattern: where each place takes its entry from, two bits a place.
struct smallorders3d {
  uint8_t from[smallpart + 1][729];
};

constexpr smallorders3d makesmallorders() {
  smallorders3d table{};
  for (int n = 2; n <= smallpart; n++) {
    int combinations = 1;
    for (int k = 0; k < n; k++) combinations *= n;
    for (int c = 0; c < combinations; c++) {
      int32_t keys[smallpart] = {}, order[smallpart] = {};
      for (int k = 0, rest = c; k < n; k++, rest /= n) {
        keys[k] = rest % n;
        order[k] = k;
      }
      designquicksort(keys, order, 0, n - 1);
      uint8_t from = 0;
      for (int k = 0; k < n; k++) from = static_cast<uint8_t>(from | (order[k] << (2 * k)));
      table.from[n][keypattern(keys, n)] = from;
    }
  }
  return table;
}

constexpr smallorders3d smallorders = makesmallorders();

// n is a constant in each copy, so that its loops unroll whole: one branch picks the copy instead
// of a loop end per step that the processor cannot foresee.
template <int n>
inline void ordersmallpart(sortentry3d* entry, int lo) {
  int32_t keys[n];
  sortentry3d held[n];
  for (int k = 0; k < n; k++) {
    held[k] = entry[lo + k];
    keys[k] = held[k].key;
  }
  const uint8_t from = smallorders.from[n][keypattern(keys, n)];
  for (int k = 0; k < n; k++) entry[lo + k] = held[(from >> (2 * k)) & 3];
}

__attribute__((always_inline)) inline void ordersmallpart(sortentry3d* entry, int lo, int n) {
  switch (n) {
    case 2: ordersmallpart<2>(entry, lo); break;
    case 3: ordersmallpart<3>(entry, lo); break;
    default: ordersmallpart<4>(entry, lo); break;
  }
}

// The scans of the partition: the first place from i on whose key is not above the pivot, and
// the last from j down whose key is not below it. Four keys at a time where the processor has
// SSE2: the scans are short, so one comparison of four mostly finds the stop without a loop
// whose end the processor would guess wrong. The partition never scans past its own range, and
// the entries read beyond it (inside the padding at the list's ends) only follow the stop.
#if defined(__SSE2__)
inline __m128i fourkeys(const sortentry3d* from) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2));
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}

inline int scanabove(const sortentry3d* entry, int i, int32_t pivot) {
  const __m128i p = _mm_set1_epi32(pivot);
  for (;;) {
    const int above = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(fourkeys(entry + i), p)));
    if (above != 0xF) return i + __builtin_ctz(static_cast<unsigned>(~above));
    i += 4;
  }
}

inline int scanbelow(const sortentry3d* entry, int j, int32_t pivot) {
  const __m128i p = _mm_set1_epi32(pivot);
  for (;;) {
    const int below = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(fourkeys(entry + j - 3), p)));
    if (below != 0xF) return j - 3 + (31 - __builtin_clz(static_cast<unsigned>(~below & 0xF)));
    j -= 4;
  }
}

// The block phase of a partition. The partition's exchanges pair the k-th place from the left
// whose key is not above the pivot with the k-th place from the right whose key is not below it,
// for as long as the first lies left of the second; until the two scans meet, what they find
// depends only on the keys as they were. So two blocks of places, one at each end and apart, are
// compared with the pivot at once, their stops paired and exchanged as the scans would, without
// a branch per key; where the blocks would meet, the scans take over from the last exchange.
// Blocks of 64 places for long parts, of 16 for shorter ones.

// Bit b of the block of block places from entry: its key is not above the pivot (the left
// scan's stops), or not below it (the right scan's).
template <int block>
inline uint64_t stopsnotabove(const sortentry3d* entry, __m128i p) {
  uint64_t mask = 0;
  for (int g = 0; g < block / 4; g++)
    mask |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(fourkeys(entry + 4 * g), p))) ^ 0xF)
            << (4 * g);
  return mask;
}
template <int block>
inline uint64_t stopsnotbelow(const sortentry3d* entry, __m128i p) {
  uint64_t mask = 0;
  for (int g = 0; g < block / 4; g++)
    mask |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(fourkeys(entry + 4 * g), p))) ^ 0xF)
            << (4 * g);
  return mask;
}

// Runs the exchanges of entry[i .. j] that the blocks can tell. Returns whether the partition's
// scans go on (they have not crossed), and leaves i, j where they may start: past the places the
// blocks found neither stopped at nor exchanged, which the scans would pass over.
template <int block>
__attribute__((always_inline)) inline bool blockexchanges(sortentry3d* entry, int& i, int& j, int32_t pivot) {
  if (j - i + 1 < 2 * block) return true;
  const __m128i p = _mm_set1_epi32(pivot);
  int left = i, right = j - block + 1;  // the blocks' first places
  uint64_t leftstops = stopsnotabove<block>(entry + left, p), rightstops = stopsnotbelow<block>(entry + right, p);
  int lastleft = -1, lastright = -1;
  for (;;) {
    while (leftstops != 0 && rightstops != 0) {
      const int a = left + __builtin_ctzll(leftstops);
      const int top = 63 - __builtin_clzll(rightstops);
      const int b = right + top;
      const sortentry3d swap = entry[a];
      entry[a] = entry[b];
      entry[b] = swap;
      lastleft = a;
      lastright = b;
      leftstops &= leftstops - 1;
      rightstops ^= uint64_t{1} << top;
    }
    if (leftstops == 0) {
      if (left + 2 * block > right) break;
      left += block;
      leftstops = stopsnotabove<block>(entry + left, p);
    }
    if (rightstops == 0) {
      if (right - block < left + block) break;
      right -= block;
      rightstops = stopsnotbelow<block>(entry + right, p);
    }
  }
  // After an exchange the scans stand next to it, and stop there if they have crossed.
  if (lastleft >= 0 && lastleft + 1 > lastright - 1) {
    i = lastleft + 1;
    j = lastright - 1;
    return false;
  }
  i = leftstops != 0 ? left + __builtin_ctzll(leftstops) : left + block;
  j = rightstops != 0 ? right + 63 - __builtin_clzll(rightstops) : right - 1;
  return true;
}
#else
template <int block>
inline bool blockexchanges(sortentry3d*, int&, int&, int32_t) {
  return true;
}

inline int scanabove(const sortentry3d* entry, int i, int32_t pivot) {
  while (entry[i].key > pivot) i += 1;
  return i;
}

inline int scanbelow(const sortentry3d* entry, int j, int32_t pivot) {
  while (entry[j].key < pivot) j -= 1;
  return j;
}
#endif

}  // namespace

bool sortusewide = processorhaswide3d();

namespace {

struct range3d {
  int32_t lo, hi;
};

// One partition of entry[lo .. hi] (more than four faces) by whichever path fits its length;
// sets i and j where the scans leave them. It and the plain helpers are inlined by force: with
// two callers GCC would call them, at a cost of some 5 % to the plain path.
__attribute__((always_inline)) inline void partitionrange(sortentry3d* entry, int lo, int hi, bool wide, int& i, int& j) {
  const int32_t pivot = entry[lo + (hi - lo) / 2].key;
  i = lo;
  j = hi;
  bool scanning = true;
  if (wide && hi - lo < 2 * widepart) {
    partitionshort3d(entry, lo, hi, pivot, i, j);
    scanning = false;
  } else if (wide && hi - lo < 4 * widepart) {
    partitionfour3d(entry, lo, hi, pivot, i, j);
    scanning = false;
  } else if (wide && hi - lo < widelength) {
    partitionwide3d(entry, lo, hi, pivot, i, j);
    scanning = false;
  } else {
    scanning = hi - lo + 1 >= 256 ? blockexchanges<64>(entry, i, j, pivot) : blockexchanges<16>(entry, i, j, pivot);
  }
  while (scanning) {
    i = scanabove(entry, i, pivot);
    j = scanbelow(entry, j, pivot);
    scanning = i <= j;
    if (scanning) {
      const sortentry3d swap = entry[i];
      entry[i] = entry[j];
      entry[j] = swap;
      i += 1;
      j -= 1;
      scanning = i <= j;
    }
  }
}

// The two parts left by a partition are disjoint, so the order in which they are sorted does not
// change the result: the smaller one is sorted first and the larger one waits on the stack, which
// keeps the stack below log2(numfaces) + 1 entries whatever the keys.
void sortrange(sortentry3d* entry, int lo, int hi) {
  range3d stack[64];
  int depth = 0;
  const bool wide = sortusewide;
  smallrange3d waiting[256];  // parts for orderwideparts3d, ordered whenever the list is full
  int numwaiting = 0;
  stack[depth++] = {lo, hi};
  while (depth > 0) {
    const range3d r = stack[--depth];
    lo = r.lo;
    hi = r.hi;
    while (lo < hi) {
      if (hi - lo < smallpart) {
        ordersmallpart(entry, lo, hi - lo + 1);
        break;
      }
      if (wide && hi - lo < widepart) {
        waiting[numwaiting++] = {lo, hi - lo + 1};
        if (numwaiting == 256) {
          orderwideparts3d(entry, waiting, numwaiting, smallorders.from[3]);
          numwaiting = 0;
        }
        break;
      }
      int i, j;
      partitionrange(entry, lo, hi, wide, i, j);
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
  if (numwaiting > 0) orderwideparts3d(entry, waiting, numwaiting, smallorders.from[3]);
}

// On several threads a long list is split by rounds of partitions, each round's on the workers,
// into four parts (two on two threads), which the workers then sort one each. Shorter lists
// stay on the calling thread: waking the workers would cost more than it spares.
constexpr int32_t parallelfaces = 4096;
constexpr int32_t maxsortparts = 4;
constexpr int32_t minsplitfaces = 256;  // a shorter part is not split further

void sortparallel(sortentry3d* entry, int lo, int hi, int threads) {
  range3d parts[2][maxsortparts];
  int count = 1, round = 0;
  parts[0][0] = {lo, hi};
  const int wanted = std::min(maxsortparts, 2 * threads);
  const bool wide = sortusewide;
  while (count < wanted) {
    const range3d* from = parts[round & 1];
    range3d* to = parts[(round + 1) & 1];
    auto split = [&](int32_t k) {
      const range3d r = from[k];
      int i = r.hi + 1, j = r.hi;  // a short part is kept whole
      if (r.hi - r.lo + 1 >= minsplitfaces) partitionrange(entry, r.lo, r.hi, wide, i, j);
      to[2 * k] = {r.lo, j};
      to[2 * k + 1] = {i, r.hi};
    };
    if (count == 1) {
      split(0);
    } else {
      runworkers(count, split);
    }
    count *= 2;
    round++;
  }
  const range3d* last = parts[round & 1];
  runworkers(count, [&](int32_t k) {
    if (last[k].lo < last[k].hi) sortrange(entry, last[k].lo, last[k].hi);
  });
}

}  // namespace

void quicksort3d(int lo, int hi) {
  if (lo < 0 || hi >= numfaces || lo >= hi || !sortentries) {
    return;  // outside the list, or nothing to order
  }
  sortentry3d* entry = sortentries;
  if (sortusewide) {
    gatherwide3d(entry, lo, hi);
  } else {
    for (int k = lo; k <= hi; k++) entry[k] = {facedepth[faceorder[k]], faceorder[k]};
  }
  const int threads = workerthreads();
  if (threads > 1 && hi - lo + 1 >= parallelfaces && !insideworkers()) {
    sortparallel(entry, lo, hi, threads);
  } else {
    sortrange(entry, lo, hi);
  }
  if (sortusewide) {
    scatterwide3d(entry, lo, hi);
  } else {
    for (int k = lo; k <= hi; k++) faceorder[k] = entry[k].face;
  }
}
