// The damaged-asset matrix: the whole demo on the virtual clock, offscreen, with one file of the
// asset set missing, empty, cut short at a few points, or overwritten with noise after its
// signature. Every case must end with the designed message and status where start-up (or the
// script) reads that file, with a clear message of ours where the design has none, or play on to
// the final picture where the design reads such a file without complaint; never a crash, a hang
// (the watchdog key) or a sanitizer report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo/assets.h"
#include "demo/entry.h"
#include "demo/script.h"
#include "engine/store.h"
#include "music/music.h"
#include "pc/display.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "pc/timer.h"
#include "tests/demo/demofiles.h"
#include "tests/support/demorunfixture.h"
#include "video/video.h"
#include "video/vmode.h"

namespace {

// What a damaged file may lead to. A case lists every outcome it accepts.
enum outcome : uint8_t {
  plays = 1,         // the show runs to the final picture and ends by the key pressed there
  designedexit = 2,  // ends with the design's message and status for this file and damage
  ourexit = 4,       // ends with status 1 and one line of ours naming the file
  musicexit = 8,     // ends with status 1 and the music player's text naming the module
};

enum damagekind : uint8_t { missing, empty, cut, half, noise, bodynoise };

struct assetfile {
  const char* name;
  int32_t signature;  // bytes of its signature (0: none), kept by the noise
  int32_t header;     // bytes of its fixed header, cut at header - 1 and header
  int32_t body;       // where its data begins after the headers (0: no other noise than the above)
  // Where start-up stands when this file ends the run: pictures read by then and the scene.
  int32_t pictures;
  int32_t scene;
  bool displayset;    // the display has left text mode by then
};

// The files the matrix damages: one of every kind, and the later reads of a kind where they come
// at another point of the run (after initvideo, at a module switch, between scenes).
constexpr assetfile assetfiles[] = {
    {"vmode.cfg", 0, 16, 0, 8, 0, false},  // the four int32 fields, then the doubling byte
    {"lava.bmp", 2, 54, 54, 0, 0, false},
    {"flare2.bmp", 2, 54, 54, 8, 0, true},
    {"dhcp1.bmp", 2, 54, 54, 30, 5, true},
    {"cpix.hei", 0, 0, 0, 24, 0, true},
    {"cpix.yo", 0, 0, 0, 24, 0, true},
    {"bally.32d", 9, 9, 0, 0, 0, false},
    {"yoman.32d", 9, 9, 0, 32, 7, true},
    {"bally.tja", 9, 13, 13, 0, 0, false},  // noisy records: any camera floats
    {"str.tja", 9, 13, 13, 32, 5, true},
    {"absf.xm", 17, 60, 336, 0, 0, false},  // noisy patterns and instruments
    {"absf2.xm", 17, 60, 336, 29, 5, true},
    {"fight.xm", 17, 60, 336, 32, 9, true},
};

struct damagecase {
  const assetfile* file;
  damagekind kind;
  int32_t keep;  // cut: bytes kept (negative: that many fewer than the file has)
  int64_t kept = 0;  // cut, half: the bytes kept of this file, once it is known
};

std::string casename(const testing::TestParamInfo<damagecase>& info) {
  std::string name = info.param.file->name;
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  switch (info.param.kind) {
    case missing: return name + "_missing";
    case empty: return name + "_empty";
    case noise: return name + "_noise";
    case half: return name + "_half";
    case bodynoise: return name + "_bodynoise";
    case cut:
      return name + "_cut" + (info.param.keep < 0 ? "minus" + std::to_string(-info.param.keep)
                                                  : std::to_string(info.param.keep));
  }
  return name;
}

std::vector<damagecase> allcases() {
  std::vector<damagecase> cases;
  for (const assetfile& f : assetfiles) {
    cases.push_back({&f, missing, 0});
    cases.push_back({&f, empty, 0});
    std::vector<int32_t> cuts = {1};
    if (f.header > 1) cuts.push_back(f.header - 1);
    if (f.header > 0) cuts.push_back(f.header);
    for (int32_t keep : cuts) cases.push_back({&f, cut, keep});
    cases.push_back({&f, half, 0});
    cases.push_back({&f, cut, -1});  // the last byte gone
    cases.push_back({&f, noise, 0});
    if (f.body > 0) cases.push_back({&f, bodynoise, 0});
  }
  return cases;
}

bool endswith(const std::string& text, const std::string& tail) { return text.ends_with(tail); }

std::string lastline(const std::string& text) {
  std::string body = text.ends_with("\n") ? text.substr(0, text.size() - 1) : text;
  size_t at = body.rfind('\n');
  return at == std::string::npos ? body : body.substr(at + 1);
}

// The outcomes the design allows for a file and a damage, and its message where it has one.
int32_t allowed(const damagecase& c, std::string& designed, int32_t& designedstatus) {
  const std::string name = c.file->name;
  const int64_t keep = c.kept;
  const bool cutshort = c.kind == cut || c.kind == half;
  designedstatus = 1;
  if (name == "vmode.cfg") {
    if (c.kind == missing) return designed = "config file error!?\n", designedexit;
    // A file cut inside the four mode fields names no mode: refused. Without the doubling byte,
    // or with noise, it plays or asks for a mode the display cannot serve, which we refuse.
    if (c.kind == empty || (cutshort && keep < 16)) return ourexit;
    return plays | ourexit;
  }
  if (name.ends_with(".bmp")) {
    if (c.kind == missing) return designed = "COuLDn'T finD ThA FiLeZ\n", designedexit;
    designed = "WaRNiNG: ERROR in BMP file...\n";
    // Without the size and offset fields the declared size reads as 0: the header is refused.
    if (c.kind == empty || (cutshort && keep < 6)) return designedexit;
    if (c.kind == noise) return plays | designedexit;  // noise may declare a size below its offset
    if (c.kind == bodynoise) return plays;
    return plays;                                       // the pixels it lacks are not read
  }
  if (name.starts_with("cpix.")) {
    if (c.kind == missing) return designed = "raw file not found\n", designedexit;
    return plays;  // neither length nor content is checked
  }
  if (name.ends_with(".32d")) {
    if (c.kind == missing) return designed = name + " could not be found\n", designedexit;
    designed = "Eh... J\x92VLA DUST!!!!!!!! " + name + " var IKKE EN HELVETES CO2-fil!\n";
    if (c.kind == empty || (cutshort && keep < 9)) return designedexit;
    if (cutshort && keep == 9) return plays;  // the signature alone: an empty scene
    return plays | ourexit;  // a chunk cut short is refused; noise reads as unknown tags
  }
  if (name.ends_with(".tja")) {
    if (c.kind == missing) return designed = name + " could not be found\n", designedexit;
    designed = "Er du HELT DuSt!??... " + name + " er faen ikke noen TJA-fil!\n";
    if (c.kind == empty || (cutshort && keep < 9)) return designedexit;
    if (cutshort && keep < 13) return ourexit;  // no frame count
    if (c.kind == noise) return plays | ourexit;                  // any count, checked
    if (c.kind == bodynoise) return plays;                        // any floats
    return plays;  // fewer records than frames: the rest stay 0
  }
  // Modules: every failure of loadmodule ends the run with the player's text and status 1.
  if (c.kind == noise || c.kind == bodynoise) return plays | musicexit;
  return musicexit;
}

std::vector<uint8_t> readbytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writebytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(writefilebytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

// The watchdog: a show presents about a hundred frames on the small asset set; one that has not
// reached its final picture after this many is stuck (or waits for a key that will never come).
constexpr uint64_t watchdogpresents = 4000;
bool watchdogfired = false;

void presskeys(const uint32_t*, int32_t, int32_t, uint64_t) {
  // The final picture has been presented: the key ends it, as a viewer would.
  if (demoscene == 10) pckeypress();
  if (hostpresentcount() + 1 >= watchdogpresents && !watchdogfired) {
    watchdogfired = true;
    pckeypress();
  }
}

class damagedassets : public demorunfixture, public testing::WithParamInterface<damagecase> {
 protected:
  void SetUp() override {
    demorunfixture::SetUp();
    watchdogfired = false;
    hostonpresent(presskeys);
  }
  void TearDown() override {
    demorunfixture::TearDown();
    std::filesystem::remove_all(folder);
  }
  void damage(damagecase& c) {
    const std::string path = folder + "/" + c.file->name;
    std::vector<uint8_t> bytes = readbytes(path);
    switch (c.kind) {
      case missing:
        std::filesystem::remove(path);
        return;
      case empty:
        bytes.clear();
        break;
      case cut:
      case half:
        c.kept = c.kind == half ? int64_t(bytes.size()) / 2 : c.keep >= 0 ? c.keep : int64_t(bytes.size()) + c.keep;
        ASSERT_GT(c.kept, 0);
        ASSERT_LT(c.kept, int64_t(bytes.size()));
        bytes.resize(size_t(c.kept));
        break;
      case noise:
      case bodynoise: {
        // The same noise on every run: a 32-bit LCG seeded by the file's size.
        uint32_t state = uint32_t(bytes.size()) * 2654435761u + 1u;
        const int32_t from = c.kind == noise ? c.file->signature : c.file->body;
        for (size_t i = size_t(from); i < bytes.size(); i++) {
          state = state * 1664525u + 1013904223u;
          bytes[i] = uint8_t(state >> 24);
        }
        break;
      }
    }
    writebytes(path, bytes);
  }
};

TEST_P(damagedassets, endsAsDesignedOrPlaysOn) {
  damagecase c = GetParam();
  ASSERT_TRUE(writedemofiles(folder, {}));
  damage(c);
  std::filesystem::current_path(folder);
  const capturedrun r = rundemocaptured();
  std::string designed;
  int32_t designedstatus = 0;
  const int32_t accepts = allowed(c, designed, designedstatus);
  const std::string last = lastline(r.out);
  SCOPED_TRACE("last line: " + last);

  EXPECT_FALSE(watchdogfired) << "no final picture after " << watchdogpresents << " presents";
  int32_t seen = 0;
  if (!r.exited) {
    seen = plays;
    EXPECT_EQ(demoscene, 11);
    EXPECT_TRUE(scenelog[10].started);
  } else if (!designed.empty() && r.status == designedstatus && endswith(r.out, designed)) {
    seen = designedexit;
  } else if (r.status == 1 && last.starts_with("Music player: ") && last.find(c.file->name) != std::string::npos) {
    seen = musicexit;
  } else if (r.status == 1 && last.find(c.file->name) != std::string::npos) {
    seen = ourexit;
  }
  RecordProperty("outcome", r.exited ? "status " + std::to_string(r.status) + ": " + last : "plays");
  EXPECT_NE(seen & accepts, 0) << "exited " << r.exited << " with status " << r.status << ", accepts "
                               << accepts << ", output:\n" << r.out;

  // An early end comes where the file is read: no later file was read, no later scene began.
  if (r.exited) {
    EXPECT_EQ(picturesread, c.file->pictures);
    EXPECT_EQ(demoscene, c.file->scene);
    if (c.file->scene == 0) {
      EXPECT_EQ(hostpresentcount(), 0u);
    }
    // Before initvideo the display is still in text mode; after it the engine's errors and the
    // video refusals send it back there, while the others print over the picture as designed.
    const std::string name = c.file->name;
    const bool engineorvideo = name.ends_with(".32d") || name.ends_with(".tja") || name == "vmode.cfg";
    const bool normalscheck = last.find("ERROR: invalid faces") != std::string::npos;
    const bool totext = !c.file->displayset || (engineorvideo && !normalscheck);
    EXPECT_EQ(pcdisplay().kind == pcdisplaytext, totext);
  }
}

INSTANTIATE_TEST_SUITE_P(matrix, damagedassets, testing::ValuesIn(allcases()), casename);

}  // namespace
