// SYSTAT data file reader (.syd, .sys): a header record (variables, file type, number type),
// comment lines of 72 characters up to one that starts with '$', the header again, one record a
// variable name (a '$' in the ninth place marks text), then one record an observation: the
// numbers (single or double precision) first, then the texts of 12 characters. -1.0E36 is the
// missing number, a blank text the missing text. The comment, when it is text, is the data set
// label; later versions keep binary settings in those lines, which are passed over.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/transcoder.h"
#include "engine/formats/systat/systat_internal.h"
#include "engine/formats/shared/input_file.h"
#include "engine/formats/shared/input_text.h"

namespace qxe::systat {
namespace {

// Decodes a file in two stages: open() walks the header, works out where each value sits in an
// observation and derives the number of observations from the file's size, then read() turns the
// observations into batch rows. Both stages take their records from next_record(), which strips
// the packet framing, so they work on joined bytes. They also share one stream position, and
// open() leaves it near the end of the file. rewind(), which read_dictionary() calls last,
// therefore has to run before the first read().
struct FileCloser {
    void operator()(std::FILE *f) const {
        if (f != nullptr) std::fclose(f);
    }
};

// The result is signed, so a stored count of 32768 or more comes out negative; open() relies on
// this when it rejects counts of zero or less.
int16_t le16(const unsigned char *p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

struct Field {
    std::string name;
    bool text = false;
    size_t at = 0;  // byte of the record where the value starts
};

class SydReader : public Reader {
public:
    // Takes ownership of `f`, which is closed when the reader is destroyed.
    SydReader(std::string path, std::FILE *f) : path_(std::move(path)), file_(f) {}

    // Must succeed before any other method is used: it fills the field layout, the record length,
    // the data offset and the row count that they depend on.
    Status open(DriverContext &ctx) {
        std::string error;
        if (!text_.open(syd_charset(ctx.input_charset), "", error)) return Status::error(Error::kBadSetting, error);
        const int first = std::fgetc(file_.get());
        if (first != kFileStart)
            return read_failure(Error::kBadInput, path_,
                                first == EOF ? "not a SYSTAT data file (it is empty)"
                                             : "not a SYSTAT data file of the kind that can be read (only the "
                                               "rectangular .syd and .sys files are; compressed .syz files are not)");
        std::string rec;
        // Only the length of this first header is checked. Its contents are overwritten by the
        // next record, and the values that count come from the second header, after the comment
        // lines.
        Status st = header_record(rec);
        if (!st) return st;
        std::string comment;
        bool binary = false;
        // The loop has no limit of its own: it ends at a line starting with '$', or with an error
        // when a record is damaged, has another length or the file ends.
        for (;;) {
            if (!(st = next_record(rec))) return st;
            if (rec.size() != kCommentBytes) return damaged("a comment line of the header is damaged");
            if (rec[0] == '$') break;
            // One control character in any line marks the whole comment as binary, so text lines
            // next to it are dropped as well.
            for (unsigned char ch : rec) binary |= ch < 0x20;
            comment += rec;
        }
        // Lines are joined with their padding, so blanks inside the label stay and only those at
        // its end go. A comment of blanks gives an empty label.
        if (!binary) {
            while (!comment.empty() && comment.back() == ' ') comment.pop_back();
            label_ = comment;
        }
        if (!(st = header_record(rec))) return st;
        // The six bytes are three 16-bit numbers: variable count at 0, file type at 2, number type
        // at 4.
        const int nv = le16(reinterpret_cast<const unsigned char *>(rec.data()));
        const int type = le16(reinterpret_cast<const unsigned char *>(rec.data()) + 2);
        number_type_ = le16(reinterpret_cast<const unsigned char *>(rec.data()) + 4);
        // Tested before the number type, so that a matrix file is reported as not supported rather
        // than as damaged.
        if (type != kRectangular)
            return read_failure(Error::kNotSupported, path_,
                                "the file holds a matrix (file type " + std::to_string(type) +
                                    "), not a rectangular data file");
        if (number_type_ != kSingle && number_type_ != kDouble) return damaged("the header names no number type");
        if (nv <= 0 || nv > kMaxVariables) return damaged("the header gives " + std::to_string(nv) + " variables");
        const size_t number_bytes = number_type_ == kSingle ? 4 : 8;
        std::vector<Field> numbers, texts;
        for (int i = 0; i < nv; ++i) {
            if (!(st = next_record(rec))) return st;
            if (rec.size() != kNameBytes) return damaged("the name of variable " + std::to_string(i + 1) + " is damaged");
            Field f;
            // A '$' at any place in the 12 bytes marks text, not just one in the ninth.
            f.text = rec.find('$') != std::string::npos;
            for (char ch : rec)
                if (ch != ' ' && ch != '$' && ch != '\0') f.name += ch;
            // A name of nothing but blanks, NULs and '$' is replaced by its position from 1: the
            // third variable becomes V3.
            if (f.name.empty()) f.name = "V" + std::to_string(i + 1);
            // Holds the variable's index within its own kind, taken before the push below. For A,
            // B$, C the entries are 0, 0, 1.
            order_.push_back(f.text ? texts.size() : numbers.size());
            (f.text ? texts : numbers).push_back(f);
            is_text_.push_back(f.text);
        }
        // Offsets can be given only now, because the texts start after the last number, whose
        // place depends on how many numbers there are. With doubles A, C and text B$: A at 0, C at
        // 8, B$ at 16, 28 bytes in all.
        for (size_t k = 0; k < numbers.size(); ++k) numbers[k].at = k * number_bytes;
        for (size_t k = 0; k < texts.size(); ++k) texts[k].at = numbers.size() * number_bytes + k * kTextBytes;
        // Puts the two groups back into the order of the name records, so batch columns follow the
        // file's variables while `at` keeps the grouped layout.
        for (int i = 0; i < nv; ++i) fields_.push_back(is_text_[i] ? texts[order_[i]] : numbers[order_[i]]);
        record_bytes_ = numbers.size() * number_bytes + texts.size() * kTextBytes;
        // The stream stands just after the last name record here; count_records() moves it, so the
        // offset has to be taken first.
        data_at_ = std::ftell(file_.get());
        return count_records();
    }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        dict.label = decode(label_, ctx, &EncodingCounters::input_labels);
        dict.case_count = rows_;
        for (const Field &f : fields_) {
            Variable v;
            v.input_name = v.name = decode(f.name, ctx, &EncodingCounters::input_names);
            if (f.text) {
                v.source_type = kVString;
                v.target_type = kTString;
                v.width = static_cast<int>(kTextBytes);
            } else {
                v.source_type = kVNumber;
                // Only the target type depends on the precision; the source type is the same for
                // both.
                v.target_type = number_type_ == kSingle ? kTFloat : kTDouble;
            }
            dict.vars.push_back(v);
        }
        return rewind(ctx);
    }

    Status rewind(DriverContext &ctx) override {
        (void)ctx;
        record_ = 0;
        if (std::fseek(file_.get(), data_at_, SEEK_SET) != 0) return read_failure(Error::kRead, path_, std::strerror(errno));
        return Status::ok();
    }

    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override {
        // Columns are filled by field index, so a wider batch is accepted and its extra columns
        // are left alone.
        if (batch.width() < fields_.size()) {
            error = Status::error(Error::kInternal, "The batch is narrower than the dictionary");
            return kReadFailed;
        }
        int64_t added = 0;
        std::string rec;
        // Stops at a full batch or at the last observation, so 0 means that no row was left or
        // that the batch had no room.
        while (batch.rows() < batch.capacity() && record_ < rows_) {
            Status st = next_record(rec);
            // count_records() proves only that the total length divides evenly, so each record's
            // own length is checked before fields are taken from it. Without this a short record
            // would be read past its end.
            if (st && rec.size() != record_bytes_)
                st = read_failure(Error::kBadInput, path_, FilePosition::record(record_ + 1),
                                  "the observation is not as long as its variables");
            if (!st) {
                error = st;
                return kReadFailed;
            }
            ++record_;
            // The row is added only once the record is known to be whole; a failure leaves the
            // earlier rows of this call in the batch but no partial one.
            const size_t r = batch.add_row();
            const unsigned char *p = reinterpret_cast<const unsigned char *>(rec.data());
            for (size_t c = 0; c < fields_.size(); ++c) {
                const Field &f = fields_[c];
                if (f.text) {
                    // Padding is cut from the end only, NULs as well as blanks, and before
                    // decoding; leading blanks are part of the value.
                    std::string_view t(rec.data() + f.at, kTextBytes);
                    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
                    if (t.empty()) batch.set_missing(r, c);
                    else batch.set_string(r, c, decode(t, ctx, &EncodingCounters::input_data));
                } else if (number_type_ == kSingle) {
                    // Assembled byte by byte, so the result does not depend on the byte order of
                    // the machine.
                    uint32_t bits = static_cast<uint32_t>(p[f.at]) | (static_cast<uint32_t>(p[f.at + 1]) << 8) |
                                    (static_cast<uint32_t>(p[f.at + 2]) << 16) | (static_cast<uint32_t>(p[f.at + 3]) << 24);
                    float v;
                    std::memcpy(&v, &bits, sizeof v);
                    // -1.0E36 has no exact binary form, and its float and double roundings differ;
                    // the constant is narrowed first so that it can equal the stored float. The
                    // second test catches NaN, which is unequal to itself.
                    if (v == static_cast<float>(kMissingValue) || v != v) batch.set_missing(r, c);
                    else batch.set_number(r, c, v);
                } else {
                    uint64_t bits = 0;
                    // Runs from the last byte down, because the most significant byte is stored
                    // last.
                    for (int b = 7; b >= 0; --b) bits = (bits << 8) | p[f.at + b];
                    double v;
                    std::memcpy(&v, &bits, sizeof v);
                    if (v == kMissingValue || v != v) batch.set_missing(r, c);
                    else batch.set_number(r, c, v);
                }
            }
            ++added;
        }
        return added;
    }

    // A file without observations counts as done, which also avoids dividing by zero.
    double progress() const override { return rows_ > 0 ? static_cast<double>(record_) / static_cast<double>(rows_) : 1.0; }
    int64_t case_count() const override { return rows_; }

private:
    Status damaged(const std::string &what) const {
        return read_failure(Error::kBadInput, path_, "not a SYSTAT data file, or a damaged one: " + what);
    }

    // The next record, its packets joined; a file that ends inside it is cut short.
    Status next_record(std::string &rec) {
        // Cleared here, so callers can reuse one string for record after record.
        rec.clear();
        unsigned char buf[kPacketBytes];
        for (;;) {
            const int lead = std::fgetc(file_.get());
            // The end mark is no valid packet length; meeting it where a record should start means
            // fewer records than the header or the row count promised.
            if (lead == EOF || lead == kFileEnd) return damaged("the file is cut short");
            // Length bytes of 0 to 128 close the record and 129 stands for 128 bytes with more to
            // come. A 160-byte record is thus 129, 128 bytes, 129, then 32, 32 bytes, 32.
            const size_t n = lead == kContinued ? kPacketBytes : static_cast<size_t>(lead);
            if (n > kPacketBytes) return damaged("a packet's length byte is " + std::to_string(lead));
            if (std::fread(buf, 1, n, file_.get()) != n) return damaged("the file is cut short");
            const int trail = std::fgetc(file_.get());
            if (trail != lead) return damaged(trail == EOF ? "the file is cut short" : "a packet's length bytes differ");
            rec.append(reinterpret_cast<const char *>(buf), n);
            if (lead != kContinued) return Status::ok();
        }
    }

    Status header_record(std::string &rec) {
        Status st = next_record(rec);
        // Replaces the status only when the read succeeded, so an earlier error keeps its own
        // message.
        if (st && rec.size() != 6) st = damaged("the header record is " + std::to_string(rec.size()) + " bytes");
        return st;
    }

    // The observations between the names and the end mark (after which the system may have
    // added blank bytes), each as long as the variables need.
    Status count_records() {
        if (std::fseek(file_.get(), 0, SEEK_END) != 0) return read_failure(Error::kRead, path_, std::strerror(errno));
        long end = std::ftell(file_.get());
        int ch = 0;
        // Searches backwards because the end mark's byte value can also occur inside the data. At
        // most 512 bytes are looked at, and never one before the first observation.
        for (int i = 0; i < 512 && end > data_at_; ++i) {
            if (std::fseek(file_.get(), end - 1, SEEK_SET) != 0 || (ch = std::fgetc(file_.get())) == EOF)
                return read_failure(Error::kRead, path_, std::strerror(errno));
            // Stepping back before the test leaves `end` on the offset of the mark itself, so the
            // mark is not counted as data.
            --end;
            if (ch != 0) break;
        }
        if (ch != kFileEnd) return damaged("the file is cut short (it has no end mark)");
        // Length in the file, framing included: 28 bytes of values take 30, and 160 take 164.
        // There is at least one variable, so the divisor is not zero.
        const int64_t each = packed_size(record_bytes_);
        if ((end - data_at_) % each != 0) return damaged("the data do not make whole observations (the file is cut short)");
        rows_ = (end - data_at_) / each;
        return Status::ok();
    }

    std::string decode(std::string_view bytes, DriverContext &ctx, int EncodingCounters::*field) {
        return decode_input_text(text_, bytes, ctx, field);
    }

    std::string path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    Transcoder text_;
    std::string label_;
    std::vector<Field> fields_;
    std::vector<size_t> order_;
    std::vector<bool> is_text_;
    int number_type_ = kDouble;
    // Bytes of values in one observation, without the packets' length bytes.
    size_t record_bytes_ = 0;
    long data_at_ = 0;
    // rows_ is fixed by open(); record_ counts the observations read since the last rewind().
    int64_t rows_ = 0, record_ = 0;
};

}  // namespace

std::unique_ptr<Reader> open_syd_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return open_file_reader<SydReader>(path, ctx, st);
}

}  // namespace qxe::systat
