// vesa: the VESA BIOS Extension through the DPMI host: controller query, mode set with the linear
// framebuffer mapped into the address space, and release of the mapping.
//
// vbeinfo() -> 1 when a VBE 2.0 or later answered 4F00h, else 0; it must run before vbesetmode,
// which takes the size of the mapping (total memory x 64 KiB) from the controller block it filled.
// vbesetmode(mode) -> the linear address of the mapped framebuffer, or 0 when 4F01h fails, the mode
// has no linear framebuffer (nothing is set then), 4F02h fails or the mapping fails.
// vbeunmap(address) releases that mapping. The conventional-memory blocks stay allocated.
#pragma once
#include <cstdint>

int32_t vbeinfo();
uint32_t vbesetmode(int32_t mode);
void vbeunmap(uint32_t address);

// Size in bytes that the last vbesetmode mapped (0 before or after a failure).
uint32_t vbemappedsize();
