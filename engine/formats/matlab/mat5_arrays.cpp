// The arrays of a level 5 MAT-file listed from their heads (flags, dimensions, name: a compressed
// element is inflated only as far as its head), and their numbers read from their place in the
// file as the rows are asked for. A listing holds nothing of the elements of a cell array, so
// reading a file takes the same memory whatever its rows.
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

namespace qxe::matlab {
namespace {

using namespace mat5;

struct FileCloser {
    void operator()(std::FILE *f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A value of data type `type` at `p`, in the file's byte order.
double value_of(uint32_t type, const unsigned char *p, size_t size, bool swap) {
    unsigned char b[8];
    if (swap) {
        for (size_t i = 0; i < size; ++i) b[i] = p[size - 1 - i];
    } else {
        std::memcpy(b, p, size);
    }
    switch (type) {
        case kDouble: { double v; std::memcpy(&v, b, 8); return v; }
        case kSingle: { float v; std::memcpy(&v, b, 4); return v; }
        case kInt8: return static_cast<int8_t>(b[0]);
        case kUint8: return b[0];
        case kInt16: { int16_t v; std::memcpy(&v, b, 2); return v; }
        case kUint16: { uint16_t v; std::memcpy(&v, b, 2); return v; }
        case kInt32: { int32_t v; std::memcpy(&v, b, 4); return v; }
        case kUint32: { uint32_t v; std::memcpy(&v, b, 4); return v; }
        case kInt64: { int64_t v; std::memcpy(&v, b, 8); return static_cast<double>(v); }
        case kUint64: { uint64_t v; std::memcpy(&v, b, 8); return static_cast<double>(v); }
        default: return 0.0;
    }
}

// The numbers of one array. Kept in the file, they are read from their place; a compressed
// vector is inflated on the way forward (from its start again after a rewind); a compressed
// matrix, whose columns are each read on their own, is inflated once into a scratch file.
class Mat5Numbers : public NumberSource {
public:
    // `file`: the file, open for the life of the listing, that the numbers are read from by
    // position (a file with thousands of arrays takes one descriptor for them all).
    Mat5Numbers(std::string path, const ElementPlace &place, bool swap, std::FILE *file)
        : path_(std::move(path)), place_(place), check_(swap), file_(file) {}
    ~Mat5Numbers() override { src_.reset(); }

    Status open() {
        src_.reset();
        check_.why.clear();
        uint64_t left = 0;
        ArrayHead h;
        if (!open_array(file_, place_, check_, src_, left, h)) return damaged();
        name_ = h.name;
        single_ = h.cls == kSingleClass;
        Checker::Tag t;
        if (!check_.tag(*src_, left, t, "array data")) return damaged();
        type_ = t.type;
        size_ = type_size(type_);
        if (size_ == 0 || type_ == kUtf8 || type_ == kUtf16 || type_ == kUtf32)
            return damaged("an array holds data of an unknown type");
        count_ = t.bytes / size_;
        pos_ = 0;
        if (t.is_small) {
            small_.assign(t.small, t.small + t.bytes);
        } else if (!place_.compressed) {
            data_at_ = std::ftell(file_);
        } else if (h.rows > 1 && h.cols > 1 && !scratch_) {
            scratch_.reset(std::tmpfile());
            if (!scratch_)
                return read_failure(Error::kWrite, path_,
                                    "variable " + name_ + ": no scratch file could be made in the temporary folder: " +
                                        std::strerror(errno));
            if (!spill(*src_, count_ * size_, scratch_.get())) {
                const bool write_failed = std::ferror(scratch_.get()) != 0;
                const int err = errno;
                scratch_.reset();
                return write_failed ? read_failure(Error::kWrite, path_, std::string("the scratch file: ") + std::strerror(err))
                                    : damaged("the compressed array is cut short");
            }
            data_at_ = 0;
            src_.reset();
        } else if (scratch_) {
            data_at_ = 0;
            src_.reset();
        } else {
            stream_ = true;
        }
        if (!stream_) src_.reset();
        return Status::ok();
    }

    Status read(uint64_t first, size_t n, double *out) override {
        if (first > count_ || n > count_ - first) return damaged("an array holds fewer values than its dimensions declare");
        buf_.resize(n * size_);
        if (!small_.empty()) {
            std::memcpy(buf_.data(), small_.data() + first * size_, n * size_);
        } else if (stream_) {
            if (first < pos_ || !src_) {
                Status st = open();
                if (!st) return st;
            }
            if (!src_->skip((first - pos_) * size_) || !src_->read(buf_.data(), n * size_))
                return damaged("the compressed array is cut short");
            pos_ = first + n;
            if (pos_ == count_) src_.reset();  // its inflating state goes once the vector is read
        } else {
            const int from = fileno(scratch_ ? scratch_.get() : file_);
            unsigned char *to = buf_.data();
            uint64_t offset = static_cast<uint64_t>(data_at_) + first * size_;
            for (size_t left = n * size_; left > 0;) {
                const ssize_t got = ::pread(from, to, left, static_cast<off_t>(offset));
                if (got <= 0) return damaged("the file is cut short");
                to += got;
                offset += static_cast<uint64_t>(got);
                left -= static_cast<size_t>(got);
            }
        }
        for (size_t i = 0; i < n; ++i) {
            const double v = value_of(type_, buf_.data() + i * size_, size_, check_.swapped());
            out[i] = single_ ? static_cast<double>(static_cast<float>(v)) : v;
        }
        return Status::ok();
    }

private:
    Status damaged(const std::string &what = "") const {
        const std::string why = !what.empty() ? what : !check_.why.empty() ? check_.why : "an array is damaged";
        return read_failure(Error::kBadInput, path_, "variable " + name_ + ": the file is damaged: " + why);
    }

    std::string path_;
    ElementPlace place_;
    Checker check_;
    std::FILE *file_;
    File scratch_;
    std::unique_ptr<Source> src_;
    std::string name_;
    uint32_t type_ = 0;
    uint64_t size_ = 0, count_ = 0;
    bool single_ = false;
    bool stream_ = false;
    uint64_t pos_ = 0;  // the next element of the stream
    long data_at_ = 0;
    std::vector<unsigned char> small_;
    std::vector<unsigned char> buf_;
};

class Mat5Arrays : public MatArrays {
public:
    explicit Mat5Arrays(std::string path) : path_(std::move(path)) {}

    Status list(std::vector<MatArray> &arrays) override {
        arrays.clear();
        places_.clear();
        file_.reset(std::fopen(path_.c_str(), "rb"));
        std::FILE *f = file_.get();
        if (f == nullptr) return read_failure(Error::kNoAccess, path_, std::strerror(errno));
        std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
        unsigned char head[128];
        if (std::fread(head, 1, sizeof head, f) != sizeof head) return read_failure(Error::kBadInput, path_, "the file is cut short");
        swap_ = head[126] == 'M' && head[127] == 'I';
        TopLevel top(f, swap_);
        ElementPlace place;
        ArrayHead h;
        while (top.next(place, h)) {
            MatArray a;
            a.name = h.name;
            a.rank = h.rank;
            a.rows = h.rows;
            a.cols = h.cols;
            a.index = arrays.size();
            const bool complex = (h.flags & kComplexFlag) != 0;
            if (h.cls >= kDoubleClass && h.cls <= kLastNumericClass && !complex)
                a.kind = (h.flags & kLogicalFlag) != 0 ? MatArray::Kind::kLogical : MatArray::Kind::kNumbers;
            else if (h.cls == kCharClass) a.kind = MatArray::Kind::kChars;
            else if (h.cls == kCellClass) a.kind = MatArray::Kind::kCells;
            arrays.push_back(std::move(a));
            places_.push_back(place);
        }
        if (!top.check().why.empty())
            return read_failure(Error::kBadInput, path_, "the file is damaged: " + top.check().why);
        return Status::ok();
    }

    std::unique_ptr<NumberSource> open_numbers(const MatArray &array, Status &st) override {
        auto numbers = std::make_unique<Mat5Numbers>(path_, places_.at(array.index), swap_, file_.get());
        st = numbers->open();
        if (!st) return nullptr;
        return numbers;
    }

    std::unique_ptr<TextColumn> open_texts(const MatArray &array, Status &st) override {
        return mat5::open_mat5_texts(path_, places_.at(array.index), swap_, st);
    }

private:
    std::string path_;
    bool swap_ = false;
    File file_;
    std::vector<ElementPlace> places_;
};

}  // namespace

std::unique_ptr<MatArrays> open_mat5_arrays(const std::string &path, Status &st) {
    st = Status::ok();
    return std::make_unique<Mat5Arrays>(path);
}

}  // namespace qxe::matlab
