// passrecord: what both runs read alike of a 3D pass: its textures and its drawing modes.
#include "demo/passrecord.h"

namespace {
uint8_t onemode[1];
uint8_t ballmodes[maxobjs];
}  // namespace

size_t passtextures(const scenepass& pass, uint32_t* (*picture)(renderpicture), texture3d (&textures)[3]) {
  size_t count = 0;
  while (count < 3 && pass.textures[count] != nopicture) {
    textures[count] = picture(pass.textures[count]);
    count++;
  }
  return count;
}

std::span<const uint8_t> passmodes(const scenepass& pass) {
  if (pass.mode != ballmode) {
    onemode[0] = pass.mode;
    return onemode;
  }
  for (int32_t i = 0; i < numobjs && i < maxobjs; i++) ballmodes[i] = objtab[i].altmode ? drawmodeglass : drawmodeshade;
  return std::span(ballmodes, numobjs > 0 ? size_t(numobjs < maxobjs ? numobjs : maxobjs) : 0);
}
