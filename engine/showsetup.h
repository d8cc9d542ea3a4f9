// showsetup: the engine settings the show runs with, for every program that draws as it does.
//
//   initlist3d(showmaxfaces, showmaxpoints, showmaxdraws);   // once, at start-up
//   focal = showfocal;                                        // before the first 3D scene
//   zoffset = showzoffset;
//   loadscale = showobjsets[s].loadscale;                     // before reading set s
//   nearz = showobjsets[s].nearz;
//
// The demo's start-up, the object viewer's defaults, the forge's contact sheet and the engine
// benchmarks read these, so a frame drawn by any of them is drawn as the show draws it. The
// store's own start values (engine/store.h) differ: these are what the show sets over them.
#pragma once

// Render-list capacities: faces and points (every face of a set clipped at once still fits),
// and draw entries (one per object and per light).
inline constexpr int showmaxfaces = 40000;
inline constexpr int showmaxpoints = 40000;
inline constexpr int showmaxdraws = 260;

// The projection: focal factor and the depth added to every view depth.
inline constexpr float showfocal = 0.74f;
inline constexpr float showzoffset = 0.0f;

// An object set as the show reads it: its files, the factor on their coordinates and the near
// plane it is drawn with.
struct showobjset {
  const char* objfile;    // "bally.32d"
  const char* trackfile;  // "bally.tja"
  float loadscale;
  float nearz;
};

// The four sets in the order the show reads them (scenes 2, 5, 6 and 8).
inline constexpr int numshowobjsets = 4;
inline constexpr showobjset showobjsets[numshowobjsets] = {
    {"bally.32d", "bally.tja", 3.0f, 100.0f},
    {"yo.32d", "yo.tja", 3.0f, 100.0f},
    {"str.32d", "str.tja", 3.0f, 100.0f},
    {"yoman.32d", "yoman.tja", 5.0f, 200.0f},
};
