// gretl data file reader (.gdt: XML, plain or gzipped, read through zlib and expat). The file is
// read twice: once for the dictionary (variables and their labels, the observation markers and
// the string tables, which follow the data), then for the records, a chunk of the file at a
// time. Series with a string table are string variables; the observation markers, or the dates
// and periods of a time series, become a first variable "obs" (a date variable when every marker
// is a date, or for daily and weekly series). NA is missing.
#include <expat.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/formats/gretl/gretl_internal.h"
#include "engine/formats/shared/civil_dates.h"

namespace qxe::gretl {
namespace {

// Turns a gretl XML file into a dictionary and then into batches of records. open_gdt_reader makes
// the reader; read_dictionary parses the whole file with scanning_ set, then calls rewind, which
// reopens it for the data pass. In both passes feed pushes chunks into expat, whose handlers fill
// the members: variables, markers and string tables in the first, pending_ rows in the second.
// read takes rows from pending_ and needs what the first pass found, so read_dictionary must come
// before it. A fault in a handler is kept in fault_, which the loops around feed check once it
// returns false.
constexpr size_t kChunk = 1 << 16;

// A date "YYYY-MM-DD" (or with '/'), as gretl writes the markers of daily data.
bool iso_date(std::string_view s, double &day) {
    // Both separators must be the same: "1990-01-05" and "1990/01/05" pass, "1990/01-05" does not.
    // The fixed length of 10 also refuses unpadded forms such as "1990-1-5" and makes the fixed
    // offsets below valid.
    if (s.size() != 10 || (s[4] != '-' && s[4] != '/') || s[7] != s[4]) return false;
    int v[3] = {0, 0, 0};
    const size_t at[3] = {0, 5, 8}, len[3] = {4, 2, 2};
    for (int k = 0; k < 3; ++k) {
        auto [p, ec] = std::from_chars(s.data() + at[k], s.data() + at[k] + len[k], v[k]);
        // Each part must be used up to its last character, so "19a0-01-05" fails although
        // from_chars would accept its leading 19.
        if (ec != std::errc() || p != s.data() + at[k] + len[k]) return false;
    }
    if (!civil::valid_date(v[0], v[1], v[2])) return false;
    // day is written only on success; a caller must not use it after false.
    day = civil::day_value_of(v[0], v[1], v[2]);
    return true;
}

struct GzCloser {
    void operator()(gzFile f) const {
        if (f != nullptr) gzclose(f);
    }
};

// One series of the file. Its place in vars_ is also the place of its value in each observation's
// text.
struct VarInfo {
    std::string name, label;
    std::vector<std::string> strings;  // its string table; empty for a numeric series
    // Kept apart from strings because a series may own a table with no entries and is still a
    // string variable.
    bool has_table = false;
};

// The dictionary pass and the data pass share one parse loop; what the handlers keep differs.
class GdtReader : public Reader {
public:
    explicit GdtReader(std::string path) : path_(std::move(path)) {}
    ~GdtReader() override { close(); }

    // Puts the reader at the top of the file with a fresh parser; both passes begin here. It
    // resets only the state of the parse, not what the dictionary pass found, because the data
    // pass still needs that.
    Status start() {
        close();
        file_.reset(gzopen(path_.c_str(), "rb"));
        if (!file_) return read_failure(Error::kNoAccess, path_, std::strerror(errno));
        // With no encoding given, expat takes it from the document itself.
        parser_ = XML_ParserCreate(nullptr);
        if (parser_ == nullptr) return Status::error(Error::kOutOfMemory);
        // The handlers are static functions, as expat's C interface requires; they get the reader
        // back through this pointer.
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &GdtReader::on_start, &GdtReader::on_end);
        XML_SetCharacterDataHandler(parser_, &GdtReader::on_text);
        XML_SetEntityDeclHandler(parser_, &GdtReader::on_entity);
        done_ = false;
        // A Status tests true while it is ok, so "if (fault_)" in this class means that no fault
        // has been recorded yet.
        fault_ = Status::ok();
        depth_ = 0;
        seen_root_ = false;
        finished_ = false;
        return Status::ok();
    }

    // Parses the next chunk; false at the end of the file or on a fault (fault_ says which).
    bool feed() {
        if (done_) return false;
        char buf[kChunk];
        // gzread passes a file without a gzip header through unchanged, so plain and gzipped files
        // need no separate path.
        const int n = gzread(file_.get(), buf, sizeof buf);
        if (n < 0) {
            int errnum = 0;
            const char *why = gzerror(file_.get(), &errnum);
            fault_ = read_failure(Error::kBadInput, path_, std::string("the compressed data are damaged: ") + why);
            return false;
        }
        // The read of 0 bytes at the end of the file is still handed to expat, marked as final, so
        // that it can report a document whose elements are not closed.
        if (XML_Parse(parser_, buf, n, n == 0 ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
            // When a handler stopped the parse, expat reports an error too. The handler's own
            // message says more, so expat's is used only if no fault is recorded.
            if (fault_) {
                fault_ = read_failure(Error::kBadInput, path_, FilePosition::line(XML_GetCurrentLineNumber(parser_)),
                                      std::string("not a gretl data file: ") + XML_ErrorString(XML_GetErrorCode(parser_)));
            }
            return false;
        }
        if (n == 0) {
            // Later calls return false at once, which lets read ask again after the end without
            // parsing a finished document.
            done_ = true;
            if (!seen_root_) fault_ = read_failure(Error::kBadInput, path_, "not a gretl data file (no gretldata element)");
            else if (!finished_) fault_ = read_failure(Error::kBadInput, path_, "the file is cut short");
            return false;
        }
        return true;
    }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        vars_.clear();
        tables_.clear();
        // Must be set before feed: the handlers look at it to decide whether to keep the
        // dictionary or the values.
        scanning_ = true;
        Status st = start();
        if (!st) return st;
        while (feed()) {
        }
        if (!fault_) return fault_;
        // Checked before any record is delivered, since the declared count becomes the
        // dictionary's case count and the base of progress.
        if (obs_seen_ != declared_obs_)
            return read_failure(Error::kBadInput, path_,
                                "the file declares " + std::to_string(declared_obs_) + " observations but holds " +
                                    std::to_string(obs_seen_));
        // Tables can be matched only after the whole parse, as they come after the variables and
        // the data. A table whose owner names no variable is ignored.
        for (VarInfo &v : vars_) {
            auto it = tables_.find(v.name);
            if (it != tables_.end()) {
                v.strings = std::move(it->second);
                v.has_table = true;
            }
        }
        dict.label = description_;
        dict.case_count = declared_obs_;
        // The observation variable.
        obs_kind_ = ObsKind::kNone;
        if (markers_) {
            // all_dates_ starts true and is only disproved by a marker, so a file without
            // observations needs the second test to avoid a date variable.
            obs_kind_ = all_dates_ && obs_seen_ > 0 ? ObsKind::kMarkerDate : ObsKind::kMarkerText;
        } else if (type_ == "time-series") {
            int y = 0, m = 0, d = 0;
            double day = 0;
            // Only these frequencies with a full starting date give real dates. A daily series
            // that starts at "1", say, falls through and is numbered by periods.
            if ((frequency_ == 5 || frequency_ == 6 || frequency_ == 7 || frequency_ == 52) && iso_date(startobs_, day)) {
                obs_kind_ = ObsKind::kDaily;
                start_day_ = day;
            } else {
                const size_t colon = startobs_.find(':');
                // Reads the year up to the colon and the period after it: "1990:3" gives year 1990
                // and period 3, "1990" gives period 1. A period that is zero or can't be read also
                // becomes 1.
                auto r1 = std::from_chars(startobs_.data(), startobs_.data() + (colon == std::string::npos ? startobs_.size() : colon), y);
                if (colon != std::string::npos) std::from_chars(startobs_.data() + colon + 1, startobs_.data() + startobs_.size(), m);
                // A frequency below 1 leaves the series without an observation variable;
                // period_text divides by the frequency.
                if (r1.ec == std::errc() && frequency_ >= 1) {
                    obs_kind_ = ObsKind::kPeriod;
                    start_year_ = y;
                    start_period_ = colon == std::string::npos ? 1 : std::max(m, 1);
                }
            }
            (void)d;
        }
        if (obs_kind_ != ObsKind::kNone) {
            Variable v;
            v.input_name = v.name = "obs";
            v.label = "Observation";
            const bool date = obs_kind_ == ObsKind::kMarkerDate || obs_kind_ == ObsKind::kDaily;
            v.source_type = date ? kVDate : kVString;
            v.target_type = date ? kTDate : kTString;
            // Widths count bytes and are at least 1, even if every marker is empty. Period texts
            // get 8, enough for "1990:02".
            v.width = date ? 10 : std::max<int>(1, static_cast<int>(obs_kind_ == ObsKind::kPeriod ? 8 : marker_width_));
            // The observation variable goes in first; put_row fills column 0 with it under the
            // same condition and the series after it.
            dict.vars.push_back(v);
        }
        for (const VarInfo &vi : vars_) {
            Variable v;
            v.input_name = v.name = vi.name;
            v.label = vi.label;
            if (vi.has_table) {
                size_t w = 1;
                // The longest string of the table sets the width, so every value a code can select
                // fits.
                for (const std::string &s : vi.strings) w = std::max(w, s.size());
                v.source_type = kVString;
                v.target_type = kTString;
                v.width = static_cast<int>(w);
            } else {
                v.source_type = kVNumber;
                v.target_type = kTDouble;
            }
            dict.vars.push_back(v);
        }
        if (vars_.empty() && obs_kind_ == ObsKind::kNone) return read_failure(Error::kBadInput, path_, "the file holds no variables");
        (void)ctx;
        // Leaves the reader at the first record, so read can follow directly.
        return rewind(ctx);
    }

    Status rewind(DriverContext &ctx) override {
        (void)ctx;
        // From here on the handlers leave the dictionary alone and collect observation texts
        // instead.
        scanning_ = false;
        pending_.clear();
        // Dates and periods are computed from row_, so it must return to 0 together with the file.
        row_ = 0;
        bad_codes_ = 0;
        warned_ = false;
        return start();
    }

    // Fills the batch up to its capacity and returns the number of rows added; 0 with room in the
    // batch means the end of the data. Rows parsed beyond the capacity wait in pending_ for the
    // next call.
    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override {
        const size_t width = vars_.size() + (obs_kind_ != ObsKind::kNone ? 1 : 0);
        if (batch.width() < width) {
            error = Status::error(Error::kInternal, "The batch is narrower than the dictionary");
            return kReadFailed;
        }
        int64_t added = 0;
        while (batch.rows() < batch.capacity()) {
            // One chunk may complete many observations or none, so feeding goes on until a row
            // appears or the file ends.
            if (pending_.empty()) {
                if (!feed()) {
                    if (!fault_) {
                        error = fault_;
                        return kReadFailed;
                    }
                    // The final call of feed can still complete rows while returning false; those
                    // are delivered before the loop ends.
                    if (pending_.empty()) break;
                }
                continue;
            }
            PendingRow row = std::move(pending_.front());
            pending_.pop_front();
            // put_row uses row_ as the index of this observation, so row_ may be raised only
            // afterwards.
            Status st = put_row(row, batch);
            if (!st) {
                error = st;
                return kReadFailed;
            }
            ++added;
            ++row_;
        }
        // The warning waits for a call that adds nothing, when the count covers all the records,
        // and is given once per pass.
        if (added == 0 && !warned_ && bad_codes_ > 0 && ctx.warn) {
            warned_ = true;
            ctx.warn(std::to_string(bad_codes_) + " value(s) of string series outside their string tables read as missing");
        }
        return added;
    }

    // Returns -1 when no positive count is declared, which also avoids a division by zero.
    double progress() const override { return declared_obs_ > 0 ? static_cast<double>(row_) / declared_obs_ : -1.0; }
    int64_t case_count() const override { return declared_obs_; }

private:
    enum class ObsKind { kNone, kMarkerText, kMarkerDate, kDaily, kPeriod };
    struct PendingRow {
        std::string label, values;
    };

    // Can be called repeatedly: start uses it before reopening, the destructor at the end.
    void close() {
        if (parser_ != nullptr) XML_ParserFree(parser_);
        parser_ = nullptr;
        file_.reset();
    }

    void stop(Status st) {
        // Keeps the first fault, because expat may still call a handler after being told to stop.
        if (fault_) fault_ = std::move(st);
        // XML_FALSE makes the stop final, so XML_Parse returns an error and feed ends the pass.
        XML_StopParser(parser_, XML_FALSE);
    }

    static const char *attr(const char **attrs, const char *name) {
        // Expat passes names and values alternately, ended by a null pointer. The value belongs to
        // expat and lasts only for the handler call, so callers copy what they keep.
        for (int i = 0; attrs[i] != nullptr; i += 2)
            if (std::strcmp(attrs[i], name) == 0) return attrs[i + 1];
        return nullptr;
    }

    static void on_entity(void *self, const XML_Char *, int, const XML_Char *, int, const XML_Char *, const XML_Char *,
                          const XML_Char *, const XML_Char *) {
        auto *r = static_cast<GdtReader *>(self);
        // Refusing the declaration itself ends the parse before any entity could be expanded.
        r->stop(read_failure(Error::kBadInput, r->path_, "declares entities, which gretl data files never do"));
    }

    static void on_start(void *self, const char *name, const char **attrs) {
        auto *r = static_cast<GdtReader *>(self);
        // on_end lowers the depth again, so this limits nesting, not the number of elements.
        if (++r->depth_ > 16) return r->stop(read_failure(Error::kBadInput, r->path_, "nests its elements too deeply"));
        const std::string_view n(name);
        // Text collection starts afresh at every element; the branches below switch it on just for
        // elements whose text this pass needs.
        r->text_.clear();
        r->in_text_ = false;
        if (n == "gretldata") {
            // Set in both passes, since feed checks for the root and its end each time; the
            // attributes are taken only in the dictionary pass.
            r->seen_root_ = true;
            r->finished_ = false;
            if (!r->scanning_) return;
            const char *f = attr(attrs, "frequency");
            r->frequency_ = f != nullptr ? std::atoi(f) : 1;
            const char *s = attr(attrs, "startobs");
            r->startobs_ = s != nullptr ? s : "1";
            const char *t = attr(attrs, "type");
            r->type_ = t != nullptr ? t : "cross-section";
        } else if (!r->seen_root_) {
            r->stop(read_failure(Error::kBadInput, r->path_, "not a gretl data file (no gretldata element)"));
        } else if (n == "description") {
            r->in_text_ = r->scanning_;
        } else if (n == "variable" && r->scanning_) {
            VarInfo v;
            const char *vn = attr(attrs, "name");
            const char *vl = attr(attrs, "label");
            if (vn == nullptr || *vn == '\0') return r->stop(read_failure(Error::kBadInput, r->path_, "a variable has no name"));
            v.name = vn;
            v.label = vl != nullptr ? vl : "";
            r->vars_.push_back(std::move(v));
        } else if (n == "observations") {
            if (!r->scanning_) return;
            const char *c = attr(attrs, "count");
            const char *l = attr(attrs, "labels");
            r->declared_obs_ = c != nullptr ? std::atoll(c) : 0;
            // Any value but "true", or no attribute, means the observations carry no markers.
            r->markers_ = l != nullptr && std::strcmp(l, "true") == 0;
            r->obs_seen_ = 0;
            r->all_dates_ = true;
            r->marker_width_ = 1;
        } else if (n == "obs") {
            const char *l = attr(attrs, "label");
            r->label_ = l != nullptr ? l : "";
            // The values are collected only in the data pass, so the dictionary pass counts
            // observations without storing their text.
            r->in_text_ = !r->scanning_;
            if (r->scanning_) {
                ++r->obs_seen_;
                double day = 0;
                if (r->markers_) {
                    r->marker_width_ = std::max(r->marker_width_, r->label_.size());
                    // A single marker that is no date turns the whole observation variable into
                    // text.
                    if (!iso_date(r->label_, day)) r->all_dates_ = false;
                }
            }
        } else if (n == "valstrings") {
            const char *o = attr(attrs, "owner");
            // Kept until on_end, where the finished text is split and filed under this name.
            r->owner_ = o != nullptr ? o : "";
            r->in_text_ = r->scanning_;
        }
    }

    static void on_end(void *self, const char *name) {
        auto *r = static_cast<GdtReader *>(self);
        --r->depth_;
        const std::string_view n(name);
        if (n == "gretldata") {
            r->finished_ = true;
        } else if (n == "description" && r->scanning_) {
            r->description_ = r->text_;
        } else if (n == "obs" && !r->scanning_) {
            // The moved strings are left unspecified; text_ is cleared below and label_ is
            // assigned anew at the next obs element.
            r->pending_.push_back(PendingRow{std::move(r->label_), std::move(r->text_)});
        } else if (n == "valstrings" && r->scanning_) {
            std::vector<std::string> list;
            if (!split_valstrings(r->text_, list))
                return r->stop(read_failure(Error::kBadInput, r->path_, "the string table of " + r->owner_ + " is damaged"));
            // If an owner has several tables, the last one replaces the others.
            r->tables_[r->owner_] = std::move(list);
        }
        r->text_.clear();
        r->in_text_ = false;
    }

    static void on_text(void *self, const char *text, int len) {
        auto *r = static_cast<GdtReader *>(self);
        // Expat may deliver the text of one element in several calls, so pieces are appended
        // rather than assigned.
        if (r->in_text_) r->text_.append(text, static_cast<size_t>(len));
    }

    // Splits the observation's text at white space and gives each series one value, in the order
    // of vars_. The number of values must match exactly, because one too few or too many would
    // shift values into the wrong series.
    Status put_row(const PendingRow &row, RecordBatch &batch) {
        const size_t r = batch.add_row();
        size_t c = 0;
        if (obs_kind_ != ObsKind::kNone) {
            double day = 0;
            switch (obs_kind_) {
                case ObsKind::kMarkerText: batch.set_string(r, c, row.label); break;
                case ObsKind::kMarkerDate:
                    // The dictionary pass found only dates here, so missing is a fallback for a
                    // label that no longer reads as one.
                    if (iso_date(row.label, day)) batch.set_number(r, c, day);
                    else batch.set_missing(r, c);
                    break;
                case ObsKind::kDaily: batch.set_number(r, c, daily_value(row_)); break;
                case ObsKind::kPeriod: batch.set_string(r, c, period_text(row_)); break;
                case ObsKind::kNone: break;
            }
            ++c;
        }
        const char *p = row.values.data(), *end = p + row.values.size();
        for (const VarInfo &v : vars_) {
            while (p < end && std::isspace(static_cast<unsigned char>(*p)) != 0) ++p;
            const char *q = p;
            while (q < end && std::isspace(static_cast<unsigned char>(*q)) == 0) ++q;
            if (p == q)
                return read_failure(Error::kBadInput, path_, FilePosition::record(row_ + 1),
                                    "the observation holds fewer values than the " + std::to_string(vars_.size()) + " variables");
            const std::string_view token(p, static_cast<size_t>(q - p));
            p = q;
            double value = 0;
            const bool missing = token == "NA" || token == "nan" || token == "NaN";
            bool number = false;
            if (!missing) {
                auto [e, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
                // The whole token must be a number: "1.5x" is an error, not 1.5. A value too large
                // for a double is refused as well.
                number = ec == std::errc() && e == token.data() + token.size();
                if (!number)
                    return read_failure(Error::kBadInput, path_, FilePosition::record(row_ + 1),
                                        "the value \"" + std::string(token) + "\" of " + v.name + " is no number");
            }
            if (v.has_table) {
                if (missing) {
                    batch.set_string(r, c, "");
                    batch.set_missing(r, c);
                } else if (value >= 1 && value <= static_cast<double>(v.strings.size()) && value == std::floor(value)) {
                    batch.set_string(r, c, v.strings[static_cast<size_t>(value) - 1]);
                } else {
                    ++bad_codes_;
                    batch.set_missing(r, c);
                }
            } else if (missing) {
                batch.set_missing(r, c);
            } else {
                batch.set_number(r, c, value);
            }
            ++c;
        }
        while (p < end && std::isspace(static_cast<unsigned char>(*p)) != 0) ++p;
        if (p != end)
            return read_failure(Error::kBadInput, path_, FilePosition::record(row_ + 1),
                                "the observation holds more values than the " + std::to_string(vars_.size()) + " variables");
        return Status::ok();
    }

    // The date of observation i of a daily (5, 6 or 7 days a week) or weekly series.
    double daily_value(int64_t i) const {
        if (frequency_ == 7) return start_day_ + static_cast<double>(i);
        if (frequency_ == 52) return start_day_ + 7.0 * static_cast<double>(i);
        // Day value 2 (1 January 1900) was a Monday: weekday 0 Monday .. 6 Sunday.
        auto weekday = [](double day) { return static_cast<int>(((static_cast<int64_t>(day) - 2) % 7 + 7) % 7); };
        // Frequencies 7 and 52 have returned above and read_dictionary admits no others for this
        // kind, so days is 5 or 6. A start on a day outside the week first moves on to Monday.
        const int days = frequency_;  // 5: Monday to Friday, 6: to Saturday
        double day = start_day_;
        while (weekday(day) >= days) day += 1;
        // Whole weeks are added at once and only the remainder is walked, skipping days off. Five
        // days a week from Friday, day value 6, observation 7: one week gives 13, the remainder 2
        // passes Saturday and Sunday, then takes Monday 16 and Tuesday 17.
        const int64_t weeks = i / days;
        int64_t rest = i % days;
        day += 7.0 * static_cast<double>(weeks);
        while (rest > 0) {
            day += 1;
            if (weekday(day) < days) --rest;
        }
        return day;
    }

    // "1990" for annual data, "1990:2" for quarters, "1990:02" for months, as gretl writes them.
    std::string period_text(int64_t i) const {
        if (frequency_ <= 1) return std::to_string(start_year_ + i);
        // Counts periods from the start of the first year, beginning at 0. Quarters from 1990:3,
        // observation 3: k is 2 + 3 = 5, so the year is 1990 + 1 and the period 5 % 4 + 1, giving
        // "1991:2".
        const int64_t k = (start_period_ - 1) + i;
        const int64_t year = start_year_ + k / frequency_;
        const int64_t period = k % frequency_ + 1;
        std::string p = std::to_string(period);
        // Padded by the frequency, not the period, so all periods of a monthly series have two
        // digits.
        if (frequency_ >= 10 && p.size() < 2) p = "0" + p;
        return std::to_string(year) + ":" + p;
    }

    std::string path_;
    std::unique_ptr<gzFile_s, GzCloser> file_;
    XML_Parser parser_ = nullptr;
    // Ok until a handler or feed records a fault; start clears it for the next pass.
    Status fault_;
    bool done_ = false, scanning_ = true, seen_root_ = false, finished_ = false;
    int depth_ = 0;
    std::string text_, label_, owner_;
    bool in_text_ = false;
    // What the dictionary pass found.
    int frequency_ = 1;
    std::string startobs_ = "1", type_ = "cross-section", description_;
    std::vector<VarInfo> vars_;
    std::map<std::string, std::vector<std::string>> tables_;
    int64_t declared_obs_ = 0, obs_seen_ = 0;
    bool markers_ = false, all_dates_ = true;
    // In bytes, and never below 1.
    size_t marker_width_ = 1;
    ObsKind obs_kind_ = ObsKind::kNone;
    double start_day_ = 0;
    int64_t start_year_ = 1, start_period_ = 1;
    // The data pass.
    std::deque<PendingRow> pending_;
    // row_ is the index from 0 of the next observation to deliver; error messages give it as row_
    // + 1.
    int64_t row_ = 0, bad_codes_ = 0;
    bool warned_ = false;
};

}  // namespace

std::unique_ptr<Reader> open_gdt_reader(const std::string &path, DriverContext &ctx, Status &st) {
    (void)ctx;
    std::error_code ec;
    // The error_code form does not throw. A path that exists but is a directory is also reported
    // as not found, while a file that can't be opened gets its own error from start.
    if (!std::filesystem::is_regular_file(path, ec)) {
        st = read_failure(Error::kNotFound, path, "no such file");
        return nullptr;
    }
    auto reader = std::make_unique<GdtReader>(path);
    // Opens the file now so that failure shows here and not at the first read; nothing is parsed
    // yet, and read_dictionary starts over.
    st = reader->start();
    if (!st) return nullptr;
    return reader;
}

}  // namespace qxe::gretl
