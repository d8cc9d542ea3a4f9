// fuzz_renderset: the render sets' file reader on any file, then the set's opening with that file
// in it, and, when the set takes it, the show's reading of it scene by scene.
//
// The reader runs at the sizes a set of the smallest render size (268 x 200) reads: a frame's
// pixels, a texture's, a map's phases, each into a buffer of exactly that size, and a check
// (nothing kept) at a size decoded in more than one chunk. Then the file takes the place of one
// item of a whole set made once in the private folder: the item whose values the frame says it
// holds (its content size), one of that kind chosen by the input's length. The set is opened and
// checked as a run opens it (for a file that is not whole for its item, one input in 16); this target holds the set shared all along, so that a damaged set
// is refused and left as it is, not removed and made again. A set that opens is read the way the
// show reads it, for every scene that shows the item. The item's own file goes back after.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <zstd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo/rendercache.h"
#include "demo/renderset.h"
#include "forge/gen/renderset.h"
#include "host/workers.h"
#include "image/renderpic.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

constexpr int32_t setw = 268, seth = 200;  // the smallest render size
constexpr int32_t chunkedw = 640, chunkedh = 480;  // more than the reader's 1 MB chunk

std::string cache;   // the cache folder (XDG_CACHE_HOME/nordlys)
std::string setdir;  // the set's folder in it
int32_t texels = 0;
std::vector<uint32_t> framebuffer(size_t(setw) * seth);
std::vector<uint32_t> texturebuffer;
std::vector<uint16_t> mapbuffer(size_t(setw) * seth);

std::vector<uint8_t> filebytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool savefile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

[[noreturn]] void machinefault(const std::string& what) {
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::exit(2);
}

// The item the file stands in for: one of the kind whose values its frame declares, else any.
const renderitem& itemfor(const uint8_t* data, size_t size) {
  const auto items = renderitems();
  const unsigned long long content = ZSTD_getFrameContentSize(data, size);
  const unsigned long long frame = renderpicheaderbytes + uint64_t(setw) * seth * 4;
  const unsigned long long texture = renderpicheaderbytes + uint64_t(texels) * texels * 4;
  const unsigned long long map = renderpicheaderbytes + uint64_t(setw) * seth * 2;
  const int kind = content == frame ? renderframe : content == texture ? rendertexture : content == map ? rendermap : -1;
  std::vector<const renderitem*> fits;
  for (const renderitem& item : items) {
    if (kind < 0 || item.kind == kind) fits.push_back(&item);
  }
  return *fits[size % fits.size()];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzstart();
  startworkers(machinethreads());
  const std::string xdg = fuzzfolder() + "/cache";
  setenv("XDG_CACHE_HOME", xdg.c_str(), 1);
  cache = usercachefolder();
  if (!makerenderset(cache, setw, seth, nullptr)) machinefault("cannot make the render set in " + cache);
  setdir = rendersetdir(cache, setw, seth);
  texels = rendertexturesize(seth);
  texturebuffer.assign(size_t(texels) * texels, 0);
  // Held shared for the whole run: a damaged set is then another run's, refused, never removed.
  const int held = open(setdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (held < 0 || flock(held, LOCK_SH) != 0) machinefault("cannot hold the render set in " + setdir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzzfile("input.nrz", data, size);
  std::string line;
  readrenderpic(path, framebuffer.data(), setw, seth, &line);
  readrenderpic(path, texturebuffer.data(), texels, texels, &line);
  readrendermap(path, mapbuffer.data(), setw, seth, &line);
  checkrenderfile(path, chunkedw, chunkedh, 4, &line);

  // A file the set's check refuses costs a check of the whole set to be refused again: one input
  // in 16 of those goes on (the refusal's path), every file whole for its item does.
  const renderitem& item = itemfor(data, size);
  int32_t iw = 0, ih = 0;
  renderitemsize(item, setw, seth, iw, ih);
  if (!checkrenderfile(path, iw, ih, renderitembytes(item), &line) && size % 16 != 0) return 0;
  const std::string itempath = renderitempath(setdir, item);
  const std::vector<uint8_t> original = filebytes(itempath);
  if (original.empty() || !savefile(itempath, data, size)) machinefault("cannot replace " + itempath);
  // Opening prints its refusals on stderr: they are its designed answer.
  if (!openrenderset(cache, setw, seth, nullptr).empty()) {
    closerenderset();
    fuzzguard([&] {
      renderbegin(setw, seth);
      for (int32_t scene = 0; scene < 16; scene++) {
        if (item.scenes & (1u << scene)) renderprepare(scene);
      }
    });
    renderend();
  }
  if (!savefile(itempath, original.data(), original.size())) machinefault("cannot put back " + itempath);
  return 0;
}
