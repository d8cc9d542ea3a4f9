// rendersize: the one text form of a size, "WxH", and the one rule for the sizes the render mode
// draws at. Every program that takes a size on its command line reads it with parsesize and then
// holds it to its own range; the render mode's range is rendersizeok.
//
//   int32_t w = 0, h = 0;
//   if (!parsesize("1920x1080", w, h)) ...             // not of the form WxH
//   if (!rendersizeok(w, h)) ...                        // not a size the render mode draws
//
// WxH: one to five decimal digits, 'x' or 'X', one to five decimal digits, nothing else (no sign,
// no spaces). The render mode's sizes: width and height even, height from 200 to 4320, width from
// 4/3 to 21/9 of the height (4:3 to 21:9).
#pragma once
#include <cstdint>
#include <string_view>

constexpr int32_t renderminheight = 200;
constexpr int32_t rendermaxheight = 4320;

// True for text of the form WxH, with width and height set; false (both left as they were) for
// anything else.
bool parsesize(std::string_view text, int32_t& width, int32_t& height);

// True for a size the render mode can draw.
bool rendersizeok(int32_t width, int32_t height);
