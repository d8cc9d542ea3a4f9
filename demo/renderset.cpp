// renderset: the render-size buffers, read per scene from the set the forge makes for the size.
#include "demo/renderset.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "forge/gen/renderset.h"
#include "image/renderpic.h"
#include "pc/pcexit.h"

namespace {

enum slotkind : uint8_t { workframe, pictureframe, texture };

struct renderrow {
  const char* name;   // the render set's item, or the working frame's name
  slotkind kind;
  uint16_t scenes;    // bit s: scene s holds it
};

constexpr uint16_t in(int s) { return uint16_t(1u << s); }

// The first module switch shows jen1 after scene 5, so scene 5 holds it. bah replaces metal1 as
// the first object texture from scene 6 on.
const renderrow rows[renderpicturecount] = {
    {"workbuffer", workframe, 0x7FE},
    {"renderbuffer", workframe, in(2) | in(5) | in(6) | in(8)},
    {"scratchframe", workframe, in(3) | in(5)},
    {"flowframe", workframe, in(3)},
    {"sos4", pictureframe, in(1)},
    {"dekor", pictureframe, in(1)},
    {"voxlh", pictureframe, in(2)},
    {"allah", pictureframe, in(2)},
    {"anus", pictureframe, in(2)},
    {"nogsf32", pictureframe, in(3) | in(5)},
    {"grimmy", pictureframe, in(3)},
    {"quis", pictureframe, in(4)},
    {"love1", pictureframe, in(5)},
    {"love2", pictureframe, in(5)},
    {"love3", pictureframe, in(5)},
    {"jen1", pictureframe, in(5)},
    {"jen2", pictureframe, in(6)},
    {"dhcp1", pictureframe, in(7) | in(9)},
    {"dhcp2", pictureframe, in(7) | in(9)},
    {"balle", pictureframe, in(8)},
    {"balle4", pictureframe, in(8)},
    {"balle3f", pictureframe, in(8)},
    {"jen3", pictureframe, in(10)},
    {"metal1", texture, in(2)},
    {"caltex5", texture, in(2) | in(6) | in(8)},
    {"nogsf", texture, in(2) | in(6) | in(8)},
    {"bah", texture, in(6) | in(8)},
    {"blured", texture, in(5)},
    {"lava2", texture, in(3)},
    {"flare2", texture, in(2) | in(5) | in(6) | in(8)},
    {"flare32", texture, in(2) | in(5) | in(6) | in(8)},
    {"flare", texture, in(2) | in(5) | in(6) | in(8)},
};

struct renderstate {
  int32_t width = 0, height = 0, texels = 256;
  std::string dir;
  uint32_t* pictures[renderpicturecount] = {};
  uint16_t* heimap = nullptr;
  uint16_t* yomap = nullptr;
};
renderstate state;

size_t framepixels() { return size_t(state.width) * size_t(state.height); }
// Frames and pictures carry the frames' 1024 bytes of slack after their pixels.
size_t slotbytes(slotkind kind) {
  if (kind == texture) return size_t(state.texels) * size_t(state.texels) * 4;
  return framepixels() * 4 + 1024;
}
size_t mapbytes() { return framepixels() * 2; }

void* take(size_t bytes, const char* name) {
  void* block = std::calloc(bytes, 1);
  if (!block) {
    std::printf("Not enough memory for the %ix%i %s (%zu bytes).\n", state.width, state.height, name, bytes);
    pcexit(1);
  }
  return block;
}

template <typename T>
void drop(T*& block) {
  if (!block) return;
  std::free(block);
  block = nullptr;
}

const renderitem& itemnamed(const char* name) {
  const renderitem* item = findrenderitem(name);
  if (!item) {
    std::printf("The render set has no %s.\n", name);
    pcexit(1);
  }
  return *item;
}

// The reader has said what is wrong with the file; the run cannot go on without it.
void readfailed() {
  std::printf("The render set in %s cannot be read; remove the folder to make it again.\n", state.dir.c_str());
  pcexit(1);
}

void readpicture(const renderrow& row, uint32_t* out) {
  const renderitem& item = itemnamed(row.name);
  int32_t w = 0, h = 0;
  renderitemsize(item, state.width, state.height, w, h);
  if (!readrenderpic(renderitempath(state.dir, item).c_str(), out, w, h)) readfailed();
}

void readmap(const char* name, uint16_t* out) {
  const renderitem& item = itemnamed(name);
  if (!readrendermap(renderitempath(state.dir, item).c_str(), out, state.width, state.height)) readfailed();
}

}  // namespace

void renderbegin(int32_t width, int32_t height) {
  renderend();
  state.width = width;
  state.height = height;
  state.texels = rendertexturesize(height);
  // Made once per size and generator version; a set already made is only looked at.
  if (!makerenderset(".", width, height, stdout)) pcexit(1);
  state.dir = rendersetdir(".", width, height);
}

void renderprepare(int32_t scene) {
  const uint16_t bit = scene >= 0 && scene < 16 ? uint16_t(1u << scene) : 0;
  // Drop first, so that a scene's set never stands beside the last one's.
  for (int32_t i = 0; i < renderpicturecount; i++) {
    if (!(rows[i].scenes & bit)) drop(state.pictures[i]);
  }
  if (scene != 3) {
    drop(state.heimap);
    drop(state.yomap);
  }
  for (int32_t i = 0; i < renderpicturecount; i++) {
    const renderrow& row = rows[i];
    if (!(row.scenes & bit) || state.pictures[i]) continue;
    state.pictures[i] = static_cast<uint32_t*>(take(slotbytes(row.kind), row.name));
    if (row.kind != workframe) readpicture(row, state.pictures[i]);
  }
  if (scene == 3 && !state.heimap) {
    state.heimap = static_cast<uint16_t*>(take(mapbytes(), "heimap"));
    state.yomap = static_cast<uint16_t*>(take(mapbytes(), "yomap"));
    readmap("heimap", state.heimap);
    readmap("yomap", state.yomap);
  }
}

void renderend() {
  for (int32_t i = 0; i < renderpicturecount; i++) drop(state.pictures[i]);
  drop(state.heimap);
  drop(state.yomap);
}

uint32_t* renderpic(renderpicture which) { return which < renderpicturecount ? state.pictures[which] : nullptr; }
const uint16_t* renderheimap() { return state.heimap; }
const uint16_t* renderyomap() { return state.yomap; }
int32_t rendertexels() { return state.texels; }
