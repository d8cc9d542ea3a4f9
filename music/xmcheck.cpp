// xmcheck: the XM structure walk that picks the load error code.
#include "music/xmcheck.h"

#include <cstring>

#include "music/musicerror.h"

namespace {

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// True when [at, at + length) lies inside the file; all arithmetic in 64 bits, so huge length
// fields cannot wrap.
bool inside(uint64_t at, uint64_t length, size_t size) { return at <= size && length <= size - at; }

constexpr char signature[] = "Extended Module: ";
constexpr size_t signaturesize = sizeof signature - 1;  // 17 bytes
constexpr size_t versionat = 58;
constexpr size_t headersizeat = 60;
constexpr uint32_t minheadersize = 20;  // the fields up to the tempo, then the orders
constexpr uint32_t patternheadermin = 9;
constexpr uint32_t instrumentheadermin = 29;  // size, name, type, sample count
constexpr uint32_t sampleheadermin = 18;      // the fields through the relative note
constexpr uint16_t maxsamples = 256;

}  // namespace

int32_t xmcheckbytes(const uint8_t* bytes, size_t size, xmlayout& layout) {
  layout = xmlayout{};
  if (size >= signaturesize && std::memcmp(bytes, signature, signaturesize) != 0) return musicnotxm;
  // Shorter than the signature: a cut header when what is there matches it, else not an XM.
  if (size < signaturesize && size > 0 && std::memcmp(bytes, signature, size) != 0) return musicnotxm;
  if (size < headersizeat + 4) return musicbadheader;
  layout.version = get16(bytes + versionat);
  if (layout.version < 0x0104) return musicoldversion;

  const uint32_t headersize = get32(bytes + headersizeat);
  if (headersize < minheadersize || !inside(headersizeat, headersize, size)) return musicbadheader;
  const uint8_t* h = bytes + headersizeat + 4;
  layout.songlength = get16(h + 0);
  layout.restart = get16(h + 2);
  layout.channels = get16(h + 4);
  layout.patterns = get16(h + 6);
  layout.instruments = get16(h + 8);
  layout.speed = get16(h + 12);
  layout.tempo = get16(h + 14);
  if (layout.songlength > 256 || layout.patterns > 256 || layout.instruments > 128 ||
      layout.channels == 0) {
    return musicbadheader;
  }

  uint64_t at = uint64_t(headersizeat) + headersize;
  for (int p = 0; p < layout.patterns; ++p) {
    if (!inside(at, patternheadermin, size)) return musicbadpatterns;
    const uint32_t length = get32(bytes + at);
    if (length < patternheadermin || !inside(at, length, size)) return musicbadpatterns;
    const uint16_t packed = get16(bytes + at + 7);
    at += length;
    if (!inside(at, packed, size)) return musicbadpatterns;
    at += packed;
  }

  for (int i = 0; i < layout.instruments; ++i) {
    if (!inside(at, 4, size)) return musicbadinstruments;
    const uint32_t length = get32(bytes + at);
    if (length < instrumentheadermin || !inside(at, length, size)) return musicbadinstruments;
    const uint16_t samples = get16(bytes + at + 27);
    if (samples > maxsamples) return musicbadinstruments;
    uint32_t sampleheader = 0;
    if (samples > 0) {
      if (length < instrumentheadermin + 4) return musicbadinstruments;
      sampleheader = get32(bytes + at + 29);
      if (sampleheader == 0) sampleheader = 40;  // some trackers leave it 0; FT2's size is 40
      if (sampleheader < sampleheadermin) return musicbadinstruments;
    }
    at += length;
    uint64_t data = 0;
    for (int s = 0; s < samples; ++s) {
      if (!inside(at, sampleheader, size)) return musicbadinstruments;
      data += get32(bytes + at);
      at += sampleheader;
    }
    if (!inside(at, data, size)) return musicbadsamples;
    at += data;
  }
  return musicnoerror;
}
