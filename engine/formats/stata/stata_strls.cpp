#include "engine/formats/stata/stata_strls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace qxe::stata {
namespace {

constexpr size_t kWindowBytes = 1u << 16;
constexpr size_t kSparse = 64;  // blocks between entries of the index of a sorted section

uint64_t decode(const unsigned char *p, size_t n, bool msf) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[msf ? n - 1 - i : i]) << (8 * i);
    return v;
}

// The bytes a cell of a variable with this type code takes in a record (release 117 on); 0 for
// a code no release has.
uint64_t cell_bytes(uint64_t code) {
    if (code >= 1 && code <= 2045) return code;
    switch (code) {
        case 32768: return 8;  // strL
        case 65526: return 8;  // double
        case 65527: return 4;  // float
        case 65528: return 4;  // long
        case 65529: return 2;  // int
        case 65530: return 1;  // byte
        default: return 0;
    }
}

}  // namespace

StrlReader::~StrlReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool StrlReader::read_at(Window &w, uint64_t at, void *out, size_t n) {
    if (at > size_ || n > size_ - at) return false;
    if (n > kWindowBytes) return ::pread(fd_, out, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    if (at < w.start || at + n > w.start + w.length) {
        w.bytes.resize(kWindowBytes);
        const ssize_t got = ::pread(fd_, w.bytes.data(), kWindowBytes, static_cast<off_t>(at));
        if (got < static_cast<ssize_t>(n)) return false;
        w.start = at;
        w.length = static_cast<size_t>(got);
    }
    std::memcpy(out, w.bytes.data() + (at - w.start), n);
    return true;
}

// The block whose "GSO" is at `at`, within the section.
bool StrlReader::block_at(uint64_t at, Block &b) {
    const size_t o_len = release_ == 117 ? 4 : 8;
    unsigned char head[3 + 4 + 8 + 1 + 4];
    const size_t head_len = 3 + 4 + o_len + 1 + 4;
    if (at + head_len > strls_end_ || !read_at(strl_window_, at, head, head_len)) return false;
    if (std::memcmp(head, "GSO", 3) != 0) return false;
    b.at = at;
    b.key.v = decode(head + 3, 4, msf_);
    b.key.o = decode(head + 7, o_len, msf_);
    b.type = head[7 + o_len];
    b.length = static_cast<uint32_t>(decode(head + 8 + o_len, 4, msf_));
    b.text_at = at + head_len;
    b.next = b.text_at + b.length;
    return b.next <= strls_end_;
}

Status StrlReader::walk(bool keep_all) {
    auto damaged = [&](uint64_t at) {
        return read_failure(Error::kBadInput, path_, FilePosition::offset(static_cast<int64_t>(at)),
                            "the long strings of the file are damaged");
    };
    index_.clear();
    sorted_ = true;
    uint64_t at = strls_at_ + 7;
    Key previous;
    size_t n = 0;
    for (;; ++n) {
        char tag[3];
        if (!read_at(strl_window_, at, tag, 3)) return damaged(at);
        if (std::memcmp(tag, "GSO", 3) != 0) {
            char end[8];
            if (!read_at(strl_window_, at, end, 8) || std::memcmp(end, "</strls>", 8) != 0) return damaged(at);
            break;
        }
        Block b;
        if (!block_at(at, b)) return damaged(at);
        if (n > 0 && !(previous < b.key)) sorted_ = false;
        if (keep_all || n % kSparse == 0) index_.push_back(Entry{b.key, b.at});
        previous = b.key;
        at = b.next;
    }
    if (keep_all) std::sort(index_.begin(), index_.end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
    return Status::ok();
}

Status StrlReader::open(const std::string &path) {
    path_ = path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return read_failure(Error::kNoAccess, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return read_failure(Error::kNoAccess, path);
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    auto inactive = [this] {
        ::close(fd_);
        fd_ = -1;
        return Status::ok();  // readstat reports what is wrong with the header
    };

    // The header and the map, within the first kilobytes.
    std::string head(4096, '\0');
    const ssize_t got = ::pread(fd_, head.data(), head.size(), 0);
    head.resize(got > 0 ? static_cast<size_t>(got) : 0);
    static const char kTag[] = "<stata_dta><header><release>";
    if (head.size() < sizeof kTag - 1 + 3 || head.compare(0, sizeof kTag - 1, kTag) != 0) return inactive();
    release_ = (head[28] - '0') * 100 + (head[29] - '0') * 10 + (head[30] - '0');
    if (release_ < 117 || release_ > 119) return inactive();
    const size_t order = head.find("<byteorder>");
    const size_t k_at = head.find("<K>");
    // After the header: the data set label, inside it, may itself read "<map>".
    const size_t header_end = head.find("</header>");
    const size_t map_at = header_end == std::string::npos ? header_end : head.find("<map>", header_end);
    if (order == std::string::npos || k_at == std::string::npos || map_at == std::string::npos ||
        map_at + 5 + 14 * 8 > head.size() || order + 14 > head.size() || k_at + 7 > head.size())
        return inactive();
    msf_ = head.compare(order + 11, 3, "MSF") == 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(head.data());
    const uint64_t k = decode(bytes + k_at + 3, release_ >= 119 ? 4 : 2, msf_);
    uint64_t map[14];
    for (size_t i = 0; i < 14; ++i) map[i] = decode(bytes + map_at + 5 + 8 * i, 8, msf_);
    if (map[11] > size_)
        return read_failure(Error::kBadInput, path, "the file is cut short or damaged (its map points past its end)");
    auto damaged = [&](uint64_t at) {
        return read_failure(Error::kBadInput, path, FilePosition::offset(static_cast<int64_t>(at)),
                            "the long strings of the file are damaged");
    };
    if (map[10] > map[11]) return damaged(map_at + 5 + 8 * 10);

    // The variable types give each cell's place in a record.
    static const char kTypes[] = "<variable_types>";
    const uint64_t types_at = map[2] + sizeof kTypes - 1;
    if (map[2] > size_ || k > (size_ - types_at) / 2) return inactive();
    std::vector<unsigned char> types(2 * k);
    if (k > 0 && ::pread(fd_, types.data(), types.size(), static_cast<off_t>(types_at)) != static_cast<ssize_t>(types.size()))
        return inactive();
    cell_offset_.assign(k, 0);
    type_codes_.assign(k, 0);
    record_length_ = 0;
    strl_columns_.clear();
    for (uint64_t i = 0; i < k; ++i) {
        const uint64_t code = decode(types.data() + 2 * i, 2, msf_);
        const uint64_t width = cell_bytes(code);
        if (width == 0) return inactive();
        if (code == 32768) strl_columns_.push_back(static_cast<size_t>(i));
        cell_offset_[i] = record_length_;
        type_codes_[i] = static_cast<uint16_t>(code);
        record_length_ += width;
    }
    data_at_ = map[9] + 6;  // after "<data>"
    strls_at_ = map[10];
    strls_end_ = map[11];
    char tag[7];
    if (!read_at(strl_window_, strls_at_, tag, 7) || std::memcmp(tag, "<strls>", 7) != 0) return damaged(strls_at_);
    Status walked = walk(false);
    if (walked && !sorted_) walked = walk(true);
    have_last_ = false;
    return walked;
}

std::vector<rstat::Patch> StrlReader::hidden_section() const {
    if (!active()) return {};
    rstat::Patch p;
    p.offset = static_cast<int64_t>(strls_at_ + 7);
    p.length = 8;
    std::memcpy(p.bytes, "</strls>", 8);
    return {p};
}

bool StrlReader::find(const Key &key, Block &b) {
    if (have_last_ && last_.key == key) {
        b = last_;
        return true;
    }
    // Where to start: the block after the last one found, when the key lies ahead in a sorted
    // section (records are read in order, so this is the common case); else the index.
    uint64_t at = 0;
    if (sorted_ && have_last_ && last_.key < key) {
        at = last_.next;
    } else {
        auto it = std::upper_bound(index_.begin(), index_.end(), key,
                                   [](const Key &k, const Entry &e) { return k < e.key; });
        if (it == index_.begin()) return false;
        --it;
        if (!sorted_ && !(it->key == key)) return false;  // every block is in the index
        at = it->at;
    }
    for (;;) {
        if (!block_at(at, b)) return false;  // the end of the section, or a damaged block
        if (b.key == key) {
            last_ = b;
            have_last_ = true;
            return true;
        }
        if (key < b.key) return false;
        at = b.next;
    }
}

bool StrlReader::text(size_t column, int64_t row, std::string &out, std::string &error) {
    out.clear();
    if (!active() || column >= cell_offset_.size() || row < 0) return true;
    unsigned char cell[8];
    const uint64_t at = data_at_ + static_cast<uint64_t>(row) * record_length_ + cell_offset_[column];
    if (!read_at(data_window_, at, cell, 8)) {
        error = file_failure(FileAccess::kRead, path_, FilePosition::offset(static_cast<int64_t>(at)),
                             "the file is cut short");
        return false;
    }
    // The variable and observation numbers: 4 and 4 bytes (117), 2 and 6 (118), 3 and 5 (119).
    const size_t v_len = release_ == 117 ? 4 : release_ == 118 ? 2 : 3;
    Key key;
    key.v = decode(cell, v_len, msf_);
    key.o = decode(cell + v_len, 8 - v_len, msf_);
    if (key.v == 0 && key.o == 0) return true;  // no text
    Block b;
    if (!find(key, b)) {
        error = file_failure(FileAccess::kRead, path_, FilePosition::record(row + 1),
                             "the long strings of the file are damaged (the record points to no long string)");
        return false;
    }
    out.resize(b.length);
    if (b.length > 0 && !read_at(strl_window_, b.text_at, out.data(), b.length)) {
        error = file_failure(FileAccess::kRead, path_, FilePosition::offset(static_cast<int64_t>(b.text_at)),
                             "the long strings of the file are damaged");
        return false;
    }
    // Text (type 130) ends in a NUL; binary data (129) is taken as it is.
    if (b.type == 130) out.resize(strnlen(out.data(), out.size()));
    return true;
}

}  // namespace qxe::stata
