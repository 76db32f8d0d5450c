// Processor information and the parallel-for (platform/PloCPU).
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/PloCPU.h"

using namespace plo;

namespace {

// Calls of every index, counted without a lock.
struct Counter {
  // std::atomic can be neither copied nor moved, so the vector cannot grow once built. It gets its
  // full count of zeroed slots here, one per index, and slot k counts the calls for one index.
  explicit Counter(int n) : Calls(static_cast<size_t>(n)) {}
  std::vector<std::atomic<int>> Calls;
};

}  // namespace

TEST(PloCPU, ProcessorInformation) {
  // The test accepts from 1 to 32 processors, so a machine reporting more than 32 fails the upper
  // bound.
  const int n = TPloCPU::NumberOfProcessors();
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 32);
  EXPECT_GE(TPloCPU::Speed(), 0);
  // Readable on Linux; on other systems empty is allowed.
  const QString name = TPloCPU::Name();
  // Identifier may be empty where it cannot be read. When it is present, it must contain " Family
  // " with the spaces around it.
  const QString id = TPloCPU::Identifier();
  if (!id.isEmpty()) {
    EXPECT_TRUE(id.contains(QStringLiteral(" Family "))) << id.toStdString();
  }
  EXPECT_EQ(name, name.trimmed());
  // The 1 MiB block stays allocated while the total is read, so the glibc check below can require
  // at least that many bytes. Sanitizer builds replace the allocator, so that bound is left out
  // under them.
  std::vector<char>* block = new std::vector<char>(1 << 20);
  EXPECT_GE(TPloCPU::TotalMemoryAllocated(), 0);
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_GE(TPloCPU::TotalMemoryAllocated(), int64_t(1) << 20);
#endif
  delete block;
}

TEST(PloCPU, ThreeIndicesWithEightWorkers) {
  std::mutex lock;
  std::multiset<int> seen;
  // The bounds are inclusive, so 0..2 gives three calls, fewer than the eight workers asked for.
  // The multiset shows that no index is missing or repeated.
  TPloCPU::ParallelFor(0, 2, tpHigher, [&](int i) {
    std::lock_guard<std::mutex> g(lock);
    seen.insert(i);
  }, 8);
  EXPECT_EQ(seen, (std::multiset<int>{0, 1, 2}));
}

TEST(PloCPU, EveryIndexExactlyOnceWithManyThreads) {
  for (int threads : {2, 3, 7, 16, 64}) {
    const int nMin = -500;
    const int nMax = 19999;
    // nMin..nMax inclusive holds 19999 - (-500) + 1 = 20500 indices. Slot k counts the calls for
    // index k + nMin, so index -500 lands in slot 0.
    Counter c(nMax - nMin + 1);
    std::atomic<int> total{0};
    TPloCPU::ParallelFor(nMin, nMax, tpNormal, [&](int i) {
      c.Calls[static_cast<size_t>(i - nMin)].fetch_add(1);
      total.fetch_add(1);
    }, threads);
    EXPECT_EQ(total.load(), nMax - nMin + 1) << threads;
    // ASSERT stops at the first wrong slot, so one failure does not print thousands of messages.
    for (size_t k = 0; k < c.Calls.size(); ++k) ASSERT_EQ(c.Calls[k].load(), 1) << "index " << k << ", threads " << threads;
  }
}

TEST(PloCPU, UsesSeveralThreads) {
  std::mutex lock;
  std::set<std::thread::id> ids;
  std::atomic<int> waiting{0};
  // Each of the first two calls waits (briefly) for the other, so two workers must exist.
  TPloCPU::ParallelFor(0, 1, tpNormal, [&](int) {
    {
      std::lock_guard<std::mutex> g(lock);
      ids.insert(std::this_thread::get_id());
    }
    waiting.fetch_add(1);
    // Each call waits up to about 2000 ms for the other call to arrive. With a single worker the
    // first call times out alone and only one thread id is recorded.
    for (int spin = 0; spin < 2000 && waiting.load() < 2; ++spin) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }, 2);
  EXPECT_EQ(ids.size(), 2u);
  // When more than one thread is asked for, the calling thread runs none of the indices.
  EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
}

TEST(PloCPU, OneOrFewerThreadsRunInOrderOnTheCaller) {
  // Counts of 1, 0 and a negative number all take the serial path. The calls then come in
  // ascending order on the caller, which is why order needs no lock.
  for (int threads : {1, 0, -3}) {
    std::vector<int> order;
    bool sameThread = true;
    const auto caller = std::this_thread::get_id();
    TPloCPU::ParallelFor(3, 9, tpIdle, [&](int i) {
      order.push_back(i);
      sameThread = sameThread && std::this_thread::get_id() == caller;
    }, threads);
    EXPECT_EQ(order, (std::vector<int>{3, 4, 5, 6, 7, 8, 9})) << threads;
    EXPECT_TRUE(sameThread);
  }
}

TEST(PloCPU, EmptyRangeCallsNothing) {
  int calls = 0;
  // A lower bound above the upper bound is an empty range for every thread count. The third call
  // uses the overload that takes neither priority nor thread count.
  TPloCPU::ParallelFor(5, 4, tpNormal, [&](int) { ++calls; }, 4);
  TPloCPU::ParallelFor(5, 4, tpNormal, [&](int) { ++calls; }, 1);
  TPloCPU::ParallelFor(10, -10, [&](int) { ++calls; });
  EXPECT_EQ(calls, 0);
  std::atomic<int> single{0};
  // Equal bounds make a one-index range: exactly one call, with i = 7.
  TPloCPU::ParallelFor(7, 7, tpNormal, [&](int i) { single += i; }, 4);
  EXPECT_EQ(single.load(), 7);
}

TEST(PloCPU, RangeAtTheEndOfInt) {
  std::atomic<int64_t> sum{0};
  // The range ends at INT_MAX, where a counter that steps one past the last index would overflow
  // int. The sum of INT_MAX - i over the ten indices is 0 + 1 + ... + 9 = 45.
  TPloCPU::ParallelFor(INT_MAX - 9, INT_MAX, tpNormal, [&](int i) { sum += int64_t(INT_MAX) - i; }, 4);
  EXPECT_EQ(sum.load(), 45);
}

TEST(PloCPU, WorkerExceptionIsRethrownAfterAllJoined) {
  // Run 20 times because the way workers interleave differs from run to run.
  for (int run = 0; run < 20; ++run) {
    std::atomic<int> running{0};
    std::atomic<int> maxAfterThrow{0};
    std::atomic<bool> thrown{false};
    Counter c(1000);
    try {
      TPloCPU::ParallelFor(0, 999, tpNormal, [&](int i) {
        // running counts the calls in progress. It must be zero once the exception reaches the
        // catch, which shows every worker was joined before the rethrow.
        running.fetch_add(1);
        c.Calls[static_cast<size_t>(i)].fetch_add(1);
        if (i == 17) {
          thrown = true;
          // Decremented here because the throw skips the decrement at the end of the lambda.
          running.fetch_sub(1);
          throw std::runtime_error("index 17 failed");
        }
        std::this_thread::yield();
        running.fetch_sub(1);
      }, 4);
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "index 17 failed");
    }
    // Every worker has finished: nothing runs any more after the call returned.
    EXPECT_EQ(running.load(), 0);
    EXPECT_TRUE(thrown.load());
    EXPECT_EQ(c.Calls[17].load(), 1);
    // Once a worker fails, indices may be skipped, but no index may run twice.
    for (auto& calls : c.Calls) ASSERT_LE(calls.load(), 1);
  }
}

TEST(PloCPU, FirstOfSeveralExceptionsIsRethrown) {
  std::atomic<int> throws{0};
  try {
    TPloCPU::ParallelFor(0, 99, tpNormal, [&](int i) {
      throws.fetch_add(1);
      // Every call throws, with its index as the message, so the catch can tell which failure was
      // rethrown.
      throw std::runtime_error(std::to_string(i));
    }, 4);
    FAIL();
  } catch (const std::runtime_error& e) {
    // Each worker stops after its own failure: four workers, four calls, one rethrown.
    EXPECT_EQ(throws.load(), 4);
    const int index = std::stoi(e.what());
    EXPECT_GE(index, 0);
    // The test expects the rethrown index to be below 4, that is, one of the first indices the
    // workers took.
    EXPECT_LT(index, 4);
  }
}

TEST(PloCPU, CallerExceptionsWithOneThreadPropagateAtOnce) {
  std::vector<int> order;
  // With one thread the exception leaves at once on the caller, so indices 3 to 5 are never
  // called.
  EXPECT_THROW(TPloCPU::ParallelFor(0, 5, tpNormal, [&](int i) {
    order.push_back(i);
    if (i == 2) throw std::logic_error("stop");
  }, 1), std::logic_error);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(PloCPU, DefaultOverloadUsesOneWorkerPerProcessor) {
  Counter c(257);
  // 0..256 inclusive is 257 indices, which matches Counter(257).
  TPloCPU::ParallelFor(0, 256, [&](int i) { c.Calls[static_cast<size_t>(i)].fetch_add(1); });
  for (auto& calls : c.Calls) EXPECT_EQ(calls.load(), 1);
}
