// text: type set with FreeType in the DejaVu fonts, as coverage masks to paint, grow and blur.
//
//   alphamask m = textmask(fontbold, 72, "NORDLYS", 8);     // 72-pixel em, 8 pixels of padding
//   m = stretchmask(m, 1.0f, 1.2f);       // drawn for a 320 x 240 picture shown at 320 x 200
//   paintmask(c, growmask(m, 2), x, y, hexrgb(0x050810), 1.0f);   // a dark outline
//   paintmask(c, m, x, y, hexrgb(0xE0F4FF), 1.0f);
//
// Text is ASCII, set on one line with kerning; the mask is the ink's bounding box plus padding on
// every side. The fonts are read from /usr/share/fonts/truetype/dejavu/; a missing font ends the
// program with a message (exit status 1). textmask may be called from several threads (the type
// setting itself runs one at a time); the mask operations work on the caller's masks only.
#pragma once
#include <string_view>
#include <vector>

#include "forge/gen/canvas.h"

enum fontname { fontsans, fontbold, fontcondensedbold, fontserif, fontserifbold, fontlight, fontmono };

struct alphamask {
  int w = 0, h = 0;
  std::vector<float> a;  // coverage 0 .. 1, row-major
};

// Opens every font; false, after a line on stderr, when one is missing. Call it before making
// pictures on several threads, so that no worker meets a missing font.
bool openfonts();

alphamask textmask(fontname font, int pixelsize, std::string_view text, int padding, int tracking = 0);
// The same with the em pixelwidth wide and pixelheight high (0 for one of them: the other), for
// pixels that are not square in the design's terms.
alphamask textmasksized(fontname font, int pixelwidth, int pixelheight, std::string_view text, int padding,
                        int tracking = 0);
// The same, set smaller when the ink would be wider than maxwidth pixels.
alphamask textmaskfit(fontname font, int pixelsize, std::string_view text, int padding, int maxwidth, int tracking = 0);
alphamask makemask(int w, int h);

// Bilinear resample to round(w * sx) x round(h * sy).
alphamask stretchmask(const alphamask& m, float sx, float sy);
// Round dilation by radius pixels (an outline when painted under the mask).
alphamask growmask(const alphamask& m, int radius);
// Three box passes of the radius: a soft glow.
alphamask blurmask(const alphamask& m, int radius);
// The same by running sums, rx across and ry down: the cost does not grow with the radii (large
// masks at large sizes; the exact set keeps blurmask, whose sums run in another order).
alphamask blurmaskfast(const alphamask& m, int rx, int ry);
// Grows the ink (coverage 0.5 and up) into an ellipse of radii rx across and ry down, the edge
// soft over one pixel, by an exact distance transform: the cost does not grow with the radii.
alphamask growmaskellipse(const alphamask& m, float rx, float ry);

// Blends colour over the canvas by coverage x opacity, the mask's top-left at (x, y).
void paintmask(canvas& c, const alphamask& m, int x, int y, rgb colour, float opacity);
// Adds colour x coverage onto the canvas (glows).
void addmask(canvas& c, const alphamask& m, int x, int y, rgb colour);
