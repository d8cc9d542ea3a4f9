// Tests of the track readers: channel layout and scale, record bounds, limits and failures.
#include <string>
#include <vector>

#include "engine/objfile.h"
#include "engine/store.h"
#include "engine/trackfile.h"
#include "forge/lib/trackwriter.h"
#include "tests/support/runcapture.h"
#include "tests/engine/enginefixture.h"

using trackfiletest = engine3dtest;

// The header count n and the records are passed separately, so a test can write a file whose
// header disagrees with what follows it. Returns the path to hand to the reader.
static std::string trackfile(const char* name, int32_t n, const std::vector<trackframe>& frames) {
  forgebytes file;
  puttjafile(file, n, frames);
  return fixturefile(name, file);
}

TEST_F(trackfiletest, recordFillsTheSevenChannelsScaledButTheRoll) {
  loadscale = 3.0f;
  const std::string path = trackfile("one.tja", 1, {{1, 2, 3, 4, 5, 6, 45}});
  EXPECT_EQ(readtjafile(path.c_str()), 1);
  EXPECT_EQ(numtracks, 1);
  // Stops the test here on a wrong count, because the loop below reads entry 1 of each channel.
  ASSERT_EQ(tracktab[0].nentries, 2);
  // With loadscale 3, the first six values triple (1 becomes 3, 6 becomes 18), while the seventh,
  // 45, is stored as it stands.
  const float expected[7] = {3, 6, 9, 12, 15, 18, 45};
  for (int ch = 0; ch < 7; ch++) {
    EXPECT_EQ(tracktab[0].ch[ch][0], expected[ch]) << "channel " << ch;
    // A count of n gives n + 1 entries; the last one has no record here and must read as zero.
    EXPECT_EQ(tracktab[0].ch[ch][1], 0.0f) << "channel " << ch;
  }
}

// Even with n = 0 the n + 1 rule holds, so the channels are still allocated; the last of the seven
// stands for them.
TEST_F(trackfiletest, zeroFramesGivesOneEntryChannels) {
  EXPECT_EQ(readtjafile(trackfile("zero.tja", 0, {}).c_str()), 0);
  EXPECT_EQ(tracktab[0].nentries, 1);
  EXPECT_NE(tracktab[0].ch[6], nullptr);
}

// The header's n comes back whatever the records; entries past n are not stored.
TEST_F(trackfiletest, headerCountRulesWhateverTheRecords) {
  // The first value numbers the records 1 to 4, so channel 0 shows which record landed in which
  // entry.
  const std::vector<trackframe> four = {{1, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0},
                                        {3, 0, 0, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0, 0}};
  loadscale = 1.0f;
  EXPECT_EQ(readtjafile(trackfile("few.tja", 6, {four[0], four[1]}).c_str()), 6);
  EXPECT_EQ(tracktab[0].nentries, 7);
  EXPECT_EQ(tracktab[0].ch[0][1], 2.0f);
  EXPECT_EQ(tracktab[0].ch[0][6], 0.0f);
  // This second read takes the next slot, hence tracktab[1] below. With n = 1 there are entries 0
  // and 1, so the second of the four records is still stored and the last two are dropped.
  EXPECT_EQ(readtjafile(trackfile("many.tja", 1, four).c_str()), 1);
  EXPECT_EQ(tracktab[1].nentries, 2);
  EXPECT_EQ(tracktab[1].ch[0][1], 2.0f);
}

TEST_F(trackfiletest, shortFinalRecordIsIgnored) {
  loadscale = 1.0f;
  forgebytes file;
  puttjafile(file, 3, std::vector<trackframe>{{5, 5, 5, 5, 5, 5, 5}});
  putfloat32(file, 9.0f);  // 4 bytes of a second record
  EXPECT_EQ(readtjafile(fixturefile("short.tja", file).c_str()), 3);
  EXPECT_EQ(tracktab[0].ch[0][0], 5.0f);
  // A partly stored record would show its 9 here.
  EXPECT_EQ(tracktab[0].ch[0][1], 0.0f);
}

TEST_F(trackfiletest, objectFileStartsTheTracksAgainAtSlotZero) {
  const std::string path = trackfile("slot.tja", 0, {});
  readtjafile(path.c_str());
  // Reading the same path twice takes two slots; tracks are not matched by name.
  readtjafile(path.c_str());
  EXPECT_EQ(numtracks, 2);
  forgebytes objects;
  putobjsignature(objects);
  // A file holding just the signature is enough to reset the count, so a scene's tracks have to be
  // read after its object file.
  readobjfile(fixturefile("slot.32d", objects).c_str());
  EXPECT_EQ(numtracks, 0);
  readtjafile(path.c_str());
  EXPECT_EQ(numtracks, 1);
}

TEST_F(trackfiletest, failuresStopWithTheirLines) {
  const std::string missing = testpath("no_such.tja");
  forgebytes wrong;
  // As long as the right signature and different only in the last character, so all nine bytes
  // must be compared.
  putbytes(wrong, "TJA-File!", 9);
  putint32(wrong, 0);
  const std::string wrongpath = fixturefile("wrong.tja", wrong);
  forgebytes nocount;
  putbytes(nocount, "TJA-File.", 9);
  // Two of the count's four bytes. The length is given explicitly because the data contains a zero
  // byte.
  putbytes(nocount, "\1\0", 2);
  const std::string nocountpath = fixturefile("nocount.tja", nocount);
  const std::string negative = trackfile("negative.tja", -1, {});
  // For this count n + 1 would overflow int32_t, so it must be refused before the channels are
  // sized.
  const std::string huge = trackfile("huge.tja", INT32_MAX, {});
  struct failcase {
    std::string path;
    std::string lines;
  };
  const failcase cases[] = {
      {missing, missing + " could not be found\n"},
      {wrongpath, "Er du HELT DuSt!??... " + wrongpath + " er faen ikke noen TJA-fil!\n"},
      {nocountpath, nocountpath + ": the file ends before its frame count\n"},
      {negative, negative + ": negative frame count -1\n"},
      {huge, huge + ": frame count 2147483647 is far more than the 0 records the file holds\n"},
  };
  for (const failcase& c : cases) {
    const fatalresult result = runfatal([&] { readtjafile(c.path.c_str()); });
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.textmode);
    EXPECT_EQ(result.lines, c.lines);
  }
}

TEST_F(trackfiletest, sixthTrackInOneSceneStops) {
  const std::string path = trackfile("six.tja", 0, {});
  // Five reads fill slots 0 to 4; empty tracks count towards the limit like any others.
  for (int i = 0; i < 5; i++) {
    readtjafile(path.c_str());
  }
  const fatalresult result = runfatal([&] { readtjafile(path.c_str()); });
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.textmode);
  EXPECT_EQ(result.lines, path + ": more than 5 tracks in one scene\n");
}

TEST_F(trackfiletest, olderFormatStoresValuesAndObjectBytes) {
  // Each record carries one byte per object, so the count is set by hand to match the two-byte
  // arrays below.
  numobjs = 2;
  forgebytes file;
  puttrkheader(file, 1);
  const uint8_t first[] = {7, 8};
  const uint8_t second[] = {9, 10};
  puttrkrecord(file, 11, -12, first);
  puttrkrecord(file, 13, 14, second);
  puttrkrecord(file, 15, 16, second);  // past entry m: not stored
  const std::string path = fixturefile("old.trk", file);
  ::testing::internal::CaptureStdout();
  readtrkfile(path.c_str());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Reading track info (1 frames)\n");
  EXPECT_EQ(trkframes, 1);
  EXPECT_EQ(trkvalue1[0], 11);
  EXPECT_EQ(trkvalue2[0], -12);
  EXPECT_EQ(trkvalue1[1], 13);
  // Object bytes lie record after record, at record * numobjs + object: index 1 is record 0,
  // object 1 (8), and index 3 is record 1, object 1 (10).
  EXPECT_EQ(trkobjbytes[1], 8);
  EXPECT_EQ(trkobjbytes[3], 10);
  numobjs = 0;
  const std::string missing = testpath("no_such.trk");
  const fatalresult result = runfatal([&] { readtrkfile(missing.c_str()); });
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.textmode);
  EXPECT_EQ(result.lines, missing + " could not be found (readtrkfile procedure)\n");
}
