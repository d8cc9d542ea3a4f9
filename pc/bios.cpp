// bios: interrupt 10h of the emulated adapter: BIOS mode set and the VBE 2.0 functions.
#include "pc/bios.h"

#include <array>
#include <cstring>

#include "pc/display.h"
#include "pc/memory.h"

namespace {

constexpr std::array<pcvbemode, 35> modetable{{
    {0x100, 640, 400, 8, true},    {0x101, 640, 480, 8, true},    {0x102, 800, 600, 4, false},
    {0x103, 800, 600, 8, true},    {0x105, 1024, 768, 8, true},   {0x107, 1280, 1024, 8, true},
    {0x10D, 320, 200, 15, true},   {0x10E, 320, 200, 16, true},   {0x10F, 320, 200, 24, true},
    {0x110, 640, 480, 15, true},   {0x111, 640, 480, 16, true},   {0x112, 640, 480, 24, true},
    {0x113, 800, 600, 15, true},   {0x114, 800, 600, 16, true},   {0x115, 800, 600, 24, true},
    {0x116, 1024, 768, 15, true},  {0x117, 1024, 768, 16, true},  {0x118, 1024, 768, 24, true},
    {0x119, 1280, 1024, 15, true}, {0x11A, 1280, 1024, 16, true}, {0x11B, 1280, 1024, 24, true},
    {0x120, 320, 200, 32, true},   {0x121, 640, 480, 32, true},   {0x122, 800, 600, 32, true},
    {0x123, 1024, 768, 32, true},  {0x124, 1280, 1024, 32, true},
    {0x130, 320, 240, 8, true},    {0x131, 320, 240, 15, true},   {0x132, 320, 240, 16, true},
    {0x133, 320, 240, 24, true},   {0x134, 320, 240, 32, true},
    {0x140, 640, 400, 15, true},   {0x141, 640, 400, 16, true},   {0x142, 640, 400, 24, true},
    {0x143, 640, 400, 32, true},
}};

constexpr uint16_t defaultversion = 0x0200;
constexpr uint16_t defaulttotalmemory = 128;  // 64 KiB units: 8 MiB
// Variables rather than constants because the setters below change them; pcbiosreset puts the
// defaults back.
uint16_t vbeversion = defaultversion;
uint16_t vbetotalmemory = defaulttotalmemory;

constexpr uint16_t vbeok = 0x004F;
constexpr uint16_t vbefailed = 0x014F;
constexpr uint16_t vbeunsupported = 0x0100;

// Storing byte by byte gives the guest little-endian values on any host and needs no alignment.
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, uint16_t(v));
  put16(p + 2, uint16_t(v >> 16));
}

// Bytes in one scan line; the 4-bit mode is planar, one bit per pixel in each of four planes.
uint32_t pitchof(const pcvbemode& m) { return m.bpp == 4 ? m.width / 8u : m.width * ((m.bpp + 7) / 8u); }
// The planar mode counts all four planes: 800 / 8 = 100 bytes a line, times 600 lines, times 4 is
// 240000 bytes.
uint32_t picturebytes(const pcvbemode& m) { return pitchof(m) * m.height * (m.bpp == 4 ? 4u : 1u); }
uint32_t installedmemory() { return uint32_t(vbetotalmemory) << 16; }
bool fits(const pcvbemode& m) { return picturebytes(m) <= installedmemory(); }

// VbeInfoBlock: the mode list sits in the reserved area at offset 34, the OEM strings in the OEM
// data area at 256 (VBE 2.0 lets a "VBE2" caller's 512-byte block hold them).
void controllerinfo(dpmirealregs& r) {
  // Only the low 16 bits of EDI count, as in a real-mode address. All 512 bytes must resolve, even
  // for a caller that gets just 256 written.
  uint32_t linear = pcreallinear(r.es, uint16_t(r.edi));
  uint8_t* block = pcresolve(linear, 512);
  if (!block) {
    r.eax = (r.eax & 0xFFFF0000u) | vbefailed;
    return;
  }
  // The caller's signature has to be read before the memset wipes it. Without "VBE2" only 256
  // bytes may be touched, since the caller's buffer may end there.
  bool vbe2 = std::memcmp(block, "VBE2", 4) == 0;
  std::memset(block, 0, vbe2 ? 512 : 256);
  std::memcpy(block, "VESA", 4);
  put16(block + 4, vbeversion);
  // Real-mode far pointer, segment in the high half: ES 1234h, DI 0010h and offset 34 give
  // 12340032h.
  auto farptr = [&](int offset) { return uint32_t(r.es) << 16 | uint16_t(uint16_t(r.edi) + offset); };
  uint8_t* modes = block + 34;
  for (const pcvbemode& m : modetable) {
    put16(modes, m.number);
    modes += 2;
  }
  // FFFFh ends the list. The 35 numbers fill bytes 34 to 103 and the terminator 104 and 105, so
  // the list fits the shorter block too; a longer table must still end before 256.
  put16(modes, 0xFFFF);
  put32(block + 14, farptr(34));
  put16(block + 18, vbetotalmemory);
  if (vbe2) {
    static constexpr char oem[] = "Nordlys emulated VGA";
    std::memcpy(block + 256, oem, sizeof oem);
    put32(block + 6, farptr(256));
    put16(block + 20, 0x0100);
    put32(block + 22, farptr(256));
    // Skips the first word and its space, so the product name is the rest of the same string.
    put32(block + 26, farptr(256 + 8));
    put32(block + 30, farptr(256 + sizeof oem - 1));  // an empty revision string
  }
  r.eax = (r.eax & 0xFFFF0000u) | vbeok;
}

// ModeInfoBlock for mode CX.
void modeinfo(dpmirealregs& r) {
  // The lookup drops bits 14 and 15, so a CX that still carries the 4F02h flags finds its mode.
  const pcvbemode* m = pcvbefindmode(uint16_t(r.ecx));
  uint8_t* block = pcresolve(pcreallinear(r.es, uint16_t(r.edi)), 256);
  if (!m || !block) {
    r.eax = (r.eax & 0xFFFF0000u) | vbefailed;
    return;
  }
  std::memset(block, 0, 256);
  uint16_t attributes = 0x0002 | 0x0008 | 0x0010;  // extended information, colour, graphics
  // A mode too big for the memory still gets a full answer and a success code; only this bit tells
  // the caller that it cannot be set.
  if (fits(*m)) attributes |= 0x0001;
  if (m->linear) attributes |= 0x0040 | 0x0080;    // no banked window, linear framebuffer
  put16(block + 0, attributes);
  if (!m->linear) {
    block[2] = 0x07;               // window A: exists, readable, writable
    put16(block + 4, 64);          // granularity and size in KiB
    put16(block + 6, 64);
    put16(block + 8, 0xA000);
  }
  put16(block + 16, uint16_t(pitchof(*m)));
  put16(block + 18, m->width);
  put16(block + 20, m->height);
  block[22] = 8;
  block[23] = 16;
  block[24] = m->bpp == 4 ? 4 : 1;
  block[25] = m->bpp;
  block[26] = 1;
  block[27] = m->bpp == 4 ? 3 : m->bpp == 8 ? 4 : 6;  // planar, packed pixel, direct colour
  // The field holds the number of pages minus one. With 8 MiB, 640 x 480 x 8 takes 307200 bytes,
  // so 27 pages fit and 26 is stored. Zero pages is tested first because the unsigned subtraction
  // would wrap, and the cap keeps the value within its byte: 16 MiB holds 262 pages of 64000
  // bytes, stored as 255.
  uint32_t pages = installedmemory() / picturebytes(*m);
  block[29] = uint8_t(pages == 0 ? 0 : pages - 1 > 255 ? 255 : pages - 1);
  block[30] = 1;
  struct field { uint8_t size, position; };
  // These stay zero for the 4-bit and 8-bit modes, whose pixels are palette indexes without colour
  // fields.
  field red{}, green{}, blue{}, reserved{};
  // Each pair is a width in bits and the lowest bit: at 16 bits red is {5, 11}, mask F800h, and
  // green {6, 5}, mask 07E0h.
  switch (m->bpp) {
    case 15: red = {5, 10}; green = {5, 5}; blue = {5, 0}; reserved = {1, 15}; break;
    case 16: red = {5, 11}; green = {6, 5}; blue = {5, 0}; break;
    case 24: red = {8, 16}; green = {8, 8}; blue = {8, 0}; break;
    case 32: red = {8, 16}; green = {8, 8}; blue = {8, 0}; reserved = {8, 24}; break;
    default: break;
  }
  block[31] = red.size; block[32] = red.position;
  block[33] = green.size; block[34] = green.position;
  block[35] = blue.size; block[36] = blue.position;
  block[37] = reserved.size; block[38] = reserved.position;
  if (m->linear) put32(block + 40, pcvideophysical);
  r.eax = (r.eax & 0xFFFF0000u) | vbeok;
}

// 4F02h: BX bits 0..13 the mode, bit 14 linear framebuffer, bit 15 keep the memory.
uint16_t setvbemode(uint16_t bx) {
  uint16_t number = bx & 0x3FFF;
  if (number < 0x100) {
    // Checked here because biossetmode ignores unknown modes without a word, and this call would
    // then report success.
    if (number != 0x03 && number != 0x13) return vbefailed;
    // The keep flag moves from bit 15 to bit 7: BX 8013h becomes 93h.
    biossetmode(uint8_t(number | (bx & 0x8000 ? 0x80 : 0)));
    return vbeok;
  }
  const pcvbemode* m = pcvbefindmode(number);
  // All refusals come before the clear and the mode switch, so a failed call leaves picture and
  // mode as they were.
  if (!m || !fits(*m)) return vbefailed;
  if ((bx & 0x4000) && !m->linear) return vbefailed;
  // Clears the bytes of one picture only; video memory beyond it keeps its contents.
  if (!(bx & 0x8000)) std::memset(pcvideomemory(), 0, picturebytes(*m));
  // The number passed on has lost bits 14 and 15, so the flags are not recorded with the mode.
  pcdisplayset({pcdisplayvesa, number, m->width, m->height, m->bpp});
  return vbeok;
}

uint16_t currentmode() { return pcdisplay().mode; }

}  // namespace

// The table is constant and lives for the whole run, so this span and the pointers from
// pcvbefindmode stay valid.
std::span<const pcvbemode> pcvbemodes() { return modetable; }

const pcvbemode* pcvbefindmode(uint16_t number) {
  number &= 0x3FFF;
  for (const pcvbemode& m : modetable) {
    if (m.number == number) return &m;
  }
  return nullptr;
}

// Depth must match exactly, 15 and 16 being different modes: 320 x 200 x 16 gives 10Eh, while 320
// x 200 x 8 gives nullptr because the table has no such entry.
const pcvbemode* pcvbefindmode(int width, int height, int bpp) {
  for (const pcvbemode& m : modetable) {
    if (m.linear && m.width == width && m.height == height && m.bpp == bpp) return &m;
  }
  return nullptr;
}

void biossetmode(uint8_t mode) {
  bool keep = mode & 0x80;
  switch (mode & 0x7F) {
    case 0x13:
      // Clears the whole 64 KiB window, a little more than the 64000 bytes shown.
      if (!keep) std::memset(pcresolve(pcvgawindow, 0x10000), 0, 0x10000);
      pcdisplayset({pcdisplayvga, 0x13, 320, 200, 8});
      break;
    case 0x03:
      if (!keep) {
        // 80 x 25 cells of a space on light grey at 0xB8000.
        for (uint32_t cell = 0; cell < 80 * 25; ++cell) pcpoke16(0xB8000 + 2 * cell, 0x0720);
      }
      pcdisplayset({pcdisplaytext, 0x03, 640, 400, 0});
      break;
    default:
      break;  // modes this adapter lacks are ignored, as a BIOS does
  }
}

void int10(pcregs& r) {
  r.carry = false;
  uint16_t ax = uint16_t(r.eax);
  // AH = 00h returns with EAX untouched; it has no status to report.
  if ((ax >> 8) == 0x00) {
    biossetmode(uint8_t(ax));
    return;
  }
  // Stays in place for any function not matched below, so every call with AH other than 00h gets
  // AX written.
  uint16_t result = vbeunsupported;
  if (ax == 0x4F02) result = setvbemode(uint16_t(r.ebx));
  if (ax == 0x4F03) {
    r.ebx = (r.ebx & 0xFFFF0000u) | currentmode();
    result = vbeok;
  }
  if (ax == 0x4F00 || ax == 0x4F01) result = vbefailed;  // no ES:DI in protected mode
  r.eax = (r.eax & 0xFFFF0000u) | result;
}

void realint10(dpmirealregs& r) {
  uint16_t ax = uint16_t(r.eax);
  if ((ax >> 8) == 0x00) {
    biossetmode(uint8_t(ax));
    return;
  }
  switch (ax) {
    case 0x4F00: controllerinfo(r); return;
    case 0x4F01: modeinfo(r); return;
    case 0x4F02: r.eax = (r.eax & 0xFFFF0000u) | setvbemode(uint16_t(r.ebx)); return;
    case 0x4F03:
      r.ebx = (r.ebx & 0xFFFF0000u) | currentmode();
      r.eax = (r.eax & 0xFFFF0000u) | vbeok;
      return;
    default:
      // Unlike int10, a call outside the 4Fxxh group leaves all registers as they came.
      if ((ax >> 8) == 0x4F) r.eax = (r.eax & 0xFFFF0000u) | vbeunsupported;
      return;
  }
}

void pcvbesetversion(uint16_t version) { vbeversion = version; }

void pcvbesettotalmemory(uint16_t units) {
  // The cap of 256 units is 16 MiB. The display side is told the same clamped size, so that the
  // mode checks here and the real memory agree.
  vbetotalmemory = units > 256 ? 256 : units;
  pcsetvideomemsize(uint32_t(vbetotalmemory) << 16);
}

void pcbiosreset() {
  vbeversion = defaultversion;
  pcvbesettotalmemory(defaulttotalmemory);
  // Sets the display directly instead of through biossetmode, so the text cells are not rewritten.
  pcdisplayset({pcdisplaytext, 0x03, 640, 400, 0});
}
