// A fixed pool of threads that works on numbered chunks of a file and hands the results back in
// order. At most `in_flight` results exist at a time (waiting or being made), so memory stays
// bounded however far the workers could run ahead of the consumer.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qxe::delimited {

template <class Result>
class ChunkPipeline {
public:
    using Job = std::function<Result(int64_t chunk)>;

    ChunkPipeline(int threads, size_t in_flight, int64_t chunks, Job job)
        : job_(std::move(job)), chunks_(chunks), slots_(std::max<size_t>(in_flight, 1)) {
        for (int t = 0; t < threads; ++t) threads_.emplace_back([this] { work(); });
    }
    ~ChunkPipeline() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        more_.notify_all();
        for (std::thread &t : threads_) t.join();
    }
    ChunkPipeline(const ChunkPipeline &) = delete;
    ChunkPipeline &operator=(const ChunkPipeline &) = delete;

    int64_t chunks() const { return chunks_; }
    // Chunks handed out so far.
    int64_t taken() const { return taken_; }

    // The result of the next chunk, waiting for it; nullopt after the last one.
    std::optional<Result> next() {
        if (taken_ >= chunks_) return std::nullopt;
        std::unique_lock<std::mutex> lock(m_);
        Slot &s = slots_[static_cast<size_t>(taken_) % slots_.size()];
        done_.wait(lock, [&] { return s.chunk == taken_; });
        std::optional<Result> r = std::move(s.result);
        s.result.reset();
        s.chunk = -1;
        ++taken_;
        lock.unlock();
        more_.notify_all();
        return r;
    }

private:
    struct Slot {
        int64_t chunk = -1;
        std::optional<Result> result;
    };

    Job job_;
    int64_t chunks_;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable more_, done_;
    int64_t started_ = 0;  // chunks given to a worker
    int64_t taken_ = 0;    // chunks handed to the consumer
    bool stop_ = false;

    void work() {
        for (;;) {
            int64_t k;
            {
                std::unique_lock<std::mutex> lock(m_);
                more_.wait(lock, [&] {
                    return stop_ || started_ >= chunks_ ||
                           started_ < taken_ + static_cast<int64_t>(slots_.size());
                });
                if (stop_ || started_ >= chunks_) return;
                k = started_++;
            }
            Result r = job_(k);
            {
                std::lock_guard<std::mutex> lock(m_);
                Slot &s = slots_[static_cast<size_t>(k) % slots_.size()];
                s.result.emplace(std::move(r));
                s.chunk = k;
            }
            done_.notify_all();
        }
    }
};

}  // namespace qxe::delimited
