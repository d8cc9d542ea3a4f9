// transform: the render list's producer: projection, lighting, near clipping, culling, depth keys.
//
// Per frame: clearlist3d(), setcamera(0, f), then addobj3d(obj, -camera position in engine axes,
// mode, texture) per object, addlight3d per light, sortlist3d(), drawfaces().
//
// Points: pointx/pointy are screen pixels (pointy counts up from the bottom edge, the centre at
// trunc(xres / 2), trunc(yres / 2)), pointz the view depth (forward x zfactor + zoffset). Modes
// 4, 5, 10 copy the object's u, v to pointu, pointv; 5 and 10 light the point into pointshade
// (4194304.0 .. 16711680.0, shade row x 65536); 3 and 14 put environment coordinates into
// pointshade, pointenvv; 11 writes points unless the object's altmode is set; other modes none.
// Faces: the three corner point numbers, facedepth = the largest corner depth rounded (halves to
// even), faceorder[n] = n. Each addobj3d call that writes a face adds one draw entry covering its
// faces. Mode 10 accepts both windings for the duration of the call.
//
// Limits: the list never grows past maxnumpoints, maxnumfaces or maxnumobjs: a face that does not
// fit with its clip points is dropped (the frame draws what fit). addobj3d before initlist3d, a
// full draw-entry table, or a face corner outside the points written end the program.
#pragma once
#include "engine/store.h"

void clearlist3d();
void addobj3d(int obj, float tx, float ty, float tz, int mode, texture3d tex);

// Near-plane clipping and the face test, on point numbers of the render list.
void clipface3d(int a, int b, int c);
void clipone3d(int a, int b, int c);
int clipedge3d(int a, int b);
void addface3d(int a, int b, int c);

// True when the render list can take points more points, faces more faces and one more draw
// entry (addlight3d asks for 2, 1 before it writes a light entry).
bool listroom3d(int points, int faces);

// Pixels per unit of x / z across: projxscale, or xres * 0.75 while that is 0.
float horizontalscale3d();
// projmatrix from cammatrix, xres, yres and zfactor (addlight3d builds it the same way).
void buildprojmatrix3d();
