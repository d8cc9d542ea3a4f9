// The folders' layers, read from every `#include "..."` of the sources: a folder includes only
// folders of lower layers (so no circle between folders can form), and no files include each other
// round a circle (a header and its .cpp count as one file).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/runcapture.h"

namespace fs = std::filesystem;

namespace {

// Top to bottom. Folders of one layer do not include each other. forge/ alone is the forge
// program's parts (objects, soundtrack, contact sheet), beside demo: both draw on forge/gen, neither
// on the other. forge/lib writes the file formats, forge/music makes the soundtrack over the music
// player. tools/ are programs beside app/; tests/ and bench/ may include everything.
struct layer {
  const char* folder;
  int rank;
};
constexpr layer layers[] = {
    {"tests", 9},  {"bench", 9},       {"app", 8},   {"tools", 8},     {"record", 7},
    {"demo", 6},   {"forge", 6},       {"forge/gen", 5}, {"engine", 4}, {"fx", 3},
    {"forge/music", 3}, {"video", 2},  {"image", 2}, {"music", 2},     {"forge/lib", 2},
    {"host", 1},   {"pc", 0},
};

// The layer table entry a source path (from the root) belongs to: the longest folder it lies in.
const layer* layerof(const std::string& path) {
  const layer* best = nullptr;
  for (const layer& l : layers) {
    const std::string f = std::string(l.folder) + "/";
    if (path.compare(0, f.size(), f) == 0 && (!best || f.size() > std::string(best->folder).size() + 1)) best = &l;
  }
  return best;
}

std::string unitof(const std::string& path) { return fs::path(path).replace_extension().string(); }

// The project's C++ sources under root, as paths from root; build folders (build* at the top, as
// the project ignores them, and any folder holding a CMakeCache.txt) and hidden ones are passed over.
std::vector<std::string> sources(const fs::path& root) {
  std::vector<std::string> found;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    if (it->is_directory()) {
      const std::string name = p.filename().string();
      if (name.starts_with(".") || (it.depth() == 0 && name.starts_with("build")) || fs::exists(p / "CMakeCache.txt")) {
        it.disable_recursion_pending();
      }
      continue;
    }
    const std::string ext = p.extension().string();
    if (ext == ".cpp" || ext == ".h") found.push_back(fs::relative(p, root).generic_string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Every breach of the layers under root, one line each (none when the tree keeps them).
std::vector<std::string> layerbreaches(const fs::path& root) {
  std::vector<std::string> breaches;
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::map<std::string, std::set<std::string>> unitedges;
  for (const std::string& file : sources(root)) {
    const layer* from = layerof(file);
    if (!from) {
      breaches.push_back(file + ": in no layer");
      continue;
    }
    std::ifstream in(root / file);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include)) continue;
      const std::string target = m[1];
      const layer* to = layerof(target);
      if (!to) {
        breaches.push_back(file + ": includes " + target + ", in no layer");
        continue;
      }
      if (to != from && to->rank >= from->rank) {
        breaches.push_back(file + ": includes " + target + " (" + from->folder + " is not over " + to->folder + ")");
      }
      if (unitof(target) != unitof(file)) unitedges[unitof(file)].insert(unitof(target));
    }
  }
  // Circles of files: the strongly connected parts of more than one file (Tarjan).
  std::map<std::string, int> index, low;
  std::vector<std::string> stack;
  std::set<std::string> onstack;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& u) {
    index[u] = low[u] = next++;
    stack.push_back(u);
    onstack.insert(u);
    for (const std::string& v : unitedges[u]) {
      if (!index.count(v)) {
        visit(v);
        low[u] = std::min(low[u], low[v]);
      } else if (onstack.count(v)) {
        low[u] = std::min(low[u], index[v]);
      }
    }
    if (low[u] != index[u]) return;
    std::vector<std::string> part;
    std::string v;
    do {
      v = stack.back();
      stack.pop_back();
      onstack.erase(v);
      part.push_back(v);
    } while (v != u);
    if (part.size() < 2) return;
    std::sort(part.begin(), part.end());
    std::string text = "include circle:";
    for (const std::string& p : part) text += " " + p;
    breaches.push_back(text);
  };
  std::vector<std::string> units;
  for (const auto& [u, _] : unitedges) units.push_back(u);
  for (const std::string& u : units) {
    if (!index.count(u)) visit(u);
  }
  return breaches;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST(layers, thesourceskeepthem) {
  const std::vector<std::string> breaches = layerbreaches(NORDLYS_SOURCEDIR);
  EXPECT_TRUE(breaches.empty()) << joined(breaches);
}

// A small tree with one of each breach, and includes that keep the layers, which must pass.
TEST(layers, everybreachisfound) {
  const fs::path root = testfolder();
  const std::pair<const char*, const char*> files[] = {
      {"pc/clock.h", "#include <cstdint>\n"},
      {"host/host.h", "#include \"pc/clock.h\"\n"},
      {"pc/ports.cpp", "  #  include \"host/host.h\"\n"},  // upward
      {"video/a.h", "#include \"image/b.h\"\n"},           // a peer
      {"image/b.h", ""},
      {"record/capture.cpp", "#include \"record/parallel.h\"\n"},
      {"record/parallel.cpp", "#include \"record/capture.h\"\n"},  // with capture: a circle
      {"record/capture.h", ""},
      {"record/parallel.h", "#include \"demo/options.h\"\n"},
      {"demo/options.h", "// #include \"app/x.h\" in a comment does not count\n"},
      {"forge/gen/canvas.h", "#include \"demo/options.h\"\n"},  // forge/gen under demo
      {"forge/main.cpp", "#include \"forge/gen/canvas.h\"\n#include \"forge/lib/xmwriter.h\"\n"},
      {"stray/x.cpp", ""},
      {"out/CMakeCache.txt", ""},
      {"out/generated/y.cpp", "#include \"app/main.h\"\n"},
      {"build-web/libxmp/src/z.h", ""},
  };
  for (const auto& [path, text] : files) {
    fs::create_directories((root / path).parent_path());
    ASSERT_TRUE(writefilebytes((root / path).string(), text));
  }
  EXPECT_EQ(joined(layerbreaches(root)),
            "forge/gen/canvas.h: includes demo/options.h (forge/gen is not over demo)\n"
            "pc/ports.cpp: includes host/host.h (pc is not over host)\n"
            "stray/x.cpp: in no layer\n"
            "video/a.h: includes image/b.h (video is not over image)\n"
            "include circle: record/capture record/parallel\n");
}

}  // namespace
