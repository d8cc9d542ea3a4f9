// trackwriter: the .tja and older track-format writers.
#include "forge/lib/trackwriter.h"

// Appends camera tracks through objwriter's puts. puttjafile repeats this record after its header;
// the older format is built by the caller, header first.
void puttjarecord(forgebytes& out, const trackframe& frame) {
  putfloat32(out, frame.camx);
  putfloat32(out, frame.camy);
  putfloat32(out, frame.camz);
  putfloat32(out, frame.targetx);
  putfloat32(out, frame.targety);
  putfloat32(out, frame.targetz);
  putfloat32(out, frame.roll);
}

void puttjafile(forgebytes& out, int32_t n, std::span<const trackframe> frames) {
  putbytes(out, "TJA-File.", 9);
  putint32(out, n);
  for (const trackframe& frame : frames) {
    puttjarecord(out, frame);
  }
}

void puttrkheader(forgebytes& out, int32_t m) { putint32(out, m); }

void puttrkrecord(forgebytes& out, int32_t value1, int32_t value2, std::span<const uint8_t> objbytes) {
  putint32(out, value1);
  putint32(out, value2);
  // No length goes out with the object bytes: with 5 of them the record is 13 bytes.
  putbytes(out, objbytes.data(), objbytes.size());
}
