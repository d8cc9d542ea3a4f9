// exactpasses: the scene passes of the exact run, with the scene script's integer passes on its
// 320 x 200 buffers (demo/assets.h).
#include "demo/exactpasses.h"

#include <span>

#include "demo/assets.h"
#include "engine/frame3d.h"
#include "engine/store.h"
#include "fx/effects.h"
#include "video/vmode.h"

namespace {

// Counts pixels, not bytes: 320 x 200 gives 64000. It is worked out at each call because start-up
// sets xres and yres.
int32_t framepixels() { return xres * yres; }

void drawobjects(const scenepass& pass, uint32_t* target) {
  // Without the clear, the objects land on top of whatever the target already holds.
  if (pass.clear) fillframe(target, xres, yres, xres, 0);
  texture3d textures[3] = {};
  // passtextures turns the pass's picture names into buffers through exactpicture; only the first
  // count slots are handed on to drawframe3d.
  const size_t count = passtextures(pass, exactpicture, textures);
  const std::span<const uint8_t> modes = passmodes(pass);
  drawframe3d(target, pass.value, modes, std::span(textures, count), lightflaretex);
}

}  // namespace

// Looks the pointer up afresh at each call, so buffers must exist before a pass runs. A name with
// no case gives nullptr, which exactpass takes as an input left out.
uint32_t* exactpicture(renderpicture which) {
  switch (which) {
    case renderwork: return workbuffer;
    case renderrender: return renderbuffer;
    case renderscratch: return scratchframe;
    case renderflow: return flowframe;
    case rendersos4: return sos4frame;
    case renderdekor: return dekorframe;
    case rendervoxlh: return voxlhframe;
    case renderallah: return allahpic;
    // Shares its buffer with renderscratch, so a fadesmear or flow pass overwrites this picture.
    case renderanus: return scratchframe;
    case rendernogsf32: return nogsf32frame;
    case rendergrimmy: return grimmyframe;
    case renderquis: return quispic;
    case renderlove1: return love1pic;
    case renderlove2: return love2pic;
    case renderlove3: return love3pic;
    case renderjen1: return jen1frame;
    case renderjen2: return jen2frame;
    case renderdhcp1: return dhcp1pic;
    case renderdhcp2: return dhcp2pic;
    case renderballe: return ballepic;
    case renderballe4: return balle4pic;
    case renderballe3f: return balle3fpic;
    case renderjen3: return jen3frame;
    // metal1 until the first module switch, then bah, in the same texture.
    case rendermetal1: return objtex[0];
    case renderbah: return objtex[0];
    case rendercaltex5: return objtex[1];
    case rendernogsf: return objtex[2];
    case renderblured: return bluredtex;
    case renderlava2: return lookuptex;
    case renderflare2: return lightflaretex;
    case renderflare32: return flare32tex;
    case renderflare: return flaretex;
    default: return nullptr;
  }
}

// Resolves all three names first, then draws by kind; a kind with no case leaves the target
// untouched.
void exactpass(const scenepass& pass) {
  uint32_t* target = exactpicture(pass.target);
  const uint32_t* a = exactpicture(pass.a);
  const uint32_t* b = exactpicture(pass.b);
  switch (pass.kind) {
    case smearkind:
      smear(a, target, pass.value);
      // Added after the smear, so b itself is not smeared in this pass.
      if (b) addsat(b, target);
      break;
    case fadesmearkind:
      // The blend goes through scratchframe so that smear has one source to read.
      crossfade(a, b, scratchframe, framepixels(), pass.weight);
      smear(scratchframe, target, pass.value);
      break;
    case objectskind: drawobjects(pass, target); break;
    case trailskind:
      // With steps 3 the target is multiplied by a three times; without a, or with steps 0, only b
      // is added.
      for (int64_t i = 0; a && i < pass.steps; i++) mulmask(a, target);
      addsat(b, target);
      break;
    // A value of -1 converts to 4294967295, which is 255 modulo 256, so negative phases stay in
    // the same cycle.
    case flowkind:
      // Unsigned arithmetic: the phase only matters modulo 256 and may grow without bound.
      flowlookupframe(heimap, yomap, sinetab, lookuptex, scratchframe, xres, yres, xres, uint32_t(pass.value));
      // Needs the flow image finished in scratchframe; b comes afterwards, so the weight does not
      // scale it.
      crossfade(scratchframe, a, target, framepixels(), pass.weight);
      if (b) addsat(b, target);
      break;
    case crossfadekind: crossfade(a, b, target, framepixels(), pass.weight); break;
    case overlaykind: overlaypic(a, target, pass.value); break;
  }
}
