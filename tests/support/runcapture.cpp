// runcapture: standard output captured at the descriptor level, pcexit turned into an exception.
#include "tests/support/runcapture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/pcexit.h"

capturedrun runcapturing(const std::function<void()>& fn) {
  capturedrun result;
  std::fflush(stdout);
  std::FILE* sink = std::tmpfile();
  int saved = dup(STDOUT_FILENO);
  if (sink && saved >= 0) dup2(fileno(sink), STDOUT_FILENO);
  setpcexithook(pcexitthrow);
  try {
    fn();
  } catch (const pcexitcall& call) {
    result.exited = true;
    result.status = call.status;
  }
  setpcexithook(nullptr);
  std::fflush(stdout);
  if (saved >= 0) {
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
  if (sink) {
    std::rewind(sink);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, sink)) > 0) result.out.append(buffer, n);
    std::fclose(sink);
  }
  return result;
}

bool writefilebytes(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(f);
}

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
  return dir.string();
}
