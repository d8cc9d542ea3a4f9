// video: vmode.cfg, the mode set-up with its refusals, and the return to text mode.
#include "video/video.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "pc/bios.h"
#include "pc/console.h"
#include "pc/pcexit.h"
#include "video/present.h"
#include "video/vesa.h"
#include "video/vga.h"
#include "video/vmode.h"

namespace {

// What the last readvmodecfg found: the bytes it read, whether the name is a folder, and why it
// could not be opened.
int32_t cfgbytes = 0;
bool cfgfolder = false;
int cfgerrno = 0;

// The four int32 fields that name the mode; the doubling byte after them may be missing.
constexpr int32_t cfgmodebytes = 16;

// One line naming the problem, the display back in text mode, exit status 1.
[[noreturn]] void refuse(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  if (vesamapped == 1 && framebuffer != 0) vbeunmap(framebuffer);
  framebuffer = 0;
  vesamapped = 0;
  setvideomode(0x03);
  delete[] doublingbuffer;
  doublingbuffer = nullptr;
  pcexit(1);
}

int32_t readint32(const uint8_t* p) {
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return int32_t(v);
}

// What the file asks for must be something the presentation can serve.
void checkconfig(const char* name) {
  if (bytesperpixel(bpp) == 0) {
    refuse("%s: %i bits per pixel is not a display depth (8, 15, 16, 24 or 32)\n", name, bpp);
  }
  if (mode == 0x13 && (screenxres != 320 || screenyres != 200 || bpp != 8)) {
    refuse("%s: mode 0x13 is 320x200x8, not %ix%ix%i\n", name, screenxres, screenyres, bpp);
  }
  if (pixeldoubling == 1 && (screenxres % 2 != 0 || screenyres % 2 != 0)) {
    refuse("%s: pixel doubling needs an even width and height, not %ix%i\n", name, screenxres, screenyres);
  }
}

// The VESA mode must exist with the size and depth the file gives it.
void checkvesamode(const char* name) {
  const pcvbemode* m = mode > 0 && mode <= 0xFFFF ? pcvbefindmode(uint16_t(mode)) : nullptr;
  if (!m || (mode & 0xC000) != 0) refuse("%s: the display has no VESA mode 0x%X\n", name, unsigned(mode));
  if (m->width != screenxres || m->height != screenyres || m->bpp != bpp) {
    refuse("%s: VESA mode 0x%X is %ix%ix%i, not %ix%ix%i\n", name, unsigned(mode), m->width, m->height,
           m->bpp, screenxres, screenyres, bpp);
  }
}

}  // namespace

uint8_t readvmodecfg(const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  if (!f) {
    cfgerrno = errno;
    return 1;
  }
  struct stat st;
  cfgfolder = fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
  uint8_t bytes[17];
  size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  cfgbytes = int32_t(got);
  // A field the file does not wholly hold keeps its previous value.
  if (got >= 4) mode = readint32(bytes);
  if (got >= 8) xres = readint32(bytes + 4);
  if (got >= 12) yres = readint32(bytes + 8);
  if (got >= 16) bpp = readint32(bytes + 12);
  if (got >= 17) pixeldoubling = bytes[16];
  screenxres = xres;
  screenyres = yres;
  if (pixeldoubling == 1) {
    xres /= 2;
    yres /= 2;
  }
  return 0;
}

void initvideo(const char* name) {
  if (readvmodecfg(name) == 1) {
    std::printf("config file error!?\n");
    pcfilereason(name, cfgerrno);
    pcexit(1);
  }
  // A folder, an empty file or one cut inside the mode's fields names no mode: the initial
  // values would play in VGA 8-bit without a word.
  if (cfgfolder) refuse("%s is a folder, not a video configuration\n", name);
  if (cfgbytes < cfgmodebytes) {
    refuse("%s holds %i bytes: a video configuration has 17 (mode, width, height and depth as "
           "4-byte numbers, then the doubling byte)\n", name, cfgbytes);
  }
  vesamapped = 1;
  if (mode == 0x13) {
    pcprintf("\xFE Initializing VGSA engine 32 (software emulation)\n");
    pcprintf("\xFE VGA mode: %i %ix%ix%i \n", mode, xres, yres, bpp);
    vesamapped = 0;
    checkconfig(name);
    setvideomode(0x13);
  } else {
    pcprintf("\xFE Initializing VESA engine 3.0 (hardware support)\n");
    pcprintf("\xFE VESA mode: %i %ix%ix%i \n", mode, xres, yres, bpp);
    if (pixeldoubling == 1) pcprintf("\xFE 1 to 4 pixel software Emulation\n");
    vesamapped = 0;  // nothing to release until the mapping exists
    checkconfig(name);
    checkvesamode(name);
    vbeinfo();
    framebuffer = vbesetmode(mode);
    vesamapped = 1;
    if (framebuffer == 0) refuse("VESA mode 0x%X could not be set\n", unsigned(mode));
    uint32_t needed = uint32_t(screenxres) * uint32_t(screenyres) * uint32_t(bytesperpixel(bpp));
    if (vbemappedsize() < needed) {
      refuse("VESA mode 0x%X: the mapped framebuffer holds %u bytes, the picture needs %u\n", unsigned(mode),
             vbemappedsize(), needed);
    }
  }
  std::fflush(stdout);
  if (bpp == 8) {
    for (int32_t i = 0; i <= 192; ++i) {
      uint8_t v = greyramp(i);
      setdac(uint8_t(i), v, v, v);
    }
  }
  if (pixeldoubling == 1) {
    doublingbuffer = new (std::nothrow) uint32_t[size_t(screenxres) * size_t(screenyres)];
    if (!doublingbuffer) {
      refuse("no memory for the %u-byte doubling buffer\n", unsigned(screenxres) * unsigned(screenyres) * 4u);
    }
  }
}

void closevideo() {
  if (vesamapped == 1) vbeunmap(framebuffer);
  vesamapped = 0;
  framebuffer = 0;
  setvideomode(0x03);
  if (pixeldoubling == 1) {
    delete[] doublingbuffer;
    doublingbuffer = nullptr;
    pixeldoubling = 0;
  }
}
