// xmwriter: writes FastTracker 2 extended modules (.xm, version 0x0104) from a plain record.
//
// Fill an xmmodule and write it:
//   xmmodule song;
//   song.name = "absf"; song.channels = 8; song.speed = 6; song.tempo = 125;
//   song.orders = {0, 1, 1, 2}; song.restart = 1;          // loops back to order index 1
//   xmpattern& p = song.patterns.emplace_back(xmblankpattern(64, song.channels));
//   xmcell(p, song.channels, 0, 0) = {xmnote(4, 0), 1, 0, 0, 0};   // C-4, instrument 1
//   xmcell(p, song.channels, 63, 1) = {0, 0, 0, 0x0D, 0x10};        // break to row 10 (BCD)
//   xminstrument& lead = song.instruments.emplace_back();
//   xmsample& s = lead.samples.emplace_back();
//   s.pcm16 = wave; s.looptype = xmloopforward; s.loopstart = 0; s.looplength = wave.size();
//   lead.volenv.points[0] = {0, 64}; lead.volenv.points[1] = {20, 40}; lead.volenv.numpoints = 2;
//   lead.volenv.sustain = 1; lead.volenv.flags = xmenvon | xmenvsustain;
//   writexm("absf.xm", song);
//
// What it writes, little-endian, in the order of the format:
// - the header: "Extended Module: ", name (20 bytes), 0x1A, tracker name (20 bytes), version,
//   header size 276, song length = orders.size(), restart position, channels, patterns,
//   instruments, flags (bit 0: linear frequency table), speed (ticks a row), tempo (BPM), and the
//   256-byte order table;
// - each pattern: header size 9, packing 0, rows, packed size, then the rows packed cell by cell
//   (a cell with every field set is written as 5 plain bytes, any other as a flag byte 0x80 |
//   fields present, then those fields; an empty cell is the one byte 0x80);
// - each instrument: a 263-byte header (name, sample count, sample header size 40, keymap, volume
//   and panning envelopes, vibrato, fadeout), the 40-byte sample headers, then every sample's data
//   delta-coded (each value minus the one before, 8- or 16-bit, starting from 0). Lengths and
//   loops are given in sample frames here and written in bytes (x 2 for 16-bit samples).
//
// Values are written as given, so tests can make broken files (a wrong version word, or cut the
// bytes of putxm). xmproblem() names the first thing that a player would refuse or misread (too
// many rows, orders, instruments, samples or envelope points, a cell count that does not match,
// a loop past the sample's end, a note out of range); writexm writes only modules without one.
// Limits: 1..256 rows a pattern, 1..256 orders, 256 patterns, 128 instruments, 16 samples an
// instrument, 12 points an envelope; names are cut to 20 (module) and 22 (instrument, sample) bytes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "forge/lib/objwriter.h"  // forgebytes, savebytes

constexpr uint16_t xmversion = 0x0104;
constexpr uint8_t xmkeyoff = 97;  // note value that releases the instrument

// Note value of a pitch: octave 0..7, semitone 0..11 (0 = C); C-0 is 1, B-7 is 96.
constexpr uint8_t xmnote(int octave, int semitone) {
  return static_cast<uint8_t>(octave * 12 + semitone + 1);
}

// One cell of a pattern. 0 in a field means the field is empty (no note, no instrument, no volume
// column, no effect). Volume column: 0x10..0x50 sets volume 0..64, 0x60.. the column's effects.
// Effect and parameter: the XM effect number (0x00..0x23, e.g. 0x0B jump, 0x0D break, 0x0E with
// 0xE0.. sub-effects, 0x0F speed/tempo) and its byte. Effect 0 with a non-zero parameter is an
// arpeggio; effect 0 with parameter 0 is no effect.
struct xmcellrecord {
  uint8_t note = 0;        // 1..96, 97 key off
  uint8_t instrument = 0;  // 1..128
  uint8_t volume = 0;      // volume column byte
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct xmpattern {
  uint16_t rows = 64;
  std::vector<xmcellrecord> cells;  // rows x channels, row-major: cells[row * channels + channel]
};

constexpr uint8_t xmenvon = 1;
constexpr uint8_t xmenvsustain = 2;
constexpr uint8_t xmenvloop = 4;

struct xmenvpoint {
  uint16_t tick;   // ticks from the note's start, rising from point to point (first point: 0)
  uint16_t value;  // 0..64 (volume) or 0..64 with 32 centre (panning)
};

struct xmenvelope {
  std::array<xmenvpoint, 12> points{};
  uint8_t numpoints = 0;
  uint8_t sustain = 0;     // point index
  uint8_t loopstart = 0;   // point index
  uint8_t loopend = 0;     // point index
  uint8_t flags = 0;       // xmenvon | xmenvsustain | xmenvloop
};

enum xmlooptype : uint8_t { xmloopnone = 0, xmloopforward = 1, xmlooppingpong = 2 };

// A sample is 16-bit when pcm16 holds its frames, else 8-bit from pcm8 (give one of the two).
struct xmsample {
  std::string name;
  std::vector<int8_t> pcm8;
  std::vector<int16_t> pcm16;
  uint32_t loopstart = 0;    // in frames
  uint32_t looplength = 0;   // in frames; 0 with a loop type means no loop
  uint8_t looptype = xmloopnone;
  uint8_t volume = 64;       // 0..64
  int8_t finetune = 0;       // -128..127, in 1/128 of a semitone
  uint8_t panning = 128;     // 0 left .. 255 right
  int8_t relativenote = 0;   // semitones added to the note (0: C-4 plays at 8363 Hz)
};

struct xminstrument {
  std::string name;
  std::vector<xmsample> samples;
  std::array<uint8_t, 96> keymap{};  // sample index (0-based) per note 1..96
  xmenvelope volenv;
  xmenvelope panenv;
  uint8_t vibratotype = 0, vibratosweep = 0, vibratodepth = 0, vibratorate = 0;
  uint16_t fadeout = 0;  // volume fall per tick after key off, in 1/65536 of full
};

struct xmmodule {
  std::string name;
  std::string tracker = "Nordlys forge";
  uint16_t version = xmversion;
  uint16_t channels = 8;       // 1..32 for FastTracker 2; players take up to 64
  uint16_t restart = 0;        // order index playback continues at after the last order
  bool linearfrequencies = true;
  uint16_t speed = 6;          // ticks a row
  uint16_t tempo = 125;        // BPM: a tick lasts 2.5 / tempo seconds
  std::vector<uint8_t> orders;           // pattern numbers, 1..256 entries
  std::vector<xmpattern> patterns;
  std::vector<xminstrument> instruments;
};

// An empty pattern of the given size.
xmpattern xmblankpattern(uint16_t rows, uint16_t channels);
// The cell at (row, channel) of a pattern laid out for that many channels.
xmcellrecord& xmcell(xmpattern& pattern, uint16_t channels, int row, int channel);

// nullptr when the module is well formed, else a short description of the first fault.
const char* xmproblem(const xmmodule& module);

// Appends the module's bytes to out, exactly as given (no checks).
void putxm(forgebytes& out, const xmmodule& module);

// Checks and writes the module to path. False, with one line on stderr, when xmproblem finds a
// fault or the file cannot be written completely.
bool writexm(const char* path, const xmmodule& module);
