// Tests of build/nordlys-forge as the build runs it: a run that fails says so in lines that name
// the program, with a status other than 0, and writes nothing when its options are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/childprocess.h"
#include "tests/support/runcapture.h"

namespace {

namespace fs = std::filesystem;

std::string forgepath() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "nordlys-forge").string();
}

TEST(forgeprogram, failurelinesnametheprogram) {
  if (!fs::exists(forgepath())) GTEST_SKIP() << "nordlys-forge is not built";
  const std::string folder = testfolder();
  const std::string plain = folder + "/plain";
  ASSERT_TRUE(writefilebytes(plain, "not a folder"));
  const std::string data = folder + "/data";
  const struct {
    std::vector<std::string> args;
    bool refused;  // refused before anything is written
  } cases[] = {
      {{data, "--render", "100x100"}, true},
      {{data, "--render", "1921x1080"}, true},
      {{data, "--render", "big"}, true},
      {{data, "--no-such-option"}, true},
      {{plain + "/data"}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {forgepath()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string out = folder + "/out.txt", err = folder + "/err.txt";
    const pid_t pid = startprogram(args, {}, out, err);
    ASSERT_GT(pid, 0);
    const int status = finishprogram(pid, 120);
    const std::string what = c.args.back();
    EXPECT_GT(status, 0) << what;
    const std::string text = filetext(err);
    EXPECT_FALSE(text.empty()) << what;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.rfind("nordlys-forge: ", 0), 0u) << what << ": " << line;
    }
    if (c.refused) EXPECT_FALSE(fs::exists(data)) << what;
  }
  fs::remove_all(folder);
}

}  // namespace
