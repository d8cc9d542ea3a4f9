// viewio: the viewer's pictures in: BMP textures, stand-in textures (its PNG frames: image/png.h).
//
//   loadtexture("metal1.bmp", tex);   // false (and a message) when the file cannot be opened
//   makechecker(tex);  makeglow(tex);  makering(tex);  makedisc(tex);
//   writepng("out.png", frame, 320, 200);
//
// Textures are 256 x 256 pixels of 0x00RRGGBB (the engine's texture3d). The stand-ins let an
// object set be looked at without its pictures: a checker with a grid for surfaces, a radial glow,
// a thin halo ring and a dim disc for the light flares.
#pragma once
#include <cstdint>

inline constexpr int viewtexels = 256 * 256;

bool loadtexture(const char* path, uint32_t* tex);
void makechecker(uint32_t* tex);
void makeglow(uint32_t* tex);
void makering(uint32_t* tex);
void makedisc(uint32_t* tex);
