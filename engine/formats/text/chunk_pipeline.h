// Numbered chunks of a file worked on by the engine's ordered pipeline, their results handed
// back in order. The chunks are the pipeline's jobs: it is kept full (at most `in_flight` chunks
// queued, being read or waiting to be taken), so memory stays bounded however far the workers
// could run ahead of the consumer. Destroying it drops the chunks not started and joins the
// threads.
//
// Only the consumer's thread calls next(). A chunk whose job failed on a worker is worked on
// again on the consumer's thread, so that a failure there goes as it would without workers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/record_pipeline.h"

namespace qxe::delimited {

template <class Result>
class ChunkPipeline {
public:
    using Job = std::function<Result(int64_t chunk)>;

    ChunkPipeline(int threads, size_t in_flight, int64_t chunks, Job job)
        : job_(std::move(job)), chunks_(chunks), pipe_(threads, in_flight), results_(pipe_.limit()) {
        fill();
    }
    ~ChunkPipeline() { pipe_.stop(); }
    ChunkPipeline(const ChunkPipeline &) = delete;
    ChunkPipeline &operator=(const ChunkPipeline &) = delete;

    int64_t chunks() const { return chunks_; }
    // Chunks handed out so far.
    int64_t taken() const { return taken_; }

    // The result of the next chunk, waiting for it; nullopt after the last one.
    std::optional<Result> next() {
        if (taken_ >= chunks_) return std::nullopt;
        std::string error;
        const bool ok = pipe_.take_oldest(error);
        std::optional<Result> &slot = results_[slot_of(taken_)];
        std::optional<Result> r = ok && slot ? std::move(slot) : std::optional<Result>(job_(taken_));
        slot.reset();
        ++taken_;
        fill();
        return r;
    }

private:
    size_t slot_of(int64_t chunk) const { return static_cast<size_t>(chunk) % results_.size(); }

    // Submits the next chunks until the pipeline is full or none is left.
    void fill() {
        while (submitted_ < chunks_ && !pipe_.full()) {
            const int64_t k = submitted_++;
            std::optional<Result> *slot = &results_[slot_of(k)];
            pipe_.submit([this, k, slot] { slot->emplace(job_(k)); });
        }
    }

    Job job_;
    int64_t chunks_;
    RecordPipeline pipe_;
    std::vector<std::optional<Result>> results_;  // one per job in flight, by chunk number
    int64_t submitted_ = 0;                       // chunks given to the pipeline
    int64_t taken_ = 0;                           // chunks handed to the consumer
};

}  // namespace qxe::delimited
