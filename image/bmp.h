// bmp: reads the pixel bytes of a 24-bit uncompressed BMP file and turns them into a 32-bit picture.
//
// Loading is two steps, chained by the caller, who knows each file's size in advance:
//   if (readbmp("quis.bmp", loadbuffer, sizeof loadbuffer) != 0) ...missing file...
//   bmptopic(loadbuffer, quispic, 320, 200);
//
// readbmp looks only at the header's declared file size S and pixel-data offset O and reads
// S - O - 2 bytes from O into the buffer: a file whose declared size counts two bytes after the
// pixel data is read exactly to the end of its pixels; one that does not (the common case) loses the
// last two bytes of the data (green and red of the top-right pixel), and the buffer keeps what it held
// there. Bytes the file does not have, or that do not fit in the buffer, are not read either. Neither
// the dimensions, the depth nor the compression of the file are examined: a file of another size or
// format yields a scrambled picture, not an error.
//
// Limits: a header whose declared size is below O + 2, or whose offset is negative, prints
// "WaRNiNG: ERROR in BMP file..." and ends the process with status 1 (through pcexit).
// bmptopic expects rows of exactly W * 3 bytes, bottom row first, no row padding (true for the
// widths 256 and 320 in use); it reads W * H * 3 bytes and writes W * H pixels.
#pragma once
#include <cstddef>
#include <cstdint>

// Returns 0 when the pixel data was read, 1 when the file cannot be opened (nothing is changed then).
// Never writes more than capacity bytes into buffer.
uint8_t readbmp(const char* name, uint8_t* buffer, size_t capacity);

// Pixel (x, y) of the file, y counted from the bottom, becomes picture[(h - 1 - y) * w + x] =
// blue + (green << 8) + (red << 16); the fourth byte is 0. Does nothing for w or h of 0 or less.
void bmptopic(const uint8_t* buffer, uint32_t* picture, int32_t w, int32_t h);
