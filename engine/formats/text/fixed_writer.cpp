// Writing text data with a QX schema: fixed-format records (QXF_FIXED, QXF_SCHEMA_FIXED,
// QXF_SCHEMA_DATA) or delimited records (QXF_SCHEMA_DELIMITED), and the schema that describes
// them.
//
// Which file is the main one depends on the code: QXF_SCHEMA_FIXED and QXF_SCHEMA_DELIMITED are
// named by their schema and the data file lies beside it; QXF_SCHEMA_DATA and QXF_FIXED are named
// by their data file and the schema lies beside it (QXF_FIXED only while QX_TxtWriteSchema is
// on). Both files go through ctx.files, so the core commits both or neither. The schema is
// written last, when the number of records and any widths measured from the data are known.
//
// Nothing is cut: a number, a date or a missing-value text that does not fit its field is an
// error; so is a string longer than its declared width. A string whose width was measured from
// the data (Variable::width_from_data) widens its field instead: the records are then spooled to
// a temporary file and laid out when the widest value is known. Fixed records that come with a
// schema do the same for every number: each is written exactly (never rounded to the
// dictionary's decimals), and the schema gets the widths and decimals the values needed.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/core/transcoder.h"
#include "engine/core/text_dates.h"
#include "engine/core/text_numbers.h"
#include "engine/formats/shared/missing_text.h"
#include "engine/formats/shared/text_options.h"
#include "engine/formats/shared/text_paths.h"
#include "engine/formats/shared/text_stream.h"
#include "engine/formats/text/qx_schema.h"
#include "engine/formats/text/text_internal.h"
#include "engine/options/option_ids.h"
#include "engine/options/option_values.h"
#include "engine/qxcodes.h"

namespace qxe {

namespace {

struct Column {
    std::string name;
    SchemaType type = SchemaType::kNumber;
    int target = kTDouble;
    int64_t width = 1;
    int decimals = 0;
    bool grows = false;          // width measured from the data: widen instead of failing
    bool exact = false;          // numbers: written exactly, whatever the decimals
    int written_decimals = 0;    // exact numbers: the most decimals a value was written with
    int64_t widest = 0;          // longest text written (bytes)
    std::string pattern;         // dates: the writing pattern ("" ISO 8601)
    std::string read_pattern;    // dates: the pattern the schema gives for reading them back
    unsigned shown = 0;          // dates: what the pattern shows
    bool warned = false;         // the one warning per variable (rounding, dropped time) was given
    std::string label;
};

std::string shown_number(double v) {
    char buf[kNumberTextSize];
    size_t n = format_number_exact(v, 15, buf, sizeof buf);
    return n > 0 ? std::string(buf, n) : std::string(std::isnan(v) ? "NaN" : "an infinite value");
}

// The shortest text of v that reads back as v exactly: fixed notation when that needs at most the
// schema's decimals and a sensible length, else scientific. `written` gets the decimals of a fixed
// text (0 for a scientific one).
size_t exact_number_text(double v, char *buf, size_t size, int &written) {
    written = 0;
    std::to_chars_result r = std::to_chars(buf, buf + size, v, std::chars_format::fixed);
    if (r.ec == std::errc()) {
        const std::string_view t(buf, static_cast<size_t>(r.ptr - buf));
        const size_t point = t.find('.');
        const int places = point == std::string_view::npos ? 0 : static_cast<int>(t.size() - point - 1);
        if (places <= Schema::kMaxDecimals && t.size() <= 40) {
            written = places;
            return t.size();
        }
    }
    r = std::to_chars(buf, buf + size, v, std::chars_format::scientific);
    return r.ec == std::errc() ? static_cast<size_t>(r.ptr - buf) : 0;
}

std::string absolute_path(const std::string &path) {
    if (!path.empty() && path[0] == '/') return path;
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return path;
    std::string cwd = buf;
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    return cwd + (path.rfind("./", 0) == 0 ? path.substr(2) : path);
}

char delimiter_from_options(const OptionSource *opt) {
    if (opt == nullptr) return ',';
    KeywordOrChar k = decode_keyword_or_char(kOptWriteDelimiter, opt->value(kOptWriteDelimiter));
    if (!k.is_keyword) return static_cast<char>(k.character);
    static const char kWords[] = {',', '\t', ' ', ';', '|'};  // comma,tab,space,semicolon,vertbar
    return k.keyword >= 0 && k.keyword < 5 ? kWords[k.keyword] : ',';
}

class SchemaTextWriter final : public Writer {
public:
    explicit SchemaTextWriter(int code) : code_(code), fixed_(code != QXF_SCHEMA_DELIMITED) {}
    ~SchemaTextWriter() override {
        if (spool_ != nullptr) std::fclose(spool_);
    }

    Status open(const std::string &path, const Dictionary &dict, DriverContext &ctx) override;
    Status write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) override;
    Status finish(DriverContext &ctx) override;

private:
    Status fail(Error code, const std::string &message) {
        failed_ = true;
        return Status::error(code, message);
    }
    // A value of column c in the record being written that cannot be written.
    Status fail_value(Error code, size_t c, const std::string &what) {
        failed_ = true;
        return write_failure(code, data_path_, FilePosition::record(records_ + 1), "variable " + cols_[c].name + ": " + what);
    }
    Status setup_columns(const Dictionary &dict);
    std::function<void(const std::string &)> warn_;
    // Appends the text of one cell to row_; sets `needs_quote` for delimited fields that hold a
    // delimiter, a quote or a line break.
    bool cell_text(const RecordBatch &batch, const Cell &cell, size_t c, DriverContext &ctx, Status &st);
    bool convert_text(std::string_view in, std::string &out, int *problems, DriverContext &ctx, Status &st,
                      size_t c);
    void emit_fixed_row(TextOutput &out);
    bool emit_delimited_row(Status &st);
    Status replay_spool();
    Status write_schema_file(DriverContext &ctx);

    const int code_;
    const bool fixed_;
    bool with_schema_ = true;
    std::string data_path_, schema_path_;
    std::FILE *schema_stream_ = nullptr;
    TextOutput out_;
    std::vector<Column> cols_;
    std::string dict_label_;
    MissingText missing_;
    std::string eol_ = "\n";
    TextDates dates_;
    Transcoder tc_;
    bool convert_ = true, bom_ = false;
    std::string charset_;
    char delim_ = ',', quote_ = '"';
    bool names_row_ = false;
    int precision_ = 15;
    int64_t records_ = 0;
    bool failed_ = false;

    // One row's field texts, end to end, and where each begins.
    std::string row_;
    std::vector<size_t> off_, len_;
    std::vector<char> quoted_;  // delimited: the field is written in quotes
    std::vector<char> text_kind_;  // delimited: the cell is a present string

    std::FILE *spool_ = nullptr;
    TextOutput spool_out_{1 << 20};
};

Status SchemaTextWriter::setup_columns(const Dictionary &dict) {
    cols_.clear();
    cols_.reserve(dict.vars.size());
    int64_t pos = 1;
    for (const Variable &v : dict.vars) {
        Column c;
        c.name = v.name;
        c.label = v.label;
        c.target = v.target_type;
        if (is_string_type(v.target_type)) {
            c.type = SchemaType::kString;
            c.width = v.width > 0 ? v.width : 1;
            c.grows = v.width_from_data && fixed_;
        } else if (is_date_kind(v.target_type)) {
            c.type = v.target_type == kTDate ? SchemaType::kDate : v.target_type == kTTime ? SchemaType::kTime
                                                                                          : SchemaType::kDateTime;
            // The schema must name a reading pattern that gives back what was written; a writing
            // pattern without one (%j, two-digit years, ...) gives way to ISO 8601.
            c.pattern = dates_.write_pattern(v.target_type);
            c.read_pattern = c.pattern.empty() ? TextDates::iso_read_pattern(v.target_type)
                                               : TextDates::reading_pattern_for(c.pattern);
            if (!c.pattern.empty() && !dates_.round_trips(v.target_type, c.pattern, c.read_pattern)) {
                if (warn_)
                    warn_("Variable " + v.name + ": values written with the pattern \"" + c.pattern +
                          "\" could not be read back exactly; they are written in ISO 8601 form instead");
                c.pattern.clear();
                c.read_pattern = TextDates::iso_read_pattern(v.target_type);
            }
            c.shown = TextDates::pattern_detail(v.target_type, c.pattern.c_str());
            // A date field is as wide as the pattern's widest text: a date is never cut.
            int need = dates_.max_width(v.target_type, c.pattern.c_str());
            c.width = std::max<int64_t>({static_cast<int64_t>(v.width), static_cast<int64_t>(need), 1});
        } else {
            c.type = SchemaType::kNumber;
            bool integral = v.target_type == kTByte || v.target_type == kTInt || v.target_type == kTLong;
            c.decimals = integral ? 0 : std::clamp(v.decimals, 0, Schema::kMaxDecimals);
            if (v.width < 1 && fixed_)
                return fail(Error::kUnsuitable, "Variable " + v.name + " has no width (" + std::to_string(v.width) +
                                             "); a fixed-format field needs one");
            c.width = v.width < 1 ? 1 : v.width;
            // Fixed records with a schema hold every number exactly: the field widens to the
            // widest value and the schema gets the decimals written.
            c.exact = c.grows = fixed_ && with_schema_;
            if (fixed_ && !c.exact && c.decimals > 0 && c.width < c.decimals + 2)
                return fail(Error::kUnsuitable, "Variable " + v.name + ": a width of " + std::to_string(c.width) +
                                             " cannot hold " + std::to_string(c.decimals) + " decimals");
        }
        if (c.width > Schema::kMaxWidth)
            return fail(Error::kUnsuitable, "Variable " + v.name + " is " + std::to_string(c.width) +
                                         " bytes wide; a field holds at most " + std::to_string(Schema::kMaxWidth));
        pos += c.width + 1;
        if (fixed_ && pos - 2 > Schema::kMaxRecordLength)
            return fail(Error::kUnsuitable, "The record would be longer than " + std::to_string(Schema::kMaxRecordLength) +
                                         " bytes");
        cols_.push_back(std::move(c));
    }
    if (cols_.empty()) return fail(Error::kUnsuitable, "No variables to write");
    if (with_schema_ && cols_.size() > Schema::kMaxVariables)
        return fail(Error::kUnsuitable, "A QX schema describes at most " + std::to_string(Schema::kMaxVariables) +
                                            " variables; the output would have " + std::to_string(cols_.size()));
    // The schema names every variable; two with one name could not be read back.
    std::vector<const std::string *> names;
    for (const Column &c : cols_) names.push_back(&c.name);
    std::sort(names.begin(), names.end(), [](const std::string *a, const std::string *b) { return *a < *b; });
    for (size_t i = 1; i < names.size(); ++i)
        if (*names[i] == *names[i - 1])
            return fail(Error::kUnsuitable, "Two output variables are named " + *names[i] + "; rename one of them");
    return Status::ok();
}

Status SchemaTextWriter::open(const std::string &path, const Dictionary &dict, DriverContext &ctx) {
    const OptionSource *opt = ctx.options;
    if (ctx.files == nullptr) return fail(Error::kInternal, "No output files");
    if (opt != nullptr && !fixed_) {
        delim_ = delimiter_from_options(opt);
        int q = opt->value(kOptWriteQuoteChar);
        quote_ = q > 0 && q < 256 ? static_cast<char>(q) : 0;
        names_row_ = opt->value(kOptWriteVarNames) != 0;
        if (delim_ == 0 || delim_ == '\n' || delim_ == '\r' || delim_ == '.')
            return fail(Error::kBadSetting, "The delimiter cannot be a line break or the decimal point");
        if (quote_ != 0 && (quote_ == delim_ || quote_ == '\n' || quote_ == '\r' || quote_ == ' '))
            return fail(Error::kBadSetting, "The quote character must differ from the delimiter");
    }
    precision_ = ctx.text_precision > 0 ? ctx.text_precision : 15;
    missing_ = MissingText::from_option(opt != nullptr ? opt->text(kOptWriteMissingValue) : std::string());
    eol_ = line_ending_of(opt);
    dates_.load(opt);
    if (!fixed_ && missing_.mode == MissingText::kText && quote_ == 0 &&
        (missing_.text.find(delim_) != std::string::npos))
        return fail(Error::kBadSetting, "The missing-value text holds the delimiter and no quote character is set");

    // Which file is which.
    std::string error;
    if (path == "stdout") {
        if (code_ != QXF_FIXED)
            return fail(Error::kBadSetting, "A QX schema output writes two files and cannot go to standard output");
        with_schema_ = false;
        if (ctx.write_schema && ctx.warn) ctx.warn("No schema is written for data on standard output");
        data_path_ = path;
    } else if (code_ == QXF_SCHEMA_FIXED || code_ == QXF_SCHEMA_DELIMITED) {
        schema_path_ = path;
        data_path_ = replace_extension(path, fixed_ ? ".dat" : delim_ == ',' ? ".csv" : ".txt");
        if (data_path_ == schema_path_) data_path_ = path + ".dat";
    } else {
        data_path_ = path;
        with_schema_ = code_ == QXF_SCHEMA_DATA || ctx.write_schema;
        schema_path_ = replace_extension(path, ".qxs");
        if (schema_path_ == data_path_) schema_path_ = path + ".qxs";
    }

    // Character set: data in the output set; byte columns need one that contains ASCII.
    OutputCharset cs;
    if (!open_output_charset(ctx, tc_, cs, error)) return fail(Error::kNotSupported, error);
    convert_ = cs.convert;
    charset_ = cs.name;
    bom_ = convert_ && cs.bom;
    if (convert_) {
        if (!ascii_compatible_charset(charset_))
            return fail(Error::kNotSupported, "Text data cannot be written in " + charset_ +
                                              " by columns or delimiters; choose a character set that contains ASCII");
    }

    warn_ = ctx.warn;
    Status st = setup_columns(dict);
    if (!st) return st;
    dict_label_ = dict.label;

    // The SAS, SPSS and Stata programs that may come with a schema output are not built yet: a
    // request for them fails rather than giving less than was asked for.
    if ((code_ == QXF_SCHEMA_FIXED || code_ == QXF_SCHEMA_DELIMITED) && opt != nullptr &&
        opt->has_code(QXO_PROGRAM_KINDS) && opt->code_value(QXO_PROGRAM_KINDS) != 0)
        return fail(Error::kNotSupported, std::string(code_ == QXF_SCHEMA_FIXED
                                                      ? "ASCII/Text File - Fixed Format (QX Schema)"
                                                      : "ASCII/Text File - Delimited (QX Schema)") +
                                          " with SAS, SPSS or Stata programs is not supported");

    // The companion file is replaced only as the output itself is: the same question covers it.
    const std::string &companion = data_path_ == path ? schema_path_ : data_path_;
    if (with_schema_ && ctx.files->exists(companion)) {
        if (ctx.ask && ctx.ask(QXQ_OUTPUT_EXISTS, companion, QXQ_WHAT_FILE) == 0)
            return fail(Error::kDeclined, "The file " + companion + " exists and was not overwritten");
        if (ctx.info) ctx.info("Replacing " + companion);
    }

    std::FILE *data = ctx.files->create(data_path_, error);
    if (data == nullptr) return fail(Error::kWrite, error.empty() ? write_failure(Error::kWrite, data_path_).message : error);
    out_.attach(data, data_path_);
    if (with_schema_) {
        schema_stream_ = ctx.files->create(schema_path_, error);
        if (schema_stream_ == nullptr)
            return fail(Error::kWrite, error.empty() ? write_failure(Error::kWrite, schema_path_).message : error);
    }

    bool spool = false;
    for (const Column &c : cols_) spool = spool || c.grows;
    if (spool) {
        spool_ = std::tmpfile();
        if (spool_ == nullptr)
            return fail(Error::kWrite, std::string("Cannot create a temporary file: ") + std::strerror(errno));
        spool_out_.attach(spool_, "a temporary file");
    }

    if (bom_) out_.write("\xEF\xBB\xBF");

    off_.assign(cols_.size(), 0);
    len_.assign(cols_.size(), 0);
    quoted_.assign(cols_.size(), 0);
    text_kind_.assign(cols_.size(), 0);
    if (!fixed_ && names_row_) {
        // The names row: names quoted where they need it.
        row_.clear();
        for (size_t c = 0; c < cols_.size(); ++c) {
            off_[c] = row_.size();
            if (!convert_text(cols_[c].name, row_, ctx.counters ? &ctx.counters->output_names : nullptr, ctx, st, c))
                return st;
            len_[c] = row_.size() - off_[c];
            std::string_view t(row_.data() + off_[c], len_[c]);
            quoted_[c] = t.find_first_of(std::string{delim_, '\r', '\n', quote_ ? quote_ : '\n'}) != std::string_view::npos;
            text_kind_[c] = 0;
            if (quoted_[c] && quote_ == 0)
                return fail(Error::kUnsuitable, "The name of variable " + cols_[c].name +
                                             " holds the delimiter or a line break, and no quote character is set");
        }
        if (!emit_delimited_row(st)) return st;
    }
    if (out_.failed()) return fail(Error::kWrite, out_.error());
    return Status::ok();
}

bool SchemaTextWriter::convert_text(std::string_view in, std::string &out, int *problems, DriverContext &ctx,
                                    Status &st, size_t c) {
    if (!convert_) {
        out.append(in.data(), in.size());
        return true;
    }
    std::string error;
    if (!tc_.convert(in, out, substitution_policy(ctx), problems, error)) {
        st = fail_value(Error::kWrite, c, error);
        return false;
    }
    return true;
}

bool SchemaTextWriter::cell_text(const RecordBatch &batch, const Cell &cell, size_t c, DriverContext &ctx,
                                 Status &st) {
    Column &col = cols_[c];
    char buf[kNumberTextSize];
    text_kind_[c] = 0;
    if (cell.missing != kPresent || (col.type != SchemaType::kString && std::isnan(cell.number))) {
        if (col.type != SchemaType::kString) row_.append(missing_.text_for(cell.missing, buf));
        return true;
    }
    switch (col.type) {
    case SchemaType::kString:
        text_kind_[c] = 1;
        return convert_text(batch.string(cell), row_, ctx.counters ? &ctx.counters->output_data : nullptr, ctx, st, c);
    case SchemaType::kNumber: {
        double v = cell.number;
        int places = 0;
        size_t n = !std::isfinite(v) ? 0
                   : col.exact       ? exact_number_text(v, buf, sizeof buf, places)
                   : fixed_          ? format_number_decimals(v, col.decimals, buf, sizeof buf)
                                     : format_number_exact(v, precision_, buf, sizeof buf);
        if (n == 0) {
            st = fail_value(Error::kBadValue, c, shown_number(v) + " cannot be written as a number");
            return false;
        }
        col.written_decimals = std::max(col.written_decimals, places);
        if (fixed_ && !col.exact && !col.warned && rounding_loses_digits(v, col.decimals)) {
            col.warned = true;
            if (ctx.warn)
                ctx.warn("Variable " + col.name + " is written with " + std::to_string(col.decimals) +
                         " decimals; values with more are rounded (the first in record " + std::to_string(records_ + 1) +
                         ")");
        }
        row_.append(buf, n);
        return true;
    }
    default: {
        double v = cell.number;
        int n = dates_.format(v, col.target, col.pattern.c_str(), buf, sizeof buf);
        if (n < 0) {
            st = fail_value(Error::kBadValue, c, shown_number(v) + " is not a valid " +
                                        schema_type_word(col.type) + " value");
            return false;
        }
        if (!col.warned && TextDates::loses_detail(v, col.shown)) {
            col.warned = true;
            if (ctx.warn)
                ctx.warn("Variable " + col.name + ": the pattern \"" + col.pattern +
                         "\" does not show all of some values (the first in record " + std::to_string(records_ + 1) +
                         ")");
        }
        row_.append(buf, static_cast<size_t>(n));
        return true;
    }
    }
}

void SchemaTextWriter::emit_fixed_row(TextOutput &out) {
    for (size_t c = 0; c < cols_.size(); ++c) {
        if (c > 0) out.put(' ');
        size_t w = static_cast<size_t>(cols_[c].width), n = len_[c];
        const char *text = row_.data() + off_[c];
        if (cols_[c].type == SchemaType::kNumber) {
            out.fill(' ', w - n);
            out.write(text, n);
        } else {
            out.write(text, n);
            out.fill(' ', w - n);
        }
    }
    out.write(eol_);
}

bool SchemaTextWriter::emit_delimited_row(Status &st) {
    for (size_t c = 0; c < cols_.size(); ++c) {
        if (c > 0) out_.put(delim_);
        std::string_view t(row_.data() + off_[c], len_[c]);
        bool q = quoted_[c] != 0 || (text_kind_[c] != 0 && quote_ != 0);
        if (!q) {
            out_.write(t);
            continue;
        }
        if (quote_ == 0) {
            st = fail_value(Error::kBadValue, c, "the value holds the delimiter or a line break, and no quote "
                                               "character is set to protect it");
            return false;
        }
        out_.put(quote_);
        size_t from = 0, at;
        while ((at = t.find(quote_, from)) != std::string_view::npos) {
            out_.write(t.substr(from, at + 1 - from));
            out_.put(quote_);  // a quote inside is doubled
            from = at + 1;
        }
        out_.write(t.substr(from));
        out_.put(quote_);
    }
    out_.write(eol_);
    return true;
}

Status SchemaTextWriter::write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) {
    if (failed_) return Status::error(Error::kWrite, "The output has failed already");
    if (!batch_columns_fit(batch, columns, cols_.size()))
        return fail(Error::kInternal, "The batch does not match the output variables");
    const std::string special{delim_, quote_ != 0 ? quote_ : delim_, '\r', '\n'};
    Status st;
    for (size_t r = 0; r < batch.rows(); ++r) {
        row_.clear();
        for (size_t c = 0; c < cols_.size(); ++c) {
            off_[c] = row_.size();
            if (!cell_text(batch, batch.cell(r, static_cast<size_t>(columns[c])), c, ctx, st)) return st;
            len_[c] = row_.size() - off_[c];
            Column &col = cols_[c];
            if (static_cast<int64_t>(len_[c]) > col.widest) col.widest = static_cast<int64_t>(len_[c]);
            if (fixed_) {
                // A line break inside a field would split the record: a fixed record has no way
                // to hold one.
                if (text_kind_[c] != 0) {
                    std::string_view t(row_.data() + off_[c], len_[c]);
                    if (t.find_first_of("\r\n") != std::string_view::npos)
                        return fail_value(Error::kBadValue, c, "the value holds a line break, which a fixed-format "
                                                             "record cannot hold");
                }
                if (static_cast<int64_t>(len_[c]) <= col.width) continue;
                if (col.grows && col.widest <= Schema::kMaxWidth) continue;
                const Cell &cell = batch.cell(r, static_cast<size_t>(columns[c]));
                std::string what =
                    cell.missing != kPresent ? "the missing-value text \"" + row_.substr(off_[c], len_[c]) + "\""
                    : col.type == SchemaType::kString
                        ? "a value of " + std::to_string(len_[c]) + " bytes"
                        : "the value " + row_.substr(off_[c], std::min<size_t>(len_[c], 60));
                return fail_value(Error::kBadValue, c, what + " does not fit its width of " +
                                              std::to_string(col.width));
            } else {
                std::string_view t(row_.data() + off_[c], len_[c]);
                quoted_[c] = t.find_first_of(special) != std::string_view::npos;
            }
        }
        if (!fixed_) {
            if (!emit_delimited_row(st)) return st;
        } else if (spool_ != nullptr) {
            // Spooled: each field as its length and its text, laid out at the end.
            for (size_t c = 0; c < cols_.size(); ++c) {
                uint32_t n = static_cast<uint32_t>(len_[c]);
                spool_out_.write(reinterpret_cast<const char *>(&n), sizeof n);
                spool_out_.write(row_.data() + off_[c], len_[c]);
            }
        } else {
            emit_fixed_row(out_);
        }
        ++records_;
    }
    if (out_.failed()) return fail(Error::kWrite, out_.error());
    if (spool_out_.failed()) return fail(Error::kWrite, spool_out_.error());
    return Status::ok();
}

Status SchemaTextWriter::replay_spool() {
    for (Column &c : cols_)
        if (c.grows && c.widest > c.width) c.width = c.widest;
    int64_t length = -1;
    for (const Column &c : cols_) length += c.width + 1;
    if (length > Schema::kMaxRecordLength)
        return fail(Error::kBadValue, "The records would be longer than " + std::to_string(Schema::kMaxRecordLength) +
                                      " bytes");
    if (!spool_out_.flush()) return fail(Error::kWrite, spool_out_.error());
    std::rewind(spool_);
    for (int64_t r = 0; r < records_; ++r) {
        row_.clear();
        for (size_t c = 0; c < cols_.size(); ++c) {
            uint32_t n = 0;
            if (std::fread(&n, sizeof n, 1, spool_) != 1 || n > Schema::kMaxWidth)
                return fail(Error::kWrite, "Error reading back a temporary file");
            off_[c] = row_.size();
            row_.resize(off_[c] + n);
            if (n > 0 && std::fread(&row_[off_[c]], 1, n, spool_) != n)
                return fail(Error::kWrite, "Error reading back a temporary file");
            len_[c] = n;
        }
        emit_fixed_row(out_);
        if (out_.failed()) return fail(Error::kWrite, out_.error());
    }
    std::fclose(spool_);
    spool_ = nullptr;
    return Status::ok();
}

Status SchemaTextWriter::write_schema_file(DriverContext &ctx) {
    Schema s;
    bool no_paths = ctx.options == nullptr || ctx.options->value(kOptNoFullPaths) != 0;
    s.data_file = no_paths ? file_name_of_path(data_path_) : absolute_path(data_path_);
    s.layout = fixed_ ? SchemaLayout::kFixed : SchemaLayout::kDelimited;
    s.line_ending = eol_ == "\r\n" ? SchemaLineEnding::kCrLf : SchemaLineEnding::kLf;
    if (convert_) s.encoding = charset_;
    s.has_missing = true;
    s.missing = missing_.option_text();
    s.decimal_point = '.';
    s.delimiter = delim_;
    s.quote = quote_;
    s.header_rows = !fixed_ && names_row_ ? 1 : 0;
    s.cases = records_;

    // Names and labels are UTF-8 in the schema whatever the data's set; bytes that are not UTF-8
    // are replaced and counted, control characters in names become '_'.
    Transcoder utf8;
    std::string error;
    utf8.open("UTF-8", "UTF-8", error);
    SubstitutionPolicy lenient;
    lenient.substitute = true;
    auto clean = [&](const std::string &in, int *problems) {
        std::string out;
        utf8.convert(in, out, lenient, problems, error);
        return out;
    };
    int64_t pos = 1;
    for (size_t i = 0; i < cols_.size(); ++i) {
        const Column &c = cols_[i];
        SchemaVariable v;
        v.name = clean(c.name, ctx.counters ? &ctx.counters->output_names : nullptr);
        for (char &ch : v.name)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '_';
        if (v.name.empty()) v.name = "V" + std::to_string(i + 1);
        v.label = clean(c.label, ctx.counters ? &ctx.counters->output_labels : nullptr);
        v.type = c.type;
        v.decimals = c.exact ? std::max(c.decimals, c.written_decimals) : c.decimals;
        if (fixed_ && v.decimals >= c.width) v.decimals = static_cast<int>(std::max<int64_t>(c.width - 1, 0));
        v.pattern = c.read_pattern;
        if (fixed_) {
            v.start = pos;
            v.width = c.width;
            pos += c.width + 1;
        } else {
            v.start = static_cast<int64_t>(i) + 1;
            v.width = std::clamp<int64_t>(std::max(c.width, c.widest), 1, Schema::kMaxWidth);
        }
        s.vars.push_back(std::move(v));
    }
    if (fixed_) s.record_length = pos - 2;
    s.label = clean(dict_label_, ctx.counters ? &ctx.counters->output_labels : nullptr);

    // Duplicate names would make the schema unreadable: refuse them here, where the user can
    // still rename.
    std::string check_error;
    Schema check;
    std::string text = format_schema(s);
    if (!parse_schema(text, check, check_error))
        return fail(Error::kUnsuitable, "The schema " + schema_path_ + " could not be written: " + check_error);
    if (std::fwrite(text.data(), 1, text.size(), schema_stream_) != text.size() || std::fflush(schema_stream_) != 0)
        return fail(Error::kWrite, write_failure(Error::kWrite, schema_path_, std::strerror(errno)).message);
    return Status::ok();
}

Status SchemaTextWriter::finish(DriverContext &ctx) {
    if (failed_) return Status::error(Error::kWrite, "The output has failed already");
    if (spool_ != nullptr) {
        Status st = replay_spool();
        if (!st) return st;
    }
    if (!out_.flush()) return fail(Error::kWrite, out_.error());
    if (with_schema_) return write_schema_file(ctx);
    return Status::ok();
}

}  // namespace

std::unique_ptr<Writer> make_schema_text_writer(int code) { return std::make_unique<SchemaTextWriter>(code); }

}  // namespace qxe
