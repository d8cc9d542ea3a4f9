// fatal: display back to text mode, the message lines, exit status 1.
#include "engine/fatal.h"

#include <cstdarg>
#include <cstdio>

#include "pc/bios.h"
#include "pc/console.h"
#include "pc/pcexit.h"

static int32_t textmodecount = 0;

void textmode3d() {
  textmodecount += 1;
  biossetmode(0x03);  // int 10h AH=00h: 80 x 25 text, so the message lines can be read
}

int32_t textmodecalls3d() { return textmodecount; }

void fatal3d(bool totext, const char* fmt, ...) {
  if (totext) {
    textmode3d();
  }
  va_list args;
  va_start(args, fmt);
  pcvprintf(fmt, args);
  va_end(args);
  pcexit(1);
}
