// memory: the emulated PC's address space: 1 MiB of conventional memory, the video memory, and the
// 32-bit linear addresses through which the program reaches both.
//
// Conventional memory is linear 0x00000..0xFFFFF; a real-mode address segment:offset is linear
// segment * 16 + offset (no wrap at 1 MiB, nothing answers above it). The VGA window of mode 0x13
// is linear 0xA0000 (64000 bytes); the BIOS tick count is the 32-bit word at 0x46C.
// The video memory sits at physical pcvideophysical; it becomes reachable only through a mapping
// (pcmapphysical, which DPMI 0800h calls), at a linear address this layer picks above 1 MiB.
//
// pcresolve is the one way from a linear address to host memory: it answers a host pointer only when
// the whole range [linear, linear + size) lies inside conventional memory or inside one mapping,
// else nullptr. Host pointers never pass through 32-bit values. Not thread-safe except pcpeek32 /
// pcpoke32 on aligned words (the timer thread writes the tick count while the main loop reads it).
#pragma once
#include <cstdint>

constexpr uint32_t pcconvsize = 0x100000;        // conventional memory: 1 MiB
constexpr uint32_t pcvgawindow = 0xA0000;        // mode 0x13 pixels, 320 x 200 bytes
constexpr uint32_t pcvgawindowsize = 64000;
constexpr uint32_t pcbiosticks = 0x46C;          // 0040:006C, BIOS time-of-day tick count
constexpr uint32_t pcvideophysical = 0xE0000000; // physical address of the linear framebuffer
constexpr uint32_t pcvideomemmax = 16u << 20;    // host store of the video memory
constexpr int pcmaxmappings = 8;

constexpr uint32_t pcreallinear(uint16_t segment, uint16_t offset) {
  return uint32_t(segment) * 16u + offset;
}

// Host pointer to [linear, linear + size), or nullptr when any byte of it is not mapped.
// A size of 0 answers like a size of 1.
uint8_t* pcresolve(uint32_t linear, uint32_t size);

// Words of the address space; unmapped reads give 0, unmapped writes are dropped. Aligned 32-bit
// accesses are atomic.
uint32_t pcpeek32(uint32_t linear);
void pcpoke32(uint32_t linear, uint32_t value);
uint16_t pcpeek16(uint32_t linear);
void pcpoke16(uint32_t linear, uint16_t value);
uint8_t pcpeek8(uint32_t linear);
void pcpoke8(uint32_t linear, uint8_t value);

// Maps physical [physical, physical + size) at a fresh linear address and returns it; 0 when the
// range is empty, not wholly inside the installed video memory, or all mappings are in use.
uint32_t pcmapphysical(uint32_t physical, uint32_t size);
// Releases the mapping that starts at linear; false when there is none.
bool pcunmap(uint32_t linear);

// The emulated adapter's video memory: pcvideomemsize() bytes (the amount the VBE reports,
// default 8 MiB), offset 0 at physical pcvideophysical.
uint8_t* pcvideomemory();
uint32_t pcvideomemsize();
void pcsetvideomemsize(uint32_t bytes);  // at most pcvideomemmax; for tests of small adapters

// Zeroes conventional and video memory, drops every mapping and sets the BIOS tick count to the
// ticks since local midnight when the clock started (pcclockmidnightseconds * 1193180 / 65536).
void pcmemreset();
