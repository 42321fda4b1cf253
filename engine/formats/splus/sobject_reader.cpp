// S-PLUS binary object reader: a data frame (a structure whose ".Data" is the list of columns) or
// a plain list of columns of one length. Logical, integer, single, double and text columns are
// read; a column that is a structure is read as its ".Data", and as a factor when it has a
// ".Label": strings or numbers with value labels by record 59 (code 91 in its place). Columns of
// other modes (complex numbers, lists) are left out with a warning. NA is system missing; the
// byte order is told by the object's mode code.
//
// The columns lie one after another in the file; each is read from its own place through a
// buffer of its own, so memory holds a batch of records and those buffers.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/transcoder.h"
#include "engine/formats/splus/splus_internal.h"
#include "engine/options/option_ids.h"
#include "engine/qxoptions.h"
#include "engine/qxcodes.h"
#include "engine/formats/shared/input_file.h"
#include "engine/formats/shared/input_text.h"

namespace qxe::splus {
namespace {

// Finds where each column's values lie in a binary object and then reads them row by row, moving
// all columns forward together. The opening function hands text dumps to the other reader;
// otherwise open() walks the part tables and notes a byte range for each column. read_dictionary
// must follow, as it fixes as_text, measures texts and ends in rewind, which read needs for its
// buffers. Every read of the object goes through fetch, which seeks first because the columns
// share one stream.
struct FileCloser {
    void operator()(std::FILE *f) const {
        if (f != nullptr) std::fclose(f);
    }
};

constexpr size_t kBufferBudget = size_t{16} << 20;

// One entry of a list's table. `at` is an offset from the start of the file; `length` counts
// values, or parts when the entry is itself a list or structure.
struct Part {
    std::string name;
    int32_t mode = 0, length = 0, at = 0;
};

struct Column {
    std::string name;
    int32_t mode = 0;            // of the values: logical, integer, single, double or character
    int64_t at = 0, end = 0;     // the values' bytes
    std::vector<std::string> levels;  // of a factor
    bool as_text = false;        // a factor read as its levels
    size_t longest = 0;
    // The read position and the buffer over the file from there.
    int64_t next = 0;
    // Holds the file's bytes up to `next`; those before `pos` are used up. The next byte to hand
    // out thus lies at next - (buffer.size() - pos) in the file.
    std::string buffer;
    size_t pos = 0;
};

class SObjectReader : public Reader {
public:
    // Takes over `f`, which is closed with the reader, also when open() fails.
    SObjectReader(std::string path, std::FILE *f, int64_t size) : path_(std::move(path)), file_(f), size_(size) {}

    Status open(DriverContext &ctx) {
        std::string error;
        if (!text_.open(s_charset(ctx.input_charset), "", error)) return Status::error(Error::kBadSetting, error);
        char head[16];
        if (!fetch(0, head, sizeof head) || std::memcmp(head, kMagic, sizeof kMagic) != 0)
            return read_failure(Error::kBadInput, path_, "not an S-PLUS binary object (its first bytes are not \"S data\")");
        // The mode is tried as little-endian first. A big-endian 5 would read as 5 << 24 =
        // 83886080, beyond 65535, so such a value sets the other order. This must come before any
        // other number is decoded, since int_at and double_at go by big_endian_.
        int32_t mode = le32(head + 8);
        if (mode < 0 || mode > 65535) {
            big_endian_ = true;
            mode = int_at(head + 8);
        }
        const int32_t length = int_at(head + 12);
        std::vector<Part> parts;
        Status st;
        if (mode == kStructure) {
            if (!(st = list_at(16, length, parts))) return st;
            const Part *data = find(parts, ".Data");
            if (data == nullptr || data->mode != kList)
                return read_failure(Error::kBadInput, path_, "the object is no data frame (it holds no list of columns)");
            // The class, which lies last: a file cut short loses it first.
            std::vector<std::string> classes;
            // The class texts are read only to see that they are there; what they say is not used,
            // and an object without a class is accepted.
            if (const Part *c = find(parts, "class"); c != nullptr && c->mode == kCharacter &&
                                                      !(st = texts_at(c->at, c->length, classes)))
                return st;
            // A copy, because `data` points into `parts`, which the next list_at call clears and
            // fills with the columns.
            const Part columns = *data;
            if (!(st = list_at(columns.at, columns.length, parts))) return st;
        } else if (mode == kList) {
            if (!(st = list_at(16, length, parts))) return st;
        } else {
            return read_failure(Error::kBadInput, path_,
                                "the object is no data frame (it is of mode " + std::to_string(mode) + ")");
        }
        // -1 until the first column that is kept sets the number of rows. Columns left out skip
        // the comparison below, so their length does not matter.
        int64_t rows = -1;
        for (const Part &p : parts) {
            Column c;
            c.name = p.name;
            Part values = p;
            if (p.mode == kStructure) {
                std::vector<Part> inner;
                if (!(st = list_at(p.at, p.length, inner))) return st;
                const Part *data = find(inner, ".Data");
                if (data == nullptr) {
                    ++left_out_;
                    continue;
                }
                values = *data;
                values.name = p.name;
                // Levels count only over integer or double codes; other values are read as they
                // are. A factor with no levels at all leaves c.levels empty and is then treated as
                // a plain number column.
                if (const Part *labels = find(inner, ".Label"); labels != nullptr && labels->mode == kCharacter &&
                                                               (data->mode == kInteger || data->mode == kDouble)) {
                    if (!(st = texts_at(labels->at, labels->length, c.levels))) return st;
                }
            }
            if (values.mode < kLogical || values.mode > kCharacter) {
                ++left_out_;
                continue;
            }
            if (values.length < 0) return damaged("a column's length is negative");
            c.mode = values.mode;
            c.at = values.at;
            if (c.mode == kCharacter) {
                char count[4];
                if (!fetch(c.at, count, 4)) return damaged("the texts of column " + c.name + " lie outside the file");
                const int32_t bytes = int_at(count);
                // The texts follow their 4-byte count: a count of 12 at offset 100 gives the range
                // 104 to 116. Each text takes at least its closing zero byte, so fewer bytes than
                // texts means damage; a negative count fails the same test.
                c.at += 4;
                c.end = c.at + bytes;
                if (bytes < values.length || c.end > size_) return damaged("the texts of column " + c.name + " lie outside the file");
            } else {
                const int64_t each = c.mode == kDouble ? 8 : 4;
                // `each` is 64 bits wide, so the product cannot overflow: ten doubles at 200 end
                // at 280.
                c.end = c.at + each * values.length;
                if (c.at < 0 || c.end > size_) return damaged("the values of column " + c.name + " lie outside the file");
            }
            if (rows >= 0 && rows != values.length)
                return read_failure(Error::kBadInput, path_, "the object is no data frame (its columns differ in length)");
            rows = values.length;
            columns_.push_back(std::move(c));
        }
        // Also keeps rewind from dividing by zero columns.
        if (columns_.empty()) return read_failure(Error::kBadInput, path_, "the object holds no column that can be read");
        rows_ = rows;
        return Status::ok();
    }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        const bool levels_as_text = factors_as_text(ctx);
        dict.name = std::filesystem::path(path_).filename().string();
        dict.case_count = rows_;
        for (Column &c : columns_) {
            Variable v;
            v.input_name = v.name = decode(c.name, ctx, &EncodingCounters::input_names);
            // The width of a factor read as text comes from its levels, so its values need no pass
            // of their own. For labelled numbers describe_factor returns 0 and c.longest stays as
            // it was.
            if (!c.levels.empty()) {
                c.as_text = levels_as_text;
                c.longest = std::max(c.longest, describe_factor(v, c.levels, c.as_text, dict, [&](std::string_view l) {
                                         return decode(l, ctx, &EncodingCounters::input_value_labels);
                                     }));
                if (c.as_text) v.width = static_cast<int>(std::clamp<size_t>(c.longest, 1, INT_MAX));
            } else {
                switch (c.mode) {
                    case kCharacter: {
                        // A text column is read through once here, because its width must be known
                        // before the first record.
                        Status st = measure(c);
                        if (!st) return st;
                        v.source_type = kVString;
                        v.target_type = kTString;
                        v.width = static_cast<int>(std::clamp<size_t>(c.longest, 1, INT_MAX));
                        break;
                    }
                    case kLogical: v.target_type = kTByte; v.width = 1; break;
                    case kInteger: v.target_type = kTLong; break;
                    case kSingle: v.target_type = kTFloat; break;
                    default: v.target_type = kTDouble; break;
                }
            }
            dict.vars.push_back(std::move(v));
        }
        if (left_out_ > 0 && ctx.warn)
            ctx.warn(std::to_string(left_out_) + " column(s) of kinds a data set cannot hold (complex numbers, lists) left out");
        // Measuring has moved the text columns to their ends, so every column is set back to its
        // first value.
        return rewind(ctx);
    }

    Status rewind(DriverContext &ctx) override {
        (void)ctx;
        row_ = 0;
        // 100 columns get 167772 bytes each; 10 columns are held to the upper limit of 1 MiB, and
        // 20000 columns get the lower limit of 1024, which then exceeds the budget in total.
        const size_t room = std::clamp<size_t>(kBufferBudget / columns_.size(), 1024, size_t{1} << 20);
        for (Column &c : columns_) {
            c.next = c.at;
            c.buffer.clear();
            c.buffer.reserve(room);
            c.pos = 0;
        }
        room_ = room;
        return Status::ok();
    }

    // Adds rows until the batch is full or the data ends and returns how many, so 0 means the end.
    // After a failure the batch may hold a row filled only in part, and row_ does not count it.
    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override {
        if (batch.width() < columns_.size()) {
            error = Status::error(Error::kInternal, "The batch is narrower than the dictionary");
            return kReadFailed;
        }
        int64_t added = 0;
        std::string text;
        while (batch.rows() < batch.capacity() && row_ < rows_) {
            const size_t r = batch.add_row();
            for (size_t i = 0; i < columns_.size(); ++i) {
                Column &c = columns_[i];
                if (c.mode == kCharacter) {
                    if (!next_text(c, text)) {
                        error = damaged("the texts of column " + c.name + " end early");
                        return kReadFailed;
                    }
                    batch.set_string(r, i, decode(text, ctx, &EncodingCounters::input_data));
                    continue;
                }
                char raw[8];
                const size_t each = c.mode == kDouble ? 8 : 4;
                if (!take(c, raw, each)) {
                    // A read that merely comes up short need not set errno, so EIO stands in for
                    // it.
                    error = read_failure(Error::kRead, path_, std::strerror(errno != 0 ? errno : EIO));
                    return kReadFailed;
                }
                double v = 0;
                bool present = true;
                if (c.mode == kDouble) {
                    v = double_at(raw);
                    // Only a NaN differs from itself, so every NaN is taken as missing.
                    present = v == v;
                } else if (c.mode == kSingle) {
                    // The bits go through an integer so that int_at settles the byte order before
                    // they are taken as a float.
                    const int32_t bits = int_at(raw);
                    float f;
                    std::memcpy(&f, &bits, sizeof f);
                    v = f;
                    present = f == f;
                } else {
                    // Logical and integer columns share this path and the same NA code.
                    const int32_t k = int_at(raw);
                    present = k != kIntegerNa;
                    v = k;
                }
                if (!present) continue;  // the row starts missing
                if (c.as_text) {
                    // Codes count from 1: with three levels, code 3 is levels[2], while 0 or 4
                    // leaves the value missing.
                    if (v >= 1 && v <= static_cast<double>(c.levels.size()))
                        batch.set_string(r, i, decode(c.levels[static_cast<size_t>(v) - 1], ctx, &EncodingCounters::input_data));
                    continue;
                }
                batch.set_number(r, i, v);
            }
            ++row_;
            ++added;
        }
        return added;
    }

    double progress() const override { return rows_ > 0 ? static_cast<double>(row_) / static_cast<double>(rows_) : 1.0; }
    int64_t case_count() const override { return rows_; }

private:
    Status damaged(const std::string &what) const {
        return read_failure(Error::kBadInput, path_, "a damaged S-PLUS object: " + what);
    }

    // The first part of that name wins. The pointer holds only as long as the vector is not
    // changed.
    static const Part *find(const std::vector<Part> &parts, const char *name) {
        for (const Part &p : parts)
            if (p.name == name) return &p;
        return nullptr;
    }

    static int32_t le32(const char *p) {
        const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
        // The top byte is widened to unsigned first, as 128 or more shifted by 24 would not fit an
        // int.
        return static_cast<int32_t>(u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24));
    }
    int32_t int_at(const char *p) const {
        const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
        if (!big_endian_) return le32(p);
        return static_cast<int32_t>((static_cast<uint32_t>(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3]);
    }
    double double_at(const char *p) const {
        uint64_t bits = 0;
        const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
        // Bytes are taken from the most significant down, at b or at 7 - b, so the result does not
        // depend on the byte order of the machine.
        for (int b = 0; b < 8; ++b) bits = (bits << 8) | u[big_endian_ ? b : 7 - b];
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    bool fetch(int64_t at, char *out, size_t n) {
        // The bounds use the size found when the file was opened. A short read also gives false,
        // and `out` may then be filled in part.
        if (at < 0 || at + static_cast<int64_t>(n) > size_) return false;
        return std::fseek(file_.get(), static_cast<long>(at), SEEK_SET) == 0 && std::fread(out, 1, n, file_.get()) == n;
    }

    // `count` texts at `at`: their byte count, then each ended by a zero byte.
    Status texts_at(int64_t at, int32_t count, std::vector<std::string> &out) {
        char head[4];
        if (count < 0 || !fetch(at, head, 4)) return damaged("texts lie outside the file");
        const int32_t bytes = int_at(head);
        // Checked before the string is made, so a damaged count cannot ask for more memory than
        // the file has bytes.
        if (bytes < count || at + 4 + bytes > size_) return damaged("texts lie outside the file");
        std::string all(static_cast<size_t>(bytes), '\0');
        if (!fetch(at + 4, all.data(), all.size())) return damaged("texts lie outside the file");
        out.clear();
        size_t from = 0;
        for (int32_t k = 0; k < count; ++k) {
            // An empty text is a lone zero byte. Bytes left after the last of the `count` texts
            // are ignored.
            const size_t end = all.find('\0', from);
            if (end == std::string::npos) return damaged("a text has no end");
            out.push_back(all.substr(from, end - from));
            from = end + 1;
        }
        return Status::ok();
    }

    // A list's parts at `at`: names, modes, lengths and places.
    Status list_at(int64_t at, int32_t count, std::vector<Part> &parts) {
        // Each part needs three 4-byte numbers in the table, so more than size_ / 12 parts cannot
        // fit.
        if (count < 0 || count > size_ / 12) return damaged("a list has " + std::to_string(count) + " parts");
        std::vector<std::string> names;
        Status st = texts_at(at, count, names);
        if (!st) return st;
        char head[4];
        fetch(at, head, 4);
        // The table starts right behind the names: with the list at 16 and 20 bytes of names, at
        // 16 + 4 + 20 = 40.
        const int64_t numbers_at = at + 4 + int_at(head);
        std::string numbers(static_cast<size_t>(count) * 12, '\0');
        if (!fetch(numbers_at, numbers.data(), numbers.size())) return damaged("a list's table lies outside the file");
        parts.clear();
        for (int32_t k = 0; k < count; ++k) {
            Part p;
            p.name = names[static_cast<size_t>(k)];
            // The table holds all modes, then all lengths, then all places. For part 1 of 3 they
            // are at bytes 4, 16 and 28.
            p.mode = int_at(numbers.data() + 4 * k);
            p.length = int_at(numbers.data() + 4 * (count + k));
            p.at = int_at(numbers.data() + 4 * (2 * count + k));
            if (p.at < 0 || p.at >= size_) {
                // A place outside the file is an error only for a mode above 0; other parts pass
                // with their place unchecked.
                if (p.mode > 0) return damaged("part " + p.name + " lies outside the file");
            }
            parts.push_back(p);
        }
        return Status::ok();
    }

    // Fills a column's buffer from its next byte, keeping what is left of it.
    bool refill(Column &c) {
        // Moves the unused bytes to the front, so positions found in the buffer earlier no longer
        // hold.
        c.buffer.erase(0, c.pos);
        c.pos = 0;
        // Tops the buffer up to room_, or doubles what is left when that is more than half of
        // room_, so a text longer than the buffer still fits in the end. With room 1024, 100 bytes
        // left ask for 924 more and 800 left ask for 800. c.end keeps it out of the next column.
        const int64_t want = std::min<int64_t>(static_cast<int64_t>(std::max(room_, c.buffer.size() * 2)) -
                                                   static_cast<int64_t>(c.buffer.size()),
                                               c.end - c.next);
        if (want <= 0) return false;
        const size_t had = c.buffer.size();
        c.buffer.resize(had + static_cast<size_t>(want));
        // On failure the buffer gets its old size back and c.next stays, so no unread bytes count
        // as data.
        if (!fetch(c.next, c.buffer.data() + had, static_cast<size_t>(want))) {
            c.buffer.resize(had);
            return false;
        }
        c.next += want;
        return true;
    }

    bool take(Column &c, char *out, size_t n) {
        while (c.buffer.size() - c.pos < n)
            if (!refill(c)) return false;
        std::memcpy(out, c.buffer.data() + c.pos, n);
        c.pos += n;
        return true;
    }

    bool next_text(Column &c, std::string &text) {
        size_t end;
        // The search starts again at c.pos after each refill, as the bytes have moved. A last text
        // without its zero byte fails once c.end is reached.
        while ((end = c.buffer.find('\0', c.pos)) == std::string::npos)
            if (!refill(c)) return false;
        text.assign(c.buffer, c.pos, end - c.pos);
        c.pos = end + 1;
        return true;
    }

    // The longest text of a text column, for its width.
    Status measure(Column &c) {
        // rewind has not shared out the buffers yet when this runs, so a fixed 64 KiB is used;
        // rewind sets room_ anew.
        room_ = 1 << 16;
        c.next = c.at;
        c.buffer.clear();
        c.pos = 0;
        std::string text;
        for (int64_t r = 0; r < rows_; ++r) {
            if (!next_text(c, text)) return damaged("the texts of column " + c.name + " end early");
            // Counted in bytes as they lie in the file, before decoding.
            c.longest = std::max(c.longest, text.size());
        }
        return Status::ok();
    }

    std::string decode(std::string_view bytes, DriverContext &ctx, int EncodingCounters::*field) {
        return decode_input_text(text_, bytes, ctx, field);
    }

    std::string path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    int64_t size_ = 0;
    Transcoder text_;
    bool big_endian_ = false;
    std::vector<Column> columns_;
    int64_t rows_ = 0, row_ = 0;
    int left_out_ = 0;
    size_t room_ = 1 << 16;
};

}  // namespace

std::unique_ptr<Reader> open_sobject_reader(const std::string &path, DriverContext &ctx, Status &st) {
    std::FILE *f = open_input_file(path, st);
    if (f == nullptr) return nullptr;
    unsigned char head[512];
    const size_t got = std::fread(head, 1, sizeof head, f);
    // The binary mark is tested first, so only a file without it can be taken for a dump. One that
    // is neither goes on to open(), which reports the error.
    if (!(got >= sizeof kMagic && std::memcmp(head, kMagic, sizeof kMagic) == 0) && looks_like_sdump(head, got)) {
        // The dump reader opens the file anew by its path, so this stream is closed here.
        std::fclose(f);
        return open_sdump_reader(path, ctx, st);
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        std::fclose(f);
        st = read_failure(Error::kNoAccess, path, ec.message());
        return nullptr;
    }
    // From here the reader owns `f`; the paths above must close it themselves.
    auto reader = std::make_unique<SObjectReader>(path, f, static_cast<int64_t>(size));
    st = reader->open(ctx);
    if (!st) return nullptr;
    return reader;
}

}  // namespace qxe::splus
