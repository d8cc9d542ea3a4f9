// flares: the scene lights on the screen: a glow drawn among the faces and a lens-flare chain.
//
// Per frame, after the objects: addlight3d(j, -camera position) for every light j appends a
// one-face entry of mode 9 (sorted with the faces); drawfaces draws its glow with addsprite and
// marks the light's centre pixel (top byte + 1); drawflares(workbuffer), after drawfaces, draws
// four lens images along the line from the light through the screen centre for every light whose
// centre pixel still holds its mark, that is, that no nearer face or later glow covered.
// lenstex1 and lenstex2 (engine/store.h) are the lens images; a null texture draws nothing.
//
// Limits: addlight3d adds nothing when the render list is full, the light number is not a loaded
// light, the light lies more than 1000000 behind the camera, or its projection is not finite or
// 2^24 pixels or more across or off-centre (a light in or very near the camera plane); such a light
// then draws no lens images this frame. addsprite draws nothing for sizes of 0, negative sizes or
// any value that is not finite or reaches 2^24.
#pragma once
#include <cstdint>
#include "engine/store.h"

void addlight3d(int light, float ox, float oy, float oz);

// Adds the whole texture (1 << spriteshift3d texels a side), scaled to w x h pixels and centred
// on (x, y) (drawing coordinates, row growing downward), onto the xres x yres workbuffer: each
// channel saturates at 255, top byte 0.
// Columns from ceil(x - w / 2) on, never reaching the last column of the buffer.
void addsprite(texture3d tex, uint32_t* workbuffer, float x, float y, float w, float h);
// The same for the rows bandfirst .. bandend - 1 only: the pixels the whole sprite has there.
void addsprite(texture3d tex, uint32_t* workbuffer, float x, float y, float w, float h,
               int32_t bandfirst, int32_t bandend);

void drawflares(uint32_t* workbuffer);
