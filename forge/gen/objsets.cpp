// objsets: the set table and the file bytes of a set.
#include "forge/gen/objsets.h"

#include <string>

const std::vector<objectset>& objectsets() {
  // Frame counts: scene 2 lasts 4 patterns at 50 frames a second (1536), scene 5 five patterns at
  // 60 a second, half speed (1152), scene 6 three patterns at 70 a second (1613); with margin.
  static const std::vector<objectset> sets = {
      {showobjsets[0], 1600, false, 2, 560, makebally},
      {showobjsets[1], 1200, false, 5, 430, makeyo},
      {showobjsets[2], 1700, false, 6, 300, makestr},
      {showobjsets[3], 1, true, 8, 360, makeyoman},
  };
  return sets;
}

objectsetfiles writesetbytes(const sceneset& scene) {
  objectsetfiles f;
  putobjsignature(f.objbytes);
  for (const mesh& m : scene.objects) putobject(f.objbytes, m.name, m.points, m.faces, m.hasuv ? 1 : 0);
  for (size_t i = 0; i < scene.lights.size(); ++i) {
    const vec3& l = scene.lights[i];
    putobjlight(f.objbytes, "light" + std::to_string(i), l.x, l.y, l.z, 0);
  }
  puttjafile(f.trackbytes, static_cast<int32_t>(scene.track.size()), scene.track);
  return f;
}

objectsetfiles makeobjectset(const objectset& set) { return writesetbytes(set.make()); }
