// A text is taken in three parts, each of which may go on into the next record: its head (count,
// flags, counts of runs and phonetic bytes), its characters, and its tail (the runs and the
// phonetic block, skipped). Only the characters' part begins a record with a flags byte.
#include "engine/formats/spreadsheet/xls_shared_texts.h"

#include "engine/formats/spreadsheet/grid_writer.h"
#include "engine/formats/spreadsheet/le_bytes.h"

namespace qxe::sheet {

namespace {

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD.
void append_utf16(std::string &out, const std::u16string &s) {
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        append_utf8(c, out);
    }
}

}  // namespace

std::string SharedTexts::begin(const unsigned char *body, size_t n, uint64_t at) {
    clear();
    expected_ = n >= 8 ? get32(body + 4) : 0;
    return n >= 8 ? take(body + 8, n - 8, false, at) : std::string();
}

std::string SharedTexts::more(const unsigned char *body, size_t n, uint64_t at) { return take(body, n, true, at); }

std::string SharedTexts::end(uint64_t at) {
    if (size() == expected_) return "";
    if (part_ != Part::kHead || head_have_ > 0)
        return which() + " goes on past the table's last record (the table ends at byte " + std::to_string(at) + ")";
    return "its table of shared texts counts " + std::to_string(expected_) + " texts but holds " +
           std::to_string(size()) + " (the table ends at byte " + std::to_string(at) + ")";
}

void SharedTexts::clear() {
    expected_ = 0;
    part_ = Part::kHead;
    head_have_ = 0;
    head_need_ = 3;
    chars_left_ = 0;
    tail_left_ = 0;
    std::u16string().swap(current_);
    std::string().swap(utf8_);
    std::vector<size_t>().swap(ends_);
}

std::string SharedTexts::which() const {
    return "text " + std::to_string(size() + 1) + " of its table of shared texts";
}

std::string SharedTexts::take(const unsigned char *p, size_t n, bool continued, uint64_t at) {
    size_t i = 0;
    if (continued && part_ == Part::kChars && n > 0) wide_ = (p[i++] & 0x01) != 0;
    while (size() < expected_) {
        if (part_ == Part::kHead) {
            while (head_have_ < head_need_ && i < n) head_[head_have_++] = p[i++];
            if (head_have_ < head_need_) return "";
            if (head_need_ == 3) {
                head_need_ += ((head_[2] & 0x08) ? 2 : 0) + ((head_[2] & 0x04) ? 4 : 0);
                if (head_have_ < head_need_) continue;
            }
            const unsigned flags = head_[2];
            size_t k = 3;
            uint64_t tail = 0;
            if (flags & 0x08) tail += uint64_t{get16(head_ + k)} * 4, k += 2;
            if (flags & 0x04) tail += get32(head_ + k);
            chars_left_ = get16(head_);
            wide_ = (flags & 0x01) != 0;
            tail_left_ = tail;
            current_.clear();
            part_ = chars_left_ > 0 ? Part::kChars : Part::kTail;
        } else if (part_ == Part::kChars) {
            const size_t unit = wide_ ? 2 : 1;
            const size_t fit = (n - i) / unit, count = fit < chars_left_ ? fit : chars_left_;
            for (size_t c = 0; c < count; ++c, i += unit) current_ += static_cast<char16_t>(wide_ ? get16(p + i) : p[i]);
            chars_left_ -= static_cast<uint32_t>(count);
            if (chars_left_ > 0) {
                // The characters go on in the next record.
                if (i != n)
                    return which() + " is cut inside a character at the end of the record at byte " + std::to_string(at);
                return "";
            }
            part_ = Part::kTail;
        } else {
            const uint64_t skip = tail_left_ < n - i ? tail_left_ : n - i;
            i += static_cast<size_t>(skip);
            tail_left_ -= skip;
            if (tail_left_ > 0) return "";
            finish_text();
        }
    }
    return "";
}

void SharedTexts::finish_text() {
    append_utf16(utf8_, current_);
    ends_.push_back(utf8_.size());
    utf8_ += '\0';
    part_ = Part::kHead;
    head_have_ = 0;
    head_need_ = 3;
}

}  // namespace qxe::sheet
