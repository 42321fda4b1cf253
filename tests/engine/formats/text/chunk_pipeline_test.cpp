#include "engine/formats/text/chunk_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace qxe::delimited {
namespace {

struct Worked {
    int64_t chunk = -1;
    std::thread::id on;
};

// Chunks of uneven length come back in chunk order, never more of them started and not yet taken
// than the slots; a chunk whose job throws on a worker is worked again on the consumer's thread
// (where the same job then succeeds) and keeps its place.
TEST(ChunkPipeline, ResultsInOrderWithinTheSlotsAndFailedChunksRedoneByTheConsumer) {
    const std::thread::id consumer = std::this_thread::get_id();
    for (const size_t slots : {size_t{1}, size_t{3}, size_t{8}}) {
        SCOPED_TRACE(slots);
        std::atomic<int64_t> started{0}, taken{0}, most_ahead{0};
        ChunkPipeline<Worked> pipe(3, slots, 60, [&](int64_t k) {
            if (std::this_thread::get_id() != consumer) {
                const int64_t ahead = ++started - taken.load();
                int64_t seen = most_ahead.load();
                while (ahead > seen && !most_ahead.compare_exchange_weak(seen, ahead)) {
                }
                if (k % 7 == 3) throw std::runtime_error("worker failed");
            }
            std::this_thread::sleep_for(std::chrono::microseconds((k * 37) % 300));
            return Worked{k, std::this_thread::get_id()};
        });
        for (int64_t k = 0; k < 60; ++k) {
            std::optional<Worked> w = pipe.next();
            ++taken;
            ASSERT_TRUE(w.has_value()) << k;
            EXPECT_EQ(w->chunk, k);
            EXPECT_EQ(w->on == consumer, k % 7 == 3) << k;
        }
        EXPECT_FALSE(pipe.next().has_value());
        EXPECT_EQ(pipe.taken(), 60);
        // Started on a worker and not yet taken: the slots, and one more where the next chunk
        // starts before the test has counted the one handed back.
        EXPECT_LE(most_ahead.load(), static_cast<int64_t>(slots) + 1);
    }
}

// Destroyed with most chunks not started (the reading failed or was stopped): the waiting ones
// are dropped, the running ones finish, and nothing hangs.
TEST(ChunkPipeline, DroppedWithChunksWaiting) {
    std::atomic<int> started{0};
    {
        ChunkPipeline<int> pipe(2, 4, 1000, [&](int64_t k) {
            ++started;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return static_cast<int>(k);
        });
        EXPECT_EQ(pipe.next(), std::optional<int>(0));
    }
    EXPECT_LE(started.load(), 5);
}

}  // namespace
}  // namespace qxe::delimited
