// frame3d: the demo's 3D frame in one call: camera, objects, lights, sort, faces, flares.
//
//   const uint8_t modes[] = {5};  const texture3d texs[] = {tex0, tex1, tex2};
//   drawframe3d(workbuffer, f, modes, texs, flaretex);
//
// Runs clearlist3d, setcamera(0, f), addobj3d(i, -camera position, modes[i mod modes.size()],
// textures[i mod textures.size()]) for every loaded object, sets every light's flaretex to
// glowtex and adds it with the same translation, then sortlist3d, drawfaces(target),
// drawflares(target). target is xres x yres and is drawn over, not cleared; with cleartarget it is
// cleared to 0 first, a row band at a time as drawfaces comes to it (drawfaces' clearfirst).
// roll is setcamera's (engine/camera.h).
//
// Limits: the frame is held inside the loaded track (frames 0 .. n - 1 of slot 0); with no track
// loaded the camera keeps its matrix and stands at the origin. No modes means mode 4, no textures
// means none (textured faces are then not drawn). Needs initlist3d and, for the shading modes,
// maketables.
#pragma once
#include <cstdint>
#include <span>
#include "engine/camera.h"
#include "engine/store.h"

void drawframe3d(uint32_t* target, int frame, std::span<const uint8_t> modes,
                 std::span<const texture3d> textures, texture3d glowtex, bool cleartarget = false,
                 cameraroll roll = cameraroll::single);

// The camera position in engine axes at a frame of track slot 0 (held inside the track), the
// translation drawframe3d passes negated; (0, 0, 0) without a track.
void cameraposition3d(int frame, float& x, float& y, float& z);
