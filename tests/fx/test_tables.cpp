// Tests of maketables: the telling rows of multable and lighttable, their bounds, subdivlength.
#include <gtest/gtest.h>

#include <algorithm>

#include "fx/tables.h"

namespace {

// Building once is enough because the tests only read the tables.
class tables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { maketables(); }
};

struct multablerow {
  int row;
  int at0, at128, at255;
};

// Products are divided by 256, not 255, so even row 255 loses one: 255 * 255 >> 8 = 254.
TEST_F(tables, multableRowsHoldTheScaledValues) {
  const multablerow rows[] = {
      {0, 0, 0, 0},     {64, 0, 32, 63},    {127, 0, 63, 126}, {128, 0, 64, 127},
      {192, 0, 96, 191}, {254, 0, 127, 253}, {255, 0, 127, 254},
  };
  for (const multablerow& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(multable[r.row][0], r.at0);
    EXPECT_EQ(multable[r.row][128], r.at128);
    EXPECT_EQ(multable[r.row][255], r.at255);
  }
  EXPECT_EQ(multable[128][128], 64);
  // Rows 90 and 165 are complementary weights; at full value they sum to 89 + 164 = 253, not 255.
  EXPECT_EQ(multable[90][255], 89);
  EXPECT_EQ(multable[165][255], 164);
}

struct lighttablerow {
  int row;
  int at0, at64, at128, at255;
};

// The upper half adds an offset to a shrinking slope: row 192 at 64 is (63 * 64 >> 7) + 130 = 31 +
// 130 = 161.
TEST_F(tables, lighttableRowsDarkenBelowTheMiddleAndBrightenAbove) {
  const lighttablerow rows[] = {
      {0, 0, 0, 0, 0},          {64, 0, 32, 64, 127},       {127, 0, 63, 127, 253},
      {128, 2, 65, 129, 255},   {192, 130, 161, 193, 255},  {254, 254, 254, 255, 255},
      {255, 255, 255, 255, 255},
  };
  for (const lighttablerow& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(lighttable[r.row][0], r.at0);
    EXPECT_EQ(lighttable[r.row][64], r.at64);
    EXPECT_EQ(lighttable[r.row][128], r.at128);
    EXPECT_EQ(lighttable[r.row][255], r.at255);
  }
}

// Every entry against the products formed directly (the builder uses running sums).
TEST_F(tables, everyEntryMatchesTheProductFormula) {
  for (int i = 0; i < 256; i++) {
    for (int j = 0; j < 256; j++) {
      // The clamp acts only in row 255, where the sum is 256 for every j; rows 128 to 254 peak at
      // exactly 255.
      const int light = i < 128 ? (i * j) >> 7 : std::min(255, (((255 - i) * j) >> 7) + 2 * i - 254);
      ASSERT_EQ(multable[i][j], (i * j) >> 8) << i << "," << j;
      ASSERT_EQ(lighttable[i][j], light) << i << "," << j;
    }
  }
}

TEST_F(tables, edgeRowsAndColumns) {
  for (int k = 0; k < 256; k++) {
    EXPECT_EQ(multable[k][0], 0);
    EXPECT_EQ(multable[0][k], 0);
    EXPECT_EQ(lighttable[0][k], 0);
    EXPECT_EQ(lighttable[255][k], 255);  // (0 * j >> 7) + 256, clamped
  }
  // The lower half peaks at row 127, column 255: 32385 >> 7 = 253.
  for (int i = 0; i < 128; i++) {
    for (int j = 0; j < 256; j++) ASSERT_LE(lighttable[i][j], 253) << i << "," << j;
  }
}

// The length must stay 1 << shift; both values are pinned, so changing either one fails here.
TEST_F(tables, subdivisionLengthAgreesWithItsShift) {
  EXPECT_EQ(subdivshift, 4);
  EXPECT_EQ(subdivlength, 16);
}

}  // namespace
