// scenetitles: the ten scenes' titles for people, shown as chapters by the watching mode's time bar
// and the page's scrubber. The bench and the progress line keep the internal names
// (record/progress.h scenename).
#pragma once
#include <cstdint>

inline constexpr const char* scenetitles[12] = {
    "",                      // start-up
    "Title",                 // 1: the title picture smeared by its jitter
    "Chrome and glass",      // 2: chrome and glass balls with glowing lights, leaving trails
    "Flow",                  // 3: a height-map flow through a colour texture
    "Jitter",                // 4: a bold picture jittered a refresh at a time
    "Soft shapes",           // 5: soft-textured objects under a picture, with word flashes
    "Glass structure",       // 6: a half-transparent structure under a swinging picture
    "Flashes",               // 7: two pictures alternating every 16 rows
    "The figure",            // 8: a textured figure, pictures sliding with the rows
    "Flashes again",         // 9: as scene 7
    "The end",               // 10: the final picture
    "",                      // after the end
};

// The title of scene 1 .. 10 ("" for the others).
constexpr const char* scenetitle(int32_t scene) { return scene >= 0 && scene < 12 ? scenetitles[scene] : ""; }
