// Delimited text reader (QXF_DELIMITED): dictionary by type guessing, then records.
//
// The dictionary pass reads the first N data records (record 21; 0 = the whole file) and
// decides each column's type from every value it saw. The data pass reads values by those
// types; a later value that does not fit (only possible when fewer than all lines were
// examined) fails the read with its line and column rather than being lost.
#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <string>

#include "engine/core/worker_count.h"
#include "engine/formats/text/chunk_pipeline.h"
#include "engine/formats/text/text_internal.h"

namespace qxe::delimited {

namespace {

constexpr uint64_t kGuessChunkBytes = uint64_t{8} << 20;  // a worker's stretch of the dictionary pass

// fmod(x, 1000) of x >= 0, exactly, without the library's slow loop: below 2^53 the quotient's
// whole part is off by one at most, and each subtraction below is exact (the operands lie within a
// factor of two of each other, or the result is a multiple of x's unit below 1024).
double remainder_of_thousand(double x) {
    if (!(x >= 0.0 && x < 9007199254740992.0)) return std::fmod(x, 1000.0);
    double r = x - std::trunc(x / 1000.0) * 1000.0;
    if (r < 0.0) r += 1000.0;
    else if (r >= 1000.0) r -= 1000.0;
    return r;
}

std::string shown(std::string_view s) {
    if (s.size() > 40) return "\"" + std::string(s.substr(0, 37)) + "...\"";
    return "\"" + std::string(s) + "\"";
}

const char *kind_word(ColumnKind k) {
    switch (k) {
    case ColumnKind::kNumber: return "a number";
    case ColumnKind::kDate: return "a date";
    case ColumnKind::kTime: return "a time";
    case ColumnKind::kDateTime: return "a date-time";
    case ColumnKind::kString: return "a string";
    }
    return "";
}

}  // namespace

// What the values of one column allow, gathered over the examined records.
struct DelimitedReader::Guess {
    bool number = true, date = true, time = true, datetime = true;
    bool saw_number = false, any_value = false, has_ms = false;
    uint32_t width = 0, num_width = 0;
    int decimals = 0;
    int64_t first_line = 0;  // first line with a non-empty field

    void observe(const FieldRef &f, int64_t line, const DelimitedReader &r) {
        width = std::max(width, f.size);
        std::string_view t = trim_blanks(f.view());
        if (t.empty()) return;
        if (first_line == 0) first_line = line;
        if (r.missing_.code_of(t) != kPresent) return;
        any_value = true;
        double v;
        if (number) {
            int dec = 0;
            if (parse_number(t, r.numfmt_, v, &dec)) {
                saw_number = true;
                decimals = std::max(decimals, dec);
                // The room the integer part needs, sign included; the decimals are added once
                // the whole column is seen, so that 2.5 and 1000 make a width of 6 ("1000.0").
                double whole = std::floor(std::fabs(v));
                uint32_t digits = 1;
                if (!std::isfinite(whole)) {
                    digits = 3;  // "inf"
                } else if (whole < 1e15) {
                    for (uint64_t w = static_cast<uint64_t>(whole); w >= 10; w /= 10) ++digits;
                } else {
                    digits = static_cast<uint32_t>(std::floor(std::log10(whole))) + 1u;
                    if (std::pow(10.0, digits - 1) > whole) --digits;  // log10 rounding
                }
                num_width = std::max(num_width, digits + (std::signbit(v) ? 1u : 0u));
                return;
            }
            number = false;
        }
        // A column that held a number is a number or a string: a numeric text is never
        // read as a date.
        if (saw_number || !(date || time || datetime)) {
            date = time = datetime = false;
            return;
        }
        DateKind k = r.dates_.classify(t, v);
        switch (k) {
        case kNoDate: date = time = datetime = false; break;
        case kDateOnly: time = false; break;
        case kTimeOnly: date = datetime = false; break;
        case kDateAndTime: date = time = false; break;
        }
        if (!has_ms && (k == kTimeOnly || k == kDateAndTime)) {
            double ms = remainder_of_thousand(std::fabs(v) * 86400000.0);
            if (ms > 1.0 && ms < 999.0) has_ms = true;
        }
    }

    // Takes in what `later` saw of the records after these, seen on their own (from a fresh
    // guess; its first line counted from line_base). False, changing nothing, when the result
    // would differ from observing those records here one by one: the later records began with
    // numbers while this column held dates, and numbers are only checked for dates after a text.
    bool can_absorb(const Guess &later) const {
        return !(any_value && later.any_value && !number && !saw_number && (date || time || datetime) &&
                 later.saw_number);
    }
    void absorb(const Guess &later, int64_t line_base) {
        width = std::max(width, later.width);
        if (first_line == 0 && later.first_line != 0) first_line = later.first_line + line_base - 1;
        if (!later.any_value) return;
        if (!any_value) {
            number = later.number, date = later.date, time = later.time, datetime = later.datetime;
            saw_number = later.saw_number, has_ms = later.has_ms;
            num_width = later.num_width, decimals = later.decimals;
            any_value = true;
            return;
        }
        if (number) {
            if (later.number) {
                num_width = std::max(num_width, later.num_width);
                decimals = std::max(decimals, later.decimals);
            } else {
                number = date = time = datetime = false;
            }
            return;
        }
        if (saw_number || !(date || time || datetime)) return;
        date = date && later.date;
        time = time && later.time;
        datetime = datetime && later.datetime;
        has_ms = has_ms || later.has_ms;
    }

    ColumnKind kind() const {
        if (!any_value || number) return ColumnKind::kNumber;
        if (date) return ColumnKind::kDate;
        if (datetime) return ColumnKind::kDateTime;
        if (time) return ColumnKind::kTime;
        return ColumnKind::kString;
    }
};


void DelimitedReader::load_settings(const DriverContext &ctx) {
    names_mode_ = option_value(ctx, kOptReadVarNames, 0);
    labels_row_ = option_value(ctx, kOptReadVarLabels, 0) != 0 && names_mode_ < 2;
    max_lines_ = std::max(0, option_value(ctx, kOptReadMaxLines, 0));
    skip_lines_ = std::max(0, option_value(ctx, kOptReadSkipLines, 0));
    int dp = option_value(ctx, kOptDecimalPoint, '.');
    numfmt_.decimal_point = (dp > 0 && dp < 0x80) ? static_cast<char>(dp) : '.';
    int ts = option_value(ctx, kOptThousandsSep, 0);
    numfmt_.thousands = (ts > 0 && ts < 0x80 && ts != dp) ? static_cast<char>(ts) : 0;
    // Fields are compared trimmed, and so is a missing-value text.
    missing_ = MissingText::from_option(option_text(ctx, kOptReadMissingValue, "."));
    if (missing_.mode == MissingText::kText) {
        missing_.text = std::string(trim_blanks(missing_.text));
        if (missing_.text.empty()) missing_.mode = MissingText::kNone;
    }
    dates_.configure(ctx);
}

Status DelimitedReader::scan_config(const DriverContext &ctx, ScanConfig &cfg) {
    int qc = option_value(ctx, kOptReadQuoteChar, '"');
    if (qc < 0 || qc >= 0x80 || qc == '\r' || qc == '\n')
        return Status::error(Error::kBadSetting, "The quote character for reading text must be an ASCII character");
    cfg.quote = static_cast<char>(qc);
    int combine = option_value(ctx, kOptCombineBlanks, 1);
    int dv = option_value(ctx, kOptReadDelimiter, 0);
    static const char kWords[] = {0, ',', '\t', ' ', ';', '|'};
    char d;
    if (dv >= 0 && dv <= 5) {
        d = kWords[dv];
    } else if (dv > 5 && dv < 0x80) {
        d = static_cast<char>(dv);
    } else {
        return Status::error(Error::kBadSetting, "The delimiter for reading text must be an ASCII character");
    }
    if (d == 0) {
        Status st;
        if (!source_.fill_sample(kReadChunk, st)) return st;
        d = sense_delimiter(source_.buffered(), source_.at_eof(), cfg.quote, combine,
                            numfmt_.decimal_point == ',' ? ',' : 0);
    }
    if (d == '\r' || d == '\n' || (cfg.quote != 0 && d == cfg.quote))
        return Status::error(Error::kBadSetting, "The delimiter cannot be a line end or the quote character");
    cfg.delimiter = d;
    cfg.combine = d == ' ' ? std::clamp(combine, 0, 2) : 0;
    return Status::ok();
}

// Opens the input and positions it after the skipped lines.
Status DelimitedReader::start(DriverContext &ctx, bool dictionary_pass) {
    stop_row_chunks();
    open_charset_ = ctx.input_charset;
    open_bom_ = option_value(ctx, kOptFileEncoding, 1) != 0;
    open_raw_ = option_value(ctx, kOptSkipEncoding, 0) != 0;
    Status st = input_.open(path_, open_charset_, open_bom_, open_raw_);
    if (!st) return st;
    source_.reset();
    // Skipped lines and the names and labels rows (read again after a rewind) are not charged.
    free_allowance_ = INT_MAX;
    EncodingPolicy free_policy = encoding_policy(ctx, nullptr);
    free_policy.allowance = &free_allowance_;
    source_.set_policy(free_policy);
    if (dictionary_pass) {
        // The dictionary pass neither counts nor spends the transfer's substitutions; it only
        // fails early when the data pass would.
        probe_problems_ = 0;
        probe_allowance_ = ctx.counters != nullptr ? ctx.counters->substitutions_left : 0;
        EncodingPolicy p = encoding_policy(ctx, &probe_problems_);
        p.allowance = &probe_allowance_;
        source_.set_policy(p);
    }
    if (!source_.skip_lines(skip_lines_, st)) return st;
    return Status::ok();
}

// The dictionary pass over the first records (all of them when record 21 is 0): which rows hold
// names and labels, how many columns there are, and each column's type and width.
struct DelimitedReader::DictionaryPass {
    // A row held aside until it is known whether it holds names and labels or data.
    struct HeldRow {
        std::vector<std::string> text;
        std::vector<bool> quoted;
        int64_t line = 0;
        std::vector<FieldRef> refs() const {
            std::vector<FieldRef> r(text.size());
            for (size_t i = 0; i < text.size(); ++i)
                r[i] = FieldRef{text[i].data(), static_cast<uint32_t>(text[i].size()), quoted[i]};
            return r;
        }
    };

    explicit DictionaryPass(DelimitedReader &r) : reader(r) {}

    DelimitedReader &reader;
    HeldRow first, second;
    bool have_first = false, have_second = false, reached_end = false;
    std::vector<Guess> guesses;
    int64_t records = 0;  // data records examined
    bool names = false, labels = false;

    Status examine();
    bool first_row_is_names() const;
    void take_held_rows_as_data();
    Status check_extra_fields(size_t ncols) const;
    Variable make_variable(size_t j, const std::string &name, const std::string &input_name) const;

    void hold(HeldRow &row) const {
        for (const FieldRef &f : reader.fields_) {
            row.text.emplace_back(f.view());
            row.quoted.push_back(f.quoted);
        }
        row.line = reader.source_.record_line();
    }
    void observe(const std::vector<FieldRef> &fields, int64_t line) {
        if (guesses.size() < fields.size()) guesses.resize(fields.size());
        for (size_t j = 0; j < fields.size(); ++j) guesses[j].observe(fields[j], line, reader);
    }
};

// What a worker saw of one stretch of the file.
struct DelimitedReader::GuessChunk : ChunkScan {
    std::vector<Guess> guesses;
    int64_t records = 0;
};

// Reads the records to examine: the first non-blank row is held (it may be names), the second
// too when labels are asked for, and every other row is observed as data.
Status DelimitedReader::DictionaryPass::examine() {
    const bool may_have_names = reader.names_mode_ < 2;
    const bool in_chunks = reader.max_lines_ == 0 && reader.chunks_possible();
    Status st;
    while (reader.max_lines_ == 0 || records < reader.max_lines_) {
        if (in_chunks && !(may_have_names && !have_first) && !(have_first && reader.labels_row_ && !have_second)) {
            st = reader.examine_in_chunks(*this);
            if (!st) return st;
            break;
        }
        int r = reader.source_.next(reader.fields_, st);
        if (r < 0) return st;
        if (r == 0) {
            reached_end = true;
            break;
        }
        if (reader.source_.blank()) continue;
        if (!have_first && may_have_names) {
            hold(first);
            have_first = true;
            continue;
        }
        if (have_first && reader.labels_row_ && !have_second) {
            hold(second);
            have_second = true;
            continue;
        }
        ++records;
        observe(reader.fields_, reader.source_.record_line());
    }
    if (!have_first && records == 0)
        return read_failure(Error::kBadInput, reader.path_, "it holds no data");
    return Status::ok();
}

// The rest of the file after the held rows, examined by workers stretch by stretch; the guesses
// are joined in file order. A stretch that does not start where the one before ended, that a
// worker could not judge, or whose guesses cannot be joined is examined again here in order.
Status DelimitedReader::examine_in_chunks(DictionaryPass &pass) {
    uint64_t expected = source_.offset();
    int64_t line = source_.line();
    const ChunkPlan plan = plan_chunks(expected, kGuessChunkBytes);
    const int threads = worker_count();
    ChunkPipeline<GuessChunk> pipe(threads, static_cast<size_t>(threads) * 2, plan.count, [this, plan](int64_t k) {
        GuessChunk c;
        walk_chunk(plan, k, c, [&](const RecordSource &src, const std::vector<FieldRef> &fields) {
            if (src.blank()) return true;
            ++c.records;
            if (c.guesses.size() < fields.size()) c.guesses.resize(fields.size());
            for (size_t j = 0; j < fields.size(); ++j) c.guesses[j].observe(fields[j], src.record_line(), *this);
            return true;
        });
        return c;
    });
    Status st;
    while (std::optional<GuessChunk> c = pipe.next()) {
        bool take = !c->redo && c->start == expected;
        for (size_t j = 0; take && j < c->guesses.size() && j < pass.guesses.size(); ++j)
            take = pass.guesses[j].can_absorb(c->guesses[j]);
        if (take) {
            if (pass.guesses.size() < c->guesses.size()) pass.guesses.resize(c->guesses.size());
            for (size_t j = 0; j < c->guesses.size(); ++j) pass.guesses[j].absorb(c->guesses[j], line);
            pass.records += c->records;
            expected = c->end;
            line += c->lines;
            continue;
        }
        st = input_.seek(expected);
        if (!st) return st;
        source_.reset();
        source_.set_line(line);
        while (source_.offset() < c->stop) {
            int r = source_.next(fields_, st);
            if (r < 0) return st;
            if (r == 0) break;
            if (source_.blank()) continue;
            ++pass.records;
            pass.observe(fields_, source_.record_line());
        }
        expected = source_.offset();
        line = source_.line();
    }
    pass.reached_end = true;
    return Status::ok();
}

// Names come from the first row when asked, or (autosense) when it holds only texts that are no
// numbers, dates or missing values, and either some later row holds a value that is not a
// string, or the whole file is text: then, as pandas and spreadsheet imports take it, a first
// row of names that are all given and all different (without regard to case) names the
// columns, provided some row below holds a value.
bool DelimitedReader::DictionaryPass::first_row_is_names() const {
    if (!have_first) return false;
    if (reader.names_mode_ == 1) return true;
    if (reader.names_mode_ != 0) return false;
    bool texts = false, all_given = true, values_below = false, text_below = false;
    std::set<std::string> seen;
    bool distinct = true;
    for (const std::string &t : first.text) {
        std::string_view v = trim_blanks(t);
        double x;
        if (v.empty()) {
            all_given = false;
            continue;
        }
        texts = true;
        if (reader.missing_.code_of(v) != kPresent || parse_number(v, reader.numfmt_, x) ||
            reader.dates_.classify(v, x) != kNoDate)
            return false;
        std::string folded(v);
        for (char &ch : folded)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        if (!seen.insert(folded).second) distinct = false;
    }
    for (const Guess &g : guesses) {
        if (!g.any_value) continue;
        if (g.kind() != ColumnKind::kString) values_below = true;
        else text_below = true;
    }
    if (!texts) return false;
    return values_below || (text_below && all_given && distinct);
}

void DelimitedReader::DictionaryPass::take_held_rows_as_data() {
    for (HeldRow *row : {&first, &second}) {
        if (row == &first ? !have_first : !have_second) continue;
        observe(row->refs(), row->line);
        ++records;
    }
}

// Fields beyond the names row must be empty: the values would have no variable.
Status DelimitedReader::DictionaryPass::check_extra_fields(size_t ncols) const {
    int64_t bad_line = 0;
    for (size_t j = ncols; j < guesses.size(); ++j)
        if (guesses[j].first_line != 0 && (bad_line == 0 || guesses[j].first_line < bad_line))
            bad_line = guesses[j].first_line;
    if (bad_line == 0) return Status::ok();
    return read_failure(Error::kBadInput, reader.path_, FilePosition::line(bad_line),
                        "it has more fields than the " + std::to_string(ncols) + " names of the first row");
}

Variable DelimitedReader::DictionaryPass::make_variable(size_t j, const std::string &name,
                                                        const std::string &input_name) const {
    const Guess &g = guesses[j];
    Variable v;
    v.input_name = input_name;
    v.name = name;
    if (labels && j < second.text.size()) v.label = std::string(trim_blanks(second.text[j]));
    switch (g.kind()) {
    case ColumnKind::kNumber:
        v.source_type = kVNumber, v.target_type = kTDouble;
        v.decimals = std::min(g.decimals, 16);
        v.width_from_data = true;  // width and decimals as the values showed them
        v.width = static_cast<int>(std::clamp<uint32_t>(
            g.num_width + (v.decimals > 0 ? static_cast<uint32_t>(v.decimals) + 1u : 0u), 1, 40));
        break;
    case ColumnKind::kString:
        v.source_type = kVString, v.target_type = kTString;
        v.width = static_cast<int>(std::max<uint32_t>(g.width, 1));
        break;
    case ColumnKind::kDate:
        v.source_type = kVDate, v.target_type = kTDate, v.width = 10;
        break;
    case ColumnKind::kTime:
        v.source_type = kVTime, v.target_type = kTTime, v.width = g.has_ms ? 12 : 8;
        v.decimals = g.has_ms ? 3 : 0;
        break;
    case ColumnKind::kDateTime:
        v.source_type = kVDateTime, v.target_type = kTDateTime, v.width = g.has_ms ? 23 : 19;
        v.decimals = g.has_ms ? 3 : 0;
        break;
    }
    return v;
}

Status DelimitedReader::read_dictionary(Dictionary &dict, DriverContext &ctx) {
    dict.clear();
    ready_ = false;
    load_settings(ctx);
    Status st = start(ctx, true);
    if (!st) return st;
    ScanConfig cfg;
    st = scan_config(ctx, cfg);
    if (!st) return st;
    source_.set_config(cfg);
    scan_ = cfg;

    DictionaryPass pass(*this);
    st = pass.examine();
    if (!st) return st;
    pass.names = pass.first_row_is_names();
    if (!pass.names) pass.take_held_rows_as_data();
    pass.labels = pass.names && pass.have_second;
    const size_t ncols = pass.names ? pass.first.text.size() : pass.guesses.size();
    if (ncols == 0) return read_failure(Error::kBadInput, path_, "it holds no data");
    st = pass.check_extra_fields(ncols);
    if (!st) return st;
    pass.guesses.resize(ncols);

    std::vector<std::string> var_names(ncols);
    for (size_t j = 0; j < ncols; ++j)
        var_names[j] = pass.names ? std::string(trim_blanks(pass.first.text[j])) : "V" + std::to_string(j + 1);
    const std::vector<std::string> input_names = var_names;
    std::vector<std::string> renamed = make_unique_names(var_names);
    if (ctx.warn) {
        for (size_t i = 0; i < renamed.size() && i < 20; ++i) ctx.warn(renamed[i]);
        if (renamed.size() > 20) ctx.warn(std::to_string(renamed.size() - 20) + " more columns were renamed");
    }
    kinds_.assign(ncols, ColumnKind::kString);
    widths_.assign(ncols, 0);
    for (size_t j = 0; j < ncols; ++j) {
        kinds_[j] = pass.guesses[j].kind();
        widths_[j] = pass.guesses[j].width;
        dict.vars.push_back(pass.make_variable(j, var_names[j], input_names[j]));
    }

    var_names_ = var_names;
    header_records_ = (pass.names ? 1 : 0) + (pass.labels ? 1 : 0);
    whole_file_ = pass.reached_end;
    examined_ = pass.records;
    case_count_ = pass.reached_end ? pass.records : -1;
    dict.case_count = case_count_;
    dict.encoding = input_.charset();
    size_t slash = path_.find_last_of('/');
    dict.name = path_.substr(slash == std::string::npos ? 0 : slash + 1);
    scan_ = cfg;
    ready_ = true;
    return rewind(ctx);
}

Status DelimitedReader::rewind(DriverContext &ctx) {
    if (!ready_) return Status::error(Error::kInternal, "The dictionary of the text file has not been read");
    Status st = start(ctx, false);
    if (!st) return st;
    source_.set_config(scan_);
    for (int skipped = 0; skipped < header_records_;) {
        int r = source_.next(fields_, st);
        if (r < 0) return st;
        if (r == 0) break;
        if (!source_.blank()) ++skipped;
    }
    source_.set_policy(encoding_policy(ctx, ctx.counters != nullptr ? &ctx.counters->input_data : nullptr));
    ends_ = RecordEnds{};
    blank_lines_ = 0;
    finished_ = false;
    failed_ = Status::ok();
    start_row_chunks();
    return Status::ok();
}

void DelimitedReader::report_pass(DriverContext &ctx) {
    if (finished_) return;
    finished_ = true;
    if (!ctx.warn) return;
    const std::string n = std::to_string(kinds_.size());
    if (ends_.short_rows > 0)
        ctx.warn(std::to_string(ends_.short_rows) + " records (the first on line " + std::to_string(ends_.first_short_line) +
                 ") had fewer fields than the " + n + " variables; the missing fields were read as missing values");
    if (ends_.extra_rows > 0)
        ctx.warn(std::to_string(ends_.extra_rows) + " records (the first on line " + std::to_string(ends_.first_extra_line) +
                 ") ended with empty fields beyond the " + n + " variables; they were ignored");
    if (blank_lines_ > 0) ctx.warn(std::to_string(blank_lines_) + " blank lines were skipped");
}

Status DelimitedReader::misfit(size_t col, std::string_view text) const {
    const FilePosition at = FilePosition::line(source_.record_line());
    const std::string where = "variable " + var_names_[col] + " (column " + std::to_string(col + 1) + "): ";
    ColumnKind k = kinds_[col];
    std::string what = k == ColumnKind::kString
                           ? "the text is " + std::to_string(text.size()) + " bytes long, wider than the " +
                                 std::to_string(widths_[col]) + " bytes found before"
                           : shown(text) + " is not " + kind_word(k);
    if (whole_file_) return read_failure(Error::kBadInput, path_, at, where + what + "; the file changed while it was read");
    return read_failure(Error::kBadInput, path_, at,
                        where + what + ". The type was decided from the first " + std::to_string(examined_) +
                            " records: raise the number of lines to examine (max-lines-rd, 0 examines the whole "
                            "file) or change the variable's type");
}

int64_t DelimitedReader::read(RecordBatch &batch, DriverContext &ctx, Status &error) {
    if (!ready_) {
        error = Status::error(Error::kInternal, "The dictionary of the text file has not been read");
        return kReadFailed;
    }
    if (!failed_) {
        error = failed_;
        return kReadFailed;
    }
    const size_t ncols = kinds_.size();
    if (batch.width() != ncols || batch.full()) {
        error = Status::error(Error::kInternal, "The record batch does not fit the text file's variables or is full");
        return kReadFailed;
    }
    int64_t n = rows_ ? read_chunked(batch, ctx, error) : read_records(batch, ctx, error);
    if (n < 0) failed_ = error;
    return n;
}

int64_t DelimitedReader::read_records(RecordBatch &batch, DriverContext &ctx, Status &error) {
    int64_t added = 0;
    while (!batch.full() && batch.arena_bytes() < kBatchArenaLimit) {
        int r = source_.next(fields_, error);
        if (r < 0) return kReadFailed;
        if (r == 0) {
            report_pass(ctx);
            break;
        }
        if (source_.blank()) {
            ++blank_lines_;
            continue;
        }
        size_t nf = 0;
        if (!fields_in_record(nf, error)) return kReadFailed;
        if (!store_record(batch, nf, error)) return kReadFailed;
        ++added;
    }
    return added;
}

// How many fields of a record hold values (nf): fewer than the variables (the rest are missing)
// or all of them; more only when the extra ones are empty. The record is counted in `ends` when
// it is short or has such empty fields; false when a field beyond the variables holds a value.
bool DelimitedReader::fields_of_record(const std::vector<FieldRef> &fields, size_t ncols, int64_t line,
                                       RecordEnds &ends, size_t &nf) {
    nf = fields.size();
    if (nf > ncols) {
        for (size_t j = ncols; j < nf; ++j)
            if (fields[j].quoted || !trim_blanks(fields[j].view()).empty()) return false;
        if (ends.extra_rows++ == 0) ends.first_extra_line = line;
        nf = ncols;
    } else if (nf < ncols) {
        if (ends.short_rows++ == 0) ends.first_short_line = line;
    }
    return true;
}

void DelimitedReader::RecordEnds::add(const RecordEnds &later, int64_t line) {
    if (later.short_rows > 0 && short_rows == 0) first_short_line = later.first_short_line + line - 1;
    if (later.extra_rows > 0 && extra_rows == 0) first_extra_line = later.first_extra_line + line - 1;
    short_rows += later.short_rows;
    extra_rows += later.extra_rows;
}

// fields_of_record for the record just read, with the message of a record that has too many.
bool DelimitedReader::fields_in_record(size_t &nf, Status &error) {
    const size_t ncols = kinds_.size();
    if (fields_of_record(fields_, ncols, source_.record_line(), ends_, nf)) return true;
    error = read_failure(Error::kBadInput, path_, FilePosition::line(source_.record_line()),
                         "it has " + std::to_string(fields_.size()) + " fields; the file has " +
                             std::to_string(ncols) + " variables");
    return false;
}

// Adds the record's first nf fields to the batch as one row, each read by its column's type; a
// value the type does not fit fails the read and leaves the batch as it was.
bool DelimitedReader::store_record(RecordBatch &batch, size_t nf, Status &error) {
    std::string_view bad;
    int j = put_record(batch, fields_, nf, bad);
    if (j < 0) return true;
    error = misfit(static_cast<size_t>(j), bad);
    return false;
}

// The row of store_record without the message: -1 when it was added, else the column whose value
// does not fit (`bad` its text) and the row is dropped.
int DelimitedReader::put_record(RecordBatch &batch, const std::vector<FieldRef> &fields, size_t nf,
                                std::string_view &bad) const {
    const size_t row = batch.add_row();
    for (size_t j = 0; j < nf; ++j) {
        const FieldRef &f = fields[j];
        const ColumnKind k = kinds_[j];
        if (k == ColumnKind::kString) {
            if (f.size == 0 && !f.quoted) continue;  // missing
            if (!whole_file_ && f.size > widths_[j]) {
                batch.pop_row();
                bad = f.view();
                return static_cast<int>(j);
            }
            batch.set_string(row, j, f.view());
            continue;
        }
        std::string_view t = trim_blanks(f.view());
        if (t.empty()) continue;
        uint8_t code = missing_.code_of(t);
        if (code != kPresent) {
            batch.set_missing(row, j, code);
            continue;
        }
        double v;
        bool ok;
        if (k == ColumnKind::kNumber) {
            ok = parse_number(t, numfmt_, v);
        } else {
            DateKind dk = dates_.classify(t, v);
            ok = (k == ColumnKind::kDate && dk == kDateOnly) || (k == ColumnKind::kTime && dk == kTimeOnly) ||
                 (k == ColumnKind::kDateTime && (dk == kDateOnly || dk == kDateAndTime));
        }
        if (!ok) {
            batch.pop_row();
            bad = t;
            return static_cast<int>(j);
        }
        batch.set_number(row, j, v);
    }
    return -1;
}

double DelimitedReader::progress() const {
    uint64_t size = input_.file_size();
    if (size == 0) return -1.0;
    const uint64_t at = rows_ ? chunked_offset() : input_.bytes_consumed();
    return std::min(1.0, static_cast<double>(at) / static_cast<double>(size));
}

std::unique_ptr<Reader> open_delimited_reader(const std::string &path, DriverContext &ctx, Status &st) {
    (void)ctx;
    TextInput probe;
    st = probe.open(path, "", false, true);
    if (!st) return nullptr;
    if (probe.file_size() == 0) {
        st = read_failure(Error::kBadInput, path, "it is empty");
        return nullptr;
    }
    st = Status::ok();
    return std::make_unique<DelimitedReader>(path);
}

}  // namespace qxe::delimited
