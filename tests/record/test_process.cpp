// Programs started without a shell: arguments as a list, exit statuses, the PATH search.
#include <gtest/gtest.h>

#include <string>

#include "record/process.h"

namespace {

TEST(process, programsGetTheirArgumentsAsAListWithNoShell) {
  std::string out;
  EXPECT_EQ(runprogram({"printf", "%s|", "a b", "$(echo no); rm -rf x", "*"}, &out), 0);
  EXPECT_EQ(out, "a b|$(echo no); rm -rf x|*|");
  EXPECT_EQ(runprogram({"false"}), 1);
  EXPECT_EQ(runprogram({"nordlys-no-such-program"}), -1);
  EXPECT_TRUE(programexists("sh"));
  EXPECT_TRUE(programexists("/bin/sh"));
  EXPECT_FALSE(programexists("nordlys-no-such-program"));
  EXPECT_FALSE(programexists("/etc/passwd"));
  EXPECT_FALSE(programexists(""));
}

}  // namespace
