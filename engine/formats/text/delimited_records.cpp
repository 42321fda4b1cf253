// Delimited text: cutting the UTF-8 stream into records of fields.
//
//   record := field (delimiter field)* line-end
//   field  := [blanks] quote (any but quote | quote quote)* quote [text] | text
//   line-end := CR LF | LF | CR | end of file
//
// Records are scanned in a buffer that holds at least one whole record; a record that the
// buffer cuts is scanned again after the buffer is refilled. Quoted fields are unescaped in
// place once their record is complete, so a field costs no allocation.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/formats/text/text_internal.h"

namespace qxe::delimited {

namespace {

std::string mb(size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// A record of the input that cannot be read: what is wrong with it, at its line.
Status line_failure(const TextInput &in, int64_t line, const std::string &what) {
    return read_failure(Error::kBadInput, in.path(), FilePosition::line(line), what);
}

// Length of a well-formed UTF-8 sequence at p (1-4), 0 when it is invalid, -1 when the
// buffer ends inside it.
int utf8_sequence(const unsigned char *p, const unsigned char *e) {
    unsigned char c = p[0];
    int len;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1Fu;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0Fu;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07u;
    else return 0;
    for (int k = 1; k < len; ++k) {
        if (p + k >= e) return -1;
        if ((p[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[k] & 0x3Fu);
        // Reject overlong forms and surrogates as early as the second byte allows.
        if (k == 1 && ((len == 3 && cp < 0x20) || (len == 4 && (cp < 0x10 || cp > 0x10F)) ||
                       (len == 3 && cp >= 0x360 && cp <= 0x37F)))
            return 0;
    }
    return len;
}

}  // namespace

RecordSource::RecordSource(TextInput &input, size_t buffer) : in_(input) {
    buf_.resize(buffer);
    set_config(ScanConfig{});
}

void RecordSource::set_config(const ScanConfig &cfg) {
    cfg_ = cfg;
    std::memset(stop_, 0, sizeof stop_);
    stop_[0] = stop_[static_cast<unsigned char>('\r')] = stop_[static_cast<unsigned char>('\n')] = 1;
    stop_[static_cast<unsigned char>(cfg.delimiter)] = 1;
    if (cfg.combine == 2) stop_[static_cast<unsigned char>('\t')] = 1;
}

void RecordSource::reset() {
    pos_ = end_ = checked_ = 0;
    bad_ = SIZE_MAX;
    bad_reason_.clear();
    problems_.clear();
    problem_head_ = 0;
    eof_ = false;
    line_ = 1;
    record_line_ = 0;
    blank_ = false;
}

// Bytes in skipped lines are never read: an invalid one there is forgotten and checking goes on
// after it. True when there are bytes left to check.
bool RecordSource::forget_skipped_bad() {
    // Problems in skipped lines are not charged either.
    while (problem_head_ < problems_.size() && problems_[problem_head_] < pos_) ++problem_head_;
    if (bad_ == SIZE_MAX || bad_ >= pos_) return false;
    bad_ = SIZE_MAX;
    checked_ = pos_;
    return in_.needs_validation();
}

// How many more replaced bytes may wait uncharged: one more than the allowance can take, since
// that one fails the read whatever follows.
size_t RecordSource::problem_room() const {
    size_t pending = problems_.size() - problem_head_;
    size_t cap = 1;
    if (policy_.substitute && policy_.allowance != nullptr && *policy_.allowance > 0)
        cap = std::min<size_t>(static_cast<size_t>(*policy_.allowance) + 1, size_t{1} << 20);
    return cap > pending ? cap - pending : 0;
}

// Charges the replaced bytes before `upto` (the end of the record being delivered).
bool RecordSource::charge_problems(size_t upto, Status &st) {
    std::string error;
    while (problem_head_ < problems_.size() && problems_[problem_head_] < upto) {
        ++problem_head_;
        if (!policy_.take(error, "Reading " + in_.charset())) {
            st = line_failure(in_, record_line_, error);
            return false;
        }
    }
    return true;
}

bool RecordSource::refill(Status &st) {
    forget_skipped_bad();
    if (pos_ > 0) {
        problems_.erase(problems_.begin(), problems_.begin() + static_cast<std::ptrdiff_t>(problem_head_));
        problem_head_ = 0;
        for (size_t &at : problems_) at -= pos_;
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        checked_ = checked_ > pos_ ? checked_ - pos_ : 0;
        if (bad_ != SIZE_MAX) bad_ -= pos_;
        pos_ = 0;
    }
    if (buf_.size() - end_ < std::min(read_cap_, kReadChunk) / 4) {
        if (buf_.size() >= kMaxRecordBytes + kReadChunk) {
            st = line_failure(in_, line_, "a record longer than " + mb(kMaxRecordBytes) + " (is a quote left open?)");
            return false;
        }
        buf_.resize(std::min(buf_.size() * 2, kMaxRecordBytes + kReadChunk));
    }
    std::vector<size_t> found;
    size_t overflow = 0;
    long n = in_.read(buf_.data() + end_, std::min(buf_.size() - end_, read_cap_), policy_.replacement, found, problem_room(), overflow,
                      st);
    if (n < 0) return false;
    for (size_t at : found) problems_.push_back(end_ + at);
    // Beyond what the allowance could ever take: charged at once (the read fails by then anyway).
    std::string error;
    for (; overflow > 0; --overflow)
        if (!policy_.take(error, "Reading " + in_.charset())) {
            st = read_failure(Error::kBadInput, in_.path(), error);
            return false;
        }
    if (n == 0) eof_ = true;
    end_ += static_cast<size_t>(n);
    if (in_.needs_validation()) check_utf8();
    return true;
}

// Checks the bytes read since the last call. A strict input remembers the first bad byte (the
// record holding it fails with its line); otherwise bad bytes are replaced in place and counted.
void RecordSource::check_utf8() {
    auto *b = reinterpret_cast<unsigned char *>(buf_.data());
    size_t i = checked_;
    while (i < end_ && bad_ == SIZE_MAX) {
        // Plain ASCII eight bytes at a time.
        while (i + 8 <= end_) {
            uint64_t w;
            std::memcpy(&w, b + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        while (i < end_ && b[i] < 0x80) ++i;
        if (i >= end_) break;
        int len = utf8_sequence(b + i, b + end_);
        if (len > 0) {
            i += static_cast<size_t>(len);
            continue;
        }
        if (len < 0 && !eof_) break;  // cut by the end of the chunk: checked after the next read
        if (in_.strict_utf8()) {
            bad_ = i;
            break;
        }
        if (problem_room() > 0) {
            problems_.push_back(i);
        } else if (!policy_.take(bad_reason_, "Reading as UTF-8")) {
            bad_ = i;  // fails when its record is reached
            break;
        }
        b[i++] = static_cast<unsigned char>(policy_.replacement);
    }
    checked_ = i;
}

bool RecordSource::skip_lines(int n, Status &st) {
    for (int k = 0; k < n; ++k) {
        for (;;) {
            const char *p = buf_.data() + pos_, *e = buf_.data() + end_;
            const char *lf = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(e - p)));
            const char *cr = static_cast<const char *>(std::memchr(p, '\r', static_cast<size_t>((lf ? lf : e) - p)));
            if (cr != nullptr) {
                if (cr + 1 == e && !eof_) {
                    if (!refill(st)) return false;
                    continue;
                }
                pos_ = static_cast<size_t>(cr - buf_.data()) + ((cr + 1 < e && cr[1] == '\n') ? 2 : 1);
                break;
            }
            if (lf != nullptr) {
                pos_ = static_cast<size_t>(lf - buf_.data()) + 1;
                break;
            }
            pos_ = end_;
            if (eof_) break;
            if (!refill(st)) return false;
        }
        ++line_;
    }
    if (forget_skipped_bad()) check_utf8();
    return true;
}

bool RecordSource::fill_sample(size_t want, Status &st) {
    while (end_ - pos_ < want && !eof_)
        if (!refill(st)) return false;
    return true;
}

RecordSource::Scan RecordSource::scan(std::vector<FieldRef> &fields, size_t &used, int64_t &lines, Status &st) {
    const char *const base = buf_.data() + pos_;
    const char *const end = buf_.data() + end_;
    const char *p = base;
    const char q = cfg_.quote, d = cfg_.delimiter;
    const bool combine = cfg_.combine > 0;
    auto blank = [&](char c) { return c == ' ' || (cfg_.combine == 2 && c == '\t'); };
    auto field_too_long = [&](const char *from, const char *to) {
        if (static_cast<size_t>(to - from) <= kMaxFieldBytes) return false;
        st = line_failure(in_, line_ + lines, "a field longer than " + mb(kMaxFieldBytes) + " (is a quote left open?)");
        return true;
    };
    auto binary = [&]() {
        st = line_failure(in_, line_ + lines,
                          "the file holds NUL bytes; it is not a text file (or it is in UTF-16 without a byte-order "
                          "mark: set the input character set)");
        return Scan::kError;
    };
    fields.clear();
    lines = 0;
    blank_ = false;

    if (combine)
        while (p < end && blank(*p)) ++p;
    if (p == end) {
        if (!eof_) return Scan::kMore;
        blank_ = true;  // blanks before the end of the file
        used = static_cast<size_t>(p - base);
        return Scan::kRecord;
    }
    if (*p == '\r' || *p == '\n') {
        if (*p == '\r' && p + 1 == end && !eof_) return Scan::kMore;
        p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
        lines = 1;
        blank_ = true;
        used = static_cast<size_t>(p - base);
        return Scan::kRecord;
    }

    for (;;) {
        if (fields.size() >= kMaxFields) {
            st = line_failure(in_, line_, "it has more than " + std::to_string(kMaxFields) + " fields");
            return Scan::kError;
        }
        FieldRef f;
        const char *fs = p;
        const char *t = p;
        if (q != 0) {
            if (!combine)
                while (t < end && (*t == ' ' || *t == '\t') && *t != d) ++t;
            if (t == end && !eof_) return Scan::kMore;
        }
        if (q != 0 && t < end && *t == q) {
            // Quoted field: find the closing quote; doubled quotes stay in the text for now.
            const int64_t open_line = line_ + lines;
            const char *r = t + 1;
            bool fix = false;
            for (;;) {
                while (r < end && *r != q && *r != '\n' && *r != '\r' && *r != '\0') ++r;
                if (r == end) {
                    if (field_too_long(t, r)) return Scan::kError;
                    if (!eof_) return Scan::kMore;
                    st = line_failure(in_, open_line, "a quoted field is not closed before the end of the file");
                    return Scan::kError;
                }
                char c = *r;
                if (c == '\n') {
                    ++lines;
                    ++r;
                } else if (c == '\r') {
                    if (r + 1 == end && !eof_) return Scan::kMore;
                    r += (r + 1 < end && r[1] == '\n') ? 2 : 1;
                    ++lines;
                } else if (c == '\0') {
                    return binary();
                } else if (r + 1 == end && !eof_) {
                    return Scan::kMore;  // a doubled quote may be cut
                } else if (r + 1 < end && r[1] == q) {
                    fix = true;
                    r += 2;
                } else {
                    ++r;
                    break;
                }
            }
            // Text after the closing quote is kept, as if it were inside.
            const char *after = r;
            while (r < end && !stop_[static_cast<unsigned char>(*r)]) ++r;
            if (field_too_long(t, r)) return Scan::kError;
            if (r == end && !eof_) return Scan::kMore;
            if (r > after) fix = true;
            if (fix) {
                f.data = t;  // unescaped later, in place
                f.size = static_cast<uint32_t>(r - t);
                f.quoted = true;
                fields.push_back(f);
            } else {
                f.data = t + 1;
                f.size = static_cast<uint32_t>(r - t - 2);
                f.quoted = true;
                fields.push_back(f);
            }
            if (fix) needs_fix_.push_back(fields.size() - 1);
            p = r;
        } else {
            while (p < end && !stop_[static_cast<unsigned char>(*p)]) ++p;
            if (field_too_long(fs, p)) return Scan::kError;
            if (p == end && !eof_) return Scan::kMore;
            f.data = fs;
            f.size = static_cast<uint32_t>(p - fs);
            fields.push_back(f);
        }

        // What ends the field.
        if (p == end) {
            used = static_cast<size_t>(p - base);
            return Scan::kRecord;
        }
        char c = *p;
        if (c == d || (combine && blank(c))) {
            ++p;
            if (!combine) continue;
            while (p < end && blank(*p)) ++p;
            if (p == end && !eof_) return Scan::kMore;
            if (p < end && *p != '\r' && *p != '\n') continue;
            if (p == end) {
                used = static_cast<size_t>(p - base);
                return Scan::kRecord;
            }
            c = *p;  // blanks before the line end separate nothing
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && p + 1 == end && !eof_) return Scan::kMore;
            p += (c == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
            ++lines;
            used = static_cast<size_t>(p - base);
            return Scan::kRecord;
        }
        return binary();  // only NUL is left among the stop bytes
    }
}

int RecordSource::next(std::vector<FieldRef> &fields, Status &st) {
    for (;;) {
        if (pos_ == end_) {
            if (eof_) return 0;
            if (!refill(st)) return kReadFailed;
            continue;
        }
        size_t used = 0;
        int64_t lines = 0;
        needs_fix_.clear();
        Scan r = scan(fields, used, lines, st);
        if (r == Scan::kError) return kReadFailed;
        if (r == Scan::kMore) {
            if (!refill(st)) return kReadFailed;
            continue;
        }
        if (bad_ != SIZE_MAX && bad_ < pos_ + used) {
            const char *b = buf_.data();
            int64_t line = line_ + std::count(b + pos_, b + bad_, '\n');
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(b[bad_]));
            if (!in_.strict_utf8())
                st = line_failure(in_, line, bad_reason_);
            else
                st = line_failure(in_, line,
                                  std::string("the text is not valid UTF-8 (byte ") + hex +
                                      "). If the file is in another character set, set the input character set (for "
                                      "example ISO-8859-1 or windows-1252)");
            return kReadFailed;
        }
        record_line_ = line_;
        if (!charge_problems(pos_ + used, st)) return kReadFailed;
        line_ += lines;
        pos_ += used;
        // Unescape the quoted fields that need it: drop the quotes, halve doubled ones.
        const char q = cfg_.quote;
        for (size_t i : needs_fix_) {
            FieldRef &f = fields[i];
            char *w = const_cast<char *>(f.data);
            const char *rd = f.data + 1, *e = f.data + f.size;
            bool inside = true;
            while (rd < e) {
                char c = *rd++;
                if (inside && c == q) {
                    if (rd < e && *rd == q) {
                        *w++ = q;
                        ++rd;
                    } else {
                        inside = false;
                    }
                } else {
                    *w++ = c;
                }
            }
            f.size = static_cast<uint32_t>(w - f.data);
        }
        return 1;
    }
}

// ---- Delimiter autosense -------------------------------------------------------------------

char sense_delimiter(std::string_view sample, bool complete, char quote, int combine, char exclude) {
    const char candidates[] = {',', '\t', ';', '|', ' '};
    constexpr size_t kMaxRecords = 200;
    double best_score = 0.0;
    char best = 0;
    for (char d : candidates) {
        if (d == exclude) continue;
        const bool blanks = d == ' ' && combine > 0;
        auto is_sep = [&](char c) { return c == d || (blanks && combine == 2 && c == '\t'); };
        std::vector<size_t> counts;
        size_t fields = 1;
        bool inside = false, at_start = true, any = false;
        size_t i = 0;
        for (; i < sample.size() && counts.size() < kMaxRecords; ++i) {
            char c = sample[i];
            if (inside) {
                if (c == quote) inside = false;
                continue;
            }
            if (c == '\r' || c == '\n') {
                if (any) counts.push_back(fields);
                if (c == '\r' && i + 1 < sample.size() && sample[i + 1] == '\n') ++i;
                fields = 1, any = false, at_start = true;
                continue;
            }
            if (quote != 0 && c == quote) inside = true;
            if (is_sep(c)) {
                if (blanks) {
                    // A run of blanks is one separator; blanks at either end of a line are not.
                    while (i + 1 < sample.size() && is_sep(sample[i + 1])) ++i;
                    bool line_end = i + 1 >= sample.size() || sample[i + 1] == '\r' || sample[i + 1] == '\n';
                    if (!at_start && !line_end) ++fields;
                } else {
                    ++fields;
                }
                continue;
            }
            any = true, at_start = false;
        }
        if (any && complete && i >= sample.size() && counts.size() < kMaxRecords) counts.push_back(fields);
        if (counts.empty()) continue;
        // The most frequent count, and how many records have it.
        std::vector<size_t> sorted = counts;
        std::sort(sorted.begin(), sorted.end());
        size_t mode = 0, mode_n = 0;
        for (size_t a = 0; a < sorted.size();) {
            size_t b = a;
            while (b < sorted.size() && sorted[b] == sorted[a]) ++b;
            if (b - a > mode_n) mode = sorted[a], mode_n = b - a;
            a = b;
        }
        if (mode < 2) continue;
        double score = static_cast<double>(mode_n) / static_cast<double>(counts.size());
        if (d == ' ') score -= 0.2;  // blanks also occur inside texts: the last resort
        if (score > best_score + 1e-9) best_score = score, best = d;
    }
    return best != 0 ? best : ',';
}

}  // namespace qxe::delimited
