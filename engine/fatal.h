// fatal: the one place the engine's fatal errors go through.
//
// fatal3d(totext, fmt, ...) switches the display back to text mode when totext is set (the object,
// track, store and transform errors do; the normals check does not), prints the formatted lines to
// standard output exactly as given (bytes of code page 865 included) and ends the program through
// pcexit(1). A test installs setpcexithook(pcexitthrow) and catches pcexitcall; textmodecalls3d()
// tells whether the display was sent back to text mode on the way.
#pragma once
#include <cstdint>

[[noreturn]] void fatal3d(bool totext, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Switches the display to text mode (BIOS mode 3, int 10h AH=00h).
void textmode3d();

// How often textmode3d has run, for tests.
int32_t textmodecalls3d();
