// The workers' hand-out of indices: back-to-back jobs of different sizes, as the draws of
// a frame give them, each index run exactly once and only by its own job, whether the
// workers are spinning or asleep when the job comes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "raster/thread_pool.h"

TEST(ThreadPool, EveryIndexOfEveryJobRunsOnceAndOnlyInItsJob)
{
    raster::ThreadPool pool(6);
    std::vector<std::atomic<int>> runs(64);
    for (int call = 0; call < 3000; ++call) {
        // Sizes go up and down, so a late worker holding an old count meets a job with
        // a bigger or a smaller one.
        const auto count = static_cast<std::uint32_t>(1 + (call * 37) % 64);
        for (auto& r : runs)
            r.store(0, std::memory_order_relaxed);
        std::atomic<int> strays{0};
        std::atomic<int> badWorker{0};
        pool.ParallelFor(count, [&](std::uint32_t i, unsigned worker) {
            if (i >= count)
                strays.fetch_add(1);
            else
                runs[i].fetch_add(1);
            if (worker >= pool.size())
                badWorker.fetch_add(1);
        });
        ASSERT_EQ(strays.load(), 0) << "call " << call;
        ASSERT_EQ(badWorker.load(), 0) << "call " << call;
        for (std::uint32_t i = 0; i < count; ++i)
            ASSERT_EQ(runs[i].load(), 1) << "call " << call << " index " << i;
        for (std::uint32_t i = count; i < runs.size(); ++i)
            ASSERT_EQ(runs[i].load(), 0) << "call " << call << " index " << i;
        // Now and then a pause long enough for the workers to go to sleep.
        if (call % 500 == 499)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
