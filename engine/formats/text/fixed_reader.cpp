// Reading text data described by a QX schema: fixed-format fields by column, or delimited fields
// by position. Opened with the schema (usually as QXF_SCHEMA_FIXED or QXF_SCHEMA_DELIMITED) or
// with the data file whose schema lies beside it (QXF_SCHEMA_DATA, QXF_FIXED); which of the two
// a path is comes from its content, whatever the code.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "engine/core/transcoder.h"
#include "engine/core/value_convert.h"
#include "engine/core/text_dates.h"
#include "engine/formats/shared/missing_text.h"
#include "engine/formats/shared/text_options.h"
#include "engine/formats/shared/text_paths.h"
#include "engine/formats/text/line_source.h"
#include "engine/formats/text/qx_schema.h"
#include "engine/formats/text/text_internal.h"
#include "engine/options/option_ids.h"

namespace qxe {

namespace {

// Limits what read_whole_file takes into memory: 64u << 20 is 67108864 bytes, and shifting back by
// 20 gives the 64 shown in its message.
constexpr size_t kMaxSchemaBytes = 64u << 20;
// Once the batch's string storage reaches 8388608 bytes, read() hands the batch over even if rows
// are still free. The test runs between records, so the record that crosses the limit is still
// stored whole.
constexpr size_t kBatchArenaLimit = 8u << 20;

// stat follows symbolic links, so a link to a regular file counts. A directory that happens to
// bear a schema's name does not.
bool file_exists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Binary mode keeps byte counts and line ends as they are on disk. On success the caller owns the
// handle; on failure errno is turned into text at once, before another library call can change it.
std::FILE *open_for_reading(const std::string &path, std::string &error) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) error = file_failure(FileAccess::kRead, path, {}, std::strerror(errno));
    return f;
}

// Closes a file that was read; false with the message when reading it failed.
bool close_after_reading(std::FILE *f, const std::string &path, std::string &error) {
    // The error flag has to be asked for before fclose, which ends the life of the handle. fread
    // returns a short count both at the end of the file and on an error, so this is where the two
    // are told apart.
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) error = file_failure(FileAccess::kRead, path, {}, {});
    return !bad;
}

// Reads up to cap bytes from the start of the file. A file shorter than that is no failure: n then
// holds the smaller count, and 0 for an empty file. When the file cannot be opened, n keeps the
// caller's value.
bool read_head(const std::string &path, unsigned char *buf, size_t cap, size_t &n, std::string &error) {
    std::FILE *f = open_for_reading(path, error);
    if (f == nullptr) return false;
    n = std::fread(buf, 1, cap, f);
    return close_after_reading(f, path, error);
}

bool read_whole_file(const std::string &path, std::string &out, std::string &error) {
    std::FILE *f = open_for_reading(path, error);
    if (f == nullptr) return false;
    out.clear();
    char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Checked before appending, so out never grows past the limit. This exit closes the file
        // itself because it bypasses close_after_reading; out is left with the part read so far.
        if (out.size() + got > kMaxSchemaBytes) {
            std::fclose(f);
            error = file_failure(FileAccess::kRead, path, {},
                                 "it is larger than " + std::to_string(kMaxSchemaBytes >> 20) +
                                     " MB; it cannot be a QX schema");
            return false;
        }
        out.append(buf, got);
    }
    return close_after_reading(f, path, error);
}

// Runs parallel to target_type_of: a new SchemaType needs a case in both, or it falls into the
// default and is treated as a number.
int source_type_of(SchemaType t) {
    switch (t) {
    case SchemaType::kString: return kVString;
    case SchemaType::kDate: return kVDate;
    case SchemaType::kTime: return kVTime;
    case SchemaType::kDateTime: return kVDateTime;
    default: return kVNumber;
    }
}

int target_type_of(SchemaType t) {
    switch (t) {
    case SchemaType::kString: return kTString;
    case SchemaType::kDate: return kTDate;
    case SchemaType::kTime: return kTTime;
    case SchemaType::kDateTime: return kTDateTime;
    default: return kTDouble;
    }
}

// Removes blanks and tabs at both ends, for fields that are parsed as numbers or dates. The result
// is a view into the caller's bytes, and is empty when there is nothing else in the field.
std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// Removes only trailing blanks, the padding of a fixed-width string. Leading blanks and tabs are
// data and stay: "  ab  " becomes "  ab".
std::string_view trim_right(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    return s.substr(0, e);
}

// Makes a field's text fit for a one-line message: at most 40 bytes, with control characters such
// as tabs shown as blanks. A value of 45 bytes appears as its first 40 followed by dots inside the
// quotes.
std::string shown_value(std::string_view s) {
    std::string r(s.substr(0, 40));
    for (char &c : r)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return "\"" + r + (s.size() > 40 ? "...\"" : "\"");
}

// Turns the records of one data file into batch rows. init() finds and parses the schema, settles
// character set, decimal point and date patterns, and fixes the byte offset where the data begin.
// read() then fetches a record with next_fixed() or next_delimited(), cuts out the text of the
// fields and passes it to store(). A failure during reading sets failed_, and read() refuses
// further calls until rewind() clears it.
class SchemaTextReader final : public Reader {
public:
    Status init(const std::string &path, DriverContext &ctx);

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override;
    Status rewind(DriverContext &ctx) override;
    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override;
    double progress() const override;
    int64_t case_count() const override { return schema_.cases; }

private:
    struct Field {
        size_t var = 0;          // dictionary index
        // The schema counts from 1. A fixed field with start 11 and width 4 is kept as start 10,
        // and where() shows it as columns 11-14.
        int64_t start = 0;       // 0-based column (fixed) or field index (delimited)
        int64_t width = 0;
        SchemaType type = SchemaType::kNumber;
        int target = kTDouble;
        std::string pattern;     // reading pattern of a date, time or datetime
    };
    // One field of a delimited record: its text in fields_text_.
    struct FieldSpan {
        // Offsets rather than views, because fields_text_ may move in memory while later fields
        // are appended to it.
        size_t off = 0, len = 0;
        // Keeps an empty quoted string apart from an empty field; store() treats the two
        // differently.
        bool quoted = false;
    };

    // For failures that have no record to point at. Like the overload below it sets failed_, so a
    // caller has only to pass the status on.
    Status fail(const std::string &message) {
        failed_ = true;
        return Status::error(Error::kBadInput, message);
    }
    // A record of the data that cannot be read.
    Status fail(FilePosition at, const std::string &what) {
        failed_ = true;
        return read_failure(Error::kBadInput, data_path_, at, what);
    }
    // Uses record_no_ as it stands, so the counter must already be raised for the record at fault.
    Status fail_in_record(const std::string &what) { return fail(FilePosition::record(record_no_), what); }
    std::string where(const Field &f) const;
    bool store(RecordBatch &batch, size_t row, const Field &f, std::string_view raw, bool quoted, DriverContext &ctx,
               Status &st);
    int next_fixed(std::string_view &record, Status &st);
    int next_delimited(Status &st);
    // Splits record_ into fields; false when a quoted field is still open at its end.
    bool split_delimited(bool &bad_quote);

    Schema schema_;
    std::string schema_path_, data_path_;
    LineSource src_;
    // Byte offset of the first record, behind a byte-order mark and the header rows. rewind()
    // returns here, so the header is skipped only once.
    uint64_t data_start_ = 0;
    std::vector<Field> fields_;
    MissingText missing_;
    char decimal_point_ = '.';
    TextDates dates_;
    Transcoder tc_;
    // When false, tc_ was never opened and strings go into the batch as the bytes found in the
    // file.
    bool convert_ = true;
    // Number of records fetched since the last rewind, counted from 1 in messages. A delimited
    // record that spans three lines counts once, and header rows do not count.
    int64_t record_no_ = 0;
    bool ended_ = false, failed_ = false;
    // Buffers kept between records so their memory is reused: scratch_ for a converted string,
    // record_ for the joined lines of a delimited record, fields_text_ for its fields with the
    // quoting removed.
    std::string scratch_, record_, fields_text_;
    std::vector<FieldSpan> spans_;
};

// The field's variable and its place in the record, for messages.
std::string SchemaTextReader::where(const Field &f) const {
    std::string w = "variable " + schema_.vars[f.var].name;
    if (schema_.layout == SchemaLayout::kFixed)
        w += " (columns " + std::to_string(f.start + 1) + "-" + std::to_string(f.start + f.width) + ")";
    else
        w += " (field " + std::to_string(f.start + 1) + ")";
    return w;
}

Status SchemaTextReader::init(const std::string &path, DriverContext &ctx) {
    std::string error;
    unsigned char head[4096];
    size_t n = 0;
    if (!read_head(path, head, sizeof head, n, error)) return Status::error(Error::kNoAccess, error);
    // The content decides which of the two files was given. For a schema the data path comes from
    // its data line further down; for a data file the schema is searched for by name.
    bool path_is_schema = looks_like_schema(head, n);
    if (path_is_schema) {
        schema_path_ = path;
    } else {
        std::string looked;
        schema_path_ = find_schema_beside(path, looked);
        if (schema_path_.empty())
            return Status::error(Error::kNoAccess, "No QX schema was found for the data file " + path + " (looked for " +
                                                   looked + ")");
        data_path_ = path;
    }
    std::string text;
    if (!read_whole_file(schema_path_, text, error)) return Status::error(Error::kNoAccess, error);
    SchemaError bad;
    if (!parse_schema(text, schema_, bad))
        return read_failure(Error::kBadInput, schema_path_, FilePosition::line(bad.line), bad.what);
    if (path_is_schema) {
        if (schema_.data_file.empty())
            return read_failure(Error::kBadInput, schema_path_, "it names no data file (a \"data\" line)");
        // A relative name is taken from the schema's folder, not from the working directory, so
        // the pair can be moved together. The folder is joined without adding a separator here.
        // Indexing [0] relies on the test for an empty name just above.
        data_path_ = schema_.data_file[0] == '/' ? schema_.data_file : folder_of_path(schema_path_) + schema_.data_file;
    }
    // Without this the schema's own lines would be read as records.
    if (data_path_ == schema_path_)
        return read_failure(Error::kBadInput, schema_path_, "it names itself as its data file");

    // Character set: the one the schema declares (unless the user chose to ignore declared sets
    // and named one), else the input set of the options.
    const OptionSource *opt = ctx.options;
    convert_ = opt == nullptr || opt->value(kOptSkipEncoding) == 0;
    std::string charset = ctx.input_charset;
    // The declared set wins unless the user named one and also switched declared sets off. With a
    // declared latin1 and an input set of utf-8, a kOptFileEncoding of 0 keeps utf-8 and any other
    // value takes latin1. With no options, or no input set, the declared one is used.
    if (!schema_.encoding.empty() && (charset.empty() || opt == nullptr || opt->value(kOptFileEncoding) != 0))
        charset = schema_.encoding;
    if (convert_) {
        if (!tc_.open(charset, "UTF-8", error)) return Status::error(Error::kNotSupported, error);
        // Columns, delimiters, digits and blanks are looked for in the raw bytes, before
        // conversion, so those characters must have their ASCII codes in the file.
        if (!ascii_compatible_charset(charset))
            return Status::error(Error::kNotSupported, "Text data in " + Transcoder::canonical_name(charset) +
                                                       " cannot be read by columns or delimiters; only character "
                                                       "sets that contain ASCII can");
    }

    // The schema's missing text comes before the option, and a single dot is used when there are
    // no options at all.
    std::string missing_option = schema_.has_missing ? schema_.missing
                                 : opt != nullptr   ? opt->text(kOptReadMissingValue)
                                                    : std::string(".");
    missing_ = MissingText::from_option(missing_option);
    // Same precedence as for the missing text: the schema, then a positive option value, then the
    // dot the member starts with.
    if (schema_.decimal_point != 0) decimal_point_ = schema_.decimal_point;
    else if (opt != nullptr && opt->value(kOptDecimalPoint) > 0) decimal_point_ = static_cast<char>(opt->value(kOptDecimalPoint));
    // Records are split before numbers are parsed. With a comma in both roles, 1,5 would become
    // the two fields 1 and 5.
    if (schema_.layout == SchemaLayout::kDelimited && decimal_point_ == schema_.delimiter)
        return Status::error(Error::kBadInput, "The decimal point of the reading options is the delimiter of " +
                                               schema_path_ + "; give the schema a decimal-point line");
    // Has to precede the loop below, which asks dates_ for the default pattern of a date field
    // that has none in the schema.
    dates_.load(opt);

    fields_.clear();
    for (size_t i = 0; i < schema_.vars.size(); ++i) {
        const SchemaVariable &v = schema_.vars[i];
        Field f;
        // Fields are made in schema order and read_dictionary() adds variables in the same order,
        // so this index serves the schema, the dictionary and the batch columns alike.
        f.var = i;
        f.start = v.start - 1;
        f.width = v.width;
        f.type = v.type;
        f.target = target_type_of(v.type);
        if (is_date_kind(f.target)) f.pattern = v.pattern.empty() ? dates_.read_pattern(f.target) : v.pattern;
        fields_.push_back(std::move(f));
    }
    if (!src_.open(data_path_, error))
        return Status::error(Error::kNoAccess, "The data file of " + schema_path_ + " cannot be read: " + error);

    // Skip a UTF-8 byte-order mark and the header rows once, remembering where the data begin.
    unsigned char bom[3];
    size_t nb = 0;
    data_start_ = 0;
    // Left in place, the mark would shift the columns of the first line by three bytes, or stick
    // to its first delimited field. The three bytes are skipped only when the character set is
    // UTF-8; in another set they are ordinary data. If this extra read fails, the start stays at
    // 0.
    if (read_head(data_path_, bom, 3, nb, error) && nb == 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF &&
        Transcoder::canonical_name(charset) == "UTF-8")
        data_start_ = 3;
    if (!src_.seek(data_start_, error)) return Status::error(Error::kRead, error);
    bool blocks = schema_.layout == SchemaLayout::kFixed && schema_.line_ending == SchemaLineEnding::kNone;
    // Header rows are units of the source: blocks of record_length bytes when the file has no line
    // ends, otherwise physical lines. Quotes are not looked at here, so a header field with a line
    // break in it takes two rows. A file that ends within the header leaves no records.
    for (int64_t i = 0; i < schema_.header_rows; ++i) {
        std::string_view line;
        LineSource::Terminator term;
        int r = blocks ? src_.next_block(static_cast<size_t>(schema_.record_length), line, error)
                       : src_.next_line(line, term, error);
        if (r < 0) return Status::error(Error::kRead, error);
        if (r == 0) break;
    }
    // With a byte-order mark and one header row "id,name" ended by a single line feed, this is 3 +
    // 8 = 11.
    data_start_ = src_.offset();
    return Status::ok();
}

Status SchemaTextReader::read_dictionary(Dictionary &dict, DriverContext &ctx) {
    dict.clear();
    std::string base = file_name_of_path(data_path_);
    size_t dot = base.rfind('.');
    // Drops only the last extension: survey.2.csv gives survey.2. A name whose only dot comes
    // first, such as .data, is kept whole.
    dict.name = dot != std::string::npos && dot > 0 ? base.substr(0, dot) : base;
    dict.label = schema_.label;
    dict.encoding = schema_.encoding;
    dict.case_count = schema_.cases;
    dict.vars.reserve(schema_.vars.size());
    for (const Field &f : fields_) {
        const SchemaVariable &sv = schema_.vars[f.var];
        Variable v;
        v.input_name = v.name = sv.name;
        v.label = sv.label;
        v.source_type = source_type_of(sv.type);
        v.target_type = f.target;
        v.width = static_cast<int>(sv.width);
        v.decimals = sv.decimals;
        // The format is the pattern actually used for reading, which may come from the options
        // rather than the schema.
        if (is_date_kind(f.target)) v.format = f.pattern;
        dict.vars.push_back(std::move(v));
    }
    // Leaves the reader at the first record with its counters reset, so read() can follow
    // directly.
    return rewind(ctx);
}

Status SchemaTextReader::rewind(DriverContext &ctx) {
    (void)ctx;
    std::string error;
    if (!src_.seek(data_start_, error)) return fail(error);
    record_no_ = 0;
    // Clearing both flags makes a reader usable again after the end of the data or after a failed
    // record.
    ended_ = failed_ = false;
    return Status::ok();
}

double SchemaTextReader::progress() const {
    // Avoids a division by zero. An empty data file shows 0 until read() has met its end, then 1.
    if (src_.size() == 0) return ended_ ? 1.0 : 0.0;
    double p = static_cast<double>(src_.offset()) / static_cast<double>(src_.size());
    return p > 1.0 ? 1.0 : p;
}

// Converts one field and puts it into its cell. Returning true without touching the cell leaves it
// missing; false means st is set and the caller must drop the row.
bool SchemaTextReader::store(RecordBatch &batch, size_t row, const Field &f, std::string_view raw, bool quoted,
                             DriverContext &ctx, Status &st) {
    if (f.type == SchemaType::kString) {
        std::string_view s = schema_.layout == SchemaLayout::kFixed ? trim_right(raw) : raw;
        // In delimited data a,,b leaves the middle string missing, while a,"",b stores an empty
        // string. Blank columns in fixed data also store an empty string, since the test asks for
        // the delimited layout.
        if (s.empty() && !quoted && schema_.layout == SchemaLayout::kDelimited) return true;  // stays missing
        if (!convert_) {
            batch.set_string(row, f.var, s);
            return true;
        }
        scratch_.clear();
        std::string error;
        int *problems = ctx.counters != nullptr ? &ctx.counters->input_data : nullptr;
        // Substitutions for characters that cannot be converted follow the context's policy and
        // are tallied in its counters if it has any; a false result ends the reading.
        if (!tc_.convert(s, scratch_, substitution_policy(ctx), problems, error)) {
            st = fail_in_record(where(f) + ": " + error);
            return false;
        }
        batch.set_string(row, f.var, scratch_);
        return true;
    }
    // From here on quoting makes no difference: a quoted number is parsed like a bare one, and an
    // empty quoted field is missing.
    std::string_view t = trim(raw);
    if (t.empty()) return true;  // blank: missing
    // Must come before parsing, because a missing text such as "." is not a valid number or date
    // and would otherwise fail the record.
    uint8_t code = missing_.code_of(t);
    if (code != kPresent) {
        batch.set_missing(row, f.var, code);
        return true;
    }
    double v;
    if (f.type == SchemaType::kNumber) {
        if (!parse_number_text(t, decimal_point_, 0, v)) {
            st = fail_in_record(where(f) + ": " + shown_value(t) + " is not a number");
            return false;
        }
    } else if (!dates_.parse(t, f.target, f.pattern.c_str(), v)) {
        st = fail_in_record(where(f) + ": " + shown_value(t) + " does not fit the pattern \"" + f.pattern + "\"");
        return false;
    }
    batch.set_number(row, f.var, v);
    return true;
}

// Fetches one fixed record: 1 with the record set, 0 at the end, negative with st set. The record
// is a view into what the line source returned, so read() finishes with it before asking for the
// next one.
int SchemaTextReader::next_fixed(std::string_view &record, Status &st) {
    std::string error;
    int r;
    if (schema_.line_ending == SchemaLineEnding::kNone) {
        r = src_.next_block(static_cast<size_t>(schema_.record_length), record, error);
        if (r > 0) {
            ++record_no_;
            // Without line ends nothing but the length separates records, so a short last block
            // means a cut-off file. With a length of 80 and 200 bytes of data, the third block has
            // 40 bytes and fails.
            if (static_cast<int64_t>(record.size()) < schema_.record_length) {
                st = fail_in_record("the data end inside the record (" + std::to_string(record.size()) + " of " +
                                    std::to_string(schema_.record_length) + " bytes)");
                return kReadFailed;
            }
        }
    } else {
        LineSource::Terminator term;
        r = src_.next_line(record, term, error);
        if (r > 0) {
            ++record_no_;
            // Only longer lines are refused. A shorter one is accepted, and read() treats the
            // columns it lacks as blank. A record_length of 0 switches the check off.
            if (schema_.record_length > 0 && static_cast<int64_t>(record.size()) > schema_.record_length) {
                st = fail_in_record("the record is " + std::to_string(record.size()) + " bytes long; the schema gives " +
                                    std::to_string(schema_.record_length));
                return kReadFailed;
            }
        }
    }
    if (r < 0) st = fail(error);
    return r;
}

// Cuts record_ into spans_, collecting the unquoted text in fields_text_. With comma and double
// quote, a,"b""c",d gives the text ab"cd and the spans (0,1), (1,3) and (4,1). It starts afresh on
// each call, so next_delimited() can add a line to record_ and simply call it again.
bool SchemaTextReader::split_delimited(bool &bad_quote) {
    spans_.clear();
    fields_text_.clear();
    bad_quote = false;
    const char d = schema_.delimiter, q = schema_.quote;
    const std::string &s = record_;
    size_t i = 0, n = s.size();
    while (true) {
        FieldSpan p;
        p.off = fields_text_.size();
        // A quote opens a quoted field only as the field's first character; later, or after a
        // blank, it is ordinary text. A schema quote of 0 turns quoting off.
        if (q != 0 && i < n && s[i] == q) {
            p.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == q) {
                    if (i + 1 < n && s[i + 1] == q) {  // a doubled quote is one quote
                        fields_text_ += q;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                // Copies everything up to the next quote in one step, including delimiters and
                // line breaks, which are plain text inside quotes.
                size_t stop = s.find(q, i);
                if (stop == std::string::npos) stop = n;
                fields_text_.append(s, i, stop - i);
                i = stop;
            }
            if (!closed) return false;  // the field goes on in the next line
            if (i < n && s[i] != d) {
                // Returns true so that the caller stops adding lines; spans_ is incomplete then,
                // and bad_quote must be checked before it is used.
                bad_quote = true;
                return true;
            }
        } else {
            size_t stop = s.find(d, i);
            if (stop == std::string::npos) stop = n;
            fields_text_.append(s, i, stop - i);
            i = stop;
        }
        p.len = fields_text_.size() - p.off;
        spans_.push_back(p);
        // The end is tested before stepping over a delimiter, so a record ending in one gets a
        // last, empty field: "a," gives two fields. An empty line gives one empty field.
        if (i >= n) return true;
        ++i;  // past the delimiter
    }
}

int SchemaTextReader::next_delimited(Status &st) {
    std::string error;
    std::string_view line;
    LineSource::Terminator term;
    int r = src_.next_line(line, term, error);
    if (r <= 0) {
        if (r < 0) st = fail(error);
        return r;
    }
    ++record_no_;
    // Copied because a record may need several lines joined into one piece.
    record_.assign(line.data(), line.size());
    bool bad_quote = false;
    while (!split_delimited(bad_quote)) {
        // A quoted field holds a line break: the record goes on, with the break as it was.
        if (term == LineSource::kEof) {
            st = fail_in_record("a quoted field is not closed");
            return kReadFailed;
        }
        // Uses the terminator of the line before, so it has to run before next_line overwrites
        // term.
        record_ += term == LineSource::kCrLf ? "\r\n" : "\n";
        r = src_.next_line(line, term, error);
        if (r < 0) {
            st = fail(error);
            return kReadFailed;
        }
        if (r == 0) {
            st = fail_in_record("a quoted field is not closed");
            return kReadFailed;
        }
        // The line source deals with single lines; this bounds the joined record, so that a quote
        // left open cannot gather the rest of a large file.
        if (record_.size() + line.size() > LineSource::kDefaultMaxLine) {
            st = fail_in_record("it is longer than " + std::to_string(LineSource::kDefaultMaxLine) + " bytes");
            return kReadFailed;
        }
        record_.append(line.data(), line.size());
    }
    if (bad_quote) {
        st = fail_in_record("text follows a closing quote before the next delimiter");
        return kReadFailed;
    }
    return 1;
}

// Fills the batch and returns the number of rows added, or kReadFailed with error set. 0 means the
// end of the data, but also results from a batch that has no room on entry.
int64_t SchemaTextReader::read(RecordBatch &batch, DriverContext &ctx, Status &error) {
    if (failed_) {
        error = Status::error(Error::kBadInput, "The input has failed already");
        return kReadFailed;
    }
    // store() writes to column f.var without a check of its own, so the batch must have a column
    // for each field.
    if (batch.width() < fields_.size()) {
        error = Status::error(Error::kInternal, "The record batch is narrower than the dictionary");
        return kReadFailed;
    }
    int64_t added = 0;
    bool fixed = schema_.layout == SchemaLayout::kFixed;
    while (!ended_ && !batch.full() && batch.arena_bytes() < kBatchArenaLimit) {
        std::string_view record;
        int r = fixed ? next_fixed(record, error) : next_delimited(error);
        // Relies on kReadFailed being negative, since next_fixed() and next_delimited() return it
        // through the same int as 1 and 0.
        if (r < 0) return kReadFailed;
        if (r == 0) {
            ended_ = true;
            // A negative case count means the schema gives none. The comparison is possible only
            // at the end, so earlier batches have been delivered by then: with 100 declared and 99
            // found, the last call fails.
            if (schema_.cases >= 0 && record_no_ != schema_.cases) {
                error = fail(FilePosition(), "it holds " + std::to_string(record_no_) + " records; its schema " +
                                                 schema_path_ + " says " + std::to_string(schema_.cases));
                return kReadFailed;
            }
            break;
        }
        size_t row = batch.add_row();
        for (const Field &f : fields_) {
            std::string_view raw;
            bool quoted = false;
            if (fixed) {
                if (f.start < static_cast<int64_t>(record.size())) {
                    // Clips a field that the line cuts short: start 10 and width 8 in a record of
                    // 14 bytes give 4 bytes. A field that begins past the end keeps an empty raw.
                    size_t len = static_cast<size_t>(std::min<int64_t>(f.width, static_cast<int64_t>(record.size()) - f.start));
                    raw = record.substr(static_cast<size_t>(f.start), len);
                }
            } else if (f.start < static_cast<int64_t>(spans_.size())) {
                const FieldSpan &p = spans_[static_cast<size_t>(f.start)];
                raw = std::string_view(fields_text_.data() + p.off, p.len);
                quoted = p.quoted;
            }
            if (!store(batch, row, f, raw, quoted, ctx, error)) {
                // Removes the half-filled row. Rows added earlier in this call stay in the batch,
                // though the return value no longer reports them.
                batch.pop_row();
                return kReadFailed;
            }
        }
        ++added;
    }
    return added;
}

}  // namespace

// Returns the first candidate that exists, or an empty string. looked receives the names tried
// without success, for the caller's message.
std::string find_schema_beside(const std::string &data_path, std::string &looked) {
    std::vector<std::string> candidates;
    // For a/x.dat the order is a/x.qxs, a/x.qxsd, a/x.dat.qxs. The loop variable is a copy so that
    // it can be moved into the list.
    for (std::string c : {replace_extension(data_path, ".qxs"), replace_extension(data_path, ".qxsd"),
                          data_path + ".qxs"}) {
        // Starting with true for the data path itself keeps a file from being taken as its own
        // schema. Names that coincide are tried and reported once.
        bool seen = c == data_path;
        for (const std::string &k : candidates) seen = seen || k == c;
        if (!seen) candidates.push_back(std::move(c));
    }
    looked.clear();
    for (const std::string &c : candidates) {
        if (file_exists(c)) return c;
        looked += (looked.empty() ? "" : ", ") + c;
    }
    return {};
}

// Gives the caller a reader that has its schema parsed and its data file open, or null with the
// reason in st.
std::unique_ptr<Reader> open_schema_text_reader(const std::string &path, DriverContext &ctx, Status &st) {
    auto r = std::make_unique<SchemaTextReader>();
    st = r->init(path, ctx);
    if (!st) return nullptr;
    return r;
}

}  // namespace qxe
