// demorunfixture: a test fixture for in-process runs of the whole demo: a powered-on PC on the
// virtual clock (pcfixture), the demo's state as a run starts, a fresh folder for the test's asset
// set, and everything put back afterwards, the starting folder included.
//
//   class mytest : public demorunfixture {};
//   TEST_F(mytest, ...) { writedemofiles(folder, {}); chdir to folder; capturedrun r = rundemocaptured(); }
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo/entry.h"
#include "pc/pcexit.h"
#include "tests/demo/demoreset.h"
#include "tests/support/pcfixture.h"
#include "tests/support/runcapture.h"

class demorunfixture : public pcfixture {
 protected:
  void SetUp() override {
    pcfixture::SetUp();
    startdemorun();
    folder = testfolder();
    home = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(home);
    cleardemorun();
    pcfixture::TearDown();
  }
  // Puts everything back and starts again, for a second run in the same test (the folder stays).
  void restart() {
    std::filesystem::current_path(home);
    cleardemorun();
    pcfixture::SetUp();
    startdemorun();
  }
  // Runs the demo from the current folder as the program does, a failed start-up ending through
  // pcexit as there; what it printed and how it ended.
  static capturedrun rundemocaptured() {
    return runcapturing([] {
      const int32_t status = rundemo();
      if (status != 0) pcexit(status);
    });
  }
  std::string folder;
  std::filesystem::path home;
};
