// Portable file reader: the dictionary records, then the records one value at a time. The file is
// read in one sequential pass with a small buffer; rewinding reads it again from the start.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/transcoder.h"
#include "engine/formats/spss/por_codec.h"
#include "engine/formats/spss/spss_internal.h"
#include "engine/formats/shared/readstat_reader.h"
#include "engine/formats/shared/readstat_source.h"
#include "engine/formats/spss/spss_formats.h"

namespace qxe::por {
namespace {

using rstat::ColumnKind;

// A declared user-missing value or range, in the file's units.
struct MissingRule {
    double low = 0.0, high = 0.0;
};

bool valid_utf8(const std::string &s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        if (n == 9 || i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

void trim_right(std::string &s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

class PorReader : public Reader {
public:
    explicit PorReader(const std::string &path) : path_(path) {}
    ~PorReader() override { close(); }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        Status st = open_and_read(ctx, &dict);
        return st;
    }

    Status rewind(DriverContext &ctx) override { return open_and_read(ctx, nullptr); }

    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override {
        (void)ctx;
        if (in_ == nullptr) {
            if (!failure_) {
                error = failure_;
                return kReadFailed;
            }
            return 0;
        }
        if (batch.width() < vars_.size()) {
            error = Status::error(Error::kInternal, "The batch is narrower than the dictionary");
            return kReadFailed;
        }
        int64_t added = 0;
        const size_t first_row = batch.rows();
        std::string text;
        while (!batch.full() && batch.arena_bytes() < rstat::ReadstatSource::kBatchBytes) {
            const int first = input_->peek_field();
            if (first == kCodeZ) {  // the end of the data
                close();
                break;
            }
            if (first < 0) return fail(batch, first_row, error, "the file ends without its end mark", added);
            if (vars_.empty()) return fail(batch, first_row, error, "data for a file without variables", added);
            const size_t row = batch.add_row();
            for (size_t c = 0; c < vars_.size(); ++c) {
                const Column &col = vars_[c];
                if (col.is_string) {
                    if (input_->peek_field() == kCodeZ || input_->peek() < 0)
                        return fail_row(batch, first_row, error, "the data end in the middle of a record", added);
                    if (!input_->read_string(text, 65535))
                        return fail_row(batch, first_row, error, "a damaged string", added);
                    text = decode(text);
                    trim_right(text);
                    batch.set_string(row, c, text);
                    continue;
                }
                if (input_->peek_field() == kCodeZ || input_->peek() < 0)
                    return fail_row(batch, first_row, error, "the data end in the middle of a record", added);
                double v = 0.0;
                bool missing = false;
                if (!input_->read_number(v, missing))
                    return fail_row(batch, first_row, error, "a damaged number", added);
                if (missing) batch.set_missing(row, c, kSysMissing);
                else batch.set_number(row, c, rstat::to_engine_value(col.kind, v));
            }
            ++added;
        }
        return added;
    }

    double progress() const override {
        if (in_ == nullptr) return 1.0;
        return size_ > 0 ? static_cast<double>(input_->offset()) / static_cast<double>(size_) : -1.0;
    }

private:
    struct Column {
        bool is_string = false;
        ColumnKind kind = ColumnKind::Number;
    };

    void close() {
        input_.reset();
        if (in_ != nullptr) std::fclose(in_);
        in_ = nullptr;
    }

    // Ends reading at damage: the records before it are delivered, the error comes with them
    // when there are none, else with the next read.
    int64_t fail(RecordBatch &batch, size_t first_row, Status &error, const std::string &what, int64_t added) {
        (void)batch;
        (void)first_row;
        failure_ = read_failure(Error::kBadInput, path_, FilePosition::offset(input_->offset()), what);
        close();
        if (added > 0) return added;
        error = failure_;
        return kReadFailed;
    }
    int64_t fail_row(RecordBatch &batch, size_t first_row, Status &error, const std::string &what, int64_t added) {
        batch.pop_row();
        return fail(batch, first_row, error, what, added);
    }

    // Text of the file as UTF-8: bytes the file's table does not name are UTF-8 when they form
    // it, else characters of the input's character set.
    std::string decode(const std::string &text) {
        if (valid_utf8(text)) return text;
        std::string out, error;
        int problems = 0;
        if (!transcoder_ready_) {
            transcoder_ready_ = true;
            const std::string from = charset_.empty() || charset_ == "UTF-8" ? "WINDOWS-1252" : charset_;
            transcoder_ok_ = transcoder_.open(from, "", error);
        }
        SubstitutionPolicy policy;
        if (transcoder_ok_ && transcoder_.convert(text, out, policy, &problems, error)) {
            if (counters_ != nullptr) counters_->input_data += problems;
            return out;
        }
        out.clear();
        for (char ch : text) out.push_back(static_cast<unsigned char>(ch) < 0x80 ? ch : '?');
        return out;
    }

    Status bad(const std::string &what) const {
        return read_failure(Error::kBadInput, path_, input_ ? FilePosition::offset(input_->offset()) : FilePosition(),
                            what);
    }

    // Opens the file and reads the dictionary records up to the data; fills *dict when given.
    Status open_and_read(DriverContext &ctx, Dictionary *dict) {
        close();
        failure_ = Status::ok();
        charset_ = ctx.input_charset;
        counters_ = ctx.counters;
        in_ = std::fopen(path_.c_str(), "rb");
        if (in_ == nullptr) return read_failure(Error::kNoAccess, path_);
        // stdio ignores the size when it allocates the buffer itself: give it ours.
        if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferBytes);
        std::setvbuf(in_, buffer_.get(), _IOFBF, kBufferBytes);
        std::error_code ec;
        size_ = static_cast<int64_t>(std::filesystem::file_size(path_, ec));
        input_ = std::make_unique<PorInput>(in_);
        std::string error;
        if (!input_->read_header(error)) {
            Status st = read_failure(Error::kBadInput, path_, error);
            close();
            return st;
        }
        Dictionary d;
        Status st = read_records(ctx, d);
        if (!st) {
            close();
            return st;
        }
        if (dict != nullptr) *dict = std::move(d);
        return Status::ok();
    }

    Status read_records(DriverContext &ctx, Dictionary &d) {
        PorInput &in = *input_;
        std::string text;
        long count = -1;
        vars_.clear();
        set_kinds_.clear();
        std::vector<std::vector<MissingRule>> declared;  // per variable, in file order
        std::map<std::string, size_t> by_name;
        if (in.next() != kCodeA) return bad("no version record");
        if (!in.read_string(text, 255) || !in.read_string(text, 255)) return bad("a damaged creation date");
        for (;;) {
            const int tag = in.next();
            if (tag < 0) return bad("the file ends before its data");
            const uint32_t t = tag < 256 ? code_character(tag) : 0;
            if (t == '1' || t == '2' || t == '3') {
                if (!in.read_string(text, 65535)) return bad("a damaged identification record");
            } else if (t == '4') {
                if (!in.read_int(count, 0, 1000000)) return bad("a damaged variable count");
            } else if (t == '5') {
                long precision = 0;
                if (!in.read_int(precision, 0, 1000)) return bad("a damaged precision record");
            } else if (t == '6') {
                if (!in.read_string(text, 255)) return bad("a damaged weight record");
            } else if (t == '7') {
                if (count < 0) return bad("a variable before the variable count");
                if (static_cast<long>(d.vars.size()) >= count) return bad("more variables than the file declares");
                long width = 0, fmt[6] = {};
                if (!in.read_int(width, 0, 32767) || !in.read_string(text, 255))
                    return bad("a damaged variable record");
                for (long &f : fmt)
                    if (!in.read_int(f, 0, 1000)) return bad("a damaged variable format");
                Variable v;
                trim_right(text);
                v.input_name = v.name = decode(text);
                Column col;
                if (width > 0) {
                    col.is_string = true;
                    v.source_type = kVString;
                    v.target_type = kTString;
                    v.width = static_cast<int>(width);
                    v.format = "A" + std::to_string(width);
                } else {
                    v.source_type = kVNumber;
                    v.target_type = kTDouble;
                    v.width = fmt[1] > 0 && fmt[1] < 256 ? static_cast<int>(fmt[1]) : 8;
                    v.decimals = fmt[2] < 256 ? static_cast<int>(fmt[2]) : 0;
                    const std::string word = format_word(static_cast<int>(fmt[0]));
                    if (!word.empty())
                        v.format = word + std::to_string(fmt[1]) + (fmt[2] > 0 ? "." + std::to_string(fmt[2]) : "");
                    col.kind = spss::classify_variable(v);
                }
                by_name[v.name] = d.vars.size();
                d.vars.push_back(std::move(v));
                vars_.push_back(col);
                declared.emplace_back();
            } else if (t == '8' || t == '9' || t == 'A' || t == 'B') {
                if (d.vars.empty()) return bad("a missing value before any variable");
                Variable &v = d.vars.back();
                if (vars_.back().is_string) {
                    const int n = t == 'B' ? 2 : 1;
                    for (int k = 0; k < n; ++k) {
                        if (!in.read_string(text, 255)) return bad("a damaged missing value");
                        text = decode(text);
                        trim_right(text);
                        UserMissing &um = v.user_missing;
                        if (t == '8' && um.n_values < 3) um.strings[um.n_values++] = text;
                    }
                    continue;
                }
                double a = 0.0, b = 0.0;
                bool m1 = false, m2 = false;
                if (!in.read_number(a, m1) || (t == 'B' && !in.read_number(b, m2)) || m1 || m2)
                    return bad("a damaged missing value");
                MissingRule r;
                if (t == '8') r.low = r.high = a;
                else if (t == '9') r.low = -HUGE_VAL, r.high = a;
                else if (t == 'A') r.low = a, r.high = HUGE_VAL;
                else r.low = a, r.high = b;
                if (declared.back().size() >= 3) return bad("more than three missing values for " + v.name);
                declared.back().push_back(r);
            } else if (t == 'C') {
                if (d.vars.empty()) return bad("a label before any variable");
                if (!in.read_string(text, 65535)) return bad("a damaged variable label");
                d.vars.back().label = decode(text);
            } else if (t == 'D') {
                Status st = read_value_labels(d, by_name);
                if (!st) return st;
            } else if (t == 'E') {
                long lines = 0;
                if (!in.read_int(lines, 0, 1000000)) return bad("a damaged document record");
                for (long i = 0; i < lines; ++i)
                    if (!in.read_string(text, 65535)) return bad("a damaged document line");
            } else if (t == 'F') {
                break;
            } else {
                return bad("an unknown record");
            }
        }
        if (count < 0 || static_cast<long>(d.vars.size()) != count)
            return bad("the file declares " + std::to_string(count) + " variables and describes " +
                       std::to_string(d.vars.size()));
        // Labelled dates and times in engine units, like their values.
        for (size_t i = 0; i < d.label_sets.size() && i < set_kinds_.size(); ++i) {
            if (set_kinds_[i] == ColumnKind::Number) continue;
            for (ValueLabel &vl : d.label_sets[i].labels)
                if (!vl.is_string && vl.missing == kPresent)
                    vl.number = rstat::to_engine_value(set_kinds_[i], vl.number);
        }
        apply_missing(ctx, d, declared);
        d.case_count = -1;
        d.name = std::filesystem::path(path_).stem().string();
        return Status::ok();
    }

    Status read_value_labels(Dictionary &d, const std::map<std::string, size_t> &by_name) {
        PorInput &in = *input_;
        std::string text, label;
        long nvars = 0, nlabels = 0;
        if (!in.read_int(nvars, 1, 1000000)) return bad("a damaged value-label record");
        std::vector<size_t> members;
        bool is_string = false;
        for (long i = 0; i < nvars; ++i) {
            if (!in.read_string(text, 255)) return bad("a damaged value-label record");
            trim_right(text);
            auto it = by_name.find(decode(text));
            if (it == by_name.end()) return bad("value labels for an unknown variable " + decode(text));
            if (members.empty()) is_string = vars_[it->second].is_string;
            else if (vars_[it->second].is_string != is_string)
                return bad("value labels for numbers and strings together");
            members.push_back(it->second);
        }
        if (!in.read_int(nlabels, 0, 10000000)) return bad("a damaged value-label count");
        LabelSet set;
        set.name = d.vars[members[0]].name;
        set.is_string = is_string;
        for (long i = 0; i < nlabels; ++i) {
            ValueLabel vl;
            if (is_string) {
                if (!in.read_string(text, 255)) return bad("a damaged value label");
                text = decode(text);
                trim_right(text);
                vl.is_string = true;
                vl.string_value = text;
            } else {
                bool missing = false;
                if (!in.read_number(vl.number, missing)) return bad("a damaged value label");
                if (missing) vl.missing = kSysMissing;
            }
            if (!in.read_string(label, 65535)) return bad("a damaged value label");
            vl.label = decode(label);
            set.labels.push_back(std::move(vl));
        }
        const int index = static_cast<int>(d.label_sets.size());
        d.label_sets.push_back(std::move(set));
        set_kinds_.push_back(vars_[members[0]].kind);
        for (size_t m : members) {
            d.vars[m].label_set = index;
            d.vars[m].source_type |= kVValueLabel;
        }
        return Status::ok();
    }

    // The declarations in engine units; the values stay as stored (the output decides what
    // becomes of them).
    void apply_missing(DriverContext &ctx, Dictionary &d, const std::vector<std::vector<MissingRule>> &declared) {
        (void)ctx;
        for (size_t i = 0; i < d.vars.size(); ++i) {
            if (vars_[i].is_string) continue;
            UserMissing &um = d.vars[i].user_missing;
            const ColumnKind kind = vars_[i].kind;
            auto engine = [kind](double v) { return std::isfinite(v) ? rstat::to_engine_value(kind, v) : v; };
            for (const MissingRule &r : declared[i]) {
                if (r.low == r.high) {
                    if (um.n_values < 3) um.values[um.n_values++] = engine(r.low);
                } else if (!um.has_range) {
                    um.has_range = true;
                    um.low = engine(r.low);
                    um.high = engine(r.high);
                }
            }
        }
    }

    std::string path_;
    static constexpr size_t kBufferBytes = 1u << 16;
    std::unique_ptr<char[]> buffer_;  // the stdio buffer of in_; outlives it
    std::FILE *in_ = nullptr;
    std::unique_ptr<PorInput> input_;
    int64_t size_ = 0;
    std::vector<Column> vars_;
    std::vector<ColumnKind> set_kinds_;  // of each label set: the kind of its first variable
    Status failure_;
    std::string charset_;
    EncodingCounters *counters_ = nullptr;
    Transcoder transcoder_;
    bool transcoder_ready_ = false, transcoder_ok_ = false;
};

}  // namespace

std::unique_ptr<Reader> open_por_reader(const std::string &path, DriverContext &ctx, Status &st) {
    (void)ctx;
    return rstat::open_regular_file<PorReader>(path, st);
}

}  // namespace qxe::por
