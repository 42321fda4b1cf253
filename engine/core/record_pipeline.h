// An ordered pipeline of jobs on a fixed pool of worker threads.
//
// The core hands it batches of records to encode while it reads the next ones: jobs are
// submitted in order, run on any worker, and are taken back in the order they were submitted.
// At most `limit` jobs are in flight, so the memory they hold stays bounded; the caller takes the
// oldest back before it submits when the pipeline is full. The threads start with the first job
// and end when the pipeline stops (or is destroyed): jobs not yet started are then dropped.
//
// Only one thread (the caller's) submits, takes back and stops.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qxe {

class RecordPipeline {
public:
    RecordPipeline(int workers, size_t limit);
    ~RecordPipeline();
    RecordPipeline(const RecordPipeline &) = delete;
    RecordPipeline &operator=(const RecordPipeline &) = delete;

    size_t limit() const { return limit_; }
    size_t in_flight() const { return order_.size(); }
    bool full() const { return order_.size() >= limit_; }
    bool threads_running() const { return !threads_.empty(); }

    // Queues a job (the pipeline must not be full). Without threads it runs at once.
    void submit(std::function<void()> job);
    // True when there is an oldest job and it has finished; never blocks.
    bool oldest_done();
    // Waits for the oldest job and takes it back: false when it threw (its message in `error`).
    bool take_oldest(std::string &error);
    // Drops the jobs no worker has started, waits for the running ones and ends the threads.
    void stop();

private:
    struct Slot {
        std::function<void()> job;
        bool done = false;
        bool failed = false;
        std::string error;
    };

    void start();
    void work();
    static void run(Slot &slot);

    const int workers_;
    const size_t limit_;
    std::deque<std::unique_ptr<Slot>> order_;  // in flight, oldest first (caller's thread)
    std::deque<Slot *> queue_;                  // not started yet (under mutex_)
    std::mutex mutex_;
    std::condition_variable work_ready_, job_done_;
    bool stopping_ = false;
    bool start_failed_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace qxe
