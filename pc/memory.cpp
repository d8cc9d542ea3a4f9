// memory: conventional memory, the video memory store and the linear mappings that reach it.
#include "pc/memory.h"

#include <array>
#include <atomic>
#include <cstring>

#include "pc/clock.h"

namespace {

struct pcmapping {
  uint32_t linear;    // 0 = slot free
  uint32_t size;
  uint32_t offset;    // into the video memory
};

alignas(64) std::array<uint8_t, pcconvsize> convmemory{};
alignas(64) std::array<uint8_t, pcvideomemmax> videomemory{};
uint32_t videomemsize = 8u << 20;
std::array<pcmapping, pcmaxmappings> mappings{};

// Mappings live at 0x10000000, 0x20000000, ...: slot i at (i + 1) << 28, so a mapping of up to
// 256 MiB never meets the next one and no linear address above 1 MiB is ambiguous.
constexpr uint32_t mappingbase(int slot) { return uint32_t(slot + 1) << 28; }

}  // namespace

uint8_t* pcresolve(uint32_t linear, uint32_t size) {
  uint64_t end = uint64_t(linear) + (size ? size : 1);
  if (end <= pcconvsize) return convmemory.data() + linear;
  for (const pcmapping& m : mappings) {
    if (m.linear == 0 || linear < m.linear) continue;
    if (end <= uint64_t(m.linear) + m.size) return videomemory.data() + m.offset + (linear - m.linear);
  }
  return nullptr;
}

uint32_t pcpeek32(uint32_t linear) {
  uint8_t* p = pcresolve(linear, 4);
  if (!p) return 0;
  if ((linear & 3) == 0) {
    // The compiler's atomic builtins rather than std::atomic_ref, which not every C++ library
    // the program is built with has (emscripten's libc++ 14 lacks it).
    return __atomic_load_n(reinterpret_cast<uint32_t*>(p), __ATOMIC_ACQUIRE);
  }
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void pcpoke32(uint32_t linear, uint32_t value) {
  uint8_t* p = pcresolve(linear, 4);
  if (!p) return;
  if ((linear & 3) == 0) {
    __atomic_store_n(reinterpret_cast<uint32_t*>(p), value, __ATOMIC_RELEASE);
    return;
  }
  std::memcpy(p, &value, 4);
}

uint16_t pcpeek16(uint32_t linear) {
  uint8_t* p = pcresolve(linear, 2);
  return p ? uint16_t(p[0] | p[1] << 8) : 0;
}

void pcpoke16(uint32_t linear, uint16_t value) {
  if (uint8_t* p = pcresolve(linear, 2)) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
  }
}

uint8_t pcpeek8(uint32_t linear) {
  uint8_t* p = pcresolve(linear, 1);
  return p ? *p : 0;
}

void pcpoke8(uint32_t linear, uint8_t value) {
  if (uint8_t* p = pcresolve(linear, 1)) *p = value;
}

uint32_t pcmapphysical(uint32_t physical, uint32_t size) {
  if (size == 0 || physical < pcvideophysical) return 0;
  uint64_t offset = physical - pcvideophysical;
  if (offset + size > videomemsize) return 0;
  for (int i = 0; i < pcmaxmappings; ++i) {
    if (mappings[i].linear != 0) continue;
    mappings[i] = {mappingbase(i), size, uint32_t(offset)};
    return mappings[i].linear;
  }
  return 0;
}

bool pcunmap(uint32_t linear) {
  for (pcmapping& m : mappings) {
    if (m.linear != 0 && m.linear == linear) {
      m = {};
      return true;
    }
  }
  return false;
}

uint8_t* pcvideomemory() { return videomemory.data(); }
uint32_t pcvideomemsize() { return videomemsize; }

void pcsetvideomemsize(uint32_t bytes) { videomemsize = bytes < pcvideomemmax ? bytes : pcvideomemmax; }

void pcmemreset() {
  std::memset(convmemory.data(), 0, convmemory.size());
  std::memset(videomemory.data(), 0, videomemsize);
  mappings = {};
  // The BIOS counts 1193180 / 65536 ticks a second from midnight.
  double ticks = pcclockmidnightseconds() * pcclockrate / 65536.0;
  pcpoke32(pcbiosticks, static_cast<uint32_t>(ticks));
}
