// webpng: the web page writes and reads no PNG files (the recordings' and the forge's files are
// the native program's): image/png.h answers that it cannot.
#include "image/png.h"

int32_t pngwrite(const char*, const uint32_t*, int32_t, int32_t, int32_t) { return pngfailed; }
bool pngread(const char*, pngpicture&) { return false; }
