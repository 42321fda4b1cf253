#include "engine/core/record_pipeline.h"

#include <malloc.h>

#include <exception>
#include <mutex>
#include <system_error>

namespace qxe {

namespace {

// The C library gives each new thread a memory arena of its own, up to eight a processor, and an
// arena keeps the blocks freed in it: with a worker's buffers made in one thread and freed in
// another, every worker would hold some megabytes of its own. Two arenas serve all the threads.
void share_memory_arenas() {
#ifdef M_ARENA_MAX
    static std::once_flag once;
    std::call_once(once, [] { (void)mallopt(M_ARENA_MAX, 2); });
#endif
}

}  // namespace

RecordPipeline::RecordPipeline(int workers, size_t limit)
    : workers_(workers < 1 ? 1 : workers), limit_(limit < 1 ? 1 : limit) {}

RecordPipeline::~RecordPipeline() { stop(); }

void RecordPipeline::start() {
    stopping_ = false;
    share_memory_arenas();
    try {
        for (int i = 0; i < workers_; ++i) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        // No more threads: the ones started carry the jobs; none at all runs them on the caller.
        if (threads_.empty()) start_failed_ = true;
    }
}

void RecordPipeline::run(Slot &slot) {
    try {
        slot.job();
    } catch (const std::exception &e) {
        slot.failed = true;
        slot.error = e.what();
    } catch (...) {
        slot.failed = true;
        slot.error = "unknown failure";
    }
    slot.job = nullptr;  // what the job holds goes with it
}

void RecordPipeline::submit(std::function<void()> job) {
    if (threads_.empty() && !start_failed_) start();
    auto slot = std::make_unique<Slot>();
    slot->job = std::move(job);
    Slot *s = slot.get();
    order_.push_back(std::move(slot));
    if (threads_.empty()) {
        run(*s);
        s->done = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(s);
    }
    work_ready_.notify_one();
}

void RecordPipeline::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        Slot *s = queue_.front();
        queue_.pop_front();
        lock.unlock();
        run(*s);
        lock.lock();
        s->done = true;
        job_done_.notify_all();
    }
}

bool RecordPipeline::oldest_done() {
    if (order_.empty()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return order_.front()->done;
}

bool RecordPipeline::take_oldest(std::string &error) {
    if (order_.empty()) return true;
    Slot *s = order_.front().get();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        job_done_.wait(lock, [s] { return s->done; });
    }
    bool ok = !s->failed;
    if (!ok) error = s->error;
    order_.pop_front();
    return ok;
}

void RecordPipeline::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread &t : threads_) t.join();
    threads_.clear();
    order_.clear();  // every job has finished or was dropped
    start_failed_ = false;
}

}  // namespace qxe
