// Reading the elements of one vector of an R stream: a buffered cursor moving forward through
// stored elements, arithmetic for compact sequences, and R's own text for numbers shown as texts.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/formats/rdata/rdata_stream.h"

namespace qxe::rdata {
namespace {

constexpr size_t kComputedBuffer = 16;  // a cursor of a form that reads nothing from the file

// R's NA for doubles: a NaN whose low word is 1954 (other NaNs are values).
bool is_r_na(double v) {
    if (!std::isnan(v)) return false;
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    return (bits & 0xFFFFFFFFu) == 1954;
}

int element_width(int type) { return type == kRealSxp ? 8 : 4; }

}  // namespace

ColumnCursor::ColumnCursor(const StreamFile &file, const Values &values, int64_t start, int64_t offset, size_t buffer,
                           TextDecoder &decoder)
    : values_(values),
      start_(start),
      first_offset_(values.type == kStrSxp ? offset : values.offset + start * element_width(values.type)),
      in_(file, 0, values.form == Values::Form::kStored ? buffer : kComputedBuffer),
      decoder_(&decoder) {
    if (values.form == Values::Form::kDeferred && values.numbers)
        numbers_ = std::make_unique<ColumnCursor>(file, *values.numbers, start, -1, buffer, decoder);
    rewind();
}

void ColumnCursor::rewind() {
    index_ = start_;
    in_.seek(first_offset_);
    if (numbers_) numbers_->rewind();
}

bool ColumnCursor::next_value(double &v, bool &na) {
    if (index_ >= values_.length) return false;
    na = false;
    if (values_.form == Values::Form::kSequence) {
        v = values_.first + static_cast<double>(index_) * values_.step;
    } else if (values_.form != Values::Form::kStored) {
        return false;
    } else if (values_.type == kRealSxp) {
        if (!in_.real(v)) return false;
        na = is_r_na(v);
    } else if (values_.type == kIntSxp || values_.type == kLglSxp) {
        int32_t x = 0;
        if (!in_.int32(x)) return false;
        na = x == INT_MIN;
        v = x;
    } else {
        return false;
    }
    ++index_;
    return true;
}

bool ColumnCursor::next_number(double &v, bool &missing) {
    bool na = false;
    if (!next_value(v, na)) return false;
    missing = na || std::isnan(v);
    return true;
}

bool ColumnCursor::next_text(std::string &s, bool &missing) {
    if (index_ >= values_.length) return false;
    s.clear();
    missing = false;
    if (values_.form == Values::Form::kDeferred) {
        double v = 0;
        bool na = false;
        if (!numbers_ || !numbers_->next_value(v, na)) return false;
        ++index_;
        if (na) {
            missing = true;
        } else if (values_.numbers->type == kIntSxp) {
            char buf[24];
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
            s = buf;
        } else {
            s = r_number_text(v, values_.scipen);
        }
        return true;
    }
    if (values_.form != Values::Form::kStored || values_.type != kStrSxp) return false;
    int32_t flags = 0, len = 0;
    if (!in_.int32(flags) || !in_.int32(len)) return false;
    ++index_;
    if (len < 0) {
        missing = true;
        return true;
    }
    raw_.resize(static_cast<size_t>(len));
    if (!in_.bytes(raw_.data(), raw_.size())) return false;
    decoder_->decode(static_cast<int>(static_cast<uint32_t>(flags) >> 12), raw_.data(), raw_.size(), s);
    return true;
}

bool text_column_offsets(const StreamFile &file, const Values &values, int64_t rows, int64_t parts,
                         std::vector<int64_t> &offsets) {
    offsets.clear();
    Cursor in(file, values.offset, 256 * 1024);
    for (int64_t p = 0; p < parts; ++p) {
        offsets.push_back(in.position());
        if (p + 1 == parts) break;
        for (int64_t i = 0; i < rows; ++i) {
            int32_t flags = 0, len = 0;
            if (!in.int32(flags) || !in.int32(len)) return false;
            if (len > 0 && !in.skip(len)) return false;
        }
    }
    return true;
}

std::string r_number_text(double v, int scipen) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    if (v == 0) return "0";
    // 15 significant digits, trailing zeros dropped: how many are needed, and the power of ten.
    char buf[512];  // room for any double in fixed notation
    std::snprintf(buf, sizeof buf, "%.14e", v);
    const char *p = buf + (buf[0] == '-' ? 1 : 0);
    std::string digits;
    for (; *p != 'e' && *p != '\0'; ++p)
        if (*p != '.') digits += *p;
    const int power = *p == 'e' ? std::atoi(p + 1) : 0;
    int sig = static_cast<int>(digits.size());
    while (sig > 1 && digits[static_cast<size_t>(sig) - 1] == '0') --sig;
    const int neg = v < 0 ? 1 : 0;
    const int left = std::max(power + 1, 1);
    const int right = std::max(0, sig - power - 1);
    const int fixed_width = neg + left + (right > 0 ? right + 1 : 0);
    const int sci_width = neg + (sig > 1 ? sig + 1 : 1) + (std::abs(power) >= 100 ? 5 : 4);
    if (fixed_width <= sci_width + scipen) std::snprintf(buf, sizeof buf, "%.*f", right, v);
    else std::snprintf(buf, sizeof buf, "%.*e", sig - 1, v);
    return buf;
}

bool longest_deferred_text(const StreamFile &file, const Values &values, int64_t start, int64_t count,
                           TextDecoder &decoder, size_t &longest) {
    ColumnCursor c(file, values, start, -1, 64 * 1024, decoder);
    std::string s;
    bool missing = false;
    for (int64_t i = 0; i < count; ++i) {
        if (!c.next_text(s, missing)) return false;
        longest = std::max(longest, s.size());
    }
    return true;
}

}  // namespace qxe::rdata
