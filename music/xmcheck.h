// xmcheck: walks the structure of an XM file in memory before it is handed to the mixer, so that a
// file that cannot be played gets the error code that says which part of it is broken.
//
//   xmlayout layout;
//   int32_t code = xmcheckbytes(bytes, size, layout);   // musicnoerror or a musicerrorcode
//
// Checked: the signature "Extended Module: ", the version word at offset 58 (at least 0x0104), the
// header (its size field, song length up to 256, patterns up to 256, instruments up to 128), every
// pattern header and its packed data lying inside the file, every instrument header with its
// sample headers, and the sample data of every sample. Not checked: the meaning of pattern
// contents, envelopes and loops (the mixer clamps them).
#pragma once
#include <cstddef>
#include <cstdint>

struct xmlayout {
  uint16_t version;
  uint16_t songlength;
  uint16_t restart;
  uint16_t channels;
  uint16_t patterns;
  uint16_t instruments;
  uint16_t speed;
  uint16_t tempo;
};

int32_t xmcheckbytes(const uint8_t* bytes, size_t size, xmlayout& layout);
