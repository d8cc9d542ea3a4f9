// objsets: the four object sets of the show (objects, lights, camera track) and their files.
//
//   for (const objectset& s : objectsets()) {
//     sceneset scene = s.make();                 // in memory, file axes (up = z)
//     objectsetfiles f = makeobjectset(s);       // the .32d and .tja bytes
//   }
//
// Each set is shaped for the way the demo draws it (object i gets texture i mod 3; in "bally.32d"
// objects 1, 2, 3 are half transparent; every light glows with flare2.bmp) and kept inside the
// engine's budget: points + 2 x faces + 2 x lights at most 40,000 (every face clipped at once
// still fits), objects + lights at most 260 draw entries, at most 10 lights.
#pragma once
#include <vector>

#include "engine/showsetup.h"
#include "forge/lib/trackwriter.h"
#include "forge/gen/mesh.h"

struct sceneset {
  std::vector<mesh> objects;
  std::vector<vec3> lights;
  std::vector<trackframe> track;
};

struct objectset {
  showobjset show;        // its files, scale and near plane, as the show reads it
  int minframes;          // frames the scene needs before the camera would stop
  bool loops;             // the scene wraps around the track instead of stopping
  int scene;              // the scene that shows it
  int sheetframe;         // a camera frame that shows the set well, for the contact sheet
  sceneset (*make)();
};

constexpr int numobjectsets = numshowobjsets;
const std::vector<objectset>& objectsets();

struct objectsetfiles {
  forgebytes objbytes;
  forgebytes trackbytes;
};
objectsetfiles makeobjectset(const objectset& set);
objectsetfiles writesetbytes(const sceneset& scene);

sceneset makebally();
sceneset makeyo();
sceneset makestr();
sceneset makeyoman();
