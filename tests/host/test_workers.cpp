// Tests of the worker pool: every job runs once per call at every size, sleeping workers wake,
// nested calls run inline, sizes are held to their range, and bands cover their count once.
#include "host/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct workerstest : ::testing::Test {
  void TearDown() override { stopworkers(); }
};

TEST_F(workerstest, everyJobRunsOnceOnSomeThreadOfThePool) {
  for (const int32_t threads : {1, 2, 7, 16}) {
    ASSERT_EQ(startworkers(threads), threads);
    for (const int32_t jobs : {0, 1, 3, 16, 1000}) {
      // Many calls in a row: a worker late from one call must not run jobs of the next.
      for (int round = 0; round < 50; round++) {
        std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(jobs));
        runworkers(jobs, [&](int32_t job) { runs[static_cast<size_t>(job)].fetch_add(1); });
        for (int32_t j = 0; j < jobs; j++) ASSERT_EQ(runs[size_t(j)].load(), 1) << threads << " threads, job " << j;
      }
    }
  }
}

// After restworkers, and after a pause past their spinning, the sleeping workers wake for the next
// call: four jobs that each wait for all four to have started finish only on four threads.
TEST_F(workerstest, sleepingWorkersWakeForTheNextCall) {
  ASSERT_EQ(startworkers(4), 4);
  for (const bool rest : {true, false}) {
    runworkers(4, [](int32_t) {});
    if (rest) restworkers();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::atomic<int32_t> started{0}, together{0};
    runworkers(4, [&](int32_t) {
      started.fetch_add(1);
      const auto giveup = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (started.load() < 4 && std::chrono::steady_clock::now() < giveup) std::this_thread::yield();
      if (started.load() == 4) together.fetch_add(1);
    });
    EXPECT_EQ(together.load(), 4) << (rest ? "after restworkers" : "after spinning");
  }
}

TEST_F(workerstest, oneThreadRunsTheJobsInOrderOnTheCaller) {
  startworkers(1);
  std::vector<int32_t> order;
  const std::thread::id caller = std::this_thread::get_id();
  bool oncaller = true;
  runworkers(5, [&](int32_t job) {
    order.push_back(job);
    oncaller = oncaller && std::this_thread::get_id() == caller;
  });
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(oncaller);
}

TEST_F(workerstest, aCallFromInsideAJobRunsItsJobsInOrderThere) {
  startworkers(4);
  std::vector<std::vector<int32_t>> inner(8);
  std::atomic<bool> sameThread{true};
  runworkers(8, [&](int32_t job) {
    const std::thread::id self = std::this_thread::get_id();
    EXPECT_TRUE(insideworkers());
    runworkers(3, [&](int32_t sub) {
      inner[size_t(job)].push_back(sub);
      if (std::this_thread::get_id() != self) sameThread = false;
    });
  });
  for (const auto& jobs : inner) EXPECT_EQ(jobs, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_TRUE(sameThread);
  EXPECT_FALSE(insideworkers());
}

// A thread working alone beside the pool's caller runs its calls' jobs in order on itself, while
// the caller's calls go on over the pool: neither loses or repeats a job of the other.
TEST_F(workerstest, aThreadWorkingAloneLeavesThePoolToItsCaller) {
  ASSERT_EQ(startworkers(4), 4);
  std::atomic<bool> done{false};
  bool alonegood = true;
  std::thread alone([&] {
    workalone(true);
    const std::thread::id self = std::this_thread::get_id();
    for (int round = 0; round < 200 && alonegood; round++) {
      int32_t next = 0;
      runworkers(64, [&](int32_t job) { alonegood = alonegood && job == next++ && std::this_thread::get_id() == self; });
      alonegood = alonegood && next == 64;
    }
    workalone(false);
    done.store(true);
  });
  bool callergood = true;
  while (!done.load()) {
    std::vector<std::atomic<int32_t>> runs(256);
    runworkers(256, [&](int32_t job) { runs[size_t(job)].fetch_add(1); });
    for (const auto& r : runs) callergood = callergood && r.load() == 1;
  }
  alone.join();
  EXPECT_TRUE(alonegood) << "the lone thread's jobs ran in order on itself";
  EXPECT_TRUE(callergood) << "every job of the caller's calls ran once";
}

TEST_F(workerstest, sizesAreHeldToTheirRange) {
  EXPECT_EQ(workerthreads(), 1);
  EXPECT_EQ(startworkers(0), 1);
  EXPECT_EQ(startworkers(-5), 1);
  EXPECT_EQ(startworkers(1000), maxworkerthreads);
  EXPECT_EQ(workerthreads(), maxworkerthreads);
  std::atomic<int32_t> sum{0};
  runworkers(10000, [&](int32_t job) { sum += job; });
  EXPECT_EQ(sum.load(), 10000 * 9999 / 2);
  stopworkers();
  EXPECT_EQ(workerthreads(), 1);
  EXPECT_GE(machinethreads(), 1);
}

TEST_F(workerstest, bandsCoverTheirCountOnceInOrder) {
  for (const int32_t count : {0, 1, 7, 200, 2160}) {
    for (const int32_t bands : {1, 2, 7, 16, 300}) {
      int32_t next = 0;
      for (int32_t b = 0; b < bands; b++) {
        int32_t first, end;
        bandrange(b, bands, count, first, end);
        ASSERT_EQ(first, next) << count << " / " << bands;
        ASSERT_LE(end - first, count / bands + 1);
        next = end;
      }
      EXPECT_EQ(next, count);
    }
  }
}

}  // namespace
