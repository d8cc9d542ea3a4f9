// nordlys-vmode: writes the 17-byte vmode.cfg for a display mode named by size and depth.
//
//   nordlys-vmode 320x200x32            VESA mode 0x120, no doubling
//   nordlys-vmode 640x400x16 --double   render at 320x200, doubled to 640x400
//   nordlys-vmode vga                   mode 0x13, 320x200 grey
//   nordlys-vmode 0x111                 a mode by its number
//   nordlys-vmode --list                the modes of the emulated adapter
// The file goes to the current folder (or --output); exit status 1 for a name no mode has.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/bios.h"

namespace {

struct cfgmode {
  int32_t number;
  int32_t width;
  int32_t height;
  int32_t bpp;
};

void listmodes() {
  std::printf("name          mode   notes\n");
  std::printf("vga           0x13   320x200, 256 grey levels through the DAC\n");
  for (const pcvbemode& m : pcvbemodes()) {
    char name[32];
    std::snprintf(name, sizeof name, "%dx%dx%d", m.width, m.height, m.bpp);
    std::printf("%-13s 0x%03X  %s\n", name, m.number,
                m.linear ? (m.number >= 0x120 ? "own number" : "standard VESA") : "no linear framebuffer: refused");
  }
}

// "vga", "WxHxD" or a mode number ("0x111", "273").
bool parsemode(const std::string& name, cfgmode& out) {
  if (name == "vga" || name == "0x13" || name == "19") {
    out = {0x13, 320, 200, 8};
    return true;
  }
  int w = 0, h = 0, d = 0;
  char tail = 0;
  const pcvbemode* m = nullptr;
  if (std::sscanf(name.c_str(), "%dx%dx%d%c", &w, &h, &d, &tail) == 3) {
    m = pcvbefindmode(w, h, d);
  } else {
    char* end = nullptr;
    unsigned long number = std::strtoul(name.c_str(), &end, 0);
    if (end && *end == 0 && number <= 0xFFFF && !name.empty()) m = pcvbefindmode(uint16_t(number));
  }
  if (!m || !m->linear) return false;
  out = {m->number, m->width, m->height, m->bpp};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes vmode.cfg for a display mode of the emulated adapter."};
  std::string name;
  bool doubling = false;
  bool list = false;
  std::string output = "vmode.cfg";
  app.add_option("mode", name, "vga, WIDTHxHEIGHTxDEPTH (e.g. 320x200x32) or a mode number (0x111)");
  app.add_flag("-d,--double", doubling, "render at half size and double every pixel");
  app.add_flag("-l,--list", list, "list the modes");
  app.add_option("-o,--output", output, "file to write (default vmode.cfg)");
  CLI11_PARSE(app, argc, argv);

  if (list) {
    listmodes();
    return 0;
  }
  if (name.empty()) {
    std::fprintf(stderr, "nordlys-vmode: name a mode (see --list)\n");
    return 1;
  }
  cfgmode m{};
  if (!parsemode(name, m)) {
    std::fprintf(stderr, "nordlys-vmode: no mode %s with a linear framebuffer (see --list)\n", name.c_str());
    return 1;
  }
  uint8_t bytes[17];
  std::memcpy(bytes, &m.number, 4);
  std::memcpy(bytes + 4, &m.width, 4);
  std::memcpy(bytes + 8, &m.height, 4);
  std::memcpy(bytes + 12, &m.bpp, 4);
  bytes[16] = doubling ? 1 : 0;
  std::FILE* f = std::fopen(output.c_str(), "wb");
  if (!f || std::fwrite(bytes, 1, sizeof bytes, f) != sizeof bytes || std::fclose(f) != 0) {
    std::fprintf(stderr, "nordlys-vmode: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("%s: mode 0x%X, %dx%dx%d", output.c_str(), unsigned(m.number), m.width, m.height, m.bpp);
  if (doubling) std::printf(", doubled from %dx%d", m.width / 2, m.height / 2);
  std::printf("\n");
  return 0;
}
