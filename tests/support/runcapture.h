// runcapture: runs code that may end the process through pcexit, and captures what it printed.
//
//   capturedrun r = runcapturing([] { initvideo("missing.cfg"); });
//   EXPECT_TRUE(r.exited); EXPECT_EQ(r.status, 1); EXPECT_EQ(r.out, "config file error!?\n");
//
// Standard output and standard error are redirected to temporary files for the call (file-descriptor level, so printf,
// std::cout and write(1) are all caught) and pcexit is hooked to throw; both are restored after.
// Not thread-safe; the code under test must not keep printing from other threads.
#pragma once
#include <functional>
#include <string>
#include <string_view>

struct capturedrun {
  bool exited = false;  // pcexit was called
  int status = 0;       // its status (0 when it was not called)
  std::string out;      // everything written to standard output
  std::string err;      // and to standard error
};

capturedrun runcapturing(const std::function<void()>& fn);

// Writes bytes to path (replacing it); false when the file cannot be written.
bool writefilebytes(const std::string& path, std::string_view bytes);

// A fresh empty folder under the system's temporary folder ($TMPDIR), named after the running
// test, removed with everything in it when the test ends (kept when it failed).
std::string testfolder();
// A file name in a folder of the running test's own (made once per test, removed like testfolder's),
// for tests that only want a few files and no folder of their own.
std::string testpath(const std::string& name);
