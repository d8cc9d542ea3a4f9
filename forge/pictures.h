// pictures: the makers of the show's 30 pictures and textures, one function per file.
//
//   canvas c = makecaltex5();   // 256 x 256, tiles
//   canvas d = makejen3();      // 320 x 240, drawn to be seen squeezed to 320 x 200
//
// Each maker is a pure function of nothing: the same canvas on every call. assets.h lists them with
// their file names and sizes. Colour-keyed overlays (love, balle) keep every drawn pixel at 1 or
// more in all three channels and leave the rest at exactly 0.
#pragma once
#include "forge/canvas.h"

// Textures, 256 x 256, tileable.
canvas makelava();
canvas makecaltex2();
canvas makecaltex5();
canvas makemetal1();
canvas makenogsf();
canvas makebah();
canvas makeblured();
canvas makelava2();
// Light and lens images on black.
canvas makeflare2();
canvas makeflare32();
canvas makeflare();
// Trail masks (only blue is read; written grey).
canvas makevoxlh();
canvas makeallah();
// Full-screen pictures and overlays.
canvas makeanus();
canvas makesos4();
canvas makedekor();
canvas makequis();
canvas makenogsf32();
canvas makegrimmy();
canvas makelove1();
canvas makelove2();
canvas makelove3();
canvas makeballe();
canvas makeballe4();
canvas makeballe3f();
canvas makedhcp1();
canvas makedhcp2();
canvas makejen1();
canvas makejen2();
canvas makejen3();
