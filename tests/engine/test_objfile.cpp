// Tests of the object file reader: axes, corners, scale, uv, lights, limits and every failure.
#include <string>
#include <vector>

#include "engine/objfile.h"
#include "engine/store.h"
#include "tests/support/runcapture.h"
#include "tests/engine/enginefixture.h"

using objfiletest = engine3dtest;

// Each point is x, y, z, u, v in file axes. The nine coordinates all differ, so a swapped axis or
// a mixed-up point shows in the checks; u and v include a negative and a large value because the
// reader must keep both.
static const objpoint trianglepoints[] = {{1, 2, 3, 0.5f, 0.25f}, {4, 5, 6, 1, 2}, {7, 8, 9, -3, 255}};
static const objface triangleface[] = {{0, 1, 2}};

// A complete file of signature and one object. The flag goes in unchanged, so callers can also
// pass values other than 0 and 1.
static forgebytes trianglefile(uint8_t uvflag) {
  forgebytes file;
  putobjsignature(file);
  putobject(file, "tri", trianglepoints, triangleface, uvflag);
  return file;
}

TEST_F(objfiletest, swapsAxesAndCornersAndScales) {
  loadscale = 3.0f;
  readobjfile(fixturefile("swap.32d", trianglefile(1)).c_str());
  ASSERT_EQ(numobjs, 1);
  const obj3d& o = objtab[0];
  EXPECT_STREQ(o.name, "tri");
  EXPECT_EQ(o.npoints, 3);
  EXPECT_EQ(o.nfaces, 1);
  EXPECT_EQ(o.x[0], 3.0f);  // file (1, 2, 3) x 3 -> engine (3, 9, 6)
  EXPECT_EQ(o.y[0], 9.0f);
  EXPECT_EQ(o.z[0], 6.0f);
  // Exchanging two axes mirrors the object, which would turn each face's winding round; exchanging
  // the second and third corners turns it back.
  EXPECT_EQ(o.fa[0], 0);  // file (0, 1, 2) -> (0, 2, 1)
  EXPECT_EQ(o.fb[0], 2);
  EXPECT_EQ(o.fc[0], 1);
  EXPECT_EQ(o.altmode, 0);
}

TEST_F(objfiletest, uvFlagOneCarriesCoordinatesOtherValuesDoNot) {
  readobjfile(fixturefile("uv1.32d", trianglefile(1)).c_str());
  EXPECT_EQ(objtab[0].hasuv, 1);
  // Texture coordinates are stored times 65536, so 0.5 becomes 32768.
  EXPECT_EQ(objtab[0].u[0], 0.5f * 65536.0f);
  EXPECT_EQ(objtab[0].v[0], 0.25f * 65536.0f);
  EXPECT_EQ(objtab[0].u[2], -3.0f * 65536.0f);  // not scaled by loadscale
  EXPECT_EQ(objtab[0].v[2], 255.0f * 65536.0f);
  for (uint8_t flag : {0, 2, 255}) {
    forgebytes file = trianglefile(flag);
    putobjlight(file, "after", 1, 2, 3, 0);  // read correctly only if the points took 12 bytes
    readobjfile(fixturefile("uv0.32d", file).c_str());
    EXPECT_EQ(objtab[0].hasuv, 0) << int(flag);
    // Point 2 has file y = 8, which becomes engine z and is multiplied by a loadscale of 8, as
    // this test sets no scale of its own.
    EXPECT_EQ(objtab[0].z[2], 8.0f * 8.0f) << int(flag);
    // Still 1 on the third pass, so each read starts the light list again instead of adding to it.
    EXPECT_EQ(numlights, 1) << int(flag);
  }
}

TEST_F(objfiletest, signatureAloneIsAnEmptyScene) {
  forgebytes file;
  putobjsignature(file);
  // Counts left from an earlier scene: the zeros below must come from the reader, even when the
  // file holds no chunks.
  numobjs = 3;
  numtracks = 2;
  readobjfile(fixturefile("empty.32d", file).c_str());
  EXPECT_EQ(numobjs, 0);
  EXPECT_EQ(numlights, 0);
  EXPECT_EQ(numtracks, 0);
}

TEST_F(objfiletest, camerasAndUnknownTagsArePassedOver) {
  forgebytes file;
  putobjsignature(file);
  putobjcamera(file, "cam");
  putbytes(file, "XXXXXX", 6);  // an unknown tag, skipped on its 6 bytes
  putobject(file, "a", trianglepoints, triangleface, 0);
  putobjcamera(file, "");
  putobject(file, "b", trianglepoints, triangleface, 0);
  // Fewer than six bytes where a tag would start count as the end of the file, not as a failure.
  putbytes(file, "3D-", 3);  // a short tag at the very end
  readobjfile(fixturefile("tags.32d", file).c_str());
  EXPECT_EQ(numobjs, 2);
  EXPECT_STREQ(objtab[1].name, "b");
}

TEST_F(objfiletest, enabledLightsOnlyWithSwappedScaledPosition) {
  loadscale = 2.0f;
  forgebytes file;
  putobjsignature(file);
  putobjlight(file, "on", 1, 2, 3, 0);
  putobjlight(file, "off", 7, 7, 7, 1);  // read and dropped
  putobjlight(file, "on2", 4, 5, 6, 0);
  // This object is found only if all three light chunks, the dropped one included, were consumed
  // to their last byte.
  putobject(file, "next", trianglepoints, triangleface, 1);
  readobjfile(fixturefile("lights.32d", file).c_str());
  ASSERT_EQ(numlights, 2);
  EXPECT_EQ(lighttab[0].x, 2.0f);
  EXPECT_EQ(lighttab[0].y, 6.0f);
  EXPECT_EQ(lighttab[0].z, 4.0f);
  // The flare size comes from the light range and is not multiplied by loadscale, unlike the
  // position.
  EXPECT_EQ(lighttab[0].flaresize, 2500.0f);
  EXPECT_EQ(lighttab[1].y, 12.0f);
  EXPECT_EQ(numobjs, 1);
}

// 10003 / 4 would be 2500.75 in floating point; integer division gives 2500. The rule is checked
// for a direct addlight and for a light read from a file, where the range 10003.9 also loses its
// fraction.
TEST_F(objfiletest, flareSizeIsRangeOverFourInIntegers) {
  addlight(0, 0, 0, 10003);
  lightrange = 10003.9f;
  forgebytes file;
  putobjsignature(file);
  putobjlight(file, "l", 0, 0, 0, 0);
  EXPECT_EQ(lighttab[0].flaresize, 2500.0f);
  readobjfile(fixturefile("range.32d", file).c_str());
  EXPECT_EQ(lighttab[0].flaresize, 2500.0f);
}

// One point and no faces per object keep the file small, so that only the object count can reach a
// limit.
static forgebytes manyobjects(int count) {
  forgebytes file;
  putobjsignature(file);
  for (int i = 0; i < count; i++) {
    putobject(file, "o", std::span(trianglepoints, 1), {}, 0);
  }
  return file;
}

TEST_F(objfiletest, twoHundredSixtyObjectsFitTheNextOneStops) {
  readobjfile(fixturefile("260.32d", manyobjects(260)).c_str());
  EXPECT_EQ(numobjs, 260);
  const std::string path = fixturefile("261.32d", manyobjects(261));
  const fatalresult result = runfatal([&] { readobjfile(path.c_str()); });
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.textmode);
  EXPECT_EQ(result.lines, "Wupz! Wake Up BreAd HeAd-> engine maxobjs: 260 ..objectfile objectoverflow\n");
}

TEST_F(objfiletest, readingAgainReleasesThePreviousScene) {
  readobjfile(fixturefile("two.32d", manyobjects(2)).c_str());
  readobjfile(fixturefile("one.32d", manyobjects(1)).c_str());
  EXPECT_EQ(numobjs, 1);
  // Slot 1 was filled by the first file and is unused by the second. Its pointers must be null,
  // since lowering numobjs alone would leave the old arrays allocated.
  EXPECT_EQ(objtab[1].x, nullptr);
  EXPECT_EQ(objtab[1].fa, nullptr);
}

TEST_F(objfiletest, elevenEnabledLightsStop) {
  forgebytes file;
  putobjsignature(file);
  for (int i = 0; i < 11; i++) {
    putobjlight(file, "l", 0, 0, 0, 0);
  }
  const std::string path = fixturefile("lights11.32d", file);
  const fatalresult result = runfatal([&] { readobjfile(path.c_str()); });
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.textmode);
  EXPECT_EQ(result.lines, path + ": more than 10 enabled lights (DLIGHT chunks with flag 0)\n");
}

TEST_F(objfiletest, missingFileAndWrongSignature) {
  const std::string missing = testpath("nothing_here.32d");
  fatalresult result = runfatal([&] { readobjfile(missing.c_str()); });
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.textmode);
  EXPECT_EQ(result.lines, missing + " could not be found\n");
  for (const char* start : {"Co2-File,", "Co2-Fil", ""}) {
    forgebytes file;
    putbytes(file, start, std::string(start).size());
    const std::string path = fixturefile("notco2.32d", file);
    result = runfatal([&] { readobjfile(path.c_str()); });
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.textmode);
    // The text is compared byte for byte. The escape \x92 ends before V, which is not a hex digit,
    // so it stays a single byte.
    EXPECT_EQ(result.lines, "Eh... J\x92VLA DUST!!!!!!!! " + path + " var IKKE EN HELVETES CO2-fil!\n");
  }
}

// Every cut inside a chunk stops with a line naming the file and the chunk, never a crash.
TEST_F(objfiletest, fileEndingInsideAChunkStops) {
  struct cutcase {
    const char* tag;
    forgebytes chunk;
  };
  std::vector<cutcase> cases(3);
  cases[0].tag = "CAMERA";
  putobjcamera(cases[0].chunk, "cam");
  cases[1].tag = "3D-OBJ";
  putobject(cases[1].chunk, "obj", trianglepoints, triangleface, 1);
  cases[2].tag = "DLIGHT";
  putobjlight(cases[2].chunk, "lamp", 1, 2, 3, 0);
  for (const cutcase& c : cases) {
    // Starts at 6 because a cut within the tag itself is a normal end of file, and stops one byte
    // short of the full chunk, which would read correctly.
    for (size_t keep = 6; keep < c.chunk.size(); keep++) {
      SCOPED_TRACE(std::string(c.tag) + " cut at " + std::to_string(keep));
      forgebytes file;
      putobjsignature(file);
      file.insert(file.end(), c.chunk.begin(), c.chunk.begin() + static_cast<long>(keep));
      const std::string path = fixturefile("cut.32d", file);
      const fatalresult result = runfatal([&] { readobjfile(path.c_str()); });
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(result.textmode);
      // rfind with position 0 can match only at the very start, so this checks that the line
      // begins with the path.
      EXPECT_EQ(result.lines.rfind(path + ": ", 0), 0u) << result.lines;
    }
  }
}

// Counts the file cannot hold are refused before anything is allocated.
TEST_F(objfiletest, impossibleCountsStop) {
  struct countcase {
    int32_t lastface, lastpoint;
    const char* says;
  };
  // Values near INT32_MAX must be reported as too large for the file, not as negative, so the size
  // check must not overflow 32 bits. In the last case 1000 points of 12 bytes need 12000 bytes,
  // but only 48 follow.
  const countcase cases[] = {
      {-2, 0, "negative count"},
      {0, -5, "negative count"},
      {INT32_MAX, 0, "bytes remain"},
      {INT32_MAX - 2, INT32_MAX - 2, "bytes remain"},
      {0, 1000, "bytes remain"},
  };
  for (const countcase& c : cases) {
    forgebytes file;
    putobjsignature(file);
    // The header is written by hand because putobject takes its counts from the arrays and cannot
    // write false ones.
    putbytes(file, "3D-OBJ", 6);
    putname(file, "big");
    file.push_back(0);
    putint32(file, c.lastface);
    putint32(file, c.lastpoint);
    file.insert(file.end(), 48, 0);
    const std::string path = fixturefile("counts.32d", file);
    const int64_t allocations = allocations3d();
    const fatalresult result = runfatal([&] { readobjfile(path.c_str()); });
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.textmode);
    EXPECT_NE(result.lines.find(c.says), std::string::npos) << result.lines;
    // An unchanged counter shows that the counts were refused before any engine array was
    // requested.
    EXPECT_EQ(allocations3d(), allocations) << result.lines;
  }
}

TEST_F(objfiletest, emptyObjectHasNoFacesOrPoints) {
  forgebytes file;
  putobjsignature(file);
  putobject(file, "nothing", {}, {}, 1);
  readobjfile(fixturefile("nothing.32d", file).c_str());
  ASSERT_EQ(numobjs, 1);
  EXPECT_EQ(objtab[0].nfaces, 0);
  EXPECT_EQ(objtab[0].npoints, 0);
}

// A written scene comes back value for value: objects with and without uv, lights, cameras.
TEST_F(objfiletest, writtenSceneReadsBackValueForValue) {
  // With scale 1, and coordinates that are exact binary fractions, no rounding occurs and the
  // checks can demand equality.
  loadscale = 1.0f;
  std::vector<objpoint> points;
  std::vector<objface> faces;
  for (int i = 0; i < 50; i++) {
    points.push_back({i * 1.5f, -i * 0.25f, i * 3.0f + 0.125f, i / 256.0f, 1.0f - i / 64.0f});
    // Each face joins three consecutive points, so 50 points give 48 faces.
    if (i >= 2) faces.push_back({i - 2, i - 1, i});
  }
  // Only 255 characters are kept, but the other 45 must still be read past, or the fields after
  // the name would be taken from the wrong bytes.
  const std::string longname(300, 'n');
  forgebytes file;
  putobjsignature(file);
  putobjcamera(file, "c");
  putobject(file, longname, points, faces, 1);
  putobjlight(file, "l", -1, -2, -3, 0);
  putobject(file, "plain", points, faces, 0);
  readobjfile(fixturefile("roundtrip.32d", file).c_str());
  ASSERT_EQ(numobjs, 2);
  EXPECT_EQ(std::string(objtab[0].name), std::string(255, 'n'));
  for (int obj = 0; obj < 2; obj++) {
    const obj3d& o = objtab[obj];
    ASSERT_EQ(o.npoints, 50);
    ASSERT_EQ(o.nfaces, 48);
    for (int i = 0; i < 50; i++) {
      EXPECT_EQ(o.x[i], points[i].x);
      EXPECT_EQ(o.y[i], points[i].z);
      EXPECT_EQ(o.z[i], points[i].y);
      if (obj == 0) {
        EXPECT_EQ(o.u[i], points[i].u * 65536.0f);
        EXPECT_EQ(o.v[i], points[i].v * 65536.0f);
      }
    }
    for (int f = 0; f < 48; f++) {
      EXPECT_EQ(o.fa[f], faces[f].a);
      EXPECT_EQ(o.fb[f], faces[f].c);
      EXPECT_EQ(o.fc[f], faces[f].b);
    }
  }
  ASSERT_EQ(numlights, 1);
  EXPECT_EQ(lighttab[0].y, -3.0f);
}

// Corrupted files either read or stop with status 1; none crashes, hangs or reads out of bounds.
TEST_F(objfiletest, corruptedFilesStopCleanly) {
  forgebytes good;
  putobjsignature(good);
  putobjcamera(good, "cam");
  putobject(good, "a", trianglepoints, triangleface, 1);
  putobjlight(good, "l", 1, 2, 3, 0);
  putobject(good, "b", trianglepoints, triangleface, 0);
  // The fixed seed makes the same 300 files on every run, so a failing round can be repeated.
  uint32_t seed = 99;
  auto random = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  int stopped = 0;
  for (int round = 0; round < 300; round++) {
    forgebytes file = good;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < changes; k++) {
      // Offsets start at 9 to leave the signature whole; otherwise many rounds would stop there
      // and never reach the chunks. The new byte is taken from the top bits, which vary better
      // than the low ones in this kind of generator.
      file[9 + random() % (file.size() - 9)] = static_cast<uint8_t>(random() >> 24);
    }
    // Every fifth round also cuts the file short, anywhere from just after the signature to one
    // byte before the end.
    if (round % 5 == 0) file.resize(9 + random() % (file.size() - 9));
    const std::string path = fixturefile("corrupt.32d", file);
    const fatalresult result = runfatal([&] { readobjfile(path.c_str()); });
    // Status -1 means the read returned normally, which is allowed: a changed coordinate, for
    // example, is still a valid file.
    if (result.status != -1) {
      EXPECT_EQ(result.status, 1) << "round " << round;
      stopped++;
    }
  }
  // Guards against a test that passes because no change ever caused a stop.
  EXPECT_GT(stopped, 0);
}
