// runcapture: standard output captured at the descriptor level, pcexit turned into an exception.
#include "tests/support/runcapture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "pc/pcexit.h"

namespace {

// One standard stream redirected to a temporary file for a call, read back after it.
struct streamcapture {
  int fd;
  std::FILE* sink = nullptr;
  int saved = -1;
  explicit streamcapture(int stream) : fd(stream) {
    sink = std::tmpfile();
    saved = dup(fd);
    // Redirect only when the temporary file and the saved copy both exist; otherwise the stream
    // stays where it was, and finish returns an empty string.
    if (sink && saved >= 0) dup2(fileno(sink), fd);
  }
  std::string finish() {
    std::string text;
    if (saved >= 0) {
      dup2(saved, fd);
      close(saved);
    }
    if (sink) {
      // The redirected descriptor shares its file offset with sink, so after the writes it stands
      // at the end; without the rewind nothing would be read.
      std::rewind(sink);
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, sink)) > 0) text.append(buffer, n);
      std::fclose(sink);
    }
    return text;
  }
};

}  // namespace

capturedrun runcapturing(const std::function<void()>& fn) {
  capturedrun result;
  // Text buffered before the call must leave now, or it would be flushed into the capture.
  std::fflush(stdout);
  std::fflush(stderr);
  streamcapture out(STDOUT_FILENO), err(STDERR_FILENO);
  setpcexithook(pcexitthrow);
  try {
    fn();
  } catch (const pcexitcall& call) {
    result.exited = true;
    result.status = call.status;
  }
  setpcexithook(nullptr);
  // Buffered output must reach the temporary files while the descriptors still point there; finish
  // then restores the streams and reads the files.
  std::fflush(stdout);
  std::fflush(stderr);
  result.err = err.finish();
  result.out = out.finish();
  return result;
}

bool writefilebytes(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(f);
}

namespace {

// The folders testfolder made during the running test: removed when it ends, unless it failed
// (they are kept to look at; CI, which runs the suite in a fresh TMPDIR, then fails on them too).
// Folders made outside a test (a suite's set-up) go when the program's tests end.
struct folderremover : testing::EmptyTestEventListener {
  std::vector<std::filesystem::path> made, madeoutside;
  std::filesystem::path files;  // the running test's folder for testpath, once made
  void OnTestEnd(const testing::TestInfo& info) override {
    const bool keep = info.result() && info.result()->Failed();
    std::error_code error;
    for (const std::filesystem::path& dir : made) {
      if (!keep) std::filesystem::remove_all(dir, error);
    }
    made.clear();
    files.clear();
  }
  void OnTestProgramEnd(const testing::UnitTest& unit) override {
    std::error_code error;
    for (const std::filesystem::path& dir : madeoutside) {
      if (unit.Passed()) std::filesystem::remove_all(dir, error);
    }
    madeoutside.clear();
  }
};

folderremover* remover = nullptr;

folderremover& theremover() {
  if (!remover) {
    remover = new folderremover;  // owned by gtest's listener list from here on
    testing::UnitTest::GetInstance()->listeners().Append(remover);
  }
  return *remover;
}

void removeafterthetest(const std::filesystem::path& dir) {
  if (testing::UnitTest::GetInstance()->current_test_info()) {
    theremover().made.push_back(dir);
  } else {
    theremover().madeoutside.push_back(dir);
  }
}

}  // namespace

std::string testfolder() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "nordlys";
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("nordlys-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  removeafterthetest(dir);
  return dir.string();
}

std::string testpath(const std::string& name) {
  folderremover& r = theremover();
  if (r.files.empty() || !testing::UnitTest::GetInstance()->current_test_info()) r.files = testfolder() + "-files";
  if (!std::filesystem::is_directory(r.files)) {
    std::filesystem::create_directories(r.files);
    removeafterthetest(r.files);
  }
  return (r.files / name).string();
}
