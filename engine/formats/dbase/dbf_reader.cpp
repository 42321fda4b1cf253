// .dbf reader: dBASE III, IV and later, FoxPro and Visual FoxPro tables, with the memo file
// (.dbt or .fpt) beside them. Records are read one after another from the table; a memo is read
// from its file when its record is. Character fields lose the blanks that pad them; numeric
// fields are numbers (blank ones missing), dates day values, logicals 1 and 0. Text is read in
// the set the table's code-page byte names, or the input's set when one is given. Deleted
// records are passed over and counted.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/transcoder.h"
#include "engine/formats/dbase/dbase_internal.h"
#include "engine/formats/shared/input_file.h"

namespace qxe::dbase {
namespace {

// Turns a .dbf table and its memo file into batches of typed rows. DbfReader::open checks the
// header, lays out the fields and picks the character set; read_dictionary then decides how each
// field is read and fills columns_, which read relies on to produce cells. Each record is loaded
// into the shared buffer record_, from which cell takes values by field offset, asking MemoFile
// for memo text. All passes over the table share one file position, so a pass that moves it must
// be followed by rewind before rows are read.
uint16_t le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char *p) {
    // Each byte is widened to unsigned before its shift; as an int, a byte of 0x80 or more shifted
    // by 24 would run into the sign bit.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// Needed for the length of a FoxPro memo, the one big-endian 32-bit number read here: 00 00 01 02
// gives 258.
uint32_t be32(const unsigned char *p) {
    return uint32_t{p[3]} | uint32_t{p[2]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[0]} << 24;
}

// Gives the C stream an owner, so that the early returns on damaged input close it too.
struct FileCloser {
    void operator()(std::FILE *f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// How a field's bytes become a value.
enum class Kind { kChar, kNumber, kDate, kLogical, kMemo, kInteger, kDouble, kCurrency, kDateTime, kSkipped };

// open fills in everything but kind, which keeps its default until read_dictionary has looked at
// the type and length.
struct Field {
    std::string name;
    char type = 'C';
    int offset = 0;  // in the record, after the deletion flag
    int length = 0;
    int decimals = 0;
    Kind kind = Kind::kChar;
};

// The memo file of a table: dBASE III (text ended by 0x1A), dBASE IV (blocks with a length) or
// FoxPro (big-endian type and length).
class MemoFile {
public:
    Status open(const std::string &path, bool foxpro) {
        path_ = path;
        foxpro_ = foxpro;
        file_.reset(std::fopen(path.c_str(), "rb"));
        if (!file_) return read_failure(Error::kNoAccess, path, std::strerror(errno));
        std::error_code ec;
        size_ = static_cast<int64_t>(std::filesystem::file_size(path, ec));
        unsigned char head[32] = {};
        if (std::fread(head, 1, sizeof head, file_.get()) != sizeof head)
            return read_failure(Error::kBadInput, path, "the memo file is cut short");
        // The block size is big-endian at byte 6 in a FoxPro file and little-endian at byte 20 in
        // a .dbt; FoxPro's 00 40 gives 64.
        block_ = foxpro ? (uint32_t{head[6]} << 8 | head[7]) : le16(head + 20);
        // A size of zero would place every memo at the start of the file, so the usual size
        // replaces it. In a .dbt, sizes from 1 to 63 are also replaced by 512, while 64 and above
        // are kept.
        if (block_ == 0 || (!foxpro && block_ % 512 != 0 && block_ < 64)) block_ = foxpro ? 64 : 512;
        return Status::ok();
    }

    // The memo whose first block is `block`; false with a message for a memo beyond the file.
    bool read(uint64_t block, std::string &out, std::string &error) {
        out.clear();
        // Block 0 is the memo file's own header, so this number stands for an empty memo and not
        // for an error.
        if (block == 0) return true;
        // Computed in 64 bits: a ten-digit block number times a 16-bit block size would not fit in
        // 32. Block 3 of 512 bytes starts at byte 1536.
        const uint64_t at = block * block_;
        // The size is compared first because seeking beyond the end of a file can succeed.
        if (at >= static_cast<uint64_t>(size_) || std::fseek(file_.get(), static_cast<long>(at), SEEK_SET) != 0) {
            error = "memo block " + std::to_string(block) + " lies beyond the end of " + path_;
            return false;
        }
        unsigned char head[8];
        const size_t got = std::fread(head, 1, sizeof head, file_.get());
        uint64_t length = 0;
        if (foxpro_ && got == 8) {
            // The first four bytes, the type, are not looked at. This length leaves out the 8-byte
            // header, unlike the dBASE IV one below.
            length = be32(head + 4);
        } else if (got == 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
            length = le32(head + 4);
            // A stored 13 leaves 5 bytes of text; a value under 8 gives an empty memo, where the
            // unsigned subtraction would wrap to a huge number.
            length = length >= 8 ? length - 8 : 0;  // the length counts its 8 bytes of header
        } else {
            // Text up to the first 0x1A.
            if (std::fseek(file_.get(), static_cast<long>(at), SEEK_SET) != 0) return fail(block, error);
            // With no block header, the eight bytes just examined belong to the text, which is why
            // the file was moved back to the block's start.
            char buf[512];
            for (;;) {
                const size_t n = std::fread(buf, 1, sizeof buf, file_.get());
                const char *end = static_cast<const char *>(std::memchr(buf, kFileEnd, n));
                out.append(buf, end != nullptr ? static_cast<size_t>(end - buf) : n);
                // A short read means the end of the file, so a last memo without its end mark is
                // accepted as far as it goes.
                if (end != nullptr || n < sizeof buf) return true;
            }
        }
        // Tested before the buffer is sized, so that a damaged length cannot ask for gigabytes of
        // memory. The file already stands just after the 8-byte header, where the text begins.
        if (at + 8 + length > static_cast<uint64_t>(size_)) return fail(block, error);
        out.resize(static_cast<size_t>(length));
        if (length > 0 && std::fread(out.data(), 1, out.size(), file_.get()) != out.size()) return fail(block, error);
        return true;
    }

private:
    // Always returns false, so that read can set the message and leave in one statement.
    bool fail(uint64_t block, std::string &error) const {
        error = "the memo at block " + std::to_string(block) + " of " + path_ + " ends beyond the file";
        return false;
    }
    std::string path_;
    File file_;
    int64_t size_ = 0;
    uint32_t block_ = 512;
    bool foxpro_ = false;
};

// open's results describe the file and stay fixed; read_dictionary's choice of columns also
// outlives rewind, which resets only the position, the counts and the warning flag. Rows can
// therefore be read again without a new dictionary.
class DbfReader : public Reader {
public:
    DbfReader(std::string path, File file) : path_(std::move(path)), file_(std::move(file)) {}

    Status open(DriverContext &ctx) {
        std::error_code ec;
        const int64_t size = static_cast<int64_t>(std::filesystem::file_size(path_, ec));
        unsigned char head[32];
        // The fixed 32 bytes come first because they hold the length of the rest of the header.
        if (std::fread(head, 1, sizeof head, file_.get()) != sizeof head)
            return read_failure(Error::kBadInput, path_, "not a dBASE table (shorter than its header)");
        version_ = head[0];
        static constexpr uint8_t kKnown[] = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43, 0x63,
                                             0x83, 0x8B, 0x8C, 0xCB, 0xE5, 0xF5, 0xFB};
        // One version byte is weak evidence of a table, so the month and day of the last update,
        // bytes 2 and 3, must be plausible as well.
        if (std::find(std::begin(kKnown), std::end(kKnown), version_) == std::end(kKnown) || head[2] < 1 ||
            head[2] > 12 || head[3] < 1 || head[3] > 31)
            return read_failure(Error::kBadInput, path_, "not a dBASE or FoxPro table");
        records_ = le32(head + 4);
        header_len_ = le16(head + 8);
        record_len_ = le16(head + 10);
        ldid_ = head[29];
        // Of the versions accepted above, only 0x04 and 0x8C have 4 in their low three bits.
        const bool level7 = (version_ & 0x07) == 4;  // dBASE 7: 48-byte field descriptors
        const size_t desc = level7 ? 48 : 32;
        const size_t first = level7 ? 68 : 32;
        // Leaves room for at least the end mark after the fixed part and for the deletion flag in
        // a record. It also keeps header_len_ - sizeof head below from wrapping.
        if (header_len_ < first + 1 || record_len_ < 1 || header_len_ > size)
            return read_failure(Error::kBadInput, path_, FilePosition::offset(8), "the header's lengths are damaged");
        // The bytes already read are copied in, so that positions in this buffer equal positions
        // in the file.
        std::vector<unsigned char> header(header_len_);
        std::memcpy(header.data(), head, sizeof head);
        if (std::fread(header.data() + sizeof head, 1, header_len_ - sizeof head, file_.get()) != header_len_ - sizeof head)
            return read_failure(Error::kBadInput, path_, "the file is cut short in its header");
        int offset = 0;
        size_t at = first;
        // The end mark, not the header's length, ends the list: Visual FoxPro keeps further bytes
        // after the mark that are no fields.
        for (; at + desc <= header_len_ && header[at] != kHeaderEnd; at += desc) {
            const unsigned char *d = header.data() + at;
            Field f;
            const size_t name_len = level7 ? 32 : 11;
            // A name may fill its whole space with no terminating zero, hence the bounded length.
            f.name.assign(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), name_len));
            while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
            f.type = static_cast<char>(d[level7 ? 32 : 11]);
            f.length = d[level7 ? 33 : 16];
            f.decimals = d[level7 ? 34 : 17];
            // A FoxPro character field longer than 255 keeps the high byte of its length in the
            // decimals.
            if (f.type == 'C' && !level7 && version_ != 0x83 && version_ != 0x8B && f.decimals > 0) {
                // A length byte of 44 with 1 in the decimals gives 44 + 256 = 300. The decimals
                // are then cleared so that they do not reach the dictionary.
                f.length += f.decimals * 256;
                f.decimals = 0;
            }
            // Offsets are summed from the lengths, so fields of unsupported types must be counted
            // too or the ones after them would shift.
            f.offset = offset;
            offset += f.length;
            fields_.push_back(f);
        }
        if (at >= header_len_ || fields_.empty())
            return read_failure(Error::kBadInput, path_, "the field descriptions are damaged (no end mark)");
        // This equality keeps cell inside record_: each field ends within the record, whose first
        // byte is the deletion flag. Fields of 10 and 8 bytes need a record of 19.
        if (static_cast<uint32_t>(offset) + 1 != record_len_)
            return read_failure(Error::kBadInput, path_,
                                "the fields take " + std::to_string(offset + 1) + " bytes but a record is " +
                                    std::to_string(record_len_));
        // The product is taken in 64 bits, as a 32-bit count times the record length can exceed
        // 32. Extra bytes after the last record, such as an end mark, are accepted.
        if (header_len_ + static_cast<int64_t>(records_) * record_len_ > size)
            return read_failure(Error::kBadInput, path_,
                                "the file is cut short: it holds " +
                                    std::to_string((size - header_len_) / record_len_) + " of its " +
                                    std::to_string(records_) + " records");
        const bool memo = std::any_of(fields_.begin(), fields_.end(), [](const Field &f) {
            return f.type == 'M' || f.type == 'G' || f.type == 'B' || f.type == 'P';
        });
        if (memo) {
            const bool foxpro = version_ == 0xF5 || version_ == 0x30 || version_ == 0x31 || version_ == 0x32 ||
                                version_ == 0xFB;
            // The table's own kind first, in either case of letters.
            const char *exts[4] = {foxpro ? ".fpt" : ".dbt", foxpro ? ".FPT" : ".DBT", foxpro ? ".dbt" : ".fpt",
                                   foxpro ? ".DBT" : ".FPT"};
            std::string found;
            // An empty extension gives the bare stem, to which each candidate is added in its own
            // case.
            const std::string bare = memo_path(path_, "");
            for (const char *e : exts) {
                std::error_code e2;
                if (found.empty() && std::filesystem::is_regular_file(bare + e, e2)) found = bare + e;
            }
            if (!found.empty()) {
                // The memo layout follows the extension of the file found, not the table's
                // version, so a FoxPro table with only a .dbt beside it is read by the .dbt rules.
                Status st = memo_.open(found, found.size() >= 4 && (found.substr(found.size() - 4) == ".fpt" ||
                                                                    found.substr(found.size() - 4) == ".FPT"));
                if (!st) return st;
                // While this is false, measure_memos does nothing and cell gives empty strings, so
                // memo_ is never read without having been opened.
                have_memo_ = true;
            } else if (ctx.warn) {
                ctx.warn("The memo file of " + path_ + " was not found: its memo fields are read as missing");
            }
        }
        std::string charset = ctx.input_charset;
        // A set named by the caller overrides the table's own byte; "system" counts as no choice.
        if (charset.empty() || charset == "system") charset = ldid_charset(ldid_);
        std::string error;
        // With no set known, decoding_ stays false and decode hands the bytes on unchanged.
        if (!charset.empty()) {
            if (!text_.open(charset, "", error)) return Status::error(Error::kBadSetting, error);
            decoding_ = !text_.identity();
        }
        return Status::ok();
    }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        // columns_ and dict.vars are emptied and grow together: position c in both is the same
        // variable, and also column c of a batch.
        columns_.clear();
        std::vector<std::string> skipped;
        for (size_t i = 0; i < fields_.size(); ++i) {
            Field &f = fields_[i];
            Variable v;
            v.input_name = v.name = decode(f.name, ctx, &EncodingCounters::input_names);
            v.width = f.length;
            v.decimals = f.decimals;
            v.source_type = kVNumber;
            switch (f.type) {
                case 'C':
                    f.kind = Kind::kChar;
                    v.source_type = kVString;
                    v.target_type = kTString;
                    break;
                case 'N': case 'F':
                    f.kind = Kind::kNumber;
                    // The width bounds the value: 4 characters hold at most 9999, and 9 hold at
                    // most 999999999, which fits in 32 bits. Wider fields and those with decimals
                    // become doubles.
                    v.target_type = f.decimals > 0 ? kTDouble : f.length <= 2 ? kTByte : f.length <= 4 ? kTInt
                                                                : f.length <= 9 ? kTLong : kTDouble;
                    break;
                case 'D':
                    f.kind = f.length == 8 ? Kind::kDate : Kind::kSkipped;
                    v.source_type = kVDate;
                    v.target_type = kTDate;
                    break;
                case 'L':
                    f.kind = Kind::kLogical;
                    v.target_type = kTByte;
                    v.width = 1;
                    break;
                case 'M':
                    // The two lengths are two encodings of the block number, ten characters of
                    // digits or four binary bytes; memo_block tells them apart by the length
                    // alone.
                    f.kind = f.length == 10 || f.length == 4 ? Kind::kMemo : Kind::kSkipped;
                    v.source_type = kVString;
                    v.target_type = kTString;
                    break;
                case 'I': case '+':
                    // cell copies a fixed number of bytes for binary kinds, 4 here and 8 for
                    // doubles, currency and date-times. A field of another length is left out,
                    // since a shorter one would be read into its neighbour.
                    f.kind = f.length == 4 ? Kind::kInteger : Kind::kSkipped;
                    v.target_type = kTLong;
                    // Eleven characters hold the longest value, -2147483648.
                    v.width = 11;
                    break;
                case 'B': case 'O':
                    // A double in Visual FoxPro and dBASE 7; a memo of binary data elsewhere.
                    f.kind = f.length == 8 && (version_ == 0x30 || version_ == 0x31 || version_ == 0x32 || f.type == 'O')
                                 ? Kind::kDouble : Kind::kSkipped;
                    v.target_type = kTDouble;
                    break;
                case 'Y':
                    f.kind = f.length == 8 ? Kind::kCurrency : Kind::kSkipped;
                    v.target_type = kTDouble;
                    // Matches the scale of the stored integer, which cell divides by 10000.
                    v.decimals = 4;
                    break;
                case 'T': case '@':
                    f.kind = f.length == 8 ? Kind::kDateTime : Kind::kSkipped;
                    v.source_type = kVDateTime;
                    v.target_type = kTDateTime;
                    break;
                default: f.kind = Kind::kSkipped; break;
            }
            // A field left out stays in fields_ and keeps its bytes in the record; it only gets no
            // variable and no entry in columns_.
            if (f.kind == Kind::kSkipped) {
                skipped.push_back(v.name + " (" + std::string(1, f.type) + ")");
                continue;
            }
            // The field's own length is that of the block number, not of the text, so the width
            // starts at the minimum and measure_memos widens it.
            if (f.kind == Kind::kMemo) v.width = std::max(1, memo_width_);
            dict.vars.push_back(v);
            columns_.push_back(i);
        }
        if (columns_.empty()) return read_failure(Error::kBadInput, path_, "the table has no field of a type this program reads");
        if (!skipped.empty() && ctx.warn) {
            std::string names;
            for (const std::string &n : skipped) names += (names.empty() ? "" : ", ") + n;
            ctx.warn(std::to_string(skipped.size()) + " field(s) of a type that holds no data values left out: " + names);
        }
        Status st = measure_memos(dict, ctx);
        if (!st) return st;
        dict.case_count = -1;  // deleted records are not known until read
        // Measuring memos leaves the file after the last record, so it must go back to the first
        // before read is called.
        return rewind(ctx);
    }

    Status rewind(DriverContext &ctx) override {
        (void)ctx;
        // The counts restart with the position; otherwise a second pass would report the deleted
        // and unreadable values of both.
        row_ = 0;
        deleted_ = 0;
        unreadable_ = 0;
        warned_ = false;
        if (std::fseek(file_.get(), static_cast<long>(header_len_), SEEK_SET) != 0)
            return read_failure(Error::kRead, path_, std::strerror(errno));
        return Status::ok();
    }

    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override {
        // cell writes columns 0 to columns_.size() - 1 without checking; a wider batch does no
        // harm.
        if (batch.width() < columns_.size()) {
            error = Status::error(Error::kInternal, "The batch is narrower than the dictionary");
            return kReadFailed;
        }
        record_.resize(record_len_);
        int64_t added = 0;
        // Deleted records use up no row, so the loop goes on past them until the batch is full or
        // the header's record count is reached. Zero rows from a batch with room means the end of
        // the table.
        while (batch.rows() < batch.capacity() && row_ < records_) {
            if (std::fread(record_.data(), 1, record_len_, file_.get()) != record_len_) {
                error = read_failure(Error::kRead, path_, FilePosition::record(row_ + 1), "the record cannot be read");
                return kReadFailed;
            }
            // Advanced before the cells are read, so that in cell row_ is the number, counted from
            // 1, of the current record; the failure above has to add the 1 itself.
            ++row_;
            if (record_[0] == '*') {
                ++deleted_;
                continue;
            }
            const size_t r = batch.add_row();
            for (size_t c = 0; c < columns_.size(); ++c) {
                if (!cell(fields_[columns_[c]], batch, r, c, ctx, error)) return kReadFailed;
            }
            ++added;
        }
        // The totals are complete only after the last record, so the warnings come with the call
        // that adds no rows. A caller that stops earlier does not get them.
        if (added == 0 && row_ >= records_ && !warned_ && ctx.warn) {
            warned_ = true;
            if (deleted_ > 0) ctx.warn(std::to_string(deleted_) + " record(s) marked as deleted were left out");
            if (unreadable_ > 0)
                ctx.warn(std::to_string(unreadable_) + " numeric or date value(s) that are no number or date read as missing");
        }
        return added;
    }

    // row_ includes deleted records, so this reaches 1 even when many are left out. An empty table
    // counts as finished, which also avoids dividing by zero.
    double progress() const override { return records_ > 0 ? static_cast<double>(row_) / records_ : 1.0; }

private:
    // `field` picks the counter that conversion problems are added to; a null one leaves them
    // uncounted.
    std::string decode(std::string_view bytes, DriverContext &ctx, int EncodingCounters::*field) {
        if (!decoding_) return std::string(bytes);
        std::string out, error;
        int problems = 0;
        SubstitutionPolicy policy;
        text_.convert(bytes, out, policy, &problems, error);
        if (problems > 0 && ctx.counters != nullptr && field != nullptr) ctx.counters->*field += problems;
        return out;
    }

    // The widths of the memo fields: one pass over the records reads each memo's length.
    Status measure_memos(Dictionary &dict, DriverContext &ctx) {
        // These are positions in the dictionary, not in fields_, because the widths are stored
        // there.
        std::vector<size_t> memo_cols;
        for (size_t c = 0; c < columns_.size(); ++c)
            if (fields_[columns_[c]].kind == Kind::kMemo) memo_cols.push_back(c);
        // Spares tables without readable memos an extra pass over all their records.
        if (memo_cols.empty() || !have_memo_) return Status::ok();
        Status st = rewind(ctx);
        if (!st) return st;
        // memo_block looks into record_, so this pass loads records into the same buffer that read
        // uses.
        record_.resize(record_len_);
        std::string text, error;
        for (uint32_t r = 0; r < records_; ++r) {
            if (std::fread(record_.data(), 1, record_len_, file_.get()) != record_len_)
                return read_failure(Error::kRead, path_, FilePosition::record(r + 1), "the record cannot be read");
            for (size_t c : memo_cols) {
                uint64_t block = 0;
                if (!memo_block(fields_[columns_[c]], block)) continue;
                if (!memo_.read(block, text, error)) return read_failure(Error::kBadInput, path_, FilePosition::record(r + 1), error);
                // Problems are not counted here, since read decodes the same memo again and would
                // count them twice.
                const std::string utf8 = decode(text, ctx, nullptr);
                // The width is that of the converted text, which can take more bytes than the
                // stored one. The cap comes before the cast so that the size fits an int.
                dict.vars[c].width = std::max(dict.vars[c].width, static_cast<int>(std::min<size_t>(utf8.size(), 2147483647)));
            }
        }
        return Status::ok();
    }

    // The first block of a memo field's memo; false for none.
    bool memo_block(const Field &f, uint64_t &block) const {
        const unsigned char *p = record_.data() + 1 + f.offset;
        if (f.length == 4) {
            block = le32(p);
            return block != 0;
        }
        const char *s = reinterpret_cast<const char *>(p), *e = s + f.length;
        while (s < e && *s == ' ') ++s;
        // A field of blanks means that the record has no memo.
        if (s == e) return false;
        // Nine blanks and a 7 give block 7. Text that does not start with a digit is treated as no
        // memo, not as an error.
        auto [end, ec] = std::from_chars(s, e, block);
        return ec == std::errc() && block != 0;
    }

    // Returns false only for a memo that cannot be read, which ends the whole read; an unusable
    // number or date becomes a missing value and the row is kept.
    bool cell(const Field &f, RecordBatch &batch, size_t r, size_t c, DriverContext &ctx, Status &error) {
        const char *p = reinterpret_cast<const char *>(record_.data()) + 1 + f.offset;
        std::string_view raw(p, static_cast<size_t>(f.length));
        // Zero bytes are stripped along with blanks, as some fields are padded with them.
        auto trimmed = [&] {
            std::string_view s = raw;
            while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
            while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
            return s;
        };
        switch (f.kind) {
            case Kind::kChar: {
                // Only the end is trimmed: blanks at the front of a character field are data.
                std::string_view s = raw;
                while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
                batch.set_string(r, c, decode(s, ctx, &EncodingCounters::input_data));
                return true;
            }
            case Kind::kNumber: {
                std::string_view s = trimmed();
                double v = 0.0;
                // from_chars does not accept a leading plus sign, so "+5" would otherwise be read
                // as missing.
                if (!s.empty() && s.front() == '+') s.remove_prefix(1);
                auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
                // The whole text has to be used up: "12" is a number, but "1,5" stops at the comma
                // and becomes missing.
                if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
                    // Blank, or the asterisks of a number too wide for its field.
                    if (!s.empty()) ++unreadable_;
                    batch.set_missing(r, c);
                } else {
                    batch.set_number(r, c, v);
                }
                return true;
            }
            case Kind::kDate: {
                std::string_view s = trimmed();
                int y = 0, m = 0, d = 0;
                const bool digits = s.size() == 8 && std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
                if (digits) {
                    y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
                    m = (s[4] - '0') * 10 + (s[5] - '0');
                    d = (s[6] - '0') * 10 + (s[7] - '0');
                }
                int y2, m2, d2;
                // A rough range test first, so that day_value_of is not given a month such as 13.
                const double day = digits && m >= 1 && m <= 12 && d >= 1 && d <= 31 ? day_value_of(y, m, d) : 0.0;
                // The day number is turned back into a date and must give the same one. 20230230
                // passes the range test above, but no day of the calendar converts back to 30
                // February.
                if (digits && y >= 1 && date_of(day, y2, m2, d2) && y2 == y && m2 == m && d2 == d) {
                    batch.set_number(r, c, day);
                } else {
                    // Blanks and eight zeros are ways to write an empty date, so they become
                    // missing without being counted as unreadable.
                    if (!s.empty() && s != "00000000") ++unreadable_;
                    batch.set_missing(r, c);
                }
                return true;
            }
            case Kind::kLogical: {
                // Only the first byte is looked at; a blank, '?' or other character is missing.
                const char ch = raw.empty() ? ' ' : raw[0];
                if (ch == 'T' || ch == 't' || ch == 'Y' || ch == 'y') batch.set_number(r, c, 1.0);
                else if (ch == 'F' || ch == 'f' || ch == 'N' || ch == 'n') batch.set_number(r, c, 0.0);
                else batch.set_missing(r, c);
                return true;
            }
            case Kind::kMemo: {
                uint64_t block = 0;
                if (!have_memo_ || !memo_block(f, block)) {
                    // A record without a memo gets an empty string, the same as an empty character
                    // field.
                    batch.set_string(r, c, "");
                    return true;
                }
                std::string text, why;
                if (!memo_.read(block, text, why)) {
                    error = read_failure(Error::kBadInput, path_, FilePosition::record(row_), why);
                    return false;
                }
                batch.set_string(r, c, decode(text, ctx, &EncodingCounters::input_data));
                return true;
            }
            case Kind::kInteger: {
                // The cast brings back the sign: FE FF FF FF is read as 4294967294 and becomes -2.
                const int32_t v = static_cast<int32_t>(le32(reinterpret_cast<const unsigned char *>(p)));
                batch.set_number(r, c, v);
                return true;
            }
            case Kind::kDouble: {
                unsigned char b[8];
                // Copied rather than read through a pointer, because a field can start at an
                // address not aligned for a double.
                std::memcpy(b, p, 8);
                // 1.0 is stored as BF F0 and zeros; clearing the top bit gives 3F F0. -1.0 is
                // stored as 40 0F and FF bytes; its top bit is clear, so all bits are flipped,
                // which gives BF F0 and zeros.
                if (f.type == 'O') {
                    // dBASE 7: big-endian, the sign bit flipped so that the bytes sort as the numbers.
                    if ((b[0] & 0x80) != 0) b[0] &= 0x7F;
                    else for (unsigned char &x : b) x = static_cast<unsigned char>(~x);
                    // Puts the bytes in the little-endian order that the copy into v below
                    // expects.
                    std::reverse(b, b + 8);
                }
                double v;
                std::memcpy(&v, b, 8);
                // Infinities and NaN are turned into missing values, so neither reaches the batch
                // from this kind of field.
                if (std::isfinite(v)) batch.set_number(r, c, v);
                else batch.set_missing(r, c);
                return true;
            }
            case Kind::kCurrency: {
                int64_t v;
                std::memcpy(&v, p, 8);
                // A stored 123456 becomes 12.3456.
                batch.set_number(r, c, static_cast<double>(v) / 10000.0);
                return true;
            }
            case Kind::kDateTime: {
                const auto *b = reinterpret_cast<const unsigned char *>(p);
                // The first half is a day number, the second the milliseconds since midnight. Day
                // 2415020 with 43200000 ms becomes 1 + 0.5 = 1.5, noon on 31 December 1899.
                const uint32_t julian = le32(b), ms = le32(b + 4);
                // Both halves zero mark an empty field; without this test it would become a date
                // thousands of years back.
                if (julian == 0 && ms == 0) {
                    batch.set_missing(r, c);
                    return true;
                }
                // Julian day 2415019 is 30 December 1899.
                batch.set_number(r, c, static_cast<double>(julian) - 2415019.0 + ms / 86400000.0);
                return true;
            }
            case Kind::kSkipped: break;
        }
        // For a kind that has no value; read_dictionary keeps such fields out of columns_, so read
        // does not come here for them.
        batch.set_missing(r, c);
        return true;
    }

    std::string path_;
    File file_;
    uint8_t version_ = 0, ldid_ = 0;
    uint32_t records_ = 0;
    uint32_t header_len_ = 0, record_len_ = 0;
    std::vector<Field> fields_;
    std::vector<size_t> columns_;  // field of each dictionary variable
    // One whole record with the deletion flag at byte 0. Each record read overwrites it, so views
    // into it last only until the next.
    std::vector<unsigned char> record_;
    MemoFile memo_;
    bool have_memo_ = false;
    int memo_width_ = 1;
    Transcoder text_;
    bool decoding_ = false;
    uint32_t row_ = 0;
    int64_t deleted_ = 0;
    int64_t unreadable_ = 0;
    bool warned_ = false;
};

}  // namespace

// A null result means failure, with the reason in st. The file is owned from the first line on, so
// it is closed on each failing path.
std::unique_ptr<Reader> open_dbf_reader(const std::string &path, DriverContext &ctx, Status &st) {
    File f(open_input_file(path, st));
    if (!f) return nullptr;
    auto reader = std::make_unique<DbfReader>(path, std::move(f));
    st = reader->open(ctx);
    if (!st) return nullptr;
    return reader;
}

}  // namespace qxe::dbase
