// Files written by SAS, SPSS, Stata and other programs (tests/engine/fixtures/corpus, their
// sources in SOURCES.md there): every file read whole through its registered driver and compared
// with the values an independent reader gave for it, then cut short at several lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/driver.h"
#include "engine/core/format_registry.h"
#include "engine/core/text_dates.h"
#include "tests/engine/formats/text/text_test_fakes.h"
#include "tests/support/civil_days.h"

namespace {

using namespace qxe;
namespace fs = std::filesystem;
using text_test::TempDir;

const fs::path kCorpus = fs::path(QX_ENGINE_FIXTURES) / "corpus";

// Engine format code of a corpus file, from its extension.
int format_code(const fs::path &file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".sas7bdat") return 38;
    if (ext == ".xpt") return 12;
    if (ext == ".sav" || ext == ".zsav") return 22;
    if (ext == ".por") return 13;
    if (ext == ".dta") return 14;
    return 0;
}

// The data files of the corpus folders (or of bad/), as paths relative to the corpus.
std::vector<std::string> corpus_files(const std::vector<std::string> &folders) {
    std::vector<std::string> out;
    for (const std::string &folder : folders) {
        std::error_code ec;
        for (const fs::directory_entry &e : fs::directory_iterator(kCorpus / folder, ec))
            if (e.is_regular_file() && format_code(e.path()) != 0)
                out.push_back(folder + "/" + e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string test_name(const testing::TestParamInfo<std::string> &info) {
    std::string s = info.param;
    for (char &c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

// ---- expected values -------------------------------------------------------------------------

using Table = std::vector<std::vector<std::string>>;  // first row: variable names

// RFC 4180 text: quoted fields may hold commas, quotes and line ends; an empty line is a record
// without fields (a data set without variables).
Table read_csv(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    Table rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, line_empty = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
            line_empty = false;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            line_empty = false;
        } else if (c == '\n') {
            if (!line_empty) row.push_back(std::move(field));
            rows.push_back(std::move(row));
            row.clear();
            field.clear();
            line_empty = true;
        } else if (c != '\r') {
            field += c;
            line_empty = false;
        }
    }
    if (!line_empty) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

// What an expected cell holds, and its engine value for dates and times (days since 1899-12-30,
// the time of day as a fraction).
struct Expected {
    enum Kind { Missing, Tagged, Number, Date, DateTime, Time, Text } kind = Text;
    double value = 0.0;
    uint8_t missing = kSysMissing;
};

Expected classify_cell(const std::string &s) {
    Expected e;
    int y, mo, d, h, mi, n = 0;
    double sec = 0;
    if (s.empty()) {
        e.kind = Expected::Missing;
    } else if (s.size() == 2 && s[0] == '.' && ((s[1] >= 'a' && s[1] <= 'z') || s[1] == '_')) {
        e.kind = Expected::Tagged;
        e.missing = static_cast<uint8_t>(s[1] == '_' ? kMissingUnderscore : kMissingA + (s[1] - 'a'));
    } else if (std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%lf%n", &y, &mo, &d, &h, &mi, &sec, &n) == 6 &&
               n == static_cast<int>(s.size()) && s.size() >= 19 && s[4] == '-') {
        e.kind = Expected::DateTime;
        e.value = test_days::day_value(y, mo, d, h, mi, sec);
    } else if (std::sscanf(s.c_str(), "%d-%d-%d%n", &y, &mo, &d, &n) == 3 && n == static_cast<int>(s.size()) &&
               s.size() == 10 && s[4] == '-') {
        e.kind = Expected::Date;
        e.value = test_days::day_value(y, mo, d);
    } else if (std::sscanf(s.c_str(), "%d:%d:%lf%n", &h, &mi, &sec, &n) == 3 && n == static_cast<int>(s.size())) {
        e.kind = Expected::Time;
        e.value = (h * 3600 + mi * 60 + sec) / 86400.0;
    } else {
        char *end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        if (end != s.c_str() && *end == '\0') {
            e.kind = Expected::Number;
            e.value = v;
        }
    }
    return e;
}

std::string rtrim(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// Compares one delivered cell with its expected text; returns a description of the difference.
std::string compare_cell(const Variable &var, const RecordBatch &b, size_t row, size_t col, const std::string &want,
                         bool any_missing_for_empty) {
    const Cell &got = b.cell(row, col);
    if (is_string_type(var.target_type) || (var.source_type & kVString)) {
        const std::string have = got.missing == kPresent ? rtrim(b.string(row, col)) : std::string();
        return have == want ? std::string() : "\"" + have + "\" where \"" + want + "\" was expected";
    }
    const Expected e = classify_cell(want);
    std::ostringstream msg;
    msg.precision(17);
    if (e.kind == Expected::Missing) {
        if (got.missing == kSysMissing || (any_missing_for_empty && got.missing != kPresent)) return {};
        if (got.missing != kPresent) msg << "missing code " << int(got.missing) << " where system missing was expected";
        else msg << got.number << " where system missing was expected";
        return msg.str();
    }
    if (e.kind == Expected::Tagged) {
        if (got.missing == e.missing) return {};
        msg << (got.missing == kPresent ? "a value" : "missing code " + std::to_string(got.missing)) << " where "
            << want << " was expected";
        return msg.str();
    }
    if (got.missing != kPresent) {
        msg << "missing code " << int(got.missing) << " where " << want << " was expected";
        return msg.str();
    }
    switch (e.kind) {
        case Expected::Number:
            if (std::fabs(got.number - e.value) <= 1e-9 * std::max(std::fabs(got.number), std::fabs(e.value))) return {};
            break;
        case Expected::Date:
        case Expected::DateTime:
        case Expected::Time:
            // Dates, datetimes and times to the second.
            if (!is_date_kind(var.target_type)) {
                msg << got.number << " (not a date, time or datetime variable) where " << want << " was expected";
                return msg.str();
            }
            if (std::fabs(got.number - e.value) * 86400.0 >= 1.0) break;
            // The value written as text reads as the peer wrote it (to the second): a date-time
            // before 1900 keeps its day and its time of day.
            if (e.kind != Expected::Time) {
                static const qxe::TextDates iso;
                char text[64];
                const int target = e.kind == Expected::Date ? qxe::kTDate : qxe::kTDateTime;
                const int n = iso.format(got.number, target, "", text, sizeof text);
                const size_t shown = e.kind == Expected::Date ? 10 : 19;
                if (n < 0 || std::string(text, static_cast<size_t>(n)).substr(0, shown) != want.substr(0, shown)) {
                    msg << got.number << " written as \"" << (n < 0 ? "" : std::string(text, static_cast<size_t>(n)))
                        << "\" where " << want << " was expected";
                    return msg.str();
                }
            }
            return {};
        default:
            msg << "a number where \"" << want << "\" was expected";
            return msg.str();
    }
    msg << got.number << " where " << want << " was expected";
    return msg.str();
}

// ---- reading ---------------------------------------------------------------------------------

struct Context {
    text_test::Options options;
    text_test::Files files;
    EncodingCounters counters;
    std::vector<std::string> warnings;
    DriverContext ctx;
    Context() {
        counters.substitutions_left = 1 << 30;  // a transfer with room for every substitution
        ctx.options = &options;
        ctx.files = &files;
        ctx.counters = &counters;
        ctx.warn = [this](const std::string &w) { warnings.push_back(w); };
        ctx.info = [](const std::string &) {};
    }
};

struct ReadOutcome {
    bool opened = false;
    Status status;  // the first error: open, member choice, dictionary or records
    Dictionary dict;
    std::vector<RecordBatch> batches;
    int64_t rows = 0;
    std::vector<std::string> warnings;
};

const FormatEntry *driver_for(int code) { return find_format(code); }

// Opens `path`, chooses `member` (when not empty) and reads everything. `row_limit` stops a reader
// that keeps delivering records past anything the file can hold.
// The expected values of SPSS files hold user-missing values as the values stored, so SPSS files
// are read with them as ordinary values (record 7 "none") unless `spss_values` is false.
ReadOutcome read_file(const FormatEntry &drv, const std::string &path, const std::string &member, int64_t row_limit,
                      bool spss_values = true) {
    Context c;
    if (spss_values && (drv.code == 22 || drv.code == 13)) c.options.set(7, 2);
    ReadOutcome out;
    std::unique_ptr<Reader> reader = drv.open_reader(path, c.ctx, out.status);
    if (reader && out.status && !member.empty()) out.status = reader->select_member(member);
    if (reader && out.status) out.status = reader->read_dictionary(out.dict, c.ctx);
    out.opened = reader != nullptr && out.status;
    if (!reader && out.status) {
        ADD_FAILURE() << path << ": the driver gave no reader and no error";
        out.status = Status::error(Error::kFailed, "no reader");
    }
    while (out.opened) {
        RecordBatch b(out.dict.vars.size(), 1000);
        Status st;
        const int64_t n = reader->read(b, c.ctx, st);
        if (n < 0) {
            if (st) ADD_FAILURE() << path << ": a failed read without an error";
            out.status = st ? Status::error(Error::kFailed, "a failed read") : st;
            break;
        }
        if (n == 0) break;
        out.rows += n;
        out.batches.push_back(std::move(b));
        if (out.rows > row_limit) {
            ADD_FAILURE() << path << ": the reader delivered more records than the file can hold";
            out.status = Status::error(Error::kFailed, "too many records");
            break;
        }
    }
    out.warnings = c.warnings;
    return out;
}

// Members of a library file (transport files); one unnamed part for other files.
std::vector<std::string> members_of(const FormatEntry &drv, const std::string &path, Status &st) {
    Context c;
    std::unique_ptr<Reader> reader = drv.open_reader(path, c.ctx, st);
    if (!reader || !st || !reader->has_members()) return {""};
    std::vector<std::string> names;
    for (int i = 0; i < reader->member_count(); ++i) names.push_back(reader->member_name(i));
    return names;
}

fs::path expected_path(const std::string &file, const std::string &member) {
    return kCorpus / (member.empty() ? file + ".expected.csv" : file + "." + member + ".expected.csv");
}

// Compares the records delivered with the first rows of `table`; returns the number of
// differences and reports the first few.
int compare_records(const ReadOutcome &in, const Table &table, bool any_missing_for_empty, const std::string &what) {
    int differences = 0;
    size_t r = 1;
    for (const RecordBatch &b : in.batches) {
        for (size_t row = 0; row < b.rows() && r < table.size(); ++row, ++r) {
            const std::vector<std::string> &want = table[r];
            for (size_t col = 0; col < in.dict.vars.size() && col < want.size(); ++col) {
                const std::string diff = compare_cell(in.dict.vars[col], b, row, col, want[col], any_missing_for_empty);
                if (diff.empty()) continue;
                if (++differences <= 5)
                    ADD_FAILURE() << what << ": record " << r << ", " << in.dict.vars[col].input_name << ": " << diff;
            }
        }
    }
    if (differences > 5) ADD_FAILURE() << what << ": " << differences << " differences in all";
    return differences;
}

// ---- every file read whole -------------------------------------------------------------------

class CorpusFile : public testing::TestWithParam<std::string> {};

TEST_P(CorpusFile, ReadsTheExpectedValues) {
    const std::string file = GetParam();
    const std::string path = (kCorpus / file).string();
    const int code = format_code(path);
    const FormatEntry *drv = driver_for(code);
    ASSERT_NE(drv, nullptr) << "no driver for code " << code;

    if (drv->sniff) {
        unsigned char head[512] = {};
        size_t n = 0;
        if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
            n = std::fread(head, 1, sizeof head, f);
            std::fclose(f);
        }
        EXPECT_TRUE(drv->sniff(head, n)) << "the driver does not recognise its own format";
    }

    Status st;
    const std::vector<std::string> members = members_of(*drv, path, st);
    ASSERT_TRUE(st) << st.message;
    // A library has one expected file per member, and no member goes unchecked.
    if (code == 12) {
        size_t expected_files = 0;
        const std::string prefix = fs::path(file).filename().string() + ".";
        for (const fs::directory_entry &e : fs::directory_iterator(fs::path(path).parent_path())) {
            const std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + 13 &&
                name.compare(name.size() - 13, 13, ".expected.csv") == 0)
                ++expected_files;
        }
        EXPECT_EQ(members.size(), expected_files) << "members in the file against expected member files";
    }

    for (const std::string &member : members) {
        SCOPED_TRACE(member);
        const fs::path expect_file = expected_path(file, member);
        ASSERT_TRUE(fs::exists(expect_file)) << expect_file << " is missing";
        const Table table = read_csv(expect_file);
        ASSERT_FALSE(table.empty()) << expect_file << " has no header";
        const int64_t expected_rows = static_cast<int64_t>(table.size()) - 1;

        const ReadOutcome in = read_file(*drv, path, member, expected_rows + 1000);
        ASSERT_TRUE(in.status) << in.status.message;

        std::vector<std::string> names;
        for (const Variable &v : in.dict.vars) names.push_back(v.input_name);
        EXPECT_EQ(names, table[0]) << "variable names";
        EXPECT_EQ(in.rows, expected_rows) << "records";
        if (in.dict.case_count >= 0) {
            EXPECT_EQ(in.dict.case_count, expected_rows) << "declared record count";
        }
        // SAS files keep .A-.Z, but the expected values cannot tell them from system missing.
        compare_records(in, table, code == 38 || code == 12, file);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFile, testing::ValuesIn(corpus_files({"sas", "xport", "spss", "stata"})),
                         test_name);

// ---- user-missing values ---------------------------------------------------------------------

bool declared_missing(const UserMissing &um, double v) {
    for (int k = 0; k < um.n_values; ++k)
        if (um.values[k] == v) return true;
    return um.has_range && v >= um.low && v <= um.high;
}

bool declared_missing(const UserMissing &um, std::string_view text) {
    for (int k = 0; k < um.n_values; ++k)
        if (rtrim(um.strings[k]) == rtrim(text)) return true;
    return false;
}

// Read with the default settings, every value of an SPSS file is delivered as stored, the values it
// declares missing too (the output decides what becomes of them): the same as reading it with
// user-missing values as ordinary values.
TEST(CorpusSpss, DeclaredMissingValuesAreDeliveredAsStored) {
    int declared_cells = 0;
    for (const std::string &file : corpus_files({"spss"})) {
        SCOPED_TRACE(file);
        const std::string path = (kCorpus / file).string();
        const FormatEntry *drv = driver_for(format_code(path));
        ASSERT_NE(drv, nullptr);
        const ReadOutcome stored = read_file(*drv, path, "", 1000000);
        const ReadOutcome plain = read_file(*drv, path, "", 1000000, false);
        ASSERT_TRUE(stored.status && plain.status) << stored.status.message << plain.status.message;
        ASSERT_EQ(stored.rows, plain.rows);
        ASSERT_EQ(stored.dict.vars.size(), plain.dict.vars.size());
        int differences = 0;
        for (size_t bi = 0; bi < stored.batches.size() && bi < plain.batches.size(); ++bi) {
            const RecordBatch &s = stored.batches[bi], &p = plain.batches[bi];
            ASSERT_EQ(s.rows(), p.rows());
            for (size_t row = 0; row < s.rows(); ++row) {
                for (size_t col = 0; col < stored.dict.vars.size(); ++col) {
                    const Variable &v = stored.dict.vars[col];
                    const Cell &sc = s.cell(row, col), &pc = p.cell(row, col);
                    const bool text = is_string_type(v.target_type);
                    const bool declared =
                        sc.missing == kPresent && (text ? declared_missing(v.user_missing, s.string(sc))
                                                        : declared_missing(v.user_missing, sc.number));
                    declared_cells += declared;
                    bool same;
                    if (text) {
                        same = pc.missing == sc.missing && (sc.missing != kPresent || s.string(sc) == p.string(pc));
                    } else {
                        same = pc.missing == sc.missing && (sc.missing != kPresent || sc.number == pc.number);
                    }
                    if (!same && ++differences <= 5)
                        ADD_FAILURE() << "batch " << bi << ", record " << row << ", " << v.input_name
                                      << (declared ? ": a declared missing value was changed"
                                                   : ": a value changed by the default reading");
                }
            }
        }
    }
    EXPECT_GT(declared_cells, 0) << "no file of the corpus holds a declared missing value";
}

// ---- text that is not UTF-8 ------------------------------------------------------------------

// A file that declares UTF-8 but holds Latin-1 bytes: each bad byte is replaced and counted
// within the transfer's allowance, or the read stops with a message; option 70 keeps the bytes.
TEST(CorpusText, BytesThatAreNotUtf8FollowTheEncodingOptions) {
    const FormatEntry *drv = driver_for(14);
    ASSERT_NE(drv, nullptr) << "no driver for code 14";
    const std::string path = (kCorpus / "stata" / "stata1_encoding_118.dta").string();  // 151 records
    struct Case {
        const char *what;
        int on_error;    // option 93: 1 substitute, 0 stop
        int skip;        // option 70: 1 passes the bytes unchanged
        int allowance;   // substitutions left for the transfer
        int64_t rows;    // records delivered before the end or the error
        const char *text;
        const char *error;  // part of the message, "" for none
        int counted;
    };
    const Case cases[] = {
        {"substituted", 1, 0, 1000, 151, "D?sseldorf", "", 151},
        {"allowance spent", 1, 0, 100, 100, "D?sseldorf", "substitution limit", 101},
        {"stop", 0, 0, 1000, 0, "", "the encoding option says stop", 1},
        {"conversion skipped", 0, 1, 0, 151, "D\xfcsseldorf", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Context k;
        k.options.set(93, c.on_error).set(70, c.skip);
        k.counters.substitutions_left = c.allowance;
        Status st;
        std::unique_ptr<Reader> reader = drv->open_reader(path, k.ctx, st);
        ASSERT_TRUE(reader && st) << st.message;
        Dictionary dict;
        ASSERT_TRUE(reader->read_dictionary(dict, k.ctx));
        int64_t rows = 0;
        std::string first;
        for (;;) {
            RecordBatch b(dict.vars.size(), 64);
            const int64_t n = reader->read(b, k.ctx, st);
            if (n > 0 && rows == 0) first = std::string(b.string(0, 0));
            if (n <= 0) break;
            rows += n;
        }
        EXPECT_EQ(rows, c.rows);
        if (c.rows > 0) {
            EXPECT_EQ(first, c.text);
        }
        if (*c.error) {
            EXPECT_FALSE(st);
            EXPECT_NE(st.message.find(c.error), std::string::npos) << st.message;
        } else {
            EXPECT_TRUE(st) << st.message;
        }
        EXPECT_EQ(k.counters.input_data, c.counted);
    }
}

// ---- damaged files ---------------------------------------------------------------------------

// Files nothing can read: a clear error, never a crash or an empty success.
class BadCorpusFile : public testing::TestWithParam<std::string> {};

TEST_P(BadCorpusFile, FailsWithAClearError) {
    const std::string path = (kCorpus / GetParam()).string();
    const int code = format_code(path);
    const FormatEntry *drv = driver_for(code);
    ASSERT_NE(drv, nullptr) << "no driver for code " << code;
    const ReadOutcome in = read_file(*drv, path, "", 1000000);
    EXPECT_FALSE(in.status) << "read " << in.rows << " records of a file that cannot be read";
    EXPECT_FALSE(in.status.message.empty());
}

INSTANTIATE_TEST_SUITE_P(Corpus, BadCorpusFile, testing::ValuesIn(corpus_files({"bad"})), test_name);

// Every file cut short: 10 bytes, half, all but the last 100 bytes. The reader either fails with a
// message or delivers correct records; a cut file read as complete without any message must
// really be complete (the part cut off held no data).
TEST_P(CorpusFile, CutShortFailsCleanlyOrReadsAPrefix) {
    const std::string file = GetParam();
    const std::string path = (kCorpus / file).string();
    const int code = format_code(path);
    const FormatEntry *drv = driver_for(code);
    ASSERT_NE(drv, nullptr) << "no driver for code " << code;

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Status st;
    const std::vector<std::string> members = members_of(*drv, path, st);
    ASSERT_TRUE(st) << st.message;
    TempDir dir;
    for (size_t length : {size_t{10}, bytes.size() / 2, bytes.size() > 100 ? bytes.size() - 100 : size_t{0}}) {
        if (length == 0 || length >= bytes.size()) continue;
        SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
        const std::string cut = dir.path("cut" + fs::path(file).extension().string());
        {
            std::ofstream out(cut, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(length));
        }
        for (const std::string &member : members) {
            SCOPED_TRACE(member);
            const Table table = read_csv(expected_path(file, member));
            const int64_t expected_rows = table.empty() ? 0 : static_cast<int64_t>(table.size()) - 1;
            // A member cut off entirely may be gone from the library: then choosing it fails.
            const ReadOutcome got = read_file(*drv, cut, member, expected_rows + 1000);
            if (!got.status) {
                EXPECT_FALSE(got.status.message.empty()) << "an error without a message";
            } else if (got.warnings.empty()) {
                EXPECT_EQ(got.rows, expected_rows) << "a cut file read as complete without a message";
            }
            if (got.opened && !table.empty()) compare_records(got, table, code == 38 || code == 12, file + " (cut)");
        }
    }
}

}  // namespace
