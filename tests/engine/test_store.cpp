// Tests of the engine store: render-list sizing, release, and the code of every failed allocation.
#include <vector>

#include "engine/objfile.h"
#include "engine/store.h"
#include "engine/trackfile.h"
#include "forge/lib/trackwriter.h"
#include "pc/bios.h"
#include "pc/display.h"
#include "tests/engine/enginefixture.h"

using storetest = engine3dtest;

TEST_F(storetest, startsWithTheDesignedSettings) {
  EXPECT_EQ(loadscale, 8.0f);
  EXPECT_EQ(nearz, 100.0f);
  EXPECT_EQ(focal, 1.0f);
  EXPECT_EQ(zoffset, 900.0f);
  EXPECT_EQ(zfactor, 1.0f);
  EXPECT_EQ(drawfront, 1);
  EXPECT_EQ(drawback, 0);
  EXPECT_EQ(lightrange, 10000.0f);
  EXPECT_EQ(list3ddone, 0);
  // The product checks the diagonal in one go: the identity gives 1, and a zero in any of the
  // three places gives 0.
  EXPECT_EQ(cammatrix[0][0] * cammatrix[1][1] * cammatrix[2][2], 1.0f);
}

TEST_F(storetest, secondInitKeepsTheFirstCapacities) {
  initlist3d(100, 200, 3);
  const float* points = pointx;
  // Comparing the pointer as well as the capacities shows that the arrays stay where they were, so
  // a pointer taken after the first call is still good.
  initlist3d(5, 6, 7);
  EXPECT_EQ(maxnumfaces, 100);
  EXPECT_EQ(maxnumpoints, 200);
  EXPECT_EQ(maxnumobjs, 3);
  EXPECT_EQ(pointx, points);
}

TEST_F(storetest, freeListIsHarmlessBeforeInitAndTwice) {
  freelist3d();
  EXPECT_EQ(list3ddone, 0);
  initlist3d(10, 10, 2);
  freelist3d();
  freelist3d();
  EXPECT_EQ(list3ddone, 0);
  EXPECT_EQ(maxnumfaces, 0);
  EXPECT_EQ(maxnumpoints, 0);
  EXPECT_EQ(maxnumobjs, 0);
  EXPECT_EQ(pointx, nullptr);
  initlist3d(20, 30, 4);  // allocates afresh
  EXPECT_EQ(maxnumpoints, 30);
  EXPECT_NE(pointx, nullptr);
}

TEST_F(storetest, freeObjsReleasesEveryObjectAndClearsTheCounters) {
  allocobj(0, 5, 5);
  allocobj(1, 5, 5);
  // The counters are set by hand to values other than zero, so the zeros read afterwards must come
  // from freeobjs; 2 matches the filled slots 0 and 1.
  numobjs = 2;
  numlights = 3;
  numtracks = 1;
  freeobjs();
  EXPECT_EQ(numobjs, 0);
  EXPECT_EQ(numlights, 0);
  EXPECT_EQ(numtracks, 0);
  EXPECT_EQ(objtab[0].fa, nullptr);
  EXPECT_EQ(objtab[1].nz, nullptr);
}

TEST_F(storetest, allocTrackReplacesTheSlotsArrays) {
  alloctrack(2, 4);
  EXPECT_EQ(tracktab[2].nentries, 4);
  alloctrack(2, 9);  // releases the first arrays (the leak checker watches)
  EXPECT_EQ(tracktab[2].nentries, 9);
  // Index 8 is the last of nine entries, and would lie outside arrays still sized for the first
  // call's four.
  tracktab[2].ch[6][8] = 1.0f;
  freetrack(2);
  EXPECT_EQ(tracktab[2].ch[0], nullptr);
}

// The n-th allocation of each operation fails: exactly its code is printed, after text mode.
struct failcase {
  const char* operation;
  std::vector<int> codes;  // code of allocation 1, 2, ... of the operation
};

// A name that matches no branch does nothing, which the test below would see as a status of -1
// where it expects 1.
static void runoperation(const std::string& operation) {
  if (operation == "initlist3d") {
    initlist3d(40, 40, 4);
  } else if (operation == "allocobj") {
    allocobj(0, 3, 3);
  } else if (operation == "alloctrack") {
    alloctrack(0, 3);
  }
}

TEST_F(storetest, everyFailedAllocationReportsItsCode) {
  // The codes stand in the order of the allocations, so reordering those means reordering the row.
  // Codes 15 to 18 occur in two rows, and initlist3d gives 15 twice, so a code alone does not
  // identify the allocation.
  const failcase cases[] = {
      {"initlist3d", {15, 15, 16, 17, 18, 22, 23, 24, 25, 26, 27, 28, 30, 31, 32, 34, 35}},
      {"allocobj", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"alloctrack", {12, 13, 14, 15, 16, 17, 18}},
  };
  for (const failcase& c : cases) {
    for (size_t n = 1; n <= c.codes.size(); n++) {
      SCOPED_TRACE(std::string(c.operation) + " allocation " + std::to_string(n));
      // Each round needs an empty store, since initlist3d keeps existing lists and would then make
      // no allocation to fail.
      resetstore3d();
      failallocation3d(static_cast<int>(n));
      const fatalresult result = runfatal([&] { runoperation(c.operation); });
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(result.textmode);
      // For initlist3d with n = 6, codes[5] is 22, so the line must end in "failure 22....".
      EXPECT_EQ(result.lines, "Memory allotcation failure " + std::to_string(c.codes[n - 1]) + "....");
    }
    // One past the last allocation: the operation succeeds.
    resetstore3d();
    failallocation3d(static_cast<int>(c.codes.size()) + 1);
    // Status -1 means the operation returned normally. An allocation added without a code in its
    // row gets the armed failure and breaks this check.
    EXPECT_EQ(runfatal([&] { runoperation(c.operation); }).status, -1) << c.operation;
  }
}

TEST_F(storetest, oldTrackReaderReportsItsOwnCodes) {
  forgebytes file;
  puttrkheader(file, 1);
  const std::string path = fixturefile("codes.trk", file);
  // The reader's three allocations give 42, 43 and 44, each after the line with the frame count.
  for (int n = 1; n <= 3; n++) {
    failallocation3d(n);
    const fatalresult result = runfatal([&] { readtrkfile(path.c_str()); });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.lines,
              "Reading track info (1 frames)\nMemory allotcation failure " + std::to_string(41 + n) + "....");
  }
}

TEST_F(storetest, memErrorShowsTextModeBeforeItsLine) {
  // Starting in a graphics mode makes the text mode found afterwards the work of memerror.
  biossetmode(0x13);
  const fatalresult result = runfatal([] { memerror(7); });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(pcdisplay().kind, pcdisplaytext);
  EXPECT_EQ(pcdisplay().mode, 0x03);
  EXPECT_EQ(result.lines, "Memory allotcation failure 7....");
}

TEST_F(storetest, impossibleSizesStopWithTheirCode) {
  // Only the object count is impossible here; its code, 15, is the one initlist3d gives for its
  // first two allocations.
  const fatalresult result = runfatal([] { initlist3d(10, 10, -1); });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.lines, "Memory allotcation failure 15....");
}
