// ports: the VGA's I/O ports: the DAC (3C7h read index, 3C8h write index, 3C9h data) and input
// status register 1 (3DAh). Other ports read 0xFF and ignore writes.
//
// The DAC holds 256 entries of three 6-bit components; a write to 3C9h keeps the low 6 bits and
// after every third component the index moves to the next entry (wrapping at 256).
// 3DAh: bits 3 (vertical retrace) and 0 (display disabled) are set during the first
// pcretraceticks of every refresh slot of the 70 Hz display. A read outside the retrace returns
// with those bits clear after waiting until the next retrace begins (sleeping on the real clock,
// advancing the virtual one), so a polling loop never spins and the next read sees the retrace.
#pragma once
#include <array>
#include <cstdint>

constexpr uint32_t pcretraceticks = 1860;  // 49 of 449 lines, the vertical blank of a 70 Hz frame

uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);

// The DAC as the display shows it: entry i is bytes 3i (red), 3i + 1 (green), 3i + 2 (blue), 0..63.
const std::array<uint8_t, 768>& pcdac();
void pcportsreset();  // DAC all black, indices 0
