// nordlys-vmode: writes the 17-byte vmode.cfg for a display mode named by size and depth.
//
//   nordlys-vmode 320x200x32            VESA mode 0x120, no doubling
//   nordlys-vmode 640x400x16 --double   render at 320x200, doubled to 640x400
//   nordlys-vmode vga                   mode 0x13, 320x200 grey
//   nordlys-vmode 0x10E                 a mode by its number
//   nordlys-vmode --list                the modes of the emulated adapter, and which ones play
// The file goes to the current folder (or --output), written whole or not at all. The demo plays
// only a render size of 320x200: a 320x200 mode, or a 640x400 one with --double. Any other
// configuration is refused with the reason and exit status 1 unless --force writes it anyway
// (for the test picture, which shows every mode). The render mode (--render WxH) draws the show
// at its own size and does not go by vmode.cfg's. Exit status 1 also for a name no mode has, and
// when standard output cannot be written.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdint>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "demo/entry.h"
#include "forge/lib/objwriter.h"
#include "pc/bios.h"
#include "pc/console.h"

namespace {

constexpr const char* program = "nordlys-vmode";

struct cfgmode {
  int32_t number;
  int32_t width;
  int32_t height;
  int32_t bpp;
};

bool plays(int32_t width, int32_t height, bool doubling) {
  return doubling ? playsrendersize(width / 2, height / 2) : playsrendersize(width, height);
}

// "yes", "with --double" or "no", for a mode of this size.
const char* playsnote(int32_t width, int32_t height) {
  if (plays(width, height, false)) return "yes";
  if (plays(width, height, true)) return "with --double";
  return "no";
}

void listmodes() {
  std::printf("name          mode   plays          notes\n");
  std::printf("vga           0x13   %-13s  320x200, 256 grey levels through the DAC\n", playsnote(320, 200));
  for (const pcvbemode& m : pcvbemodes()) {
    char name[32];
    std::snprintf(name, sizeof name, "%dx%dx%d", m.width, m.height, m.bpp);
    std::printf("%-13s 0x%03X  %-13s  %s\n", name, m.number, m.linear ? playsnote(m.width, m.height) : "no",
                m.linear ? (m.number >= 0x120 ? "own number" : "standard VESA") : "no linear framebuffer: refused");
  }
}

// "vga", "WxHxD" or a mode number ("0x111", "273"); false after a line saying what is wrong.
bool parsemode(const std::string& given, cfgmode& out) {
  // Names are taken in either case, as the numbers' 0x and 0X are: "VGA", "320X200X32".
  std::string name = given;
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (name == "vga" || name == "0x13" || name == "19") {
    out = {0x13, 320, 200, 8};
    return true;
  }
  int w = 0, h = 0, d = 0;
  char tail = 0;
  const pcvbemode* m = nullptr;
  const bool number = name.starts_with("0x") || name.starts_with("0X");
  const int fields = number ? 0 : std::sscanf(name.c_str(), "%dx%dx%d%c", &w, &h, &d, &tail);
  if (fields == 2 && name.find('x', name.find('x') + 1) == std::string::npos) {
    std::fprintf(stderr, "%s: %s names no depth: add one, e.g. %dx%dx32 (see --list)\n", program, name.c_str(), w, h);
    return false;
  }
  if (fields == 3) {
    m = pcvbefindmode(w, h, d);
  } else if (fields <= 1) {
    char* end = nullptr;
    unsigned long number = std::strtoul(name.c_str(), &end, 0);
    if (end && *end == 0 && number <= 0xFFFF && !name.empty()) m = pcvbefindmode(uint16_t(number));
  }
  if (!m) {
    std::fprintf(stderr, "%s: the display has no mode %s (see --list)\n", program, name.c_str());
    return false;
  }
  if (!m->linear) {
    std::fprintf(stderr, "%s: mode 0x%X (%dx%dx%d) has no linear framebuffer, which the set-up needs (see --list)\n",
                 program, unsigned(m->number), m->width, m->height, m->bpp);
    return false;
  }
  out = {m->number, m->width, m->height, m->bpp};
  return true;
}

// Why the demo refuses this configuration, in one line.
std::string whynot(const std::string& name, const cfgmode& m, bool doubling) {
  const int32_t w = doubling ? m.width / 2 : m.width, h = doubling ? m.height / 2 : m.height;
  return "the demo's exact show does not play " + name + (doubling ? " --double" : "") + ": it would render at " +
         std::to_string(w) + "x" + std::to_string(h) +
         ", and the show is laid out for 320x200 (a 320x200 mode, or 640x400 with --double)";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes vmode.cfg for a display mode of the emulated adapter."};
  std::string name;
  bool doubling = false;
  bool list = false;
  bool force = false;
  std::string output = "vmode.cfg";
  app.add_option("mode", name, "vga, WIDTHxHEIGHTxDEPTH (e.g. 320x200x32) or a mode number (0x111)");
  app.add_flag("-d,--double", doubling, "render at half size and double every pixel");
  app.add_flag("-l,--list", list, "list the modes and which ones the demo's exact show plays");
  app.add_flag("-f,--force", force, "write a configuration the exact show does not play (the test picture shows it)");
  app.add_option("-o,--output", output, "file to write (default vmode.cfg)");
  CLI11_PARSE(app, argc, argv);

  if (list) {
    listmodes();
    return pcfinishstdout(program, 0);
  }
  if (name.empty()) {
    std::fprintf(stderr, "%s: name a mode (see --list)\n", program);
    return 1;
  }
  cfgmode m{};
  if (!parsemode(name, m)) return 1;
  const bool playable = plays(m.width, m.height, doubling);
  if (!playable && !force) {
    std::fprintf(stderr, "%s: %s; --force writes it anyway\n", program, whynot(name, m, doubling).c_str());
    return 1;
  }
  forgebytes bytes;
  putint32(bytes, m.number);
  putint32(bytes, m.width);
  putint32(bytes, m.height);
  putint32(bytes, m.bpp);
  bytes.push_back(doubling ? 1 : 0);
  if (!savebytes(output.c_str(), bytes)) {
    std::fprintf(stderr, "%s: cannot write %s (%s)\n", program, output.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("%s: mode 0x%X, %dx%dx%d", output.c_str(), unsigned(m.number), m.width, m.height, m.bpp);
  if (doubling) std::printf(", doubled from %dx%d", m.width / 2, m.height / 2);
  std::printf("\n");
  if (!playable) std::fprintf(stderr, "%s: written as asked; %s\n", program, whynot(name, m, doubling).c_str());
  return pcfinishstdout(program, 0);
}
