// The byte stream of a Stata output of release 117 or later on its way from readstat to the file,
// with the long-string (strL) section written by us. readstat would write that section only
// from strings handed to it before the header, all held in memory; here the writer hands readstat
// no strings at all, and this filter writes them into the section as it passes: each non-empty
// strL cell gets a block of its own, keyed by its variable and observation numbers, read again
// from the writer's spool. The section's size is known before the header and is added to the
// offsets of the sections after it in the file's map.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

namespace qxe::stata {

class StrlOutput {
public:
    // `release` is 117 or later; `section_bytes` is what the blocks will take (block_size()).
    StrlOutput(std::FILE *out, int release, uint64_t section_bytes)
        : out_(out), release_(release), expected_(section_bytes) {}

    // The bytes one block of `text_len` bytes of text takes in the section.
    static uint64_t block_size(int release, uint64_t text_len) {
        return 3 + (release >= 118 ? 17 : 13) + text_len + 1;
    }

    // Called with the "<strls>" tag once every record has been written (after tail()): writes
    // the blocks through put().
    void on_section(std::function<bool()> emit) { emit_ = std::move(emit); }
    // The records are written: what follows is the file's tail, where the section lies.
    void tail() { in_tail_ = true; }

    // One block: the text of variable `v` (from 1) in observation `o` (from 1).
    bool put(uint32_t v, uint64_t o, std::string_view text);

    // readstat's data writer; `ctx` is a StrlOutput.
    static ssize_t write(const void *data, size_t len, void *ctx);

    // Whether the section came out at the size the map gives it.
    bool section_complete() const { return emitted_ && written_ == expected_; }

private:
    ssize_t pass(const void *data, size_t len);

    std::FILE *out_;
    int release_;
    uint64_t expected_;
    uint64_t written_ = 0;
    std::function<bool()> emit_;
    enum class Map { Before, Tag, Done } map_ = Map::Before;
    bool in_tail_ = false;
    bool emitted_ = false;
};

}  // namespace qxe::stata
