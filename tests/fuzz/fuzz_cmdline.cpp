// fuzz_cmdline: the program's command line, every check before the show, never the show.
//
// The input is an argument vector: its bytes split at NUL bytes, after the program's name. It is
// parsed with the program's own options and taken through what main() does before a run starts:
// the render cache's list, the refusal of options that do not go together, the outputs' checks
// (which look at the files named), --render against the rest. No show, window, worker or encoder
// starts, and nothing is written: every name of a file or folder is moved into the private
// folder (under out/, ".." and absolute roots dropped), where a few outputs are waiting (a
// folder with an earlier recording, a plain file, a link, a loop of links), and --overwrite,
// which removes files, is cleared once its own checks have seen it.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/datafolder.h"
#include "app/dispatch.h"
#include "app/options.h"
#include "demo/rendercache.h"
#include "record/capture.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t maxarguments = 64;

std::string outroot;
std::FILE* devnull = nullptr;

// The outputs a command line may meet: out/old (a frames folder holding a recording), out/file
// (a plain file), out/link (a link to it), out/loop (a link to itself), out/empty (a folder).
void makeoutputs() {
  outroot = fuzzfolder() + "/out";
  std::error_code error;
  fs::create_directories(outroot + "/old", error);
  fs::create_directories(outroot + "/empty", error);
  fuzzfile("out/old/frame000000.png", nullptr, 0);
  fuzzfile("out/old/audio.wav", nullptr, 0);
  fuzzfile("out/file", nullptr, 0);
  fs::create_symlink("file", outroot + "/link", error);
  fs::create_symlink("loop", outroot + "/loop", error);
  devnull = std::fopen("/dev/null", "w");
}

// A name from the command line, kept inside out/: its parts but "", "." and ".." joined there.
std::string inside(const std::string& name) {
  if (name.empty()) return name;
  std::string path = outroot;
  size_t at = 0;
  while (at <= name.size()) {
    size_t end = name.find('/', at);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(at, end - at);
    if (!part.empty() && part != "." && part != "..") path += "/" + part;
    at = end + 1;
  }
  if (name.back() == '/') path += "/";
  return path;
}

void checkcommandline(std::vector<char*>& argv) {
  CLI::App app{"nordlys"};
  demooptions options;
  adddemooptions(app, options);
  recordoptions record;
  addrecordoptions(app, record);
  if (parsecommandline(app, int(argv.size()) - 1, argv.data()) >= 0) return;
  // Listed from the private folder; the clean is not run (it removes what it finds).
  if (options.rendercache == "list") {
    listrendercache(fuzzfolder(), devnull);
    return;
  }
  if (options.rendercache == "clean") return;
  record.capture = inside(record.capture);
  record.frames = inside(record.frames);
  record.hashes = inside(record.hashes);
  record.soundonly = inside(record.soundonly);
  options.data = inside(options.data);
  const bool recording = recordmode(record);
  if (recording && options.watch) return;
  if (recording) {
    if (refuserecord(options, record) != 0) return;
    record.overwrite = false;
    if (!record.windowcheck && !capturepossible(record)) return;
  }
  const datachoice data = choosedatafolder(options.data, outroot, "");
  options.data = data.folder;
  readrenderoption(app, options, record);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzstart();
  makeoutputs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words = {"nordlys"};
  std::string word;
  for (size_t i = 0; i < size && words.size() < maxarguments; i++) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += char(data[i]);
    }
  }
  if (size > 0 && data[size - 1] != 0 && words.size() < maxarguments) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  fuzzguard([&] { checkcommandline(argv); });
  return 0;
}
