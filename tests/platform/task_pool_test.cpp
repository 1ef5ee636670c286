#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/os/task_pool.h"

namespace
{

TEST(TaskPoolTest, EveryPartRunsOnceForCallersAtOnceAndNested)
{
    CZNTaskPool pool(3);
    constexpr unsigned kOuter = 6, kInner = 50;
    std::vector<std::atomic<int>> runs(2 * kOuter * kInner);
    // Two threads hand work to the pool at the same time; each part hands work on itself.
    auto caller = [&](unsigned base) {
        pool.RunAndWait(kOuter, [&](unsigned outer) {
            pool.RunAndWait(kInner, [&](unsigned inner) { ++runs[base + outer * kInner + inner]; });
        });
    };
    std::thread other(caller, kOuter * kInner);
    caller(0);
    other.join();
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].load(), 1) << i;
}

TEST(TaskPoolTest, ThePartsRunSideBySide)
{
    // Each part waits for the other two: they end only if the caller and both threads run one.
    CZNTaskPool pool(2);
    std::barrier<> meet(3);
    std::atomic<unsigned> ended{0};
    pool.RunAndWait(3, [&](unsigned) {
        meet.arrive_and_wait();
        ++ended;
    });
    EXPECT_EQ(ended.load(), 3u);
    EXPECT_EQ(pool.GetSharedJobCount(), 1u);
    // A single part runs on the caller: the threads are not offered it.
    pool.RunAndWait(1, [&](unsigned) { ++ended; });
    EXPECT_EQ(pool.GetSharedJobCount(), 1u);
}

TEST(TaskPoolTest, APoolWithoutThreadsRunsEveryPartOnTheCaller)
{
    CZNTaskPool pool(0);
    std::vector<std::thread::id> ran;
    pool.RunAndWait(4, [&](unsigned) { ran.push_back(std::this_thread::get_id()); });
    EXPECT_EQ(ran, std::vector<std::thread::id>(4, std::this_thread::get_id()));
    EXPECT_EQ(pool.GetSharedJobCount(), 0u);
}

TEST(TaskPoolTest, APartsFailureIsThrownToTheCallerOnceAllHaveEnded)
{
    CZNTaskPool pool(3);
    std::atomic<int> running{0};
    EXPECT_THROW(pool.RunAndWait(64,
                                 [&](unsigned index) {
                                     ++running;
                                     if (index == 5)
                                         throw std::runtime_error("part 5");
                                     --running;
                                 }),
                 std::runtime_error);
    // Only the failed part did not count itself out: nothing runs after the throw reached here.
    EXPECT_EQ(running.load(), 1);
    // The pool serves the next caller as before.
    std::atomic<unsigned> parts{0};
    pool.RunAndWait(10, [&](unsigned) { ++parts; });
    EXPECT_EQ(parts.load(), 10u);
}

} // namespace
