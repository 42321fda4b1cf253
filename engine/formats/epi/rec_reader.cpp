// Epi Info data file reader (.rec): a first line with the number of header lines (and the
// file's label), one header line a field (name, screen positions, type, length, prompt), then the
// records as text, 78 characters of data a line, each line ending in '!' ('?' for a deleted
// record). Numeric fields are numbers, blank ones missing; Yes/No fields 1 and 0; dates of ten
// characters (mm/dd/yyyy or dd/mm/yyyy by type) day values; the rest text. Prompts are the
// variable labels. Deleted records are passed over and counted.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/transcoder.h"
#include "engine/formats/epi/epi_internal.h"
#include "engine/formats/shared/civil_dates.h"
#include "engine/formats/shared/input_file.h"
#include "engine/formats/shared/input_text.h"

namespace qxe::epi {
namespace {

// Reads the header into fields, then cuts each fixed-width record into the cells of a batch row.
// open must come first: it fills fields_ and notes in data_at_ where the records begin.
// read_dictionary lists the variables in the order of fields_, which is also the column order of
// read, and ends in rewind. Bytes come in through get_line, and cell converts them by kind.
// Deleted and unreadable counts build up across read calls and are reported by a call that adds no
// row.
struct FileCloser {
    void operator()(std::FILE *f) const {
        if (f != nullptr) std::fclose(f);
    }
};

enum class Kind { kNumber, kYesNo, kDateMdy, kDateDmy, kText };

// start is the byte offset in a record's joined data, without the end-of-line markers. Fields of
// lengths 3 and 10 start at 0 and 3.
struct Field {
    std::string name, prompt;
    int type = 0, start = 0, length = 0;
    Kind kind = Kind::kText;
};

class RecReader : public Reader {
public:
    // Takes over f, which is closed with the reader.
    RecReader(std::string path, std::FILE *f) : path_(std::move(path)), file_(f) {}

    // Reads the whole header and leaves the stream at the first record. Label, names and prompts
    // are kept as file bytes; read_dictionary decodes them.
    Status open(DriverContext &ctx) {
        std::string error;
        if (!text_.open(rec_charset(ctx.input_charset), "", error)) return Status::error(Error::kBadSetting, error);
        std::string line;
        if (!get_line(line)) return read_failure(Error::kBadInput, path_, "not an Epi Info file (it is empty)");
        std::istringstream first(line);
        long count = 0;
        // The count is of header lines, including those that hold no data. Together with the
        // length limit of 10000 below, it keeps the sum of lengths at 1,000,000,000 at most, which
        // fits an int.
        if (!(first >> count) || count <= 0 || count > 100000)
            return read_failure(Error::kBadInput, path_, FilePosition::line(1), "not an Epi Info file (no count of fields on the first line)");
        int colour = 0;
        // "5 1 My label" gives count 5, colour 1 and the label "My label". The label is looked for
        // after a second number, so in "5 My label" it stays empty.
        if (first >> colour) {
            std::getline(first, label_);
            const size_t b = label_.find_first_not_of(' ');
            label_ = b == std::string::npos ? "" : label_.substr(b);
        }
        int start = 0;
        bool all_marked = true;
        for (long i = 0; i < count; ++i) {
            if (!get_line(line)) return read_failure(Error::kBadInput, path_, "the file is cut short in its header");
            std::istringstream in(line);
            Field f;
            int x, y, c1, x1, y1, c2;
            // Nine values parted by blanks; of these, name, type and length are kept, and the
            // screen positions and colours are read to get past them to the prompt.
            if (!(in >> f.name >> x >> y >> c1 >> x1 >> y1 >> f.type >> f.length >> c2) || f.length < 0 || f.length > 10000)
                return read_failure(Error::kBadInput, path_, FilePosition::line(i + 2), "a damaged field description");
            // The prompt: the rest of the line (from column 46 in the files Epi Info writes).
            std::getline(in, f.prompt);
            const size_t b = f.prompt.find_first_not_of(' ');
            f.prompt = b == std::string::npos ? "" : f.prompt.substr(b);
            while (!f.prompt.empty() && f.prompt.back() == ' ') f.prompt.pop_back();
            // Skipped after its line is consumed, so the header count stays in step, and before
            // start moves, as it takes no room in the record.
            if (f.length == 0) continue;  // text on the form, no data
            f.start = start;
            start += f.length;
            // The leading '#' or '_' is dropped later if each data field has one. In a mixed
            // header the character may belong to the name, so the names stay as they are.
            all_marked &= f.name[0] == '#' || f.name[0] == '_';
            // Types above 12 are numbers except 16 and 17. A date type counts as a date just at
            // length 10: type 2 with length 8 is read as text, as are types such as 4 that no case
            // takes.
            f.kind = (f.type == kTypeNumber || f.type == kTypeFloat || f.type == kTypeIdNumber ||
                      (f.type > 12 && f.type != kTypeTodayDmy && f.type != kTypeSoundex))
                         ? Kind::kNumber
                     : f.type == kTypeYesNo                                               ? Kind::kYesNo
                     : (f.type == kTypeDateMdy || f.type == kTypeToday) && f.length == 10 ? Kind::kDateMdy
                     : (f.type == kTypeDateDmy || f.type == kTypeTodayDmy) && f.length == 10 ? Kind::kDateDmy
                                                                                          : Kind::kText;
            fields_.push_back(f);
        }
        if (fields_.empty()) return read_failure(Error::kBadInput, path_, "the file has no data fields");
        if (all_marked)
            for (Field &f : fields_) f.name = f.name.substr(1);
        record_len_ = start;
        // Rounds up: 78 data characters need one line, 79 need two, 200 need three.
        lines_per_record_ = (record_len_ + kLineData - 1) / kLineData;
        // The last header line has been read through its line end, so this is the offset of the
        // first record.
        data_at_ = std::ftell(file_.get());
        return Status::ok();
    }

    // Ends by rewinding, so calling it in the middle of reading goes back to the first record and
    // clears the counts.
    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        dict.label = decode(label_, ctx, &EncodingCounters::input_labels);
        for (const Field &f : fields_) {
            Variable v;
            v.input_name = v.name = decode(f.name, ctx, &EncodingCounters::input_names);
            v.label = decode(f.prompt, ctx, &EncodingCounters::input_labels);
            v.width = f.length;
            switch (f.kind) {
                case Kind::kNumber:
                    v.source_type = kVNumber;
                    v.target_type = kTDouble;
                    break;
                case Kind::kYesNo:
                    v.source_type = kVNumber;
                    v.target_type = kTByte;
                    break;
                case Kind::kDateMdy:
                case Kind::kDateDmy:
                    v.source_type = kVDate;
                    v.target_type = kTDate;
                    break;
                case Kind::kText:
                    v.source_type = kVString;
                    v.target_type = kTString;
                    break;
            }
            dict.vars.push_back(v);
        }
        return rewind(ctx);
    }

    // Clears the counts and the warned mark along with the position, so that a second pass counts
    // from zero and can warn again. fseek also clears the stream's end-of-file state.
    Status rewind(DriverContext &ctx) override {
        (void)ctx;
        record_ = 0;
        deleted_ = unreadable_ = 0;
        warned_ = false;
        if (std::fseek(file_.get(), data_at_, SEEK_SET) != 0) return read_failure(Error::kRead, path_, std::strerror(errno));
        return Status::ok();
    }

    // Returns the rows added, 0 at the end, or kReadFailed with error set. Give it a batch with
    // free rows, since a full one also returns 0. Deleted records take no row, so the loop goes on
    // past them until the batch is full or the file ends.
    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override {
        if (batch.width() < fields_.size()) {
            error = Status::error(Error::kInternal, "The batch is narrower than the dictionary");
            return kReadFailed;
        }
        int64_t added = 0;
        std::string line, data;
        while (batch.rows() < batch.capacity()) {
            data.clear();
            char marker = 0;
            int got = 0;
            while (got < lines_per_record_) {
                if (!get_line(line)) break;
                if (line.find_first_not_of(" \t\r") == std::string::npos) continue;  // blank lines
                // Each line overwrites marker, so the record's last line decides whether it is
                // deleted. A line without a marker keeps its last character and counts as '!'.
                marker = line.back();
                if (marker == '!' || marker == '?') line.pop_back();
                else marker = '!';
                // Extra characters on a line before the last would push the later fields out of
                // place. On the last line they lie beyond the fields and do no harm.
                if (got + 1 < lines_per_record_ && line.size() > static_cast<size_t>(kLineData)) line.resize(kLineData);
                data += line;
                ++got;
            }
            if (got == 0) break;
            // Deleted records are counted too, so the number in an error is the record's place in
            // the file.
            ++record_;
            // This check keeps the substr calls below in range. It comes before the deleted test,
            // so a deleted record that is too short also fails.
            if (got < lines_per_record_ || data.size() < static_cast<size_t>(record_len_)) {
                error = read_failure(Error::kBadInput, path_, FilePosition::record(record_),
                                     "the record is shorter than its fields (the file is cut short or damaged)");
                return kReadFailed;
            }
            if (marker == '?') {
                ++deleted_;
                continue;
            }
            // The row is added after all checks on the record, so a failure leaves no half-filled
            // row.
            const size_t r = batch.add_row();
            for (size_t c = 0; c < fields_.size(); ++c) cell(fields_[c], std::string_view(data).substr(fields_[c].start, fields_[c].length), batch, r, c, ctx);
            ++added;
        }
        if (added == 0 && !warned_ && ctx.warn) {
            warned_ = true;
            if (deleted_ > 0) ctx.warn(std::to_string(deleted_) + " record(s) marked as deleted were left out");
            if (unreadable_ > 0) ctx.warn(std::to_string(unreadable_) + " numeric or date value(s) that are no number or date read as missing");
        }
        return added;
    }

private:
    // Returns false when nothing was left to read; an empty line gives true and an empty string. A
    // 0x1A byte ends the line, and with no text before it counts as the end. The '\r' of a DOS
    // line end is removed.
    bool get_line(std::string &line) {
        line.clear();
        int ch;
        bool any = false;
        while ((ch = std::fgetc(file_.get())) != EOF) {
            any = true;
            if (ch == '\n') break;
            if (ch == 0x1A) return !line.empty();  // the DOS end of file
            line += static_cast<char>(ch);
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return any;
    }

    std::string decode(std::string_view bytes, DriverContext &ctx, int EncodingCounters::*field) {
        return decode_input_text(text_, bytes, ctx, field);
    }

    void cell(const Field &f, std::string_view raw, RecordBatch &batch, size_t r, size_t c, DriverContext &ctx) {
        std::string_view s = raw;
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        switch (f.kind) {
            case Kind::kNumber: {
                double v = 0;
                // from_chars doesn't accept a leading plus, so "+5" is read as "5". A lone "+"
                // becomes empty and is missing without being counted.
                if (!s.empty() && s.front() == '+') s.remove_prefix(1);
                auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
                // The whole text must be a number: "12x" is missing and counted as unreadable,
                // while a blank field is missing and not counted.
                if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
                    if (!s.empty()) ++unreadable_;
                    batch.set_missing(r, c);
                } else {
                    batch.set_number(r, c, v);
                }
                return;
            }
            case Kind::kYesNo:
                // Anything other than Y or N is missing and isn't added to unreadable_.
                if (s == "Y" || s == "y") batch.set_number(r, c, 1);
                else if (s == "N" || s == "n") batch.set_number(r, c, 0);
                else batch.set_missing(r, c);
                return;
            case Kind::kDateMdy:
            case Kind::kDateDmy: {
                int a = 0, b = 0, y = 0;
                const bool shape = s.size() == 10 && s[2] == '/' && s[5] == '/' &&
                                   std::from_chars(s.data(), s.data() + 2, a).ec == std::errc() &&
                                   std::from_chars(s.data() + 3, s.data() + 5, b).ec == std::errc() &&
                                   std::from_chars(s.data() + 6, s.data() + 10, y).ec == std::errc();
                // "03/04/2001" is month 3, day 4 in the first kind and month 4, day 3 in the
                // second. The size test comes first in shape, so the fixed positions exist.
                const int m = f.kind == Kind::kDateMdy ? a : b, d = f.kind == Kind::kDateMdy ? b : a;
                if (shape && civil::valid_date(y, m, d)) {
                    batch.set_number(r, c, civil::day_value_of(y, m, d));
                } else {
                    if (!s.empty()) ++unreadable_;
                    batch.set_missing(r, c);
                }
                return;
            }
            case Kind::kText: {
                // Starts again from raw, because leading spaces belong to the text; trailing ones
                // are padding.
                std::string_view t = raw;
                while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
                batch.set_string(r, c, decode(t, ctx, &EncodingCounters::input_data));
                return;
            }
        }
    }

    std::string path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    Transcoder text_;
    std::string label_;
    std::vector<Field> fields_;
    int record_len_ = 0, lines_per_record_ = 1;
    long data_at_ = 0;
    int64_t record_ = 0, deleted_ = 0, unreadable_ = 0;
    bool warned_ = false;
};

}  // namespace

std::unique_ptr<Reader> open_rec_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return open_file_reader<RecReader>(path, ctx, st);
}

}  // namespace qxe::epi
