// sortwide: the depth sort sixteen keys at a time, for engine/sort.cpp (see engine/sortwide.h).
#include "engine/sortwide.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(__x86_64__)
bool processorhaswide3d() {
  __builtin_cpu_init();  // this runs during static initialisation, before main
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
         __builtin_cpu_supports("avx512vpopcntdq");
}

// Everything below is built for the wide processors (clang: every function and lambda).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512cd,avx512vpopcntdq,bmi,bmi2,lzcnt,popcnt"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512cd,avx512vpopcntdq,bmi,bmi2,lzcnt,popcnt")
// GCC 12 reads its own _mm512_undefined_epi32 as an uninitialised value in these intrinsics.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

struct wideconsts3d {
  __m512i lane, one, two, three, nine, last, upto, from, evens, pairs, eight, triple0, triple1;
};

// Where a partition's scans stop, from its exchanges (bit k: place k of the part): the last one
// exchanged the left place a with the right place b, and the scans run on from there to the next
// stops, leftbits and rightbits, or cross at a when the last exchange was of one place. In a word
// of 32 bits for a part of one register, of 64 for four.
template <typename word>
inline void scansend(word lefts, word rights, word leftbits, word rightbits, int& i, int& j) {
  constexpr int top = 8 * sizeof(word) - 1;
  const word one = 1;
  const int a = top - std::countl_zero(lefts), b = std::countr_zero(rights);
  i = std::countr_zero(static_cast<word>(((leftbits | (one << b)) & ~((word{2} << a) - 1)) | (one << top)));
  j = top - std::countl_zero(static_cast<word>(((rightbits | (one << a)) & ((one << b) - 1)) | one));
  const int same = -static_cast<int>(a == b);  // all ones when the last exchange was of one place
  i = (i & ~same) | ((a + 1) & same);
  j = (j & ~same) | ((a - 1) & same);
}

struct wideslot3d {
  __m512i key, face;
  int32_t lo, hi, depth, part;  // the range of the partition to run, its stack, its part (-1: none)
  uint32_t pairs, triples;       // the first places of its parts of two and of three faces, ordered
                                 // when the part is stored
};

}  // namespace

// The partition of a part held in registers, lane k its place k. The exchanges of a partition pair
// the k-th place from the left whose key is not above the pivot (a left stop) with the k-th from the
// right whose key is not below it (a right stop), as long as the first is not right of the second.
// So a left stop of rank k (counted from the left) is exchanged when at least k right stops lie at
// or right of it, and a right stop of rank k (counted from the right) when at least k left stops
// lie at or left of it: each lane learns it from two counts of bits, without a scan. The m left
// stops exchanged, in order, take the m right stops in reverse order and the other way round.
// After the last exchange, of places a (left) and b (right), the scans stop at the first place
// after a that is a left stop or b, and at the last place before b that is a right stop or a;
// when a and b are one place (a key equal to the pivot), just past it on either side.
void orderwideparts3d(sortentry3d* entry, const smallrange3d* parts, int count, const uint8_t* threeorders) {
  wideconsts3d c;
  c.lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  c.one = _mm512_set1_epi32(1);
  c.last = _mm512_set1_epi32(15);
  c.two = _mm512_set1_epi32(2);
  c.three = _mm512_set1_epi32(3);
  c.nine = _mm512_set1_epi32(9);
  int32_t triples[32] = {};
  for (int k = 0; k < 27; k++) triples[k] = threeorders[k];
  c.triple0 = _mm512_loadu_si512(triples);
  c.triple1 = _mm512_loadu_si512(triples + 16);
  c.evens = _mm512_add_epi32(c.lane, c.lane);
  c.upto = _mm512_sub_epi32(_mm512_sllv_epi32(_mm512_set1_epi32(2), c.lane), c.one);  // lanes 0 .. k
  c.from = _mm512_andnot_si512(_mm512_sub_epi32(_mm512_sllv_epi32(c.one, c.lane), c.one),
                               _mm512_set1_epi32(0xFFFF));  // lanes k .. 15
  c.pairs = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  c.eight = _mm512_set1_epi32(8);
  int next = 0;
  auto load = [&](wideslot3d& s) __attribute__((always_inline)) {
    if (next >= count) {
      s.part = -1;
      return;
    }
    const smallrange3d p = parts[next];
    s.part = next++;
    const uint32_t valid = (uint32_t{1} << p.n) - 1;
    const __m512i a = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(valid), entry + p.lo);
    const __m512i b = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(valid >> 8), entry + p.lo + 8);
    s.key = _mm512_permutex2var_epi32(a, c.evens, b);
    s.face = _mm512_permutex2var_epi32(a, _mm512_add_epi32(c.evens, c.one), b);
    s.lo = 0;
    s.hi = p.n - 1;
    s.depth = 0;
    s.pairs = 0;
    s.triples = 0;
  };
  // A part of two is one partition around its first key, which exchanges the two unless the
  // second is below the first; a part of three takes its order from the table of small parts. All
  // of a slot's such parts at once, when it is stored.
  auto store = [&](wideslot3d& s) __attribute__((always_inline)) {
    const __m512i key1 = _mm512_permutexvar_epi32(_mm512_min_epi32(_mm512_add_epi32(c.lane, c.one), c.last), s.key);
    const __m512i key2 = _mm512_permutexvar_epi32(_mm512_min_epi32(_mm512_add_epi32(c.lane, c.two), c.last), s.key);
    const auto pairs = static_cast<__mmask16>(s.pairs), triples = static_cast<__mmask16>(s.triples);
    const __mmask16 swaps = _mm512_mask_cmpge_epi32_mask(pairs, key1, s.key);
    __m512i from = _mm512_mask_add_epi32(c.lane, swaps, c.lane, c.one);
    from = _mm512_mask_sub_epi32(from, static_cast<__mmask16>(static_cast<uint32_t>(swaps) << 1), from, c.one);
    // The pattern of the three keys from a triple's first place, as keypattern counts it.
    __m512i code = _mm512_setzero_si512();
    auto weigh = [&](__m512i a, __m512i b, __m512i weight) __attribute__((always_inline)) {
      code = _mm512_mask_add_epi32(code, _mm512_mask_cmpgt_epi32_mask(triples, a, b), code, weight);
      code = _mm512_mask_add_epi32(code, _mm512_mask_cmpge_epi32_mask(triples, a, b), code, weight);
    };
    weigh(s.key, key1, c.one);
    weigh(s.key, key2, c.three);
    weigh(key1, key2, c.nine);
    const __m512i order = _mm512_permutex2var_epi32(c.triple0, code, c.triple1);  // two bits a place
    const __m512i order1 = _mm512_permutexvar_epi32(_mm512_sub_epi32(c.lane, c.one), order);
    const __m512i order2 = _mm512_permutexvar_epi32(_mm512_sub_epi32(c.lane, c.two), order);
    const __m512i three = c.three;
    from = _mm512_mask_add_epi32(from, triples, c.lane, _mm512_and_si512(order, three));
    from = _mm512_mask_add_epi32(from, static_cast<__mmask16>(static_cast<uint32_t>(triples) << 1),
                                 _mm512_sub_epi32(c.lane, c.one), _mm512_and_si512(_mm512_srli_epi32(order1, 2), three));
    from = _mm512_mask_add_epi32(from, static_cast<__mmask16>(static_cast<uint32_t>(triples) << 2),
                                 _mm512_sub_epi32(c.lane, c.two), _mm512_and_si512(_mm512_srli_epi32(order2, 4), three));
    s.key = _mm512_permutexvar_epi32(from, s.key);
    s.face = _mm512_permutexvar_epi32(from, s.face);
    const smallrange3d p = parts[s.part];
    const uint32_t valid = (uint32_t{1} << p.n) - 1;
    _mm512_mask_storeu_epi64(entry + p.lo, static_cast<__mmask8>(valid),
                             _mm512_permutex2var_epi32(s.key, c.pairs, s.face));
    _mm512_mask_storeu_epi64(entry + p.lo + 8, static_cast<__mmask8>(valid >> 8),
                             _mm512_permutex2var_epi32(s.key, _mm512_add_epi32(c.pairs, c.eight), s.face));
  };
  // One partition of the slot's part; then the next range of its stack, or the next part. False
  // when the slot has nothing left.
  auto step = [&](wideslot3d& s, uint32_t* stack) __attribute__((always_inline)) {
    if (s.part < 0) return false;
    const int lo = s.lo, hi = s.hi;
    const auto range = static_cast<__mmask16>(((uint32_t{2} << hi) - 1) & ~((uint32_t{1} << lo) - 1));
    const __m512i pivot = _mm512_permutexvar_epi32(_mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(lo + hi) >> 1)), s.key);
    const __mmask16 leftstops = _mm512_mask_cmple_epi32_mask(range, s.key, pivot);
    const __mmask16 rightstops = _mm512_mask_cmpge_epi32_mask(range, s.key, pivot);
    const __m512i leftrank = _mm512_popcnt_epi32(_mm512_and_si512(_mm512_broadcastmw_epi32(leftstops), c.upto));
    const __m512i rightrank = _mm512_popcnt_epi32(_mm512_and_si512(_mm512_broadcastmw_epi32(rightstops), c.from));
    const __mmask16 leftswaps = _mm512_mask_cmpge_epi32_mask(leftstops, rightrank, leftrank);
    const __mmask16 rightswaps = _mm512_mask_cmpge_epi32_mask(rightstops, leftrank, rightrank);
    const __m512i leftplaces = _mm512_maskz_compress_epi32(leftswaps, c.lane);
    const __m512i rightplaces = _mm512_maskz_compress_epi32(rightswaps, c.lane);  // from the right: m .. 1
    const uint32_t lefts = leftswaps, rights = rightswaps, leftbits = leftstops, rightbits = rightstops;
    const __m512i m = _mm512_set1_epi32(__builtin_popcount(lefts));
    __m512i from = _mm512_mask_permutexvar_epi32(c.lane, leftswaps, _mm512_sub_epi32(m, leftrank), rightplaces);
    from = _mm512_mask_permutexvar_epi32(from, rightswaps, _mm512_sub_epi32(rightrank, c.one), leftplaces);
    s.key = _mm512_permutexvar_epi32(from, s.key);
    s.face = _mm512_permutexvar_epi32(from, s.face);
    int i, j;
    scansend<uint32_t>(lefts, rights, leftbits, rightbits, i, j);
    // On with the left part when it holds three places or more, else the right one, else the top
    // of the stack; the right part waits on the stack when both go on, a part of two among the
    // pairs. No branch but the one at the part's end.
    const bool leftgoes = j - lo >= 3, rightgoes = hi - i >= 3;
    s.pairs |= (static_cast<uint32_t>(hi - i == 1) << (i & 15)) | (static_cast<uint32_t>(j - lo == 1) << lo);
    s.triples |= (static_cast<uint32_t>(hi - i == 2) << (i & 15)) | (static_cast<uint32_t>(j - lo == 2) << lo);
    const int depth = s.depth;  // its ranges are stack[1 .. depth]
    const uint32_t top = stack[depth];
    const uint32_t leftrange = static_cast<uint32_t>(lo | (j << 8)), rightrange = static_cast<uint32_t>(i | (hi << 8));
    stack[depth + 1] = rightrange;
    const uint32_t nextrange = leftgoes ? leftrange : rightgoes ? rightrange : top;
    if (!leftgoes && !rightgoes && depth == 0) {
      store(s);
      load(s);
      return s.part >= 0;
    }
    s.depth = depth + static_cast<int>(leftgoes && rightgoes) - static_cast<int>(!leftgoes && !rightgoes);
    s.lo = static_cast<int32_t>(nextrange & 0xFF);
    s.hi = static_cast<int32_t>(nextrange >> 8);
    return true;
  };
  // Four parts at once: a partition waits on the one before it, so four independent ones keep the
  // processor busy.
  uint32_t stacks[4][widepart + 1] = {};  // entry 0 of each is never a range
  wideslot3d s0, s1, s2, s3;
  load(s0);
  load(s1);
  load(s2);
  load(s3);
  for (;;) {
    const bool going0 = step(s0, stacks[0]), going1 = step(s1, stacks[1]);
    const bool going2 = step(s2, stacks[2]), going3 = step(s3, stacks[3]);
    if (!(going0 | going1 | going2 | going3)) break;
  }
}



namespace {

// Sixteen entries of the list of 16 * count places from these registers, lane k taking entry
// index[k] (its low bits; count 1, 2, 4 or 8).
template <int count>
__attribute__((always_inline)) inline __m512i pick(const __m512i* from, __m512i index) {
  if constexpr (count == 1) {
    return _mm512_permutexvar_epi32(index, from[0]);
  } else if constexpr (count == 2) {
    return _mm512_permutex2var_epi32(from[0], index, from[1]);
  } else {
    const __m512i low = pick<count / 2>(from, index), high = pick<count / 2>(from + count / 2, index);
    return _mm512_mask_mov_epi32(low, _mm512_test_epi32_mask(index, _mm512_set1_epi32(8 * count)), high);
  }
}

// The partition of a part of up to 16 * count places held in count registers of keys and count
// of faces, run as in orderwideparts3d: the lists of places exchanged (at most half the places)
// are put together from each register's share at its offset, and each lane takes its new entry
// from the place its exchange names. Sets i and j where the partition's scans leave them.
template <int count>
__attribute__((always_inline)) inline void partitionregisters(sortentry3d* entry, int lo, int hi, int32_t pivot,
                                                              int& iout, int& jout) {
  constexpr int lists = count / 2;
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i evens = _mm512_add_epi32(lane, lane), odds = _mm512_add_epi32(evens, one);
  const __m512i below = _mm512_sub_epi32(_mm512_sllv_epi32(one, lane), one);  // lanes 0 .. k - 1
  const __m512i upto = _mm512_add_epi32(below, _mm512_sllv_epi32(one, lane));  // lanes 0 .. k
  const __m512i from = _mm512_andnot_si512(below, _mm512_set1_epi32(0xFFFF));  // lanes k .. 15
  const __m512i pairs = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const __m512i pairs8 = _mm512_add_epi32(pairs, _mm512_set1_epi32(8));
  const __m512i p = _mm512_set1_epi32(pivot);
  const int n = hi - lo + 1;
  sortentry3d* base = entry + lo;
  __m512i key[count], face[count], leftrank[count], rightrank[count];
  uint32_t valid[count], leftstops[count], rightstops[count], lefts[count], rights[count];
  const uint64_t inside = ~uint64_t{0} >> (64 - n);  // n is 17 .. 64
#pragma GCC unroll 8
  for (int r = 0; r < count; r++) {
    valid[r] = static_cast<uint32_t>(inside >> (16 * r)) & 0xFFFF;
    const __m512i a = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(valid[r]), base + 16 * r);
    const __m512i b = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(valid[r] >> 8), base + 16 * r + 8);
    key[r] = _mm512_permutex2var_epi32(a, evens, b);
    face[r] = _mm512_permutex2var_epi32(a, odds, b);
    leftstops[r] = _mm512_mask_cmple_epi32_mask(static_cast<__mmask16>(valid[r]), key[r], p);
    rightstops[r] = _mm512_mask_cmpge_epi32_mask(static_cast<__mmask16>(valid[r]), key[r], p);
  }
#pragma GCC unroll 8
  for (int r = 0, before = 0; r < count; r++) {
    leftrank[r] = _mm512_add_epi32(_mm512_set1_epi32(before),
                                   _mm512_popcnt_epi32(_mm512_and_si512(_mm512_broadcastmw_epi32(leftstops[r]), upto)));
    before += __builtin_popcount(leftstops[r]);
  }
#pragma GCC unroll 8
  for (int r = count - 1, after = 0; r >= 0; r--) {
    rightrank[r] = _mm512_add_epi32(_mm512_set1_epi32(after),
                                    _mm512_popcnt_epi32(_mm512_and_si512(_mm512_broadcastmw_epi32(rightstops[r]), from)));
    after += __builtin_popcount(rightstops[r]);
  }
  int m = 0;
#pragma GCC unroll 8
  for (int r = 0; r < count; r++) {
    lefts[r] = _mm512_mask_cmpge_epi32_mask(static_cast<__mmask16>(leftstops[r]), rightrank[r], leftrank[r]);
    rights[r] = _mm512_mask_cmpge_epi32_mask(static_cast<__mmask16>(rightstops[r]), leftrank[r], rightrank[r]);
    m += __builtin_popcount(lefts[r]);
  }
  // The places exchanged in order, each register's share shifted to where the ones before end.
  auto places = [&](const uint32_t* swaps, __m512i* list) __attribute__((always_inline)) {
#pragma GCC unroll 8
    for (int d = 0; d < lists; d++) list[d] = _mm512_setzero_si512();
#pragma GCC unroll 8
    for (int r = 0, offset = 0; r < count; r++) {
      const __m512i share = _mm512_maskz_compress_epi32(static_cast<__mmask16>(swaps[r]), _mm512_add_epi32(lane, _mm512_set1_epi32(16 * r)));
      const int taken = __builtin_popcount(swaps[r]);
#pragma GCC unroll 8
      for (int d = 0; d < lists; d++) {
        const __m512i index = _mm512_add_epi32(lane, _mm512_set1_epi32(16 * d - offset));
        const __mmask16 taking = _mm512_cmplt_epu32_mask(index, _mm512_set1_epi32(taken));
        list[d] = _mm512_mask_permutexvar_epi32(list[d], taking, index, share);
      }
      offset += taken;
    }
  };
  __m512i leftlist[lists], rightlist[lists];
  places(lefts, leftlist);
  places(rights, rightlist);
  const __m512i mm = _mm512_set1_epi32(m);
  __m512i newkey[count], newface[count];
#pragma GCC unroll 8
  for (int r = 0; r < count; r++) {
    const __m512i fromright = pick<lists>(rightlist, _mm512_sub_epi32(mm, leftrank[r]));
    const __m512i fromleft = pick<lists>(leftlist, _mm512_sub_epi32(rightrank[r], one));
    __m512i source = _mm512_add_epi32(lane, _mm512_set1_epi32(16 * r));
    source = _mm512_mask_mov_epi32(_mm512_mask_mov_epi32(source, static_cast<__mmask16>(lefts[r]), fromright),
                                   static_cast<__mmask16>(rights[r]), fromleft);
    newkey[r] = pick<count>(key, source);
    newface[r] = pick<count>(face, source);
  }
#pragma GCC unroll 8
  for (int r = 0; r < count; r++) {
    _mm512_mask_storeu_epi64(base + 16 * r, static_cast<__mmask8>(valid[r]), _mm512_permutex2var_epi32(newkey[r], pairs, newface[r]));
    _mm512_mask_storeu_epi64(base + 16 * r + 8, static_cast<__mmask8>(valid[r] >> 8),
                             _mm512_permutex2var_epi32(newkey[r], pairs8, newface[r]));
  }
  // The last exchange, of a (left) and b (right); the scans stop where the plain partition's do,
  // without a branch (how long the parts are is not foreseeable).
  static_assert(count <= 4, "the places of a part fit one word");
  uint64_t swapsleft = 0, swapsright = 0, leftbits = 0, rightbits = 0;
#pragma GCC unroll 8
  for (int r = 0; r < count; r++) {
    swapsleft |= static_cast<uint64_t>(lefts[r]) << (16 * r);
    swapsright |= static_cast<uint64_t>(rights[r]) << (16 * r);
    leftbits |= static_cast<uint64_t>(leftstops[r]) << (16 * r);
    rightbits |= static_cast<uint64_t>(rightstops[r]) << (16 * r);
  }
  int i, j;
  scansend<uint64_t>(swapsleft, swapsright, leftbits, rightbits, i, j);
  iout = lo + i;
  jout = lo + j;
}

}  // namespace

// Parts of 17 .. 32 faces in two registers, of 17 .. 64 in four.
void partitionshort3d(sortentry3d* entry, int lo, int hi, int32_t pivot, int& i, int& j) {
  partitionregisters<2>(entry, lo, hi, pivot, i, j);
}

void partitionfour3d(sortentry3d* entry, int lo, int hi, int32_t pivot, int& i, int& j) {
  partitionregisters<4>(entry, lo, hi, pivot, i, j);
}

// A whole partition of up to widelength places, in passes without a branch per key: the stops of
// every block of sixteen, then where the exchanges end (below), then the right stops exchanged are
// copied out in order, the left ones are copied out and take the right ones' places in reverse
// order, and the right ones take the left ones' in reverse order. Sets i and j where the
// partition's scans leave them.
//
// With L(x) the left stops at or before place x and R(x) the right stops at or after it, the
// number of exchanges m is the largest min(L(x), R(x)): the k-th left stop is exchanged when it
// lies at or before the k-th right stop from the right. L(x) - R(x) does not fall with x, so the
// largest is found at the last place x0 where it is not above 0, as L(x0) or R(x0 + 1); the block
// of x0 is the last whose stops before it do not outnumber the right stops in all, found by
// halving. The left stops exchanged are the first m, ending at a, the right ones the last m,
// starting at b.
void partitionwide3d(sortentry3d* entry, int lo, int hi, int32_t pivot, int& iout, int& jout) {
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i evens = _mm512_add_epi32(lane, lane);
  const __m512i below = _mm512_sub_epi32(_mm512_sllv_epi32(one, lane), one);  // lanes 0 .. k - 1
  const __m512i upto = _mm512_add_epi32(below, _mm512_sllv_epi32(one, lane));  // lanes 0 .. k
  const __m512i reverse = _mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i p = _mm512_set1_epi32(pivot);
  constexpr int maxblocks = widelength / 16, pad = 8;
  uint16_t leftstops[maxblocks], rightstops[maxblocks];
  int32_t leftbefore[maxblocks], rightbefore[maxblocks];  // the stops in the blocks before
  sortentry3d fromleft[pad + widelength / 2 + 1 + 8], fromright[pad + widelength / 2 + 1 + 8];
  const int n = hi - lo + 1, blocks = (n + 15) / 16;
  sortentry3d* base = entry + lo;
  auto validlanes = [&](int c) __attribute__((always_inline)) {
    const int rest = n - 16 * c;
    return rest >= 16 ? 0xFFFFu : (1u << rest) - 1;
  };
  int numleft = 0, numright = 0;
  for (int c = 0; c < blocks; c++) {
    const uint32_t valid = validlanes(c);
    const __m512i a = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(valid), base + 16 * c);
    const __m512i b = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(valid >> 8), base + 16 * c + 8);
    const __m512i key = _mm512_permutex2var_epi32(a, evens, b);
    const __mmask16 l = _mm512_mask_cmple_epi32_mask(static_cast<__mmask16>(valid), key, p);
    const __mmask16 r = _mm512_mask_cmpge_epi32_mask(static_cast<__mmask16>(valid), key, p);
    leftstops[c] = l;
    rightstops[c] = r;
    leftbefore[c] = numleft;
    rightbefore[c] = numright;
    numleft += __builtin_popcount(static_cast<uint32_t>(l));
    numright += __builtin_popcount(static_cast<uint32_t>(r));
  }
  int meet = 0;  // the block of x0
  for (int step = maxblocks / 2; step > 0; step >>= 1) {
    const int next = meet + step;
    meet = next < blocks && leftbefore[next] + rightbefore[next] <= numright ? next : meet;
  }
  const uint32_t l = leftstops[meet], r = rightstops[meet];
  const __m512i leftrank = _mm512_add_epi32(_mm512_set1_epi32(leftbefore[meet]),
                                            _mm512_popcnt_epi32(_mm512_and_si512(_mm512_broadcastmw_epi32(l), upto)));
  const __m512i rightrank = _mm512_sub_epi32(_mm512_set1_epi32(numright - rightbefore[meet]),
                                             _mm512_popcnt_epi32(_mm512_and_si512(_mm512_broadcastmw_epi32(r), below)));
  const uint32_t upthere = _mm512_cmple_epi32_mask(leftrank, rightrank);  // lanes up to x0
  const int x0 = 16 * meet - 1 + __builtin_popcount(upthere);
  const int leftupto = leftbefore[meet] + __builtin_popcount(l & upthere);               // L(x0)
  const int rightafter = numright - rightbefore[meet] - __builtin_popcount(r & upthere);  // R(x0 + 1)
  const int m = std::max(leftupto, rightafter);
  // The last exchange, of a (left) and b (right), places counted from lo.
  int a = x0 + 1, b = x0;
  if (leftupto >= rightafter) {  // the last left stop up to x0
    int at = meet;
    uint32_t bits = l & upthere;
    while (bits == 0) bits = leftstops[--at];
    a = 16 * at + 31 - __builtin_clz(bits);
  }
  if (rightafter >= leftupto) {  // the first right stop after x0
    int at = meet;
    uint32_t bits = r & ~upthere & 0xFFFF;
    while (bits == 0) bits = rightstops[++at];
    b = 16 * at + __builtin_ctz(bits);
  }
  const int lastleft = a >> 4, firstright = b >> 4;
  const uint32_t lastleftswaps = leftstops[lastleft] & ((uint32_t{2} << (a & 15)) - 1);
  const uint32_t firstrightswaps = rightstops[firstright] & ~((uint32_t{1} << (b & 15)) - 1) & 0xFFFF;
  auto leftswaps = [&](int k) __attribute__((always_inline)) {
    return k == lastleft ? lastleftswaps : static_cast<uint32_t>(leftstops[k]);
  };
  auto rightswaps = [&](int k) __attribute__((always_inline)) {
    return k == firstright ? firstrightswaps : static_cast<uint32_t>(rightstops[k]);
  };
  std::memset(fromleft, 0, sizeof(sortentry3d) * pad);
  std::memset(fromright, 0, sizeof(sortentry3d) * pad);
  for (int c = firstright, t = pad; c < blocks; c++) {
    for (int h = 0; h < 2; h++) {
      const auto swaps = static_cast<__mmask8>(rightswaps(c) >> (8 * h));
      const __m512i v = _mm512_maskz_loadu_epi64(swaps, base + 16 * c + 8 * h);
      _mm512_storeu_si512(fromright + t, _mm512_maskz_compress_epi64(swaps, v));
      t += __builtin_popcount(static_cast<uint32_t>(swaps));
    }
  }
  for (int c = 0, k = 0; c <= lastleft; c++) {
    for (int h = 0; h < 2; h++) {
      const auto swaps = static_cast<__mmask8>(leftswaps(c) >> (8 * h));
      sortentry3d* at = base + 16 * c + 8 * h;
      const __m512i v = _mm512_maskz_loadu_epi64(swaps, at);
      _mm512_storeu_si512(fromleft + pad + k, _mm512_maskz_compress_epi64(swaps, v));
      const __m512i taken = _mm512_permutexvar_epi64(reverse, _mm512_loadu_si512(fromright + pad + m - k - 8));
      _mm512_mask_storeu_epi64(at, swaps, _mm512_maskz_expand_epi64(swaps, taken));
      k += __builtin_popcount(static_cast<uint32_t>(swaps));
    }
  }
  for (int c = firstright, t = 0; c < blocks; c++) {
    for (int h = 0; h < 2; h++) {
      const auto swaps = static_cast<__mmask8>(rightswaps(c) >> (8 * h));
      sortentry3d* at = base + 16 * c + 8 * h;
      const __m512i taken = _mm512_permutexvar_epi64(reverse, _mm512_loadu_si512(fromleft + pad + m - t - 8));
      _mm512_mask_storeu_epi64(at, swaps, _mm512_maskz_expand_epi64(swaps, taken));
      t += __builtin_popcount(static_cast<uint32_t>(swaps));
    }
  }
  int i = a + 1, j = a - 1;
  if (a != b) {
    i = b;
    for (int c = (a + 1) / 16; 16 * c < b; c++) {
      const uint32_t after = leftstops[c] & ~((uint32_t{1} << std::max(0, a + 1 - 16 * c)) - 1) & 0xFFFF;
      if (after != 0) {
        i = std::min(b, 16 * c + __builtin_ctz(after));
        break;
      }
    }
    j = a;
    for (int c = (b - 1) / 16; 16 * c + 15 > a; c--) {
      const int end = b - 16 * c;  // places of the block before b
      const uint32_t before = rightstops[c] & (end >= 16 ? 0xFFFFu : (uint32_t{1} << end) - 1);
      if (before != 0) {
        j = std::max(a, 16 * c + 31 - __builtin_clz(before));
        break;
      }
    }
  }
  iout = lo + i;
  jout = lo + j;
}

// The list's entries, sixteen at a time: the keys of a stretch whose face numbers run on one by one
// (as addface3d writes them) are read straight, the others gathered.
void gatherwide3d(sortentry3d* entry, int lo, int hi) {
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i pairs = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const __m512i pairs8 = _mm512_add_epi32(pairs, _mm512_set1_epi32(8));
  for (int k = lo; k <= hi; k += 16) {
    const int rest = hi - k + 1;
    const auto valid = static_cast<__mmask16>(rest >= 16 ? 0xFFFFu : (1u << rest) - 1);
    const __m512i face = _mm512_maskz_loadu_epi32(valid, faceorder + k);
    const __mmask16 inorder = _mm512_mask_cmpeq_epi32_mask(valid, face, _mm512_add_epi32(lane, _mm512_set1_epi32(k)));
    const __m512i key = inorder == valid ? _mm512_maskz_loadu_epi32(valid, facedepth + k)
                                         : _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), valid, face, facedepth, 4);
    _mm512_mask_storeu_epi64(entry + k, static_cast<__mmask8>(valid), _mm512_permutex2var_epi32(key, pairs, face));
    _mm512_mask_storeu_epi64(entry + k + 8, static_cast<__mmask8>(valid >> 8), _mm512_permutex2var_epi32(key, pairs8, face));
  }
}

// faceorder from the sorted entries, sixteen at a time.
void scatterwide3d(const sortentry3d* entry, int lo, int hi) {
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i odds = _mm512_add_epi32(_mm512_add_epi32(lane, lane), _mm512_set1_epi32(1));
  for (int k = lo; k <= hi; k += 16) {
    const int rest = hi - k + 1;
    const uint32_t valid = rest >= 16 ? 0xFFFFu : (1u << rest) - 1;
    const __m512i a = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(valid), entry + k);
    const __m512i b = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(valid >> 8), entry + k + 8);
    _mm512_mask_storeu_epi32(faceorder + k, static_cast<__mmask16>(valid), _mm512_permutex2var_epi32(a, odds, b));
  }
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
#else
bool processorhaswide3d() { return false; }
void orderwideparts3d(sortentry3d*, const smallrange3d*, int, const uint8_t*) {}
void partitionwide3d(sortentry3d*, int, int, int32_t, int&, int&) {}
void partitionshort3d(sortentry3d*, int, int, int32_t, int&, int&) {}
void partitionfour3d(sortentry3d*, int, int, int32_t, int&, int&) {}
void gatherwide3d(sortentry3d*, int, int) {}
void scatterwide3d(const sortentry3d*, int, int) {}
#endif
