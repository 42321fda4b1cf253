// The member scan of a SAS transport library (the rules are in xport_library.h), and the
// conventions of a transport file's text, version and member name.
#include "engine/formats/sas/xport_library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/transcoder.h"
#include "engine/formats/sas/sas_formats.h"

namespace qxe::xport {
namespace {

constexpr char kHeaderStart[] = "HEADER RECORD*******";
constexpr char kHeaderMiddle[] = "HEADER RECORD!!!!!!!";
constexpr size_t kHeaderStartLength = sizeof(kHeaderStart) - 1;  // 20
constexpr size_t kHeaderNameLength = 8;
constexpr size_t kHeaderPrefixLength = kHeaderStartLength + kHeaderNameLength + sizeof(kHeaderMiddle) - 1;  // 48
constexpr int64_t kChunk = kRecordLength * 16384;  // bytes read at a time while looking for the next member

// The file, read at given offsets.
class File {
public:
    explicit File(const std::string &path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st;
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0) size_ = st.st_size;
    }
    ~File() {
        if (fd_ >= 0) ::close(fd_);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool is_open() const { return fd_ >= 0; }
    int64_t size() const { return size_; }
    // Reads exactly n bytes at offset; false at the end of the file or on an error.
    bool read_at(int64_t offset, void *buf, size_t n) const {
        auto *out = static_cast<char *>(buf);
        while (n > 0) {
            const ssize_t got = ::pread(fd_, out, n, offset);
            if (got <= 0) return false;
            out += got;
            offset += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }

private:
    int fd_ = -1;
    int64_t size_ = 0;
};

// The name field of a header record when `rec` is one ("" otherwise), blanks removed.
std::string header_name(const char *rec) {
    if (std::memcmp(rec, kHeaderStart, kHeaderStartLength) != 0 ||
        std::memcmp(rec + kHeaderStartLength + kHeaderNameLength, kHeaderMiddle, sizeof(kHeaderMiddle) - 1) != 0)
        return {};
    std::string name(rec + kHeaderStartLength, kHeaderNameLength);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

bool is_header(const char *rec, const char *name) { return header_name(rec) == name; }

// A number field of a header record read as the format's readers read it: leading blanks,
// then up to `width` digits; -1 when there are none.
int header_number(const char *rec, size_t at, size_t width) {
    size_t i = at;
    const size_t end = at + width;
    while (i < end && rec[i] == ' ') ++i;
    int value = -1;
    for (; i < end && rec[i] >= '0' && rec[i] <= '9'; ++i) value = (value < 0 ? 0 : value * 10) + (rec[i] - '0');
    return value;
}

unsigned be16(const unsigned char *p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }

int64_t align(int64_t offset) { return (offset + kRecordLength - 1) / kRecordLength * kRecordLength; }

// Padding after the last record: blanks, as the format asks; before a member header NULs are
// taken too, but a record of NULs at the end of a member is data (numbers that are all zero).
bool is_padding(const char *p, size_t n, bool nul_too) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != ' ' && !(nul_too && p[i] == '\0')) return false;
    return true;
}

// True for a timestamp as the format writes it: ddMMMyy:hh:mm:ss in printable ASCII (a blank
// may stand for the first digit of the day). readstat reads text it never set when one is not.
bool is_timestamp(const char *p) {
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    auto letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
    if (!(digit(p[0]) || p[0] == ' ') || !digit(p[1])) return false;
    if (!letter(p[2]) || !letter(p[3]) || !letter(p[4]) || !digit(p[5]) || !digit(p[6])) return false;
    for (int at : {7, 10, 13})
        if (p[at] != ':' || !digit(p[at + 1]) || !digit(p[at + 2])) return false;
    return true;
}

// Checks the created and modified timestamps that follow a header: the last 16 bytes of the
// record at `created` and the first 16 of the next one.
bool timestamps_ok(const File &file, int64_t created) {
    char rec[2 * kRecordLength];
    return file.read_at(created, rec, sizeof rec) && is_timestamp(rec + kRecordLength - 16) &&
           is_timestamp(rec + kRecordLength);
}

// Reads the descriptor of the member whose header record is at `offset`, up to its OBS header.
// Fills everything but the record count; false with a reason when it does not read in full.
bool read_descriptor(const File &file, int version, int64_t offset, XportMember &m, std::string &why) {
    const bool v8 = version == 8;
    char rec[kRecordLength];
    auto record = [&](int64_t at, const char *what) {
        if (file.read_at(at, rec, sizeof rec)) return true;
        why = std::string("the file ends inside its ") + what;
        return false;
    };
    if (!record(offset, "member header")) return false;
    if (!is_header(rec, v8 ? "MEMBV8" : "MEMBER")) {
        why = "no member header where one should begin";
        return false;
    }
    // The size of a variable's record, as the last four digits of the member header.
    const int namestr_length = header_number(rec, 74, 4);
    if (namestr_length != kNamestrLength) {
        why = "variable records of " + std::to_string(namestr_length) + " bytes are not supported";
        return false;
    }
    if (!record(offset + kRecordLength, "descriptor header")) return false;
    if (!is_header(rec, v8 ? "DSCPTV8" : "DSCRPTR")) {
        why = "the member header is not followed by a descriptor header";
        return false;
    }
    if (!record(offset + 2 * kRecordLength, "descriptor")) return false;
    if (std::memcmp(rec, "SAS     ", 8) != 0) {
        why = "the descriptor record does not begin with SAS";
        return false;
    }
    m.name.assign(rec + 8, v8 ? 32 : 8);
    while (!m.name.empty() && (m.name.back() == ' ' || m.name.back() == '\0')) m.name.pop_back();
    if (!record(offset + 4 * kRecordLength, "variable header")) return false;
    if (!is_header(rec, v8 ? "NAMSTV8" : "NAMESTR")) {
        why = "no variable header after the descriptor";
        return false;
    }
    const int count = header_number(rec, 53, 5);
    if (count < 0) {
        why = "the variable header gives no number of variables";
        return false;
    }

    // The variable records: their types and widths give the length of a data record.
    m.offset = offset;
    m.columns.clear();
    m.row_length = 0;
    const int64_t first = offset + 5 * kRecordLength;
    std::vector<unsigned char> block;
    constexpr int kPerRead = 512;
    for (int i = 0; i < count; i += kPerRead) {
        const int n = std::min(kPerRead, count - i);
        block.resize(static_cast<size_t>(n) * kNamestrLength);
        if (!file.read_at(first + static_cast<int64_t>(i) * kNamestrLength, block.data(), block.size())) {
            why = "the file ends inside its variable records";
            return false;
        }
        for (int k = 0; k < n; ++k) {
            const unsigned char *ns = block.data() + static_cast<size_t>(k) * kNamestrLength;
            const unsigned type = be16(ns), width = be16(ns + 4);
            const bool numeric = type == 1;
            if ((type != 1 && type != 2) || width == 0 || (numeric && width > 8)) {
                why = "variable " + std::to_string(i + k + 1) + " has type " + std::to_string(type) + " and width " +
                      std::to_string(width);
                return false;
            }
            m.columns.push_back(XportColumn{numeric, static_cast<int>(width)});
            m.row_length += width;
        }
    }

    // Version 8 may have a section of long labels (and long format names) before the OBS header.
    int64_t at = align(first + static_cast<int64_t>(count) * kNamestrLength);
    if (!record(at, "OBS header")) return false;
    if (v8 && (is_header(rec, "LABELV8") || is_header(rec, "LABELV9"))) {
        const bool v9 = is_header(rec, "LABELV9");
        const int labels = header_number(rec, kHeaderPrefixLength, 5);
        at += kRecordLength;
        for (int i = 0; i < labels; ++i) {
            unsigned char def[10];
            const size_t def_length = v9 ? 10 : 6;
            if (!file.read_at(at, def, def_length)) {
                why = "the file ends inside its label records";
                return false;
            }
            if (be16(def) >= static_cast<unsigned>(count)) {
                why = "a label record names variable " + std::to_string(be16(def) + 1);
                return false;
            }
            at += static_cast<int64_t>(def_length);
            for (size_t f = 2; f < def_length; f += 2) at += be16(def + f);
        }
        at = align(at);
        if (!record(at, "OBS header")) return false;
    }
    if (!is_header(rec, v8 ? "OBSV8" : "OBS")) {
        why = "no OBS header after the variable records";
        return false;
    }
    m.data_offset = at + kRecordLength;
    return true;
}

// The number of data records in [m.data_offset, end): whole records, less those that begin in
// the last 80 bytes and hold only blanks.
bool count_rows(const File &file, XportMember &m, int64_t end) {
    const int64_t bytes = end - m.data_offset;
    if (m.row_length == 0 || bytes <= 0) {
        m.rows = 0;
        return true;
    }
    int64_t rows = bytes / m.row_length;
    const int64_t tail_start = std::max<int64_t>(0, bytes - kRecordLength);
    char tail[kRecordLength];
    const size_t tail_length = static_cast<size_t>(bytes - tail_start);
    if (!file.read_at(m.data_offset + tail_start, tail, tail_length)) return false;
    while (rows > 0) {
        const int64_t begin = (rows - 1) * m.row_length;
        if (begin < tail_start) break;
        if (!is_padding(tail + (begin - tail_start), static_cast<size_t>(m.row_length), false)) break;
        --rows;
    }
    m.rows = rows;
    return true;
}

// True when a member header at `at` may follow the data of m: whole records, then padding.
bool may_end_at(const File &file, const XportMember &m, int64_t at) {
    const int64_t bytes = at - m.data_offset;
    if (m.row_length == 0) return bytes == 0;
    const int64_t pad = bytes % m.row_length;
    if (pad >= kRecordLength) return false;
    char buf[kRecordLength];
    return pad == 0 || (file.read_at(at - pad, buf, static_cast<size_t>(pad)) && is_padding(buf, static_cast<size_t>(pad), true));
}

}  // namespace

bool looks_like_xport(const unsigned char *head, size_t n) {
    if (n < kHeaderPrefixLength) return false;
    const std::string name = header_name(reinterpret_cast<const char *>(head));
    return name == "LIBRARY" || name == "LIBV8";
}

double ibm_to_double(const unsigned char *bytes, int width) {
    unsigned char b[8] = {};
    std::memcpy(b, bytes, static_cast<size_t>(std::clamp(width, 0, 8)));
    uint64_t fraction = 0;
    for (int i = 1; i < 8; ++i) fraction = fraction << 8 | b[i];
    if (fraction == 0) return 0.0;
    const int exponent = (b[0] & 0x7F) - 64;
    const double v = std::ldexp(static_cast<double>(fraction), 4 * exponent - 56);
    return (b[0] & 0x80) != 0 ? -v : v;
}

Status scan_xport_library(const std::string &path, XportLibrary &library) {
    library = XportLibrary{};
    File file(path);
    if (!file.is_open()) return read_failure(Error::kNoAccess, path);
    auto bad = [&](const std::string &what, FilePosition at = {}) { return read_failure(Error::kBadInput, path, at, what); };
    char rec[kRecordLength];
    if (!file.read_at(0, rec, sizeof rec) || !looks_like_xport(reinterpret_cast<unsigned char *>(rec), sizeof rec))
        return bad("not a SAS transport (XPORT) file");
    library.version = header_name(rec) == "LIBV8" ? 8 : 5;
    if (file.size() < kLibraryHeaderLength) return bad("the file ends inside its library header");
    if (file.size() < kLibraryHeaderLength + kRecordLength) return bad("the library holds no members");
    if (!timestamps_ok(file, kRecordLength))
        return bad("the library header's timestamps are not of the form ddMMMyy:hh:mm:ss");
    // The member's: in its first two descriptor records.
    auto member_stamps = [&](const XportMember &m) {
        return timestamps_ok(file, m.offset + 2 * kRecordLength)
                   ? Status::ok()
                   : bad("the header of member " + m.name + " has timestamps not of the form ddMMMyy:hh:mm:ss",
                         FilePosition::offset(m.offset + 2 * kRecordLength));
    };

    XportMember member;
    std::string why;
    if (!read_descriptor(file, library.version, kLibraryHeaderLength, member, why))
        return bad("the first member is damaged: " + why, FilePosition::offset(kLibraryHeaderLength));
    if (Status st = member_stamps(member); !st) return st;

    // Look for the next member header at every 80-byte boundary after the data begin.
    const char *member_name = library.version == 8 ? "MEMBV8" : "MEMBER";
    std::vector<char> chunk;
    int64_t at = member.data_offset;
    for (;;) {
        int64_t next = -1;
        while (next < 0 && at + kRecordLength <= file.size()) {
            const int64_t n = std::min<int64_t>(kChunk, (file.size() - at) / kRecordLength * kRecordLength);
            chunk.resize(static_cast<size_t>(n));
            if (!file.read_at(at, chunk.data(), chunk.size()))
                return read_failure(Error::kRead, path, FilePosition::offset(at), {});
            for (int64_t off = 0; off < n; off += kRecordLength) {
                const char *r = chunk.data() + off;
                if (r[0] != 'H' || !is_header(r, member_name)) continue;
                XportMember candidate;
                if (may_end_at(file, member, at + off) &&
                    read_descriptor(file, library.version, at + off, candidate, why)) {
                    next = at + off;
                    if (Status st = member_stamps(candidate); !st) return st;
                    if (!count_rows(file, member, next)) return read_failure(Error::kRead, path);
                    library.members.push_back(std::move(member));
                    member = std::move(candidate);
                    at = member.data_offset;
                    break;
                }
            }
            if (next < 0) at += n;
        }
        if (next < 0) break;
    }
    // A library is whole 80-byte records and its last member ends as the others do (whole records
    // and padding): anything else was cut short, and its last record would be lost unsaid.
    if (file.size() % kRecordLength != 0 || !may_end_at(file, member, file.size()))
        return bad("the file does not end with whole records (" + std::to_string(file.size()) + " bytes, member " +
                   member.name + "): it was cut short or damaged");
    if (!count_rows(file, member, file.size())) return read_failure(Error::kRead, path);
    library.members.push_back(std::move(member));
    return Status::ok();
}

std::string xport_charset(const std::string &side_charset) {
    std::string name;
    for (char ch : side_charset)
        if (ch != ' ') name += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    if (name.empty() || name == "system") return "WINDOWS-1252";
    return Transcoder::canonical_name(side_charset);
}

int xport_version(const std::string &version_text) {
    std::string t;
    for (char ch : version_text)
        if (ch != ' ') t += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    if (t.empty() || t == "5" || t == "6" || t == "y" || t == "yes") return 5;
    if (t == "8" || t == "9" || t == "n" || t == "no") return 8;
    return 0;
}

std::string xport_member_name(const std::string &name, int version) {
    std::string out = sas::sas_name(name, version == 8 ? 32 : 8);
    for (char &ch : out)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

std::string xport_dataset_name(const std::string &path, int version) {
    return xport_member_name(std::filesystem::path(path).stem().string(), version);
}

}  // namespace qxe::xport
