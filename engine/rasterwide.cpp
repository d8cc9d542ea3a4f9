// rasterwide: the perspective spans and the sprite rows eight pixels at a time (AVX2).
//
// Coordinates of eight pixels step together: pixel i of a chunk has u + i * du (mod 2^32), the
// value the plain loop reaches by adding du i times. A face's chunks are queued (rasterwide.h): a
// chunk's texel elements are worked out, and their lines asked for, a few chunks before its
// texels are loaded one by one and its pixels drawn. The light table is
// not looked up but computed, as maketables builds it:
//   row i < 128:  (i * j) >> 7
//   row i >= 128: min(255, ((255 - i) * j >> 7) + 2i - 254)
// which is min(255, (a * j >> 7) + b) with a = i ^ (i >= 128 ? 255 : 0), b = i >= 128 ? 2i - 254 : 0;
// a * j stays under 2^15, so it is one 16-bit multiply per channel.
#include "engine/rasterwide.h"

#include "engine/raster.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define NORDLYS_AVX2 __attribute__((target("avx2")))

namespace {

constexpr int chunkpixels = 16;  // the plain loop's chunk (1 << subdivshift)

bool processorhasavx2() {
  __builtin_cpu_init();  // this runs during static initialisation, before main
  return __builtin_cpu_supports("avx2");
}

// Lanes with a pixel: the first count of the eight (count >= 8: all).
NORDLYS_AVX2 inline __m256i firstlanes(int count) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

NORDLYS_AVX2 inline __m256i steps(uint32_t start, uint32_t step) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(start)),
                          _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(step))));
}

// Eight texels: tex[index[i]]. Eight loads put together beat vpgatherdd on processors whose
// microcode slows gathers down (as on many servers since 2023), and are as quick elsewhere.
NORDLYS_AVX2 inline __m256i fetch8(const uint32_t* tex, __m256i index) {
  const __m128i low = _mm256_castsi256_si128(index), high = _mm256_extracti128_si256(index, 1);
  const uint64_t i01 = static_cast<uint64_t>(_mm_cvtsi128_si64(low));
  const uint64_t i23 = static_cast<uint64_t>(_mm_extract_epi64(low, 1));
  const uint64_t i45 = static_cast<uint64_t>(_mm_cvtsi128_si64(high));
  const uint64_t i67 = static_cast<uint64_t>(_mm_extract_epi64(high, 1));
  auto at = [tex](uint64_t i) { return static_cast<int>(tex[static_cast<uint32_t>(i)]); };
  __m128i a = _mm_cvtsi32_si128(at(i01));
  a = _mm_insert_epi32(a, at(i01 >> 32), 1);
  a = _mm_insert_epi32(a, at(i23), 2);
  a = _mm_insert_epi32(a, at(i23 >> 32), 3);
  __m128i b = _mm_cvtsi32_si128(at(i45));
  b = _mm_insert_epi32(b, at(i45 >> 32), 1);
  b = _mm_insert_epi32(b, at(i67), 2);
  b = _mm_insert_epi32(b, at(i67 >> 32), 3);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

// Eight texels through their light rows (bits 16-23 of s); the top bytes stay the texels'.
NORDLYS_AVX2 inline __m256i shade8(__m256i t, __m256i s) {
  const __m256i row = _mm256_and_si256(_mm256_srli_epi32(s, 16), _mm256_set1_epi32(0xFF));
  const __m256i bright = _mm256_cmpgt_epi32(row, _mm256_set1_epi32(127));
  const __m256i a = _mm256_xor_si256(row, _mm256_and_si256(bright, _mm256_set1_epi32(0xFF)));
  const __m256i b = _mm256_and_si256(bright, _mm256_sub_epi32(_mm256_add_epi32(row, row),
                                                             _mm256_set1_epi32(254)));
  // Each value in both 16-bit halves of its pixel, then doubled to the four channels' places that
  // unpacking the texel's bytes gives (pixels 0, 1 | 4, 5 low; 2, 3 | 6, 7 high).
  const __m256i a2 = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
  const __m256i b2 = _mm256_or_si256(b, _mm256_slli_epi32(b, 16));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i white = _mm256_set1_epi16(255);
  const __m256i lo = _mm256_min_epi16(
      _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero),
                                                            _mm256_unpacklo_epi32(a2, a2)),
                                         7),
                       _mm256_unpacklo_epi32(b2, b2)),
      white);
  const __m256i hi = _mm256_min_epi16(
      _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero),
                                                            _mm256_unpackhi_epi32(a2, a2)),
                                         7),
                       _mm256_unpackhi_epi32(b2, b2)),
      white);
  const __m256i top = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm256_or_si256(_mm256_andnot_si256(top, _mm256_packus_epi16(lo, hi)),
                         _mm256_and_si256(top, t));
}

// The elements of eight texels in the layout (rastertexelindex, eight lanes at a time).
NORDLYS_AVX2 inline __m256i index8(const rastertexels& layout, __m256i u, __m256i v) {
  __m256i index = _mm256_setzero_si256();
  for (int i = 0; i < 3; i++) {
    const __m256i fromu = _mm256_and_si256(_mm256_srl_epi32(u, _mm_cvtsi32_si128(static_cast<int>(layout.ushift[i]))),
                                           _mm256_set1_epi32(static_cast<int>(layout.umask[i])));
    const __m256i fromv = _mm256_and_si256(_mm256_srl_epi32(v, _mm_cvtsi32_si128(static_cast<int>(layout.vshift[i]))),
                                           _mm256_set1_epi32(static_cast<int>(layout.vmask[i])));
    index = _mm256_or_si256(index, _mm256_or_si256(fromu, fromv));
  }
  return index;
}

// Eight texels: tex[index[i]], the elements read from memory.
NORDLYS_AVX2 inline __m256i load8(const uint32_t* tex, const uint32_t* index) {
  auto at = [tex, index](int i) { return static_cast<int>(tex[index[i]]); };
  __m128i a = _mm_cvtsi32_si128(at(0));
  a = _mm_insert_epi32(a, at(1), 1);
  a = _mm_insert_epi32(a, at(2), 2);
  a = _mm_insert_epi32(a, at(3), 3);
  __m128i b = _mm_cvtsi32_si128(at(4));
  b = _mm_insert_epi32(b, at(5), 1);
  b = _mm_insert_epi32(b, at(6), 2);
  b = _mm_insert_epi32(b, at(7), 3);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

// The pixels of one queued chunk.
template <persplook look>
NORDLYS_AVX2 inline void drawchunk(const perspqueued& chunk, texture3d tex) {
  const __m256i half = _mm256_set1_epi32(0x7F7F7F);
  const __m256i top = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  __m256i s = look == persplook::copy ? _mm256_setzero_si256() : steps(chunk.s, chunk.ds);
  const __m256i ds8 = _mm256_set1_epi32(static_cast<int>(chunk.ds << 3));
  uint32_t* dst = chunk.dst;
  int n = chunk.n;
  for (int part = 0; part < 2 && n > 0; part++) {
    const __m256i t = load8(tex, chunk.index + part * 8);
    __m256i out;
    if constexpr (look == persplook::copy) {
      out = t;
    } else {
      out = shade8(t, s);
    }
    __m256i* p = reinterpret_cast<__m256i*>(dst);
    if (n >= 8) {
      if constexpr (look == persplook::glass) {
        const __m256i was = _mm256_loadu_si256(p);
        out = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(out, 1), half),
                             _mm256_and_si256(_mm256_srli_epi32(was, 1), half)),
            _mm256_and_si256(t, top));
      }
      _mm256_storeu_si256(p, out);
    } else {
      const __m256i lanes = firstlanes(n);
      int* q = reinterpret_cast<int*>(dst);
      if constexpr (look == persplook::glass) {
        const __m256i was = _mm256_maskload_epi32(q, lanes);
        out = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(out, 1), half),
                             _mm256_and_si256(_mm256_srli_epi32(was, 1), half)),
            _mm256_and_si256(t, top));
      }
      _mm256_maskstore_epi32(q, lanes, out);
    }
    if constexpr (look != persplook::copy) s = _mm256_add_epi32(s, ds8);
    dst += 8;
    n -= 8;
  }
}

// Queues a chunk of n <= 16 pixels from dst: its texels' elements worked out and the lines they
// and the destination lie on asked for, the oldest queued chunk drawn when no slot is free.
template <persplook look>
NORDLYS_AVX2 inline void queuechunk(perspqueue& queue, uint32_t* dst, int n, const perspchunk& chunk) {
  perspqueued& slot = queue.slot[queue.at];
  if (queue.filled == perspqueuedepth) {
    drawchunk<look>(slot, queue.tex);
  } else {
    queue.filled++;
  }
  queue.at = (queue.at + 1) & (perspqueuedepth - 1);
  // All eight lanes of each half with a pixel ask for a line, which costs less than a loop that
  // ends anywhere; a lane past the end takes the first pixel's texel, so as not to ask for a line
  // that is not drawn.
  const __m256i u = steps(chunk.u, chunk.du), v = steps(chunk.v, chunk.dv);
  const __m256i low = index8(queue.layout, u, v);
  const __m256i first = _mm256_permutevar8x32_epi32(low, _mm256_setzero_si256());
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(slot.index), _mm256_blendv_epi8(first, low, firstlanes(n)));
  if (n > 8) {
    const __m256i u8 = _mm256_add_epi32(u, _mm256_set1_epi32(static_cast<int>(chunk.du << 3)));
    const __m256i v8 = _mm256_add_epi32(v, _mm256_set1_epi32(static_cast<int>(chunk.dv << 3)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(slot.index + 8),
                        _mm256_blendv_epi8(first, index8(queue.layout, u8, v8), firstlanes(n - 8)));
  }
  for (int i = 0; i < 8; i++) _mm_prefetch(reinterpret_cast<const char*>(queue.tex + slot.index[i]), _MM_HINT_T0);
  if (n > 8) {
    for (int i = 8; i < 16; i++) _mm_prefetch(reinterpret_cast<const char*>(queue.tex + slot.index[i]), _MM_HINT_T0);
  }
  _mm_prefetch(reinterpret_cast<const char*>(dst), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(dst + n - 1), _MM_HINT_T0);
  slot.dst = dst;
  slot.n = n;
  slot.s = chunk.s;
  slot.ds = chunk.ds;
}

// A float as rasterfixed makes it: rounded to nearest, ties to even (the processor's rounding),
// and 0 outside the 32-bit range or for NaN.
NORDLYS_AVX2 inline __m256i fixed8(__m256 f) {
  const __m256 inrange = _mm256_and_ps(_mm256_cmp_ps(f, _mm256_set1_ps(-2147483648.0f), _CMP_GE_OQ),
                                       _mm256_cmp_ps(f, _mm256_set1_ps(2147483648.0f), _CMP_LT_OQ));
  return _mm256_and_si256(_mm256_cvtps_epi32(f), _mm256_castps_si256(inrange));
}

// A whole span: the chunk ends are stepped one after the other as the plain loop steps them (the
// same float sums), then eight chunks at a time get their division, their values and 16.16 steps
// together, and are queued.
template <persplook look>
NORDLYS_AVX2 inline void queuespan(perspqueue& queue, uint32_t* dst, int n, const float* start, const float* g,
                                   const float* g16) {
  constexpr bool shaded = look != persplook::copy;
  constexpr int sk = shaded ? 3 : 0;
  float q = start[0], uover = start[1], vover = start[2], sover = shaded ? start[sk] : 0.0f;
  const float reciprocal = 1.0f / q;
  float ua = uover * reciprocal, va = vover * reciprocal, sa = sover * reciprocal;
  while (n > 0) {
    alignas(32) float qend[8] = {1, 1, 1, 1, 1, 1, 1, 1}, uend[8] = {}, vend[8] = {}, send[8] = {};
    int count = 0, pixels = 0, lastlength = chunkpixels;
    for (; count < 8 && pixels < n; count++) {
      const int c = n - pixels >= chunkpixels ? chunkpixels : n - pixels;
      if (c == chunkpixels) {
        q += g16[0];
        uover += g16[1];
        vover += g16[2];
        if (shaded) sover += g16[sk];
      } else {
        const float fc = static_cast<float>(c);
        q = q + fc * g[0];
        uover = uover + fc * g[1];
        vover = vover + fc * g[2];
        if (shaded) sover = sover + fc * g[sk];
      }
      qend[count] = q;
      uend[count] = uover;
      vend[count] = vover;
      send[count] = sover;
      pixels += c;
      lastlength = c;
    }
    const __m256 r = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_load_ps(qend));
    // The exact values at the chunks' ends, and at their starts (the end before, ua first).
    alignas(32) float ue[9], ve[9], se[9];
    ue[0] = ua;
    ve[0] = va;
    se[0] = sa;
    _mm256_storeu_ps(ue + 1, _mm256_mul_ps(_mm256_load_ps(uend), r));
    _mm256_storeu_ps(ve + 1, _mm256_mul_ps(_mm256_load_ps(vend), r));
    if (shaded) _mm256_storeu_ps(se + 1, _mm256_mul_ps(_mm256_load_ps(send), r));
    const __m256 ub = _mm256_loadu_ps(ue + 1), us = _mm256_loadu_ps(ue);
    const __m256 vb = _mm256_loadu_ps(ve + 1), vs = _mm256_loadu_ps(ve);
    alignas(32) uint32_t u0[8], v0[8], s0[8] = {}, du[8], dv[8], ds[8] = {};
    _mm256_store_si256(reinterpret_cast<__m256i*>(u0), fixed8(us));
    _mm256_store_si256(reinterpret_cast<__m256i*>(v0), fixed8(vs));
    _mm256_store_si256(reinterpret_cast<__m256i*>(du), _mm256_srai_epi32(fixed8(_mm256_sub_ps(ub, us)), 4));
    _mm256_store_si256(reinterpret_cast<__m256i*>(dv), _mm256_srai_epi32(fixed8(_mm256_sub_ps(vb, vs)), 4));
    if (shaded) {
      const __m256 sb = _mm256_loadu_ps(se + 1), ss = _mm256_loadu_ps(se);
      _mm256_store_si256(reinterpret_cast<__m256i*>(s0), fixed8(ss));
      _mm256_store_si256(reinterpret_cast<__m256i*>(ds), _mm256_srai_epi32(fixed8(_mm256_sub_ps(sb, ss)), 4));
    }
    const int last = count - 1;
    if (lastlength != chunkpixels) {
      // A short last chunk divides by its length.
      const float fc = static_cast<float>(lastlength);
      du[last] = static_cast<uint32_t>(rasterfixed((ue[count] - ue[last]) / fc));
      dv[last] = static_cast<uint32_t>(rasterfixed((ve[count] - ve[last]) / fc));
      if (shaded) ds[last] = static_cast<uint32_t>(rasterfixed((se[count] - se[last]) / fc));
    }
    for (int k = 0; k < count; k++) {
      queuechunk<look>(queue, dst + k * chunkpixels, k == last ? lastlength : chunkpixels,
                       {u0[k], v0[k], s0[k], du[k], dv[k], ds[k]});
    }
    ua = ue[count];
    va = ve[count];
    sa = se[count];
    dst += pixels;
    n -= pixels;
  }
}

// The spans of one chunk waiting in queue, set up together as perspspan in engine/rasterpersp.cpp
// sets each up (the same operations on the same values, eight lanes at a time), and queued.
template <persplook look>
NORDLYS_AVX2 inline void queueshorts(perspqueue& queue) {
  constexpr bool shaded = look != persplook::copy;
  const int count = queue.waiting;
  for (int k = count; k < 8; k++) {  // lanes without a span: any finite values
    queue.waitn[k] = chunkpixels;
    queue.waitstart[0][k] = 1.0f;
    queue.waitstart[1][k] = queue.waitstart[2][k] = queue.waitstart[3][k] = 0.0f;
  }
  const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(queue.waitn));
  const __m256 fc = _mm256_cvtepi32_ps(n);
  const __m256 whole = _mm256_castsi256_ps(_mm256_cmpeq_epi32(n, _mm256_set1_epi32(chunkpixels)));
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 qa = _mm256_load_ps(queue.waitstart[0]);
  const __m256 ra = _mm256_div_ps(one, qa);
  // Attribute a over z at the chunk's end: 16 pixels on, or its length.
  auto endover = [&](int a) NORDLYS_AVX2 {
    const __m256 start = _mm256_load_ps(queue.waitstart[a]);
    return _mm256_blendv_ps(_mm256_add_ps(start, _mm256_mul_ps(fc, _mm256_set1_ps(queue.g[a]))),
                            _mm256_add_ps(start, _mm256_set1_ps(queue.g16[a])), whole);
  };
  const __m256 rb = _mm256_div_ps(one, endover(0));
  // Start value and 16.16 step of u, v (and s): a whole chunk divides by 16 with a shift, a
  // shorter one by its length.
  alignas(32) uint32_t start[3][8], step[3][8] = {};
  for (int a = 1; a <= (shaded ? 3 : 2); a++) {
    const __m256 at = _mm256_mul_ps(_mm256_load_ps(queue.waitstart[a]), ra);
    const __m256 end = _mm256_mul_ps(endover(a), rb), change = _mm256_sub_ps(end, at);
    const __m256i wholestep = _mm256_srai_epi32(fixed8(change), 4);
    const __m256i shortstep = fixed8(_mm256_div_ps(change, fc));
    _mm256_store_si256(reinterpret_cast<__m256i*>(start[a - 1]), fixed8(at));
    _mm256_store_si256(reinterpret_cast<__m256i*>(step[a - 1]),
                       _mm256_blendv_epi8(shortstep, wholestep, _mm256_castps_si256(whole)));
  }
  if (!shaded) {
    for (int k = 0; k < 8; k++) start[2][k] = 0;
  }
  for (int k = 0; k < count; k++) {
    queuechunk<look>(queue, queue.waitdst[k], queue.waitn[k],
                     {start[0][k], start[1][k], start[2][k], step[0][k], step[1][k], step[2][k]});
  }
  queue.waiting = 0;
}

}  // namespace

bool rasteruseavx2 = processorhasavx2();

template <persplook look>
NORDLYS_AVX2 void perspspanavx2(perspqueue& queue, uint32_t* dst, int n, const float* start, const float* g,
                                const float* g16) {
  queuespan<look>(queue, dst, n, start, g, g16);
}
template <persplook look>
NORDLYS_AVX2 void perspshortavx2(perspqueue& queue, uint32_t* dst, int n, const float* start, const float* g,
                                 const float* g16) {
  constexpr int nattr = look == persplook::copy ? 3 : 4;
  const int k = queue.waiting;
  if (k == 0) {
    for (int a = 0; a < nattr; a++) {
      queue.g[a] = g[a];
      queue.g16[a] = g16[a];
    }
  }
  queue.waitdst[k] = dst;
  queue.waitn[k] = n;
  for (int a = 0; a < nattr; a++) queue.waitstart[a][k] = start[a];
  queue.waiting = k + 1;
  if (k + 1 == 8) queueshorts<look>(queue);
}
template <persplook look>
NORDLYS_AVX2 void perspqueuewaitingavx2(perspqueue& queue) {
  if (queue.waiting > 0) queueshorts<look>(queue);
}
template <persplook look>
NORDLYS_AVX2 void perspdrainavx2(perspqueue& queue) {
  if (queue.waiting > 0) queueshorts<look>(queue);
  const int32_t oldest = queue.at - queue.filled;
  for (int32_t i = 0; i < queue.filled; i++) {
    drawchunk<look>(queue.slot[(oldest + i) & (perspqueuedepth - 1)], queue.tex);
  }
  queue.filled = 0;
}

NORDLYS_AVX2 void spriterowavx2(uint32_t* dst, const uint32_t* texrow, int32_t first, int32_t end,
                                uint32_t u, uint32_t du, uint32_t mask) {
  const __m256i colours = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i step8 = _mm256_set1_epi32(static_cast<int>(du << 3));
  const __m256i texels = _mm256_set1_epi32(static_cast<int>(mask));
  const __m256i fifteen = _mm256_set1_epi32(15), seven = _mm256_set1_epi32(7);
  __m256i lanes = steps(u, du);
  for (int32_t j = first; j < end; j += 8) {
    const __m256i index = _mm256_and_si256(_mm256_srli_epi32(lanes, 16), texels);
    // Eight texels within sixteen of the first (a glow spread wide, its texels a pixel apart or
    // less) come from two loads of the row, put in place by lane; others one by one.
    const uint32_t base = static_cast<uint32_t>(_mm256_cvtsi256_si32(index));
    const __m256i offset = _mm256_sub_epi32(index, _mm256_set1_epi32(static_cast<int>(base)));
    __m256i t;
    const __m256i near = _mm256_cmpeq_epi32(_mm256_max_epu32(offset, fifteen), fifteen);
    if (base + 15 <= mask && _mm256_movemask_epi8(near) == -1) {
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texrow + base));
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texrow + base + 8));
      t = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, offset), _mm256_permutevar8x32_epi32(high, offset),
                             _mm256_cmpgt_epi32(offset, seven));
    } else {
      t = fetch8(texrow, index);
    }
    int* q = reinterpret_cast<int*>(dst + j);
    if (end - j >= 8) {
      const __m256i was = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(q),
                          _mm256_and_si256(_mm256_adds_epu8(was, t), colours));
    } else {
      const __m256i mask = firstlanes(end - j);
      const __m256i was = _mm256_maskload_epi32(q, mask);
      _mm256_maskstore_epi32(q, mask, _mm256_and_si256(_mm256_adds_epu8(was, t), colours));
    }
    lanes = _mm256_add_epi32(lanes, step8);
  }
}

#else  // no AVX2 on this architecture: rasteruseavx2 is always false and these are never called

bool rasteruseavx2 = false;

template <persplook look>
void perspspanavx2(perspqueue&, uint32_t*, int, const float*, const float*, const float*) {}
template <persplook look>
void perspshortavx2(perspqueue&, uint32_t*, int, const float*, const float*, const float*) {}
template <persplook look>
void perspqueuewaitingavx2(perspqueue&) {}
template <persplook look>
void perspdrainavx2(perspqueue&) {}
void spriterowavx2(uint32_t*, const uint32_t*, int32_t, int32_t, uint32_t, uint32_t, uint32_t) {}

#endif

template void perspspanavx2<persplook::copy>(perspqueue&, uint32_t*, int, const float*, const float*, const float*);
template void perspspanavx2<persplook::shade>(perspqueue&, uint32_t*, int, const float*, const float*, const float*);
template void perspspanavx2<persplook::glass>(perspqueue&, uint32_t*, int, const float*, const float*, const float*);
template void perspshortavx2<persplook::copy>(perspqueue&, uint32_t*, int, const float*, const float*, const float*);
template void perspshortavx2<persplook::shade>(perspqueue&, uint32_t*, int, const float*, const float*, const float*);
template void perspshortavx2<persplook::glass>(perspqueue&, uint32_t*, int, const float*, const float*, const float*);
template void perspqueuewaitingavx2<persplook::copy>(perspqueue&);
template void perspqueuewaitingavx2<persplook::shade>(perspqueue&);
template void perspqueuewaitingavx2<persplook::glass>(perspqueue&);
template void perspdrainavx2<persplook::copy>(perspqueue&);
template void perspdrainavx2<persplook::shade>(perspqueue&);
template void perspdrainavx2<persplook::glass>(perspqueue&);
