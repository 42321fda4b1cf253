// The texts of a level 5 MAT-file's arrays, read a slice of rows at a time: the cells of a cell
// vector one after another from the element's bytes (inflated on the way when compressed), the
// rows of a character matrix from the columns it keeps them in.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/formats/matlab/mat5_elements.h"
#include "engine/formats/matlab/matlab_internal.h"

namespace qxe::matlab::mat5 {
namespace {

// A few bytes kept in a tag, read as a source.
class MemorySource : public Source {
public:
    MemorySource(const unsigned char *data, uint64_t n) : data_(data), left_(n) {}
    bool read(unsigned char *to, uint64_t n) override {
        if (n > left_) return false;
        std::memcpy(to, data_, n);
        data_ += n;
        left_ -= n;
        return true;
    }
    bool skip(uint64_t n) override {
        if (n > left_) return false;
        data_ += n;
        left_ -= n;
        return true;
    }

private:
    const unsigned char *data_;
    uint64_t left_;
};

// `n` bytes of UTF-8 from `src` to `to` as UTF-32 characters in this machine's order; a byte that
// starts or continues no character becomes U+FFFD. `chars` counts the characters.
bool utf8_to_scratch(Source &src, uint64_t n, std::FILE *to, uint64_t &chars) {
    std::vector<unsigned char> in(static_cast<size_t>(std::min<uint64_t>(n, 1u << 16)));
    std::vector<uint32_t> out;
    uint32_t cp = 0;
    int need = 0;
    auto put = [&](uint32_t c) {
        out.push_back(c);
        ++chars;
    };
    while (n > 0) {
        const uint64_t step = std::min<uint64_t>(n, in.size());
        if (!src.read(in.data(), step)) return false;
        n -= step;
        for (uint64_t i = 0; i < step; ++i) {
            const unsigned char c = in[static_cast<size_t>(i)];
            if (need > 0) {
                if ((c & 0xC0) == 0x80) {
                    cp = cp << 6 | (c & 0x3F);
                    if (--need == 0) put(cp);
                    continue;
                }
                put(0xFFFD);
                need = 0;
            }
            if (c < 0x80) put(c);
            else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, need = 1;
            else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, need = 2;
            else if ((c & 0xF8) == 0xF0) cp = c & 0x07, need = 3;
            else put(0xFFFD);
        }
        if (std::fwrite(out.data(), 4, out.size(), to) != out.size()) return false;
        out.clear();
    }
    if (need > 0 && (put(0xFFFD), std::fwrite(out.data(), 4, 1, to) != 1)) return false;
    return std::fflush(to) == 0;
}

// The texts of one level 5 array, read in order from the file: the cells of a cell vector from
// the element's bytes (inflated when compressed), the rows of a character matrix a slice at a
// time from the columns it keeps them in.
class Mat5Texts : public TextColumn {
public:
    Mat5Texts(std::string path, const ElementPlace &place, bool swap)
        : path_(std::move(path)), place_(place), swap_(swap), check_(swap) {}
    ~Mat5Texts() override {
        src_.reset();
        if (f_ != nullptr) std::fclose(f_);
        if (scratch_ != nullptr) std::fclose(scratch_);
    }

    Status restart() override {
        src_.reset();
        check_.why.clear();
        if (f_ == nullptr) {
            f_ = std::fopen(path_.c_str(), "rb");
            if (f_ == nullptr) return read_failure(Error::kNoAccess, path_, std::strerror(errno));
            std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
        }
        uint64_t left = 0;
        ArrayHead h;
        if (!open_array(f_, place_, check_, src_, left, h)) return damaged();
        name_ = h.name;
        done_ = 0;
        if (h.cls == kCellClass) {
            cell_ = true;
            count_ = h.rank == 2 ? h.rows * h.cols : 0;
            left_ = left;
            return Status::ok();
        }
        if (h.cls != kCharClass || h.rank != 2) return Status::error(Error::kUnsuitable);
        cell_ = false;
        rows_ = h.rows;
        width_ = h.cols;
        count_ = rows_;
        if (rows_ * width_ == 0 || scratch_ != nullptr) return Status::ok();
        Checker::Tag t;
        if (!check_.tag(*src_, left, t, "array data")) return damaged();
        type_ = t.type;
        unit_ = type_size(type_);
        if (unit_ == 0) return Status::error(Error::kUnsuitable);
        data_bytes_ = t.bytes;
        if (data_bytes_ < rows_ * width_ * unit_) return damaged("an array holds fewer values than its dimensions declare");
        MemorySource in_tag(t.small, t.is_small ? t.bytes : 0);
        Source &data = t.is_small ? static_cast<Source &>(in_tag) : *src_;
        // UTF-8 characters of several bytes put a row's characters at no fixed distance: they are
        // decoded once into a scratch file of UTF-32 characters (a single row is all of its bytes).
        const bool decode = type_ == kUtf8 && rows_ > 1 && data_bytes_ != rows_ * width_;
        if (decode || (place_.compressed && !t.is_small)) {
            // A row's characters lie a whole column apart all through the stream: the characters
            // are inflated once into a scratch file and read from there as from a plain array.
            scratch_ = std::tmpfile();
            if (scratch_ == nullptr)
                return read_failure(Error::kWrite, path_,
                                    std::string("variable ") + name_ + ": no scratch file could be made in the temporary folder: " +
                                        std::strerror(errno));
            uint64_t chars = 0;
            if (!(decode ? utf8_to_scratch(data, data_bytes_, scratch_, chars) : spill(data, data_bytes_, scratch_))) {
                const bool write_failed = std::ferror(scratch_) != 0;
                const int err = errno;
                std::fclose(scratch_);
                scratch_ = nullptr;
                return write_failed ? read_failure(Error::kWrite, path_, std::string("the scratch file: ") + std::strerror(err))
                                    : damaged("the array is cut short");
            }
            if (decode) {
                if (chars != rows_ * width_) return damaged("a character array holds another number of characters than it declares");
                type_ = kUtf32;
                unit_ = 4;
                data_bytes_ = chars * 4;
                native_ = true;
            }
            data_at_ = 0;
        } else if (t.is_small) {
            small_.assign(t.small, t.small + t.bytes);
        } else {
            data_at_ = std::ftell(f_);
        }
        return Status::ok();
    }

    Status next(size_t n, std::vector<std::string> &out, int &bad) override {
        out.clear();
        return cell_ ? next_cells(n, out, bad) : next_rows(n, out, bad);
    }

private:
    Status next_cells(size_t n, std::vector<std::string> &out, int &bad) {
        while (out.size() < n && done_ < count_) {
            Checker::Tag t;
            if (!check_.tag(*src_, left_, t, "array element") || t.type != kMatrix || t.is_small) return damaged();
            left_ -= std::min(left_, t.span);
            ++done_;
            if (t.bytes == 0) {
                out.emplace_back();
                continue;
            }
            uint64_t left = t.bytes;
            ArrayHead h;
            if (!read_head(*src_, check_, left, h)) return damaged();
            const bool empty = h.rows * h.cols == 0;
            if (h.cls != kCharClass || h.rank != 2 || (!empty && h.rows != 1)) return Status::error(Error::kUnsuitable);
            if (empty) {
                out.emplace_back();
            } else {
                Checker::Tag d;
                if (!check_.tag(*src_, left, d, "array data")) return damaged();
                const uint64_t unit = type_size(d.type);
                if (unit == 0 || d.bytes / unit < h.cols) return damaged("a text holds fewer characters than it declares");
                const unsigned char *data = d.small;
                if (!d.is_small) {
                    buf_.resize(static_cast<size_t>(d.bytes));
                    if (!src_->read(buf_.data(), d.bytes) || !src_->skip(d.span - 8 - d.bytes)) return damaged();
                    data = buf_.data();
                }
                left -= d.span;
                // UTF-8 characters take a byte or more each: all of the bytes are the text.
                const size_t used = d.type == kUtf8 ? static_cast<size_t>(d.bytes) : static_cast<size_t>(h.cols * unit);
                out.push_back(chars_to_utf8(d.type, data, used, swap_, bad, units_));
            }
            if (!src_->skip(left + (t.span - 8 - t.bytes))) return damaged();
        }
        return Status::ok();
    }

    Status next_rows(size_t n, std::vector<std::string> &out, int &bad) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n, count_ - done_));
        if (take == 0) return Status::ok();
        out.resize(take);
        if (width_ == 0) {
            done_ += take;
            return Status::ok();
        }
        // A single row of UTF-8 is all of its bytes.
        if (type_ == kUtf8 && rows_ == 1) {
            buf_.resize(static_cast<size_t>(data_bytes_));
            if (!fetch(0, buf_.size(), buf_.data())) return damaged("the file is cut short");
            std::string &row = out[0];
            row.assign(reinterpret_cast<const char *>(buf_.data()), buf_.size());
            while (!row.empty() && row.back() == ' ') row.pop_back();
            done_ = 1;
            return Status::ok();
        }
        const size_t w = static_cast<size_t>(width_), unit = static_cast<size_t>(unit_);
        buf_.resize(take * w * unit);
        for (size_t j = 0; j < w; ++j)
            if (!fetch((j * rows_ + done_) * unit, take * unit, buf_.data() + j * take * unit))
                return damaged("the file is cut short");
        std::vector<unsigned char> row(w * unit);
        for (size_t i = 0; i < take; ++i) {
            for (size_t j = 0; j < w; ++j) std::memcpy(row.data() + j * unit, buf_.data() + (j * take + i) * unit, unit);
            std::string text = chars_to_utf8(type_, row.data(), row.size(), swap_ && !native_, bad, units_);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            out[i] = std::move(text);
        }
        done_ += take;
        return Status::ok();
    }

    bool fetch(uint64_t offset, size_t n, unsigned char *to) {
        if (!small_.empty()) {
            if (offset + n > small_.size()) return false;
            std::memcpy(to, small_.data() + offset, n);
            return true;
        }
        while (n > 0) {
            const ssize_t got = ::pread(fileno(scratch_ != nullptr ? scratch_ : f_), to, n, static_cast<off_t>(data_at_ + offset));
            if (got <= 0) return false;
            to += got;
            offset += static_cast<uint64_t>(got);
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    Status damaged(const std::string &what = "") const {
        const std::string why = !what.empty() ? what : !check_.why.empty() ? check_.why : "an array is damaged";
        return read_failure(Error::kBadInput, path_, "variable " + name_ + ": the file is damaged: " + why);
    }

    std::string path_;
    ElementPlace place_;
    bool swap_;
    Checker check_;
    std::FILE *f_ = nullptr;
    std::unique_ptr<Source> src_;
    std::string name_;
    bool cell_ = false;
    uint64_t count_ = 0, done_ = 0, left_ = 0;
    // A character matrix.
    uint64_t rows_ = 0, width_ = 0, unit_ = 0, data_bytes_ = 0;
    uint32_t type_ = 0;
    long data_at_ = 0;
    std::vector<unsigned char> small_;
    std::FILE *scratch_ = nullptr;  // the characters of a compressed matrix, inflated (or decoded)
    bool native_ = false;           // the scratch file holds UTF-32 characters in this machine's order
    std::vector<unsigned char> buf_;
    std::vector<uint16_t> units_;
};

}  // namespace

std::unique_ptr<TextColumn> open_mat5_texts(const std::string &path, const ElementPlace &place, bool swap, Status &st) {
    auto texts = std::make_unique<Mat5Texts>(path, place, swap);
    st = texts->restart();
    if (!st) return nullptr;
    return texts;
}

}  // namespace qxe::matlab::mat5
