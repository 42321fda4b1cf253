// The table of shared texts of an Excel 97-2003 workbook (an SST record and the CONTINUE records
// after it), read into memory as UTF-8, one record at a time as the walk over the records meets
// them.
//
// Each text is a count of characters (16 bits), a flags byte (bit 0: two bytes a character,
// bit 3: formatting runs follow, bit 2: a phonetic block follows), the count of runs (2 bytes)
// and the size of the phonetic block (4 bytes) where the flags say so, the characters, then
// 4 bytes a run and the phonetic block. A text goes on from one record into the next at any
// byte. Where its characters go on, the next record begins with a flags byte of its own whose
// bit 0 gives the width of the characters in that record (a long text may switch between one
// byte and two at each record); its count, flags, runs and phonetic block go on without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe::sheet {

class SharedTexts {
public:
    // The SST record's body, then each CONTINUE record's body; `at` is the record's place in the
    // workbook stream. Each returns "" or what is damaged.
    std::string begin(const unsigned char *body, size_t n, uint64_t at);
    std::string more(const unsigned char *body, size_t n, uint64_t at);
    // The table ended before the record at `at` (or the end of the stream there): "" when it
    // holds every text its SST record counts, each whole.
    std::string end(uint64_t at);

    uint32_t counted() const { return expected_; }
    uint32_t size() const { return static_cast<uint32_t>(ends_.size()); }
    std::string_view text(uint32_t i) const {
        const size_t from = i == 0 ? 0 : ends_[i - 1] + 1;
        return std::string_view(utf8_).substr(from, ends_[i] - from);
    }
    const char *c_str(uint32_t i) const { return utf8_.data() + (i == 0 ? 0 : ends_[i - 1] + 1); }
    void clear();

private:
    enum class Part { kHead, kChars, kTail };
    std::string take(const unsigned char *p, size_t n, bool continued, uint64_t at);
    void finish_text();
    std::string which() const;

    uint32_t expected_ = 0;
    Part part_ = Part::kHead;
    unsigned char head_[9] = {};
    size_t head_have_ = 0, head_need_ = 3;
    uint32_t chars_left_ = 0;
    bool wide_ = false;
    uint64_t tail_left_ = 0;
    std::u16string current_;
    std::string utf8_;          // the texts one after another, each followed by a NUL
    std::vector<size_t> ends_;  // where each ends in utf8_ (at its NUL)
};

}  // namespace qxe::sheet
