#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "fileio/helper_threads.h"

// Each task index runs once per round on a thread of its own, the helpers are kept from one round
// to the next, and a second user of the same thread's helpers is refused until the first waits.
TEST(HelperThreadsTest, RunsEachIndexOnceAndKeepsTheThreadsBetweenRounds)
{
    std::set<std::thread::id> firstRound;
    for (int round = 0; round < 3; ++round) {
        CZNHelperThreads *helpers = CZNHelperThreads::Acquire();
        ASSERT_NE(helpers, nullptr);
        EXPECT_EQ(CZNHelperThreads::Acquire(), nullptr);

        std::atomic<unsigned> ran[CZNHelperThreads::kMaxHelpers] = {};
        std::mutex lock;
        std::set<std::thread::id> threads;
        const unsigned started = helpers->Run(CZNHelperThreads::kMaxHelpers + 2, [&](unsigned index) {
            ++ran[index];
            std::lock_guard<std::mutex> hold(lock);
            threads.insert(std::this_thread::get_id());
        });
        helpers->Wait();

        ASSERT_EQ(started, CZNHelperThreads::kMaxHelpers);
        for (const std::atomic<unsigned> &count : ran)
            EXPECT_EQ(count.load(), 1u);
        EXPECT_EQ(threads.size(), started);
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
        if (round == 0)
            firstRound = threads;
        else
            EXPECT_EQ(threads, firstRound);
    }
}

// A thread's helpers end with it; another thread gets its own.
TEST(HelperThreadsTest, EachThreadHasItsOwnHelpers)
{
    CZNHelperThreads *mine = CZNHelperThreads::Acquire();
    ASSERT_NE(mine, nullptr);
    CZNHelperThreads *other = nullptr;
    std::thread([&] {
        CZNHelperThreads *helpers = CZNHelperThreads::Acquire();
        other = helpers;
        std::atomic<int> sum{0};
        ASSERT_EQ(helpers->Run(2, [&](unsigned index) { sum += static_cast<int>(index) + 1; }), 2u);
        helpers->Wait();
        EXPECT_EQ(sum.load(), 3);
    }).join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, mine);
    mine->Wait();
}
