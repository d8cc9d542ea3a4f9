// A stop while a render set is drawn: the drawing ends between bands, nothing half-made stays, and
// the signal that asked for it reaches the handler that was there before.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "forge/gen/canvas.h"
#include "forge/gen/renderset.h"
#include "host/workers.h"
#include "tests/support/runcapture.h"

namespace {

volatile std::sig_atomic_t seen = 0;
void counting(int sig) { seen = sig; }

// Everything under the data folder: after a stop only the empty render folder may stay.
int namesunder(const std::string& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(dir)) n++;
  return n;
}

TEST(setstop, aSignalWhileASetIsDrawnStopsItAndLeavesNothing) {
  const std::string data = testfolder();
  startworkers(2);
  struct {
    const char* name;
    int sig;  // 0: asked for by drawstop alone
  } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"drawstop", 0}};
  for (const auto& c : cases) {
    seen = 0;
    const auto before = std::signal(c.sig ? c.sig : SIGTERM, counting);
    // The largest size: the set takes many seconds to draw, so the stop comes in its middle.
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (c.sig) {
        std::raise(c.sig);
      } else {
        drawstop();
      }
    });
    const bool made = makerenderset(data, 3840, 2160, nullptr, "nordlys");
    stopper.join();
    std::signal(c.sig ? c.sig : SIGTERM, before);
    EXPECT_FALSE(made) << c.name;
    EXPECT_TRUE(rendersetinterrupted()) << c.name;
    EXPECT_FALSE(rendersetmade(data, 3840, 2160)) << c.name;
    EXPECT_EQ(namesunder(data), 1) << c.name << ": only the render folder stays";
    EXPECT_EQ(seen, c.sig) << c.name << ": the earlier handler gets the signal";
    EXPECT_FALSE(drawstopped()) << "the next drawing starts afresh";
  }
  startworkers(1);
}

}  // namespace
