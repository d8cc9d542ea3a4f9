// renderset: the render set's items, their sizes and files, and the making of a set over the worker pool.
#include "forge/gen/renderset.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "forge/gen/canvas.h"
#include "forge/gen/finer.h"
#include "forge/gen/genversion.h"
#include "forge/gen/objsets.h"
#include "forge/gen/noise.h"
#include "forge/gen/pictures.h"
#include "forge/gen/rawmaps.h"
#include "forge/gen/text.h"
#include "host/hostshared.h"
#include "host/workers.h"
#include "image/renderpic.h"
#include "video/rendersize.h"

namespace {

// Sets bit n for scene n: {2, 6, 8} gives 4 + 64 + 256 = 324. Scene numbers have to lie in 0 .. 31
// to fit the 32 bits.
constexpr uint32_t scenebits(std::initializer_list<int> scenes) {
  uint32_t bits = 0;
  for (int s : scenes) bits |= 1u << s;
  return bits;
}

// Each row of the table fills one of draw and map and leaves the other null, in step with the
// item's kind. drawrenderitem and drawrendermap test the pointer they need, which is how the wrong
// kind of call comes to draw nothing.
struct itemmaker {
  renderitem item;
  canvas (*draw)(const picturespace&);
  void (*map)(const picturespace&, uint16_t*);
};

// A row's position is its bit number in rendermaking::made and the order in which items are drawn.
// Names must stay unique: makerof finds a row by name, and the name is also the file's stem, so a
// duplicate would draw the wrong picture and overwrite a file.
const itemmaker makers[] = {
    {{"caltex5", rendertexture, scenebits({2, 6, 8})}, drawcaltex5, nullptr},
    {{"metal1", rendertexture, scenebits({2})}, drawmetal1, nullptr},
    {{"nogsf", rendertexture, scenebits({2, 6, 8})}, drawnogsf, nullptr},
    {{"bah", rendertexture, scenebits({6, 8})}, drawbah, nullptr},
    {{"blured", rendertexture, scenebits({5})}, drawblured, nullptr},
    {{"lava2", rendertexture, scenebits({3})}, drawlava2, nullptr},
    {{"flare2", rendertexture, scenebits({2, 5, 6, 8})}, drawflare2, nullptr},
    {{"flare32", rendertexture, scenebits({2, 5, 6, 8})}, drawflare32, nullptr},
    {{"flare", rendertexture, scenebits({2, 5, 6, 8})}, drawflare, nullptr},
    {{"sos4", renderframe, scenebits({1})}, drawsos4, nullptr},
    {{"dekor", renderframe, scenebits({1})}, drawdekor, nullptr},
    {{"anus", renderframe, scenebits({2})}, drawanus, nullptr},
    {{"voxlh", renderframe, scenebits({2})}, drawvoxlh, nullptr},
    {{"allah", renderframe, scenebits({2})}, drawallah, nullptr},
    {{"nogsf32", renderframe, scenebits({3, 5})}, drawnogsf32, nullptr},
    {{"grimmy", renderframe, scenebits({3})}, drawgrimmy, nullptr},
    {{"quis", renderframe, scenebits({4})}, drawquis, nullptr},
    {{"love1", renderframe, scenebits({5})}, drawlove1, nullptr},
    {{"love2", renderframe, scenebits({5})}, drawlove2, nullptr},
    {{"love3", renderframe, scenebits({5})}, drawlove3, nullptr},
    {{"jen1", renderframe, scenebits({5})}, drawjen1, nullptr},
    {{"jen2", renderframe, scenebits({6})}, drawjen2, nullptr},
    {{"dhcp1", renderframe, scenebits({7, 9})}, drawdhcp1, nullptr},
    {{"dhcp2", renderframe, scenebits({7, 9})}, drawdhcp2, nullptr},
    {{"balle", renderframe, scenebits({8})}, drawballe, nullptr},
    {{"balle4", renderframe, scenebits({8})}, drawballe4, nullptr},
    {{"balle3f", renderframe, scenebits({8})}, drawballe3f, nullptr},
    {{"jen3", renderframe, scenebits({10})}, drawjen3, nullptr},
    {{"heimap", rendermap, scenebits({3})}, nullptr, drawheimap},
    {{"yomap", rendermap, scenebits({3})}, nullptr, drawyomap},
};
constexpr size_t numitems = std::size(makers);

// The items alone, in the makers' order, for renderitems().
const std::array<renderitem, numitems> items = [] {
  std::array<renderitem, numitems> all{};
  for (size_t i = 0; i < numitems; ++i) all[i] = makers[i].item;
  return all;
}();

// Compares names rather than addresses, so a copy of an item, or one from the items array, finds
// its row too. An unknown name gives nullptr, on which both draw functions return without touching
// the output.
const itemmaker* makerof(const renderitem& item) {
  for (const itemmaker& m : makers)
    if (std::strcmp(m.item.name, item.name) == 0) return &m;
  return nullptr;
}

// A texture's space depends on the height alone; a frame's takes both sides.
picturespace spacefor(const renderitem& item, int32_t w, int32_t h) {
  return item.kind == rendertexture ? texturespace(rendertexturesize(h)) : framespace(w, h);
}

// Octaves of detail are a setting of the noise for as long as one item is drawn.
struct detailscope {
  explicit detailscope(int d) { noisedetail = d; }
  // Goes back to 0, not to the value found on entry, so two of these scopes must not be nested.
  ~detailscope() { noisedetail = 0; }
};

std::string sizename(int32_t w, int32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// Temporary folders of makers that no longer run (killed, or the machine went down) are removed;
// those of a maker still at work are left to it.
void removestalefolders(const std::filesystem::path& root) {
  // With err passed in, a root that cannot be opened gives an empty loop instead of an exception.
  std::error_code err;
  for (const auto& entry : std::filesystem::directory_iterator(root, err)) {
    std::string name = entry.path().filename().string();
    // Undoes makingname: in ".1920x1080-v<version>z.making-4321" the mark is 8 characters long, so
    // the number read from at + 8 is 4321. The leading dot tested below keeps finished sets, whose
    // names start with the width, out of the removal.
    size_t at = name.rfind(".making-");
    if (name.empty() || name[0] != '.' || at == std::string::npos) continue;
    // Gives 0 when no digits follow the mark. Both tests below want pid > 0, so such a folder
    // counts as stale and is removed.
    long pid = std::strtol(name.c_str() + at + 8, nullptr, 10);
    // Signal 0 delivers nothing and only asks whether the process exists. This process is alive as
    // well, so a folder under its own number stays here; beginrendermaking clears that one itself.
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) == 0) continue;
    // errno is still the one kill has just set; no other call may come between the two tests.
    if (pid > 0 && errno == EPERM) continue;  // alive, someone else's
    std::filesystem::remove_all(entry.path(), err);
  }
}

// Sets of this size made by other versions of the generators are of no use to this one: once its
// own set is in place they are removed, so that a 4K set (about 800 MB) is not kept per version.
void removeotherversions(const std::filesystem::path& root, const std::string& keep, const std::string& size) {
  std::error_code err;
  const std::string prefix = size + "-v";
  // The paths are gathered first and removed after the loop, because it is unspecified whether a
  // directory iterator notices entries deleted while it runs.
  std::vector<std::filesystem::path> old;
  for (const auto& entry : std::filesystem::directory_iterator(root, err)) {
    std::string name = entry.path().filename().string();
    // For size "1920x1080" the prefix is "1920x1080-v", which the sets of other sizes do not
    // match. Temporary folders start with a dot, so another maker's unfinished work does not match
    // either.
    if (name != keep && name.compare(0, prefix.size(), prefix) == 0) old.push_back(entry.path());
  }
  for (const auto& p : old) std::filesystem::remove_all(p, err);
}

// Returns false in every case, so that a caller can report and leave in one statement.
bool fail(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  return false;
}

}  // namespace

std::span<const renderitem> renderitems() { return items; }

// The pointer leads into the static items array, so it stays valid and the caller must not free
// it.
const renderitem* findrenderitem(const char* name) {
  for (const renderitem& i : items)
    if (std::strcmp(i.name, name) == 0) return &i;
  return nullptr;
}

renderframing renderframingfor(int32_t w, int32_t h) {
  // (3w - 4h) / 6 is (w - 4h/3) / 2 over one denominator. At 1920 x 1080 it gives left = 1440 / 6
  // = 240, xscale = 4.5 and yscale = 5.4; the design's right edge falls at 240 + 320 x 4.5 = 1680,
  // leaving the same 240 on the other side.
  return {(3.0 * w - 4.0 * h) / 6.0, h / 240.0, h / 200.0};
}

int32_t rendertexturesize(int32_t h) {
  // The exact set shows a 256-texel texture in 200 rows; keep that density, in powers of two.
  const double ideal = 256.0 * std::max<int32_t>(h, 1) / 200.0;
  // At h = 1080 ideal is 1382.4 and its log2 about 10.43, so bits is 10 and the side 1024. At 1440
  // it is 1843.2, about 10.85, hence 11 and 2048. The max above keeps the logarithm defined for a
  // height of 0 or less.
  const int bits = static_cast<int>(std::lround(std::log2(ideal)));
  return int32_t{1} << std::clamp(bits, 8, 12);
}

void renderitemsize(const renderitem& item, int32_t w, int32_t h, int32_t& iw, int32_t& ih) {
  if (item.kind == rendertexture) {
    iw = ih = rendertexturesize(h);
  } else {
    iw = w;
    ih = h;
  }
}

int32_t renderitembytes(const renderitem& item) { return item.kind == rendermap ? 2 : 4; }

const char* renderforgeversion() { return forgegenversion; }

std::string rendersetdir(const std::string& datadir, int32_t w, int32_t h) {
  return (std::filesystem::path(datadir) / "render" / (sizename(w, h) + "-v" + renderforgeversion() + rendersetformat))
      .string();
}

// set indexes the table directly, so it must be a valid set number; the level and pick paths are
// built on this one and inherit the rule.
std::string renderobjectpath(const std::string& setdir, int32_t set) {
  return setdir + "/" + showobjsets[set].objfile;
}

std::string renderlevelpath(const std::string& setdir, int32_t set, int32_t level) {
  return level == 0 ? renderobjectpath(setdir, set) : renderobjectpath(setdir, set) + "." + std::to_string(level);
}

std::string renderpickpath(const std::string& setdir, int32_t set) { return renderobjectpath(setdir, set) + ".lod"; }

std::string renderitempath(const std::string& setdir, const renderitem& item) {
  return (std::filesystem::path(setdir) / (std::string(item.name) + ".nrz")).string();
}

// Only a true return makes bytes usable: after a failure it may be empty, or full length with just
// its first part read.
bool readlevelfile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
  bytes.clear();
  // Non-blocking, so that a FIFO in a file's place is refused rather than waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // Asks about the open descriptor, not the path, so the file checked is the one read even if the
  // name is replaced meanwhile. Only a plain file has an st_size that can be relied on as the
  // length to read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    why = path + ": not a plain file";
    return false;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    // A signal may interrupt a read before it delivers anything; that is no failure, so the read
    // is tried again.
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended before the size fstat gave, negative a real error. Both leave got
    // short, and the comparison after the close turns that into a refusal. An empty file never
    // enters the loop and is read successfully as no bytes.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got != bytes.size()) {
    why = path + ": cannot be read whole";
    return false;
  }
  return true;
}

bool readleveltable(const std::string& setdir, int32_t set, std::vector<uint8_t>& bytes, leveltable& table,
                      std::string& why) {
  const std::string path = renderpickpath(setdir, set);
  if (!readlevelfile(path, bytes, why)) return false;
  const char* what = nullptr;
  if (!readlevelbytes(bytes, table, what)) {
    why = path + ": " + what;
    return false;
  }
  return true;
}

bool checkrenderlevels(const std::string& setdir, int32_t set, std::string& why) {
  std::vector<uint8_t> bytes, file;
  leveltable table;
  if (!readleveltable(setdir, set, bytes, table, why)) return false;
  for (int32_t k = 0; k < table.levels; k++) {
    const std::string path = renderlevelpath(setdir, set, k);
    if (!readlevelfile(path, file, why)) return false;
    // The size is compared first, so the sum is computed only for a file of the right length. This
    // also catches a level file from a different writing of the set, which could be well formed in
    // itself and still not fit the pick table.
    if (file.size() != table.filebytes[k] || levelsum(file) != table.filesums[k]) {
      why = path + ": not the file its level table was written with (damaged)";
      return false;
    }
  }
  return true;
}

bool rendersetmade(const std::string& datadir, int32_t w, int32_t h) {
  std::error_code err;
  // Through err, a missing folder or one that cannot be examined counts as not made rather than
  // throwing.
  return std::filesystem::is_directory(rendersetdir(datadir, w, h), err);
}

// pixels must have room for the width times height that renderitemsize gives for this item, not w
// x h: a texture at 1920 x 1080 needs 1024 x 1024 values.
void drawrenderitem(const renderitem& item, int32_t w, int32_t h, uint32_t* pixels) {
  const itemmaker* m = makerof(item);
  if (!m || !m->draw || !rendersizeok(w, h)) return;
  const picturespace space = spacefor(item, w, h);
  canvas c;
  {
    // The inner block ends the detail setting as soon as the generator returns; c is declared
    // outside it because the packing below still needs the canvas.
    detailscope detail(space.detail);
    c = m->draw(space);
  }
  // Bands cover separate rows and each index is written by one band alone, so the workers need no
  // lock.
  eachrowband(c.h, c.w, [&](int y0, int y1) {
    for (size_t i = static_cast<size_t>(y0) * c.w; i < static_cast<size_t>(y1) * c.w; ++i) pixels[i] = packrgb(c.px[i]);
  });
}

void drawrendermap(const renderitem& item, int32_t w, int32_t h, uint16_t* phases) {
  const itemmaker* m = makerof(item);
  if (!m || !m->map || !rendersizeok(w, h)) return;
  // No detailscope here: the two maps are plain formulas of the pixel's position and use no noise.
  m->map(framespace(w, h), phases);
}

namespace {

// Ctrl-C, SIGTERM or a hang-up while a set is drawn: the drawing stops within a band (the
// generators look between bands) and the half-made set goes; the signal then reaches the handler
// that was there before, so the run ends as it would have.
volatile std::sig_atomic_t caughtsignal = 0;
bool laststopped = false;  // the last makerenderset ended by a stop
// Runs inside a signal handler, so it does no clean-up or printing itself: it notes the signal and
// asks the drawing to stop, and makerenderset does the rest. If several signals arrive, the last
// one is the one raised again.
void onstop(int sig) {
  caughtsignal = sig;
  drawstop();
}

// Lives as long as the drawing in makerenderset. Its destructor may end the process, so the
// temporary folder must be gone and the message written before it goes out of scope.
struct stopcatcher {
  static constexpr int signals[3] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction before[3];
  stopcatcher() {
    // The flags are cleared before the handlers go in. Done the other way round, a signal arriving
    // in between would be wiped out and the drawing would run on.
    caughtsignal = 0;
    laststopped = false;
    drawstopreset();
    struct sigaction now {};
    now.sa_handler = onstop;
    sigemptyset(&now.sa_mask);
    for (int i = 0; i < 3; i++) sigaction(signals[i], &now, &before[i]);
  }
  ~stopcatcher() {
    // The former handlers must be back before raise, or the signal would only land in onstop
    // again. The stop request is cleared first too, so that if the former handler lets the program
    // go on, later drawing is not stopped at once.
    for (int i = 0; i < 3; i++) sigaction(signals[i], &before[i], nullptr);
    drawstopreset();
    if (caughtsignal != 0) raise(caughtsignal);
  }
};

}  // namespace

bool rendersetinterrupted() { return laststopped; }

namespace {

// The leading dot and ".making-" are what removestalefolders looks for, so the two must change
// together. The process number keeps two programs making the same set out of each other's folder.
std::string makingname(const std::string& final) {
  return "." + std::filesystem::path(final).filename().string() + ".making-" + std::to_string(getpid());
}

// One item drawn at w x h and written to path. False with the reason in why; a drawing stopped
// part way (drawstop) is not written, and then why stays empty.
bool makeitem(const renderitem& item, int32_t w, int32_t h, const std::string& path, std::vector<uint32_t>& pixels,
              std::vector<uint16_t>& phases, int32_t threads, std::string& why) {
  int32_t iw, ih;
  renderitemsize(item, w, h, iw, ih);
  const size_t n = static_cast<size_t>(iw) * static_cast<size_t>(ih);
  const void* values;
  if (item.kind == rendermap) {
    // The caller passes the same two vectors for every item, so their memory is reused from one
    // item to the next.
    phases.resize(n);
    drawrendermap(item, w, h, phases.data());
    values = phases.data();
  } else {
    pixels.resize(n);
    drawrenderitem(item, w, h, pixels.data());
    values = pixels.data();
  }
  // A stopped drawing returns with part of its values unset, so this test has to come before the
  // write. The caller tells a stop from a failure by why being empty, so why must also be empty on
  // entry.
  if (drawstopped()) return false;
  return writerenderfile(path.c_str(), values, iw, ih, renderitembytes(item), threads, why);
}

}  // namespace

bool beginrendermaking(rendermaking& m, const std::string& datadir, int32_t w, int32_t h, std::string& why) {
  namespace fs = std::filesystem;
  std::error_code err;
  // Going on with the same set keeps m.made, so items finished for an earlier scene are not drawn
  // again. If the folder has vanished, those bits mean nothing and the making starts afresh.
  if (!m.folder.empty() && m.datadir == datadir && m.width == w && m.height == h && fs::is_directory(m.folder, err))
    return true;
  m = rendermaking{};
  if (!rendersizeok(w, h)) {
    why = "cannot render at " + sizename(w, h) + ": W and H must be even, H from 200 to 4320, W from 4/3 x H to 21/9 x H";
    return false;
  }
  if (!openfonts()) return false;  // it has said why
  const fs::path root = fs::path(datadir) / "render";
  fs::create_directories(root, err);
  if (err) {
    why = "cannot create " + root.string() + ": " + err.message();
    return false;
  }
  removestalefolders(root);
  const fs::path making = root / makingname(rendersetdir(datadir, w, h));
  // A folder of this name can be left from an earlier making in this process, or from a dead one
  // whose number was reused; removestalefolders spares it because the number is alive. It goes
  // here so that the making starts empty.
  fs::remove_all(making, err);
  fs::create_directory(making, err);
  if (err) {
    why = "cannot create " + making.string() + ": " + err.message();
    return false;
  }
  // m is filled in only once the folder exists. The other functions take a non-empty m.folder as
  // the sign that a making has begun.
  m.datadir = datadir;
  m.width = w;
  m.height = h;
  m.folder = making.string();
  return true;
}

int32_t rendermakingleft(const rendermaking& m, uint32_t scenes) {
  int32_t left = 0;
  for (size_t i = 0; i < numitems; ++i)
    if ((items[i].scenes & scenes) && !(m.made & (uint64_t{1} << i))) left++;
  return left;
}

namespace {

// On a terminal the line counts the items in place; elsewhere (a log) it is written once.
void report(const renderprogress* p, int32_t done, int32_t total) {
  if (!p) return;
  hostprogress(p->what, done, total);
  if (!p->out) return;
  // The carriage return rewrites the same terminal line on each call, while a log gets its text at
  // done == 0 only. Neither form ends the line; makerenderset adds the ending once it knows the
  // outcome.
  if (isatty(fileno(p->out)))
    std::fprintf(p->out, "\r%s: drawing the pictures for %s once: %d of %d", p->program, p->size, done, total);
  else if (done == 0)
    std::fprintf(p->out, "%s: drawing the pictures for %s once (%d of them)", p->program, p->size, total);
  std::fflush(p->out);
}

}  // namespace

rendermakeresult makerenderitems(rendermaking& m, uint32_t scenes, const renderprogress* progress,
                                 const std::atomic<bool>* stop, std::string& why) {
  static_assert(numitems <= 64, "one bit of rendermaking::made per item");
  if (m.folder.empty()) {
    why = "no render set is being made";
    return renderfailed;
  }
  // Fixed before the loop, since rendermakingleft shrinks as items are made; the count then runs
  // from 0 to total.
  const int32_t total = rendermakingleft(m, scenes);
  int32_t done = 0;
  if (total > 0) report(progress, 0, total);
  // One item at a time, each over the worker pool: the memory held is one item's, whatever the size.
  std::vector<uint32_t> pixels;
  std::vector<uint16_t> phases;
  const int32_t threads = workerthreads();
  for (size_t i = 0; i < numitems; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    if (!(items[i].scenes & scenes) || (m.made & bit)) continue;
    if (drawstopped() || (stop && stop->load())) return renderstopped;
    const std::string path = renderitempath(m.folder, items[i]);
    if (!makeitem(items[i], m.width, m.height, path, pixels, phases, threads, why)) {
      // An empty why means makeitem was stopped, not that it failed. The item's bit stays clear in
      // both cases, so a later call draws it again.
      if (why.empty()) return renderstopped;
      why = "cannot write " + path + ": " + why;
      return renderfailed;
    }
    // Set only after the file is written, so a set bit means a file that can be read.
    m.made |= bit;
    report(progress, ++done, total);
  }
  return rendermade;
}

rendermakeresult makerenderlevels(rendermaking& m, const char* what, std::string& why) {
  if (m.folder.empty()) {
    why = "no render set is being made";
    return renderfailed;
  }
  if (m.levelsmade) return rendermade;
  for (int32_t k = 0; k < numobjectsets; k++) {
    if (what) hostprogress(what, k, numobjectsets);
    if (drawstopped()) return renderstopped;
    const objectset& set = objectsets()[static_cast<size_t>(k)];
    const sceneset design = set.make();
    const levelset levels = levelsfor(design, set.show, m.width, m.height);
    // Each level swaps in its own meshes and keeps everything else of the design, so the levels of
    // a set differ in their objects alone.
    sceneset scene = design;
    std::vector<std::vector<uint8_t>> files;
    for (int32_t level = 0; level < levels.levels; level++) {
      scene.objects = levels.meshes[static_cast<size_t>(level)];
      // The bytes of every level are kept until the pick table is built, because levelbytes takes
      // the files together with the levels. checkrenderlevels later holds the files on disk
      // against that table.
      files.push_back(writesetbytes(scene).objbytes);
      const std::string path = renderlevelpath(m.folder, k, level);
      if (!savebytes(path.c_str(), files.back())) {
        why = "cannot write " + path;
        return renderfailed;
      }
    }
    const std::string path = renderpickpath(m.folder, k);
    if (!savebytes(path.c_str(), levelbytes(levels, files))) {
      why = "cannot write " + path;
      return renderfailed;
    }
  }
  if (what) hostprogress(what, numobjectsets, numobjectsets);
  // The loop tests for a stop only before each set, so one asked for during the last set is seen
  // here. levelsmade is then still false, and the next call writes all the sets again from the
  // first.
  if (drawstopped()) return renderstopped;
  m.levelsmade = true;
  return rendermade;
}

bool finishrendermaking(rendermaking& m, std::string& why) {
  namespace fs = std::filesystem;
  // ~0u has every scene's bit, so an item missing from any scene refuses the move.
  if (m.folder.empty() || rendermakingleft(m, ~0u) > 0 || !m.levelsmade) {
    why = "the render set is not whole";
    return false;
  }
  const fs::path final = rendersetdir(m.datadir, m.width, m.height);
  // Copied because droprendermaking empties m, and the size and folder are still needed afterwards
  // to look for the other maker's set.
  const std::string datadir = m.datadir;
  const int32_t w = m.width, h = m.height;
  std::error_code err;
  // The set becomes visible whole or not at all. Another maker may have won the race: its set is
  // the same, so ours is dropped.
  fs::rename(m.folder, final, err);
  if (err) {
    droprendermaking(m);
    if (rendersetmade(datadir, w, h)) return true;
    why = "cannot move the render set into " + final.string();
    return false;
  }
  // Only m is reset: its folder now is the set itself, so droprendermaking must not be called
  // here.
  m = rendermaking{};
  // Comes after the rename has succeeded, so a failed move leaves the older versions where they
  // were.
  removeotherversions(final.parent_path(), final.filename().string(), sizename(w, h));
  return true;
}

void droprendermaking(rendermaking& m) {
  std::error_code err;
  // An m with nothing begun passes through untouched, so dropping twice does no harm. Errors are
  // ignored, and m is emptied even if something stays on the disk.
  if (!m.folder.empty()) std::filesystem::remove_all(m.folder, err);
  m = rendermaking{};
}

bool makerenderset(const std::string& datadir, int32_t w, int32_t h, std::FILE* progress, const char* program) {
  if (!rendersizeok(w, h))
    return fail(program, "cannot render at " + sizename(w, h) + ": W and H must be even, H from 200 to 4320, W from 4/3 x H to 21/9 x H");
  if (rendersetmade(datadir, w, h)) return true;
  rendermaking m;
  std::string why;
  // An empty why means openfonts has already written its line, so no second one is printed.
  if (!beginrendermaking(m, datadir, w, h, why)) return why.empty() ? false : fail(program, why);

  const stopcatcher catcher;
  const bool terminal = progress && isatty(fileno(progress));
  const auto start = std::chrono::steady_clock::now();
  const std::string what = "the pictures for " + sizename(w, h);
  const std::string size = sizename(w, h);
  const renderprogress counting{what.c_str(), progress, program, size.c_str()};
  const rendermakeresult made = makerenderitems(m, ~0u, &counting, nullptr, why);
  // A stop or failure among the pictures is passed straight on as the result, so the branches
  // below handle both stages alike.
  const rendermakeresult levels = made == rendermade ? makerenderlevels(m, nullptr, why) : made;
  // The second half catches a signal that arrives after makerenderlevels made its last check but
  // before the set is moved into place.
  if (levels == renderstopped || (levels == rendermade && drawstopped())) {
    // A stop ends the progress line, and nothing half-made stays.
    laststopped = true;
    if (progress) {
      std::fputs(terminal ? "\n" : " ... stopped\n", progress);
      std::fflush(progress);
    }
    droprendermaking(m);
    // The message is written before the catcher is destroyed on return, and so before the signal
    // is raised again, which may end the process.
    return fail(program, "interrupted while the pictures for " + sizename(w, h) + " were drawn: nothing of them was kept");
  }
  if (levels == renderfailed) {
    if (terminal) std::fputc('\n', progress);
    droprendermaking(m);
    return fail(program, why);
  }
  if (progress) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Completes the line report left open: "30 of 30, done in 12.3 s" on a terminal, "(30 of them)
    // ... done in 12.3 s" in a log.
    std::fprintf(progress, "%s done in %.1f s\n", terminal ? "," : " ...", seconds);
  }
  // The catcher is still in force, so a signal during the move does not cut it short; it is raised
  // again once the function returns.
  if (!finishrendermaking(m, why)) return fail(program, why);
  return true;
}
