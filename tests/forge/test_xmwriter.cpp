// Tests of the XM writer: the bytes of the header, packed cells and delta-coded samples, the faults
// xmproblem names, and that every module it writes loads in libopenmpt without a warning and in
// the player with the layout it was given.
#include "forge/lib/xmwriter.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "music/xmcheck.h"

namespace {

// XM stores numbers low byte first, so bytes 04 01 read as 0x0104 whatever the host's byte order.
// Nothing checks the range: at + 1 has to lie inside b.
uint16_t get16(const forgebytes& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t get32(const forgebytes& b, size_t at) { return get16(b, at) | (uint32_t(get16(b, at + 2)) << 16); }

// A module using every part of the format the writer offers.
xmmodule fullmodule() {
  xmmodule m;
  m.name = "writer test";
  m.channels = 4;
  m.speed = 5;
  m.tempo = 140;
  m.orders = {0, 1, 0, 1};
  m.restart = 2;
  // The reference a points into m.patterns, so every write through it comes before the push_back
  // below, which may move the vector's elements. The second pattern is therefore reached as
  // m.patterns[1].
  xmpattern& a = m.patterns.emplace_back(xmblankpattern(64, 4));
  // The arguments after the pattern are its channel count, the row and the channel; the count has
  // to match the one the pattern was built with.
  xmcell(a, 4, 0, 0) = {xmnote(4, 0), 1, 0x40, 0x0C, 0x30};  // every field: written plain
  xmcell(a, 4, 1, 1) = {xmnote(5, 7), 2, 0, 0, 0};
  xmcell(a, 4, 2, 2) = {xmkeyoff, 0, 0, 0, 0};
  xmcell(a, 4, 8, 3) = {xmnote(3, 9), 3, 0x30, 0x04, 0x46};  // vibrato
  xmcell(a, 4, 16, 0) = {0, 0, 0, 0x0A, 0x04};                // volume slide
  xmcell(a, 4, 24, 1) = {0, 0, 0, 0x00, 0x37};                // arpeggio
  // The parameter holds two decimal digits, 1 * 10 + 6, not the hexadecimal value 22. Pattern 1
  // follows pattern 0 in the order list and has 32 rows, so row 16 exists there.
  xmcell(a, 4, 63, 0) = {0, 0, 0, 0x0D, 0x16};                // break to row 16
  m.patterns.push_back(xmblankpattern(32, 4));
  xmcell(m.patterns[1], 4, 0, 2) = {xmnote(2, 0), 1, 0, 0x03, 0x10};  // portamento
  xmcell(m.patterns[1], 4, 31, 3) = {0, 0, 0, 0x0F, 0x7D};             // tempo 125

  // As with the pattern, lead and s16 stay valid only until their vectors grow; lead is finished
  // before drum is added.
  xminstrument& lead = m.instruments.emplace_back();
  lead.name = "lead";
  xmsample& s16 = lead.samples.emplace_back();
  s16.name = "sine16";
  // The 256 frames hold exactly one period, so looping all of them joins the last frame to the
  // first without a jump.
  for (int i = 0; i < 256; ++i) s16.pcm16.push_back(int16_t(20000 * std::sin(i * 6.2831853 / 256)));
  s16.looptype = xmloopforward;
  s16.loopstart = 0;
  s16.looplength = 256;
  s16.finetune = -20;
  s16.relativenote = 12;
  s16.panning = 80;
  lead.volenv.points[0] = {0, 64};
  lead.volenv.points[1] = {10, 48};
  lead.volenv.points[2] = {40, 20};
  lead.volenv.numpoints = 3;
  // Sustain is an index into the points, not a tick: the volume holds at point 1, tick 10, until
  // the key is released.
  lead.volenv.sustain = 1;
  lead.volenv.flags = xmenvon | xmenvsustain;
  lead.panenv.points[0] = {0, 32};
  lead.panenv.points[1] = {20, 10};
  lead.panenv.points[2] = {40, 54};
  lead.panenv.numpoints = 3;
  // These are point indices too, so the panning cycles between tick 20 and tick 40.
  lead.panenv.loopstart = 1;
  lead.panenv.loopend = 2;
  lead.panenv.flags = xmenvon | xmenvloop;
  lead.fadeout = 1024;
  lead.vibratotype = 0;
  lead.vibratodepth = 4;
  lead.vibratorate = 8;

  xminstrument& drum = m.instruments.emplace_back();
  drum.name = "drum";
  xmsample& s8 = drum.samples.emplace_back();
  // The remainder runs from 0 to 199, so the values span -100 to 99 and fit int8_t. For i = 6, 222
  // % 200 - 100 gives -78.
  for (int i = 0; i < 500; ++i) s8.pcm8.push_back(int8_t((i * 37 % 200) - 100));
  s8.volume = 48;
  xmsample& ping = drum.samples.emplace_back();
  for (int i = 0; i < 100; ++i) ping.pcm8.push_back(int8_t(i - 50));
  ping.looptype = xmlooppingpong;
  ping.loopstart = 20;
  ping.looplength = 60;
  // Entry k belongs to note k + 1, so from C-4 (note 49) upwards the drum plays the ping-pong
  // sample, and lower notes keep the default entry.
  for (size_t k = 48; k < drum.keymap.size(); ++k) drum.keymap[k] = 1;

  // Cells number instruments from 1, with 0 for none, so the cell in row 8 of channel 3 plays this
  // one. It counts as an instrument but adds nothing to the sample count.
  m.instruments.emplace_back().name = "empty";  // an instrument without samples
  return m;
}

TEST(xmwriter, headerFieldsAndOrderList) {
  const xmmodule m = fullmodule();
  forgebytes b;
  putxm(b, m);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Extended Module: ");
  EXPECT_EQ(std::string(b.begin() + 17, b.begin() + 28), "writer test");
  EXPECT_EQ(b[37], 0x1A);
  EXPECT_EQ(get16(b, 58), 0x0104);
  // The header size counts from its own field at offset 60, so the first pattern begins at 60 +
  // 276 = 336. The order table fills the last 256 of those bytes, from offset 80.
  EXPECT_EQ(get32(b, 60), 276u);
  EXPECT_EQ(get16(b, 64), 4);   // song length
  EXPECT_EQ(get16(b, 66), 2);   // restart
  EXPECT_EQ(get16(b, 68), 4);   // channels
  EXPECT_EQ(get16(b, 70), 2);   // patterns
  EXPECT_EQ(get16(b, 72), 3);   // instruments
  EXPECT_EQ(get16(b, 74), 1);   // linear frequencies
  EXPECT_EQ(get16(b, 76), 5);
  EXPECT_EQ(get16(b, 78), 140);
  EXPECT_EQ(b[80], 0);
  EXPECT_EQ(b[81], 1);
  EXPECT_EQ(b[84], 0);  // unused orders are 0

  xmlayout layout;
  EXPECT_EQ(xmcheckbytes(b.data(), b.size(), layout), 0);
  EXPECT_EQ(layout.songlength, 4);
  EXPECT_EQ(layout.instruments, 3);
}

TEST(xmwriter, cellsArePackedAndSamplesDeltaCoded) {
  xmmodule m;
  m.channels = 2;
  m.orders = {0};
  xmpattern& p = m.patterns.emplace_back(xmblankpattern(2, 2));
  xmcell(p, 2, 0, 0) = {49, 1, 0x40, 0x0C, 0x20};  // all five fields: plain bytes
  xmcell(p, 2, 0, 1) = {0, 0, 0, 0x0D, 0};         // effect only: flag byte 0x88
  xmcell(p, 2, 1, 0) = {97, 0, 0, 0, 0};           // note only: 0x81
  xminstrument& in = m.instruments.emplace_back();
  in.samples.emplace_back().pcm8 = {10, 15, -5, 127, -128};
  in.samples.emplace_back().pcm16 = {1000, -1000, 32767, -32768};
  forgebytes b;
  putxm(b, m);
  const size_t pattern = 336;
  EXPECT_EQ(get32(b, pattern), 9u);
  EXPECT_EQ(get16(b, pattern + 5), 2);  // rows
  const forgebytes packed(b.begin() + pattern + 9, b.begin() + pattern + 9 + get16(b, pattern + 7));
  // A packed cell opens with 0x80 plus a bit for each field that follows: 1 note, 2 instrument, 4
  // volume, 8 effect, 16 parameter. A plain cell needs no flag byte because a note's top bit is
  // clear. The second cell's zero parameter is left out, and the empty last cell still takes one
  // byte, 0x80.
  EXPECT_EQ(packed, (forgebytes{49, 1, 0x40, 0x0C, 0x20, 0x88, 0x0D, 0x81, 97, 0x80}));

  // Every later offset builds on this one: 336 + 9 + 10 = 355 for the instrument, 618 for its
  // sample headers and 658 for the sample data.
  const size_t instrument = pattern + 9 + packed.size();
  EXPECT_EQ(get32(b, instrument), 263u);
  EXPECT_EQ(get16(b, instrument + 27), 2);  // samples
  const size_t headers = instrument + 263;
  EXPECT_EQ(get32(b, headers), 5u);             // 8-bit length in bytes
  EXPECT_EQ(b[headers + 14] & 0x10, 0);
  EXPECT_EQ(get32(b, headers + 40), 8u);        // 16-bit: 4 frames, 8 bytes
  EXPECT_EQ(b[headers + 40 + 14] & 0x10, 0x10);
  // Both 40-byte sample headers come before any sample data, which then follows in header order: 5
  // bytes of the first sample, 8 of the second.
  const size_t data = headers + 80;
  // Each value less the one before, wrapping in the sample's width.
  EXPECT_EQ(forgebytes(b.begin() + long(data), b.begin() + long(data) + 5),
            (forgebytes{10, 5, uint8_t(-20), uint8_t(132), 1}));
  // The running value starts again from zero for each sample, so the first delta is the first
  // frame itself and owes nothing to the -128 that ended the 8-bit sample.
  EXPECT_EQ(int16_t(get16(b, data + 5)), 1000);
  EXPECT_EQ(int16_t(get16(b, data + 7)), -2000);
  EXPECT_EQ(uint16_t(get16(b, data + 9)), uint16_t(32767 + 1000));
  EXPECT_EQ(uint16_t(get16(b, data + 11)), 1);  // -32768 - 32767 wraps to 1
  EXPECT_EQ(b.size(), data + 5 + 8);
}

TEST(xmwriter, problemsAreNamedAndNotWritten) {
  // A plain function pointer is enough because the lambdas below capture nothing.
  struct faultcase {
    const char* name;
    void (*spoil)(xmmodule&);
  };
  // The numbers lean on fullmodule: restart 4 equals its order count, tick 5 falls below the 10 of
  // the point before, and loop start 10 plus length 256 passes the 256 frames. Changing that
  // module can turn a fault here into valid data.
  const faultcase cases[] = {
      {"no orders", [](xmmodule& m) { m.orders.clear(); }},
      {"restart past the end", [](xmmodule& m) { m.restart = 4; }},
      {"order names a missing pattern", [](xmmodule& m) { m.orders[0] = 9; }},
      {"cells do not match", [](xmmodule& m) { m.patterns[0].cells.pop_back(); }},
      {"65 channels", [](xmmodule& m) { m.channels = 65; }},
      {"note 98", [](xmmodule& m) { m.patterns[0].cells[0].note = 98; }},
      {"missing instrument", [](xmmodule& m) { m.patterns[0].cells[0].instrument = 9; }},
      {"loop past the end", [](xmmodule& m) { m.instruments[0].samples[0].loopstart = 10; }},
      {"envelope ticks fall", [](xmmodule& m) { m.instruments[0].volenv.points[2].tick = 5; }},
      {"both sample widths", [](xmmodule& m) { m.instruments[0].samples[0].pcm8 = {1}; }},
      {"keymap names a missing sample", [](xmmodule& m) { m.instruments[1].keymap[0] = 2; }},
  };
  // The unspoilt module has to pass first, so that a problem found below comes from the spoiling
  // alone.
  EXPECT_EQ(xmproblem(fullmodule()), nullptr);
  for (const faultcase& c : cases) {
    xmmodule m = fullmodule();
    c.spoil(m);
    EXPECT_NE(xmproblem(m), nullptr) << c.name;
    // The capture opens just before the write and is read back in the same round, so each case
    // must produce its own message.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writexm("/nonexistent-dir/never.xm", m)) << c.name;
    EXPECT_NE(testing::internal::GetCapturedStderr(), "") << c.name;
  }
}

// libopenmpt's C API, looked up at run time so the tests need it only where it is installed.
struct openmptapi {
  void* library = nullptr;
  using logfunc = void (*)(const char*, void*);
  using errorfunc = int (*)(int, void*);
  // These signatures are declared by hand and the compiler can't compare them with the library, so
  // each must match the C API exactly or the call is undefined.
  void* (*create)(const void*, size_t, logfunc, void*, errorfunc, void*, int*, const char**,
                  const void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  double (*duration)(void*) = nullptr;
  int32_t (*channels)(void*) = nullptr;
  int32_t (*orders)(void*) = nullptr;
  int32_t (*patterns)(void*) = nullptr;
  int32_t (*instruments)(void*) = nullptr;
  int32_t (*samples)(void*) = nullptr;
  int32_t (*rows)(void*, int32_t) = nullptr;
  const char* (*metadata)(void*, const char*) = nullptr;
  void (*freestring)(const char*) = nullptr;
  // F is deduced from the member passed in, so the looked-up address is cast to that member's own
  // type.
  template <typename F>
  bool find(F& fn, const char* name) {
    fn = reinterpret_cast<F>(dlsym(library, name));
    return fn != nullptr;
  }
  // False means that the library or one of the functions is absent. The chain stops at the first
  // name it can't find and leaves the later pointers null, so nothing may be called after a false
  // result.
  bool load() {
    library = dlopen("libopenmpt.so.0", RTLD_NOW);
    if (!library) return false;
    return find(create, "openmpt_module_create_from_memory2") &&
           find(destroy, "openmpt_module_destroy") &&
           find(duration, "openmpt_module_get_duration_seconds") &&
           find(channels, "openmpt_module_get_num_channels") &&
           find(orders, "openmpt_module_get_num_orders") &&
           find(patterns, "openmpt_module_get_num_patterns") &&
           find(instruments, "openmpt_module_get_num_instruments") &&
           find(samples, "openmpt_module_get_num_samples") &&
           find(rows, "openmpt_module_get_pattern_num_rows") &&
           find(metadata, "openmpt_module_get_metadata") && find(freestring, "openmpt_free_string");
  }
};

// The callback ignores its user pointer and appends here, so the list has to be emptied before
// each module.
std::vector<std::string> warnings;
void collectlog(const char* message, void*) { warnings.emplace_back(message); }

TEST(xmwriter, writtenModulesLoadInOpenmptWithoutWarnings) {
  openmptapi mpt;
  // The skip returns from the test, so no function pointer is used unless all were found.
  if (!mpt.load()) GTEST_SKIP() << "libopenmpt is not installed";
  xmmodule small;
  small.channels = 2;
  small.orders = {0};
  small.patterns.push_back(xmblankpattern(16, 2));
  const xmmodule modules[] = {fullmodule(), small};
  for (const xmmodule& m : modules) {
    forgebytes b;
    putxm(b, m);
    warnings.clear();
    int error = 0;
    const char* message = nullptr;
    void* mod = mpt.create(b.data(), b.size(), collectlog, nullptr, nullptr, nullptr, &error,
                           &message, nullptr);
    // The assertion leaves the test on a null module, before any of the calls below could receive
    // it.
    ASSERT_NE(mod, nullptr) << (message ? message : "");
    // The layout as written, read back by another player.
    EXPECT_EQ(mpt.channels(mod), m.channels);
    EXPECT_EQ(mpt.orders(mod), int32_t(m.orders.size()));
    EXPECT_EQ(mpt.patterns(mod), int32_t(m.patterns.size()));
    EXPECT_EQ(mpt.instruments(mod), int32_t(m.instruments.size()));
    // For fullmodule this comes to 1 + 2 + 0 = 3 samples over three instruments; for small both
    // counts are zero.
    size_t samplecount = 0;
    for (const xminstrument& in : m.instruments) samplecount += in.samples.size();
    EXPECT_EQ(mpt.samples(mod), int32_t(samplecount));
    for (size_t p = 0; p < m.patterns.size(); ++p) EXPECT_EQ(mpt.rows(mod, int32_t(p)), m.patterns[p].rows);
    EXPECT_GT(mpt.duration(mod), 0.0);
    // Null and an empty string both count as no warnings. A string that was returned belongs to
    // the caller and goes back through the library's own free function.
    const char* found = mpt.metadata(mod, "warnings");
    EXPECT_STREQ(found ? found : "", "");
    if (found) mpt.freestring(found);
    mpt.destroy(mod);
    // Checked after destroy, so messages logged at any point in the module's life are reported,
    // one failure for each.
    for (const std::string& w : warnings) ADD_FAILURE() << "openmpt: " << w;
  }
}

}  // namespace
