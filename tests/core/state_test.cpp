#include "run/state.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

TEST(State, StartsWithTheInitialValues) {
  State s;
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(s.MT[m], 0);
    EXPECT_EQ(s.MPR[m], 0);
    EXPECT_EQ(s.MRH[m], 0);
  }
  EXPECT_EQ(s.CLOUD, 0.5);
  EXPECT_EQ(s.ABSTEMPDATA + s.PRECIPDATA + s.RADDATA + s.RHDATA, 0);
  EXPECT_FALSE(s.BATCH_MODE);
  EXPECT_TRUE(s.DATA_OK);
  EXPECT_TRUE(s.DATA_NEW);
  EXPECT_FALSE(s.DATA_READ);
  EXPECT_TRUE(s.IFILE.empty() && s.OFILE.empty() && s.ORVALISPATH.empty());
  EXPECT_EQ(DECL[6], 23.3);
  EXPECT_EQ(MONTHLENGTH[2], 28);
  EXPECT_STREQ(MONTH[9], "September");
  EXPECT_STREQ(ABMONTH[7], "J");
}

TEST(State, OnlyAFlagOfExactlyOneMeansNotProvided) {
  EXPECT_TRUE(notProvided(1.0));
  for (double other : {0.0, 2.0, 0.999, -1.0}) EXPECT_FALSE(notProvided(other)) << other;
}

}  // namespace
}  // namespace orvalis
