// wide512: what the engine's AVX-512 bodies share (internal to engine/*wide.cpp): the target
// attribute their functions carry, the processor check that picks them, and the lanes of a last
// step shorter than sixteen.
#pragma once
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// GCC 12 takes the undefined lanes its own AVX-512 shuffles start from for uninitialised values.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define NORDLYS_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))

inline bool processorhasavx512() {
  __builtin_cpu_init();  // callers run during static initialisation, before main
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
}

NORDLYS_AVX512 inline __mmask16 firstlanes(int32_t count) {
  return count >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << count) - 1u);
}
#endif
