// assets: the asset table and the writer of the data folder.
#include "forge/assets.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "forge/lib/objwriter.h"
#include "forge/gen/objsets.h"
#include "forge/gen/pictures.h"
#include "forge/gen/rawmaps.h"
#include "forge/gen/text.h"
#include "host/workers.h"

namespace {

// Turns the table of generators, along with the raw maps, object sets and video configuration,
// into files in one folder. writevisuals creates the folder and opens the fonts, draws every
// picture into memory on the worker pool, then saves one file at a time. The first failure ends
// the run with false and leaves the files already written in place. Each row's size must match the
// canvas its generator returns, because bmpbytes indexes the packed pixels by it.
constexpr pictureasset pictures[numpictures] = {
    {"lava.bmp", 256, 256, makelava},       {"caltex5.bmp", 256, 256, makecaltex5},
    {"caltex2.bmp", 256, 256, makecaltex2}, {"metal1.bmp", 256, 256, makemetal1},
    {"blured.bmp", 256, 256, makeblured},   {"nogsf.bmp", 256, 256, makenogsf},
    {"flare2.bmp", 256, 256, makeflare2},   {"flare32.bmp", 256, 256, makeflare32},
    {"flare.bmp", 256, 256, makeflare},     {"anus.bmp", 320, 240, makeanus},
    {"voxlh.bmp", 256, 256, makevoxlh},     {"sos4.bmp", 320, 200, makesos4},
    {"dekor.bmp", 320, 200, makedekor},     {"quis.bmp", 320, 200, makequis},
    {"allah.bmp", 320, 200, makeallah},     {"jen1.bmp", 320, 240, makejen1},
    {"balle.bmp", 320, 200, makeballe},     {"balle3f.bmp", 320, 200, makeballe3f},
    {"balle4.bmp", 320, 200, makeballe4},   {"love1.bmp", 320, 200, makelove1},
    {"love2.bmp", 320, 200, makelove2},     {"love3.bmp", 320, 200, makelove3},
    {"lava2.bmp", 256, 256, makelava2},     {"nogsf32.bmp", 320, 240, makenogsf32},
    {"grimmy.bmp", 320, 240, makegrimmy},   {"jen2.bmp", 320, 240, makejen2},
    {"jen3.bmp", 320, 240, makejen3},       {"bah.bmp", 256, 256, makebah},
    {"dhcp1.bmp", 320, 200, makedhcp1},     {"dhcp2.bmp", 320, 200, makedhcp2},
};

// Prints the path and the errno text on failure, so callers just pass the false on.
bool save(const std::filesystem::path& dir, const char* name, const forgebytes& bytes) {
  std::string path = (dir / name).string();
  if (savebytes(path.c_str(), bytes)) return true;
  std::fprintf(stderr, "nordlys-forge: cannot write %s (%s)\n", path.c_str(), std::strerror(errno));
  return false;
}

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const pictureasset> pictureassets() { return pictures; }

// The fields carry no tags, so their order is the format: four integers, then one byte, 4 x 4 + 1
// = 17.
std::vector<uint8_t> vmodecfgbytes() {
  forgebytes cfg;
  putint32(cfg, 0x120);
  putint32(cfg, 320);
  putint32(cfg, 200);
  putint32(cfg, 32);
  cfg.push_back(0);
  return cfg;
}

bool writevisuals(const std::string& dirname) {
  std::filesystem::path dir(dirname);
  std::error_code err;
  // A folder that already exists is not an error here, and the error_code overload reports
  // failures without throwing.
  std::filesystem::create_directories(dir, err);
  if (err) {
    std::fprintf(stderr, "nordlys-forge: cannot create %s: %s\n", dirname.c_str(), err.message().c_str());
    return false;
  }
  // Comes before any generator runs, so a font failure ends the run with no file written.
  if (!openfonts()) return false;
  // The pictures are independent of each other: make them over the worker pool, each into its
  // own slot, then write them in table order. The bytes do not depend on the schedule.
  std::vector<forgebytes> files(numpictures);
  // The vector already has its full size and does not grow while workers run, so jobs assign
  // distinct elements without a lock.
  runworkers(numpictures, [&](int32_t i) {
    files[static_cast<size_t>(i)] = bmpbytes(packcanvas(pictures[i].make()), pictures[i].w, pictures[i].h);
  });
  for (int i = 0; i < numpictures; ++i)
    if (!save(dir, pictures[i].name, files[static_cast<size_t>(i)])) return false;
  std::vector<uint8_t> hei = makeheimap(), yo = makeyomap();
  if (!save(dir, "cpix.hei", hei) || !save(dir, "cpix.yo", yo)) return false;
  for (const objectset& s : objectsets()) {
    objectsetfiles f = makeobjectset(s);
    if (!save(dir, s.show.objfile, f.objbytes) || !save(dir, s.show.trackfile, f.trackbytes)) return false;
  }
  return save(dir, "vmode.cfg", vmodecfgbytes());
}
