// sheet: the contact sheet and the track frames, drawn through the demo's readers and engine.
#include "forge/sheet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/frame3d.h"
#include "engine/normals.h"
#include "engine/objfile.h"
#include "engine/showsetup.h"
#include "engine/store.h"
#include "engine/trackfile.h"
#include "forge/assets.h"
#include "forge/gen/canvas.h"
#include "forge/gen/objsets.h"
#include "forge/gen/text.h"
#include "fx/tables.h"
#include "image/bmp.h"
#include "video/vmode.h"

// Draws two kinds of PNG from the files in a data directory: one contact sheet of the pictures and
// object sets, and five frames along the track of each set. Both entry points read the shared
// textures and build the tables first, then take the sets in turn: loadset fills the engine's
// global store and drawset renders from it. The store is reset for each set, so a set has to be
// drawn before the next one is loaded. When the drawing succeeds, the store is reset once more.
void prepareobjectstore(const objectset& set) {
  resetstore3d();
  xres = 320;
  yres = 200;
  focal = showfocal;
  zoffset = showzoffset;
  loadscale = set.show.loadscale;
  nearz = set.show.nearz;
  initlist3d(showmaxfaces, showmaxpoints, showmaxdraws);
}

namespace {

// One scratch buffer serves every readpicture call, so a picture has to be converted into its own
// vector before the next file is read.
std::vector<uint8_t> loadbuffer(263172);

// The size comes from the caller, not from the file. On failure the path goes to stderr and out
// keeps its old contents.
bool readpicture(const std::string& dir, const char* name, int w, int h, std::vector<uint32_t>& out) {
  std::string path = (std::filesystem::path(dir) / name).string();
  if (readbmp(path.c_str(), loadbuffer.data(), loadbuffer.size()) != 0) {
    std::fprintf(stderr, "nordlys-forge: %s is missing\n", path.c_str());
    return false;
  }
  out.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  bmptopic(loadbuffer.data(), out.data(), w, h);
  return true;
}

// The textures the object scenes use, read once per drawing.
struct scenetextures {
  std::vector<uint32_t> metal1, caltex5, nogsf, bah, blured, flare2, flare32, flare;
};

// The && chain stops at the first file that fails, leaving the later textures empty.
bool readtextures(const std::string& dir, scenetextures& t) {
  return readpicture(dir, "metal1.bmp", 256, 256, t.metal1) && readpicture(dir, "caltex5.bmp", 256, 256, t.caltex5) &&
         readpicture(dir, "nogsf.bmp", 256, 256, t.nogsf) && readpicture(dir, "bah.bmp", 256, 256, t.bah) &&
         readpicture(dir, "blured.bmp", 256, 256, t.blured) && readpicture(dir, "flare2.bmp", 256, 256, t.flare2) &&
         readpicture(dir, "flare32.bmp", 256, 256, t.flare32) && readpicture(dir, "flare.bmp", 256, 256, t.flare);
}

// Reads set s into the engine store with the settings its scene reads it with; the frame count.
int loadset(const std::string& dir, int s) {
  const objectset& set = objectsets()[static_cast<size_t>(s)];
  prepareobjectstore(set);
  std::string obj = (std::filesystem::path(dir) / set.show.objfile).string();
  std::string trk = (std::filesystem::path(dir) / set.show.trackfile).string();
  readobjfile(obj.c_str());
  int n = readtjafile(trk.c_str());
  // Normals are computed from the loaded geometry, so this has to follow readobjfile.
  for (int i = 0; i < numobjs; ++i) calcnormals(i);
  return n;
}

// The lens globals and texs only borrow pixels from t, which must outlive the drawing.
void drawset(int s, int f, const scenetextures& t, uint32_t* target) {
  lenstex1 = t.flare32.data();
  lenstex2 = t.flare.data();
  std::vector<uint8_t> modes;
  std::vector<texture3d> texs;
  switch (objectsets()[static_cast<size_t>(s)].scene) {
    case 2:  // lit and textured, objects 1, 2, 3 half transparent
      // One mode per object: five objects give 5, 10, 10, 10, 5.
      for (int i = 0; i < numobjs; ++i) modes.push_back(i >= 1 && i <= 3 ? 10 : 5);
      texs = {t.metal1.data(), t.caltex5.data(), t.nogsf.data()};
      break;
    case 5:
      modes = {4};
      texs = {t.blured.data()};
      break;
    case 6:
      modes = {10};
      texs = {t.bah.data(), t.caltex5.data(), t.nogsf.data()};
      break;
    default:
      modes = {4};
      texs = {t.bah.data(), t.caltex5.data(), t.nogsf.data()};
      break;
  }
  drawframe3d(target, f, modes, texs, t.flare2.data());
}

// Copies a w x h picture into the sheet at (x, y).
void blit(std::vector<uint32_t>& sheet, int sheetw, const std::vector<uint32_t>& pic, int w, int h, int x, int y) {
  for (int j = 0; j < h; ++j)
    std::copy_n(pic.begin() + static_cast<std::ptrdiff_t>(j) * w, w,
                sheet.begin() + static_cast<std::ptrdiff_t>(y + j) * sheetw + x);
}

void label(canvas& c, const std::string& text, int x, int y) {
  alphamask m = textmask(fontmono, 12, text, 1);
  paintmask(c, m, x, y, hexrgb(0xC8D4E0), 1.0f);
}

}  // namespace

bool writesheet(const std::string& pngpath, const std::string& datadir) {
  // Tiles of 320 x 240 plus a label line, four to a row: the 30 pictures, then the 4 sets.
  constexpr int cols = 4, tilew = 332, tileh = 276, margin = 8;
  const int tiles = numpictures + numobjectsets;
  // The division rounds up to whole rows: 34 tiles make (34 + 3) / 4 = 9 rows, so the sheet is
  // 1336 x 2492.
  const int sheetw = cols * tilew + margin, sheeth = (tiles + cols - 1) / cols * tileh + margin;
  std::vector<uint32_t> sheet(static_cast<size_t>(sheetw) * sheeth, 0x0A0C12);
  canvas labels = makecanvas(sheetw, sheeth);
  int tile = 0;
  // Pictures and object sets share this counter, so the sets follow straight on. Tile 5 lands at
  // column 1, row 1: x = 340, y = 284.
  auto place = [&](int& x, int& y) {
    x = margin + (tile % cols) * tilew;
    y = margin + (tile / cols) * tileh;
    ++tile;
  };
  for (const pictureasset& p : pictureassets()) {
    std::vector<uint32_t> pic;
    if (!readpicture(datadir, p.name, p.w, p.h, pic)) return false;
    int x, y;
    place(x, y);
    blit(sheet, sheetw, pic, p.w, p.h, x, y);
    label(labels, std::string(p.name) + "  " + std::to_string(p.w) + "x" + std::to_string(p.h), x, y + p.h + 2);
  }
  scenetextures t;
  if (!readtextures(datadir, t)) return false;
  maketables();
  for (int s = 0; s < numobjectsets; ++s) {
    int n = loadset(datadir, s);
    std::vector<uint32_t> frame(320 * 200 + 256, 0);
    // The inner max keeps the upper bound from dropping below 0, which std::clamp requires; an
    // empty track gives frame 0.
    int f = std::clamp(objectsets()[static_cast<size_t>(s)].sheetframe, 0, std::max(0, n - 1));
    drawset(s, f, t, frame.data());
    int x, y;
    place(x, y);
    blit(sheet, sheetw, frame, 320, 200, x, y);
    label(labels, std::string(objectsets()[static_cast<size_t>(s)].show.objfile) + "  frame " + std::to_string(f) + " of " +
                      std::to_string(n), x, y + 202);
  }
  resetstore3d();
  // Labels sit on the dark gaps between tiles: add them on top.
  for (size_t i = 0; i < sheet.size(); ++i) {
    // Both images have the same size, so i is the same pixel in each. A non-zero label pixel
    // replaces the sheet's; 0 leaves it showing.
    uint32_t l = packrgb(labels.px[i]);
    if (l) sheet[i] = l;
  }
  return writepng(pngpath, sheet, sheetw, sheeth);
}

bool writetrackframes(const std::string& outdir, const std::string& datadir) {
  std::error_code err;
  // With err passed in, a failure here does not throw.
  std::filesystem::create_directories(outdir, err);
  scenetextures t;
  if (!readtextures(datadir, t)) return false;
  maketables();
  for (int s = 0; s < numobjectsets; ++s) {
    int n = loadset(datadir, s);
    const char* names[] = {"start", "quarter", "middle", "threequarters", "end"};
    // For n = 100 these are 0, 25, 50, 75 and 99. Short tracks repeat frames: n = 2 gives 0, 0, 1,
    // 1, 1.
    int frames[] = {0, n / 4, n / 2, 3 * n / 4, n - 1};
    for (int k = 0; k < 5; ++k) {
      std::vector<uint32_t> frame(320 * 200 + 256, 0);
      drawset(s, frames[k], t, frame.data());
      std::string stem = objectsets()[static_cast<size_t>(s)].show.objfile;
      // Cuts at the first dot; a name without one is kept whole, as find then returns npos.
      stem = stem.substr(0, stem.find('.'));
      std::string path = (std::filesystem::path(outdir) / (stem + "-" + names[k] + ".png")).string();
      // Stopping here leaves the frames already written on disk.
      if (!writepng(path, frame, 320, 200)) return false;
    }
  }
  resetstore3d();
  return true;
}
