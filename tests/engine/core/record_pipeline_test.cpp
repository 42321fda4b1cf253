#include "engine/core/record_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace qxe {
namespace {

// Jobs of uneven length come back in the order they went in, each finished when taken back,
// never more than the limit in flight; one or many workers alike.
TEST(RecordPipeline, TakesJobsBackInSubmissionOrder) {
    for (int workers : {1, 3, 8}) {
        RecordPipeline pipe(workers, static_cast<size_t>(2 * workers));
        constexpr int kJobs = 200;
        std::vector<long> results(kJobs, -1);
        std::vector<int> taken;
        auto take = [&] {
            std::string error;
            ASSERT_TRUE(pipe.take_oldest(error)) << error;
            int index = taken.empty() ? 0 : taken.back() + 1;
            EXPECT_NE(results[static_cast<size_t>(index)], -1) << "job " << index << " taken before it ended";
            taken.push_back(index);
        };
        for (int i = 0; i < kJobs; ++i) {
            if (pipe.full()) take();
            ASSERT_LE(pipe.in_flight(), pipe.limit());
            pipe.submit([&results, i] {
                long sum = 0;
                for (long k = 0; k < (i % 7) * 20000L; ++k) sum += k % 3;  // uneven work
                results[static_cast<size_t>(i)] = sum + i;
            });
        }
        while (pipe.in_flight() > 0) take();
        ASSERT_EQ(taken.size(), size_t{kJobs});
        for (int i = 0; i < kJobs; ++i) EXPECT_EQ(taken[static_cast<size_t>(i)], i);
        EXPECT_EQ(pipe.threads_running(), true);
        pipe.stop();
        EXPECT_FALSE(pipe.threads_running());
    }
}

// A job that throws is reported when it is taken back; the jobs after it are not lost.
TEST(RecordPipeline, ReportsAFailedJobInItsPlace) {
    RecordPipeline pipe(3, 6);
    std::atomic<int> ran{0};
    for (int i = 0; i < 6; ++i)
        pipe.submit([i, &ran] {
            if (i == 2) throw std::runtime_error("no room for batch 2");
            ++ran;
        });
    std::string error;
    for (int i = 0; i < 6; ++i) {
        error.clear();
        EXPECT_EQ(pipe.take_oldest(error), i != 2) << i;
        EXPECT_EQ(error, i == 2 ? "no room for batch 2" : "") << i;
    }
    EXPECT_EQ(ran.load(), 5);
}

// Stopping while workers are busy and jobs wait (the writer failed, the user stopped) neither
// hangs nor leaves a thread; jobs not started are dropped, and the pipeline can start again.
TEST(RecordPipeline, StopsWithJobsWaitingAndStartsAgain) {
    RecordPipeline pipe(2, 8);
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> started{0}, ran{0};
    for (int i = 0; i < 8; ++i)
        pipe.submit([&] {
            ++started;
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return open; });
            ++ran;
        });
    while (started.load() < 2) std::this_thread::yield();  // both workers hold a job
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
    }
    cv.notify_all();
    pipe.stop();
    EXPECT_FALSE(pipe.threads_running());
    EXPECT_EQ(pipe.in_flight(), 0u);
    EXPECT_GE(ran.load(), 2);
    EXPECT_EQ(ran.load(), started.load());

    int after = 0;
    pipe.submit([&after] { after = 42; });
    std::string error;
    EXPECT_TRUE(pipe.take_oldest(error));
    EXPECT_EQ(after, 42);
}

}  // namespace
}  // namespace qxe
