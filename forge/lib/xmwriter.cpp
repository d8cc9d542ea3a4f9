// xmwriter: the XM header, packed patterns, instruments and delta-coded samples.
#include "forge/lib/xmwriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Turns an xmmodule into the bytes of an .xm file. putxm appends the header and order table, then
// the patterns, then the instruments with their samples, in one pass over one vector. writexm runs
// xmproblem first, so a faulty module never reaches the path, while a direct call of putxm skips
// that test. The pattern writer and the size check in xmproblem share putcell, so the size
// measured is the size written.
void put8(forgebytes& out, uint8_t value) { out.push_back(value); }

void put16(forgebytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(forgebytes& out, uint32_t value) { putint32(out, static_cast<int32_t>(value)); }

// A fixed-size text field: the bytes of text, cut to size, padded with fill.
void putfixed(forgebytes& out, std::string_view text, size_t size, uint8_t fill) {
  const size_t length = text.size() < size ? text.size() : size;
  putbytes(out, text.data(), length);
  out.insert(out.end(), size - length, fill);
}

bool sixteenbit(const xmsample& s) { return !s.pcm16.empty(); }
uint32_t framecount(const xmsample& s) {
  return static_cast<uint32_t>(sixteenbit(s) ? s.pcm16.size() : s.pcm8.size());
}

// Packs one cell: all five fields as plain bytes, else a flag byte and the fields present.
void putcell(forgebytes& out, const xmcellrecord& c) {
  // Bits 0 to 4 follow the order in which the fields are written. Note 49 with instrument 1 and
  // nothing else gives 3, so the cell becomes 0x83, 49, 1.
  uint8_t fields = (c.note ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volume ? 4 : 0) |
                   (c.effect ? 8 : 0) | (c.param ? 16 : 0);
  // The plain form has no flag byte; a reader knows it by the clear top bit of its first byte, the
  // note. That holds for notes below 0x80, and xmproblem stops at 97.
  if (fields == 31) {
    put8(out, c.note);
    put8(out, c.instrument);
    put8(out, c.volume);
    put8(out, c.effect);
    put8(out, c.param);
    return;
  }
  put8(out, static_cast<uint8_t>(0x80 | fields));
  if (fields & 1) put8(out, c.note);
  if (fields & 2) put8(out, c.instrument);
  if (fields & 4) put8(out, c.volume);
  if (fields & 8) put8(out, c.effect);
  if (fields & 16) put8(out, c.param);
}

void putpattern(forgebytes& out, const xmpattern& p) {
  put32(out, 9);  // header size
  put8(out, 0);   // packing type
  put16(out, p.rows);
  // An index, not a pointer: the vector may move its storage while the cells are appended.
  const size_t sizeat = out.size();
  put16(out, 0);  // packed size, filled in below
  const size_t start = out.size();
  for (const xmcellrecord& c : p.cells) putcell(out, c);
  const size_t packed = out.size() - start;
  // Only the low 16 bits fit, so 70000 bytes would be stored as 4464. An empty pattern of 64 rows
  // and 8 channels packs to 512 and is stored as 00 02.
  out[sizeat] = static_cast<uint8_t>(packed);
  out[sizeat + 1] = static_cast<uint8_t>(packed >> 8);
}

void putenvelopepoints(forgebytes& out, const xmenvelope& e) {
  // The whole array of 12 points goes out whatever numpoints says, 48 bytes per envelope, so the
  // fields after it keep their fixed offsets.
  for (const xmenvpoint& p : e.points) {
    put16(out, p.tick);
    put16(out, p.value);
  }
}

void putsampleheader(forgebytes& out, const xmsample& s) {
  const uint32_t bytesperframe = sixteenbit(s) ? 2 : 1;
  // A loop type with length 0 counts as no loop; start, length and the type bits are then all
  // written as 0.
  const bool looped = s.looptype != xmloopnone && s.looplength > 0;
  put32(out, framecount(s) * bytesperframe);
  put32(out, looped ? s.loopstart * bytesperframe : 0);
  put32(out, looped ? s.looplength * bytesperframe : 0);
  put8(out, s.volume);
  put8(out, static_cast<uint8_t>(s.finetune));
  // The low two bits hold the loop type and 0x10 marks 16-bit data: a ping-pong loop on a 16-bit
  // sample gives 0x12.
  put8(out, static_cast<uint8_t>((looped ? (s.looptype & 3) : 0) | (sixteenbit(s) ? 0x10 : 0)));
  put8(out, s.panning);
  put8(out, static_cast<uint8_t>(s.relativenote));
  put8(out, 0);  // reserved
  putfixed(out, s.name, 22, 0);
}

// Delta coding: each stored value is the frame minus the frame before it (the first minus 0),
// wrapping in the sample's width; the player sums them back up.
void putsampledata(forgebytes& out, const xmsample& s) {
  if (sixteenbit(s)) {
    // Starts from 0 again for each sample, so samples decode independently of one another.
    uint16_t previous = 0;
    for (int16_t v : s.pcm16) {
      const auto bits = static_cast<uint16_t>(v);
      // The subtraction is done in int and the cast wraps it to 16 bits: 32767 followed by -32768
      // is 0x8000 - 0x7FFF, stored as 1.
      put16(out, static_cast<uint16_t>(bits - previous));
      previous = bits;
    }
  } else {
    uint8_t previous = 0;
    for (int8_t v : s.pcm8) {
      const auto bits = static_cast<uint8_t>(v);
      put8(out, static_cast<uint8_t>(bits - previous));
      previous = bits;
    }
  }
}

constexpr uint32_t instrumentheadersize = 263;  // the size FastTracker 2 itself writes

void putinstrument(forgebytes& out, const xminstrument& in) {
  const size_t start = out.size();
  put32(out, instrumentheadersize);
  putfixed(out, in.name, 22, 0);
  put8(out, 0);  // type
  put16(out, static_cast<uint16_t>(in.samples.size()));
  put32(out, 40);  // sample header size
  putbytes(out, in.keymap.data(), in.keymap.size());
  putenvelopepoints(out, in.volenv);
  putenvelopepoints(out, in.panenv);
  put8(out, in.volenv.numpoints);
  put8(out, in.panenv.numpoints);
  put8(out, in.volenv.sustain);
  put8(out, in.volenv.loopstart);
  put8(out, in.volenv.loopend);
  put8(out, in.panenv.sustain);
  put8(out, in.panenv.loopstart);
  put8(out, in.panenv.loopend);
  put8(out, in.volenv.flags);
  put8(out, in.panenv.flags);
  put8(out, in.vibratotype);
  put8(out, in.vibratosweep);
  put8(out, in.vibratodepth);
  put8(out, in.vibratorate);
  put16(out, in.fadeout);
  // The fields above take 241 bytes, so this adds 22 zeros. It counts from start because out
  // already holds the header, the patterns and earlier instruments. A field added above has to fit
  // in those 22 bytes, or the resize would cut it off.
  out.resize(start + instrumentheadersize, 0);  // reserved bytes
  // Two loops, since the format wants all sample headers of an instrument before the first
  // sample's data.
  for (const xmsample& s : in.samples) putsampleheader(out, s);
  for (const xmsample& s : in.samples) putsampledata(out, s);
}

bool badenvelope(const xmenvelope& e) {
  // Tested even for a disabled envelope, because the count is written either way; it also keeps
  // the loop below inside the 12-point array.
  if (e.numpoints > 12) return true;
  if (!(e.flags & xmenvon)) return false;
  if (e.numpoints < 1) return true;
  if (e.points[0].tick != 0) return true;
  for (int i = 0; i < e.numpoints; ++i) {
    if (e.points[i].value > 64) return true;
    // Ticks must rise strictly: 0, 20, 20 is refused.
    if (i > 0 && e.points[i].tick <= e.points[i - 1].tick) return true;
  }
  if ((e.flags & xmenvsustain) && e.sustain >= e.numpoints) return true;
  if ((e.flags & xmenvloop) && (e.loopstart > e.loopend || e.loopend >= e.numpoints)) return true;
  return false;
}

}  // namespace

xmpattern xmblankpattern(uint16_t rows, uint16_t channels) {
  xmpattern p;
  p.rows = rows;
  // Widened before multiplying, since two 16-bit values can have a product too large for int.
  p.cells.assign(size_t(rows) * channels, xmcellrecord{});
  return p;
}

xmcellrecord& xmcell(xmpattern& pattern, uint16_t channels, int row, int channel) {
  // With 8 channels, row 2 and channel 3 give cell 19. The reference lasts only until the cell
  // vector is resized.
  return pattern.cells[size_t(row) * channels + size_t(channel)];
}

// Returns at the first fault, and later checks lean on earlier ones: the trial packing, for one,
// comes after the cell count has been matched.
const char* xmproblem(const xmmodule& m) {
  if (m.channels < 1 || m.channels > 64) return "channel count outside 1..64";
  if (m.orders.empty() || m.orders.size() > 256) return "order list length outside 1..256";
  if (m.restart >= m.orders.size()) return "restart position past the order list";
  if (m.patterns.empty() || m.patterns.size() > 256) return "pattern count outside 1..256";
  if (m.instruments.size() > 128) return "more than 128 instruments";
  if (m.speed < 1 || m.speed > 31) return "speed outside 1..31";
  if (m.tempo < 32 || m.tempo > 255) return "tempo outside 32..255";
  for (uint8_t order : m.orders) {
    if (order >= m.patterns.size()) return "order names a missing pattern";
  }
  for (const xmpattern& p : m.patterns) {
    if (p.rows < 1 || p.rows > 256) return "pattern rows outside 1..256";
    if (p.cells.size() != size_t(p.rows) * m.channels) return "pattern cell count is not rows x channels";
    size_t worst = 0;
    for (const xmcellrecord& c : p.cells) {
      if (c.note > xmkeyoff) return "note value above 97";
      // Instruments count from 1, so a number equal to the list size is valid, and 0 passes as an
      // empty field.
      if (c.instrument > m.instruments.size()) return "cell names a missing instrument";
      // No cell packs to more than 5 bytes: five plain ones, or a flag byte and at most four
      // fields. Up to 13107 cells therefore always fit; 256 rows of 52 channels make 13312, a
      // bound of 66560, and get the trial packing below.
      worst += 5;
    }
    if (worst > 0xFFFF) {  // the packed size is a 16-bit field: check what it really packs to
      forgebytes scratch;
      for (const xmcellrecord& c : p.cells) putcell(scratch, c);
      if (scratch.size() > 0xFFFF) return "pattern packs to more than 65535 bytes";
    }
  }
  for (const xminstrument& in : m.instruments) {
    if (in.samples.size() > 16) return "more than 16 samples in an instrument";
    for (uint8_t k : in.keymap) {
      // An instrument without samples may keep any keymap, as there is nothing for it to name.
      if (!in.samples.empty() && k >= in.samples.size()) return "keymap names a missing sample";
    }
    if (badenvelope(in.volenv) || badenvelope(in.panenv)) return "envelope points malformed";
    for (const xmsample& s : in.samples) {
      if (!s.pcm8.empty() && !s.pcm16.empty()) return "sample has both 8- and 16-bit data";
      if (s.volume > 64) return "sample volume above 64";
      if (s.looptype > xmlooppingpong) return "unknown loop type";
      // The sum is taken in 64 bits: in 32, a start of 0xFFFFFFFF plus a length of 1 would wrap to
      // 0 and pass.
      if (s.looptype != xmloopnone && s.looplength > 0 &&
          uint64_t(s.loopstart) + s.looplength > framecount(s)) {
        return "loop runs past the sample's end";
      }
    }
  }
  return nullptr;
}

void putxm(forgebytes& out, const xmmodule& m) {
  putbytes(out, "Extended Module: ", 17);
  putfixed(out, m.name, 20, 0);
  put8(out, 0x1A);
  putfixed(out, m.tracker, 20, ' ');
  put16(out, m.version);
  put32(out, 276);  // header size, counted from this field: 20 bytes of words and 256 orders
  put16(out, static_cast<uint16_t>(m.orders.size()));
  put16(out, m.restart);
  put16(out, m.channels);
  put16(out, static_cast<uint16_t>(m.patterns.size()));
  put16(out, static_cast<uint16_t>(m.instruments.size()));
  put16(out, m.linearfrequencies ? 1 : 0);
  put16(out, m.speed);
  put16(out, m.tempo);
  std::array<uint8_t, 256> table{};
  // The second bound matters when putxm is called without xmproblem: orders past 256 are left out
  // of the table, though the length word above still counts them.
  for (size_t i = 0; i < m.orders.size() && i < table.size(); ++i) table[i] = m.orders[i];
  putbytes(out, table.data(), table.size());
  for (const xmpattern& p : m.patterns) putpattern(out, p);
  for (const xminstrument& in : m.instruments) putinstrument(out, in);
}

bool writexm(const char* path, const xmmodule& module) {
  if (const char* problem = xmproblem(module)) {
    std::fprintf(stderr, "%s: not written: %s\n", path, problem);
    return false;
  }
  // The module is built in memory first, so the file is saved in a single call.
  forgebytes bytes;
  putxm(bytes, module);
  if (!savebytes(path, bytes)) {
    std::fprintf(stderr, "%s: cannot write the module (%s)\n", path, std::strerror(errno));
    return false;
  }
  return true;
}
