// pictures: the makers of the show's 30 pictures and textures, one function per file, each at
// the exact set's size (make) and at any size from the same definition (draw).
//
//   canvas c = makecaltex5();                         // 256 x 256, tiles
//   canvas d = makejen3();                            // 320 x 240, drawn to be seen squeezed to 320 x 200
//   canvas e = drawcaltex5(texturespace(2048));       // the same texture with 2048 texels a side
//   canvas f = drawjen3(framespace(3840, 2160));      // the end screen composed for a 16:9 frame
//
// make is draw in the exact set's space (exactspace, texturespace(256)), bit for bit.
// Each maker is a pure function of nothing: the same canvas on every call. assets.h lists them with
// their file names and sizes. Colour-keyed overlays (love, balle) keep every drawn pixel at 1 or
// more in all three channels and leave the rest at exactly 0.
#pragma once
#include "forge/gen/canvas.h"
#include "forge/gen/motifs.h"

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

// The same at any size: textures and the trail mask voxlh in a texturespace (or, for voxlh and
// every full-screen picture, a framespace), the rest in a picturespace.
canvas drawlava(const picturespace& sp);
canvas drawcaltex2(const picturespace& sp);
canvas drawcaltex5(const picturespace& sp);
canvas drawmetal1(const picturespace& sp);
canvas drawnogsf(const picturespace& sp);
canvas drawbah(const picturespace& sp);
canvas drawblured(const picturespace& sp);
canvas drawlava2(const picturespace& sp);
canvas drawflare2(const picturespace& sp);
canvas drawflare32(const picturespace& sp);
canvas drawflare(const picturespace& sp);
canvas drawvoxlh(const picturespace& sp);
canvas drawallah(const picturespace& sp);
canvas drawanus(const picturespace& sp);
canvas drawsos4(const picturespace& sp);
canvas drawdekor(const picturespace& sp);
canvas drawquis(const picturespace& sp);
canvas drawnogsf32(const picturespace& sp);
canvas drawgrimmy(const picturespace& sp);
canvas drawlove1(const picturespace& sp);
canvas drawlove2(const picturespace& sp);
canvas drawlove3(const picturespace& sp);
canvas drawballe(const picturespace& sp);
canvas drawballe4(const picturespace& sp);
canvas drawballe3f(const picturespace& sp);
canvas drawdhcp1(const picturespace& sp);
canvas drawdhcp2(const picturespace& sp);
canvas drawjen1(const picturespace& sp);
canvas drawjen2(const picturespace& sp);
canvas drawjen3(const picturespace& sp);
