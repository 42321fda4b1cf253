// Round trips between every ordered pair of the statistical formats and delimited text: a rich
// sample is written as A, read back, written as B and read back again. What both formats hold
// must come back (names as renamed, labels, value labels, missing codes, dates to the second,
// long and non-ASCII text, extreme numbers); whatever a writer cannot hold it must say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/formats/format_holds.h"
#include "engine/core/driver.h"
#include "engine/core/format_registry.h"
#include "engine/qxcodes.h"
#include "tests/engine/formats/text/text_test_fakes.h"
#include "tests/support/civil_days.h"

namespace {

using namespace qxe;
using namespace format_holds;
using text_test::TempDir;

// One cell as the tests hold it: a missing code, a number or a text.
struct Value {
    uint8_t missing = kSysMissing;
    double number = 0.0;
    std::string text;
};

struct Table {
    Dictionary dict;
    std::vector<std::vector<Value>> rows;
};

Value num(double v) { return Value{kPresent, v, {}}; }
Value miss(uint8_t code) { return Value{code, 0.0, {}}; }
Value text(std::string s) { return Value{kPresent, 0.0, std::move(s)}; }

// Days since 30 December 1899 of a date of the proleptic Gregorian calendar.
double day_of(int y, int m, int d) { return test_days::day_value(y, m, d); }

Variable var(const std::string &name, int target, int width = 8) {
    Variable v;
    v.input_name = v.name = name;
    v.target_type = target;
    v.source_type = target == kTString ? kVString
                    : target == kTDate ? kVDate
                    : target == kTTime ? kVTime
                    : target == kTDateTime ? kVDateTime : kVNumber;
    v.width = width;
    return v;
}

enum Column : size_t { kId, kScore, kQ1, kQ2, kBadName, kIf, kLongName, kGroesse, kRating, kBorn, kStamp, kClock,
                       kCity, kSex, kNote, kColumns };

// The sample: names that need renaming somewhere, long and non-ASCII labels, one label set shared
// by two variables with labels of a fraction and of missing codes, text value labels, user-missing
// declarations, every missing code, dates from 1582 on, date-times and times with milliseconds,
// long and non-ASCII strings and numbers at the edges of what formats hold.
Table sample() {
    Table t;
    Dictionary &d = t.dict;
    d.label = "Household survey 2020, Z\xC3\xBCrich";
    d.vars = {var("id", kTLong), var("score", kTDouble), var("q1", kTByte), var("q2", kTByte),
              var("bad name", kTDouble), var("if", kTInt), var("a_name_longer_than_thirty_two_bytes_xyz", kTDouble),
              var("Gr\xC3\xB6\xC3\x9F" "e", kTDouble), var("rating", kTDouble), var("born", kTDate),
              var("stamp", kTDateTime), var("clock", kTTime), var("city", kTString, 24), var("sex", kTString, 1),
              var("note", kTString, 3000)};
    d.vars[kScore].label = "Test score";
    std::string long_label;  // no blank where a format may cut it (formats pad labels with blanks)
    while (long_label.size() < 300) long_label += "Longer-than-most-formats-hold/";
    d.vars[kBadName].label = long_label.substr(0, 300);
    d.vars[kGroesse].label = "Gr\xC3\xB6\xC3\x9F" "e in m\xC2\xB2 \xE2\x9C\x93";  // ö ß ² (Latin-1) and ✓ (not)
    d.vars[kRating].user_missing.n_values = 1;
    d.vars[kRating].user_missing.values[0] = 99;
    d.vars[kRating].user_missing.has_range = true;
    d.vars[kRating].user_missing.low = -9;
    d.vars[kRating].user_missing.high = -1;

    LabelSet agree{"agree", false, {}};
    agree.labels = {ValueLabel{false, 1, kPresent, "", "No"}, ValueLabel{false, 2, kPresent, "", "Yes \xE2\x9C\x93"},
                    ValueLabel{false, 2.5, kPresent, "", "Unsure"},
                    ValueLabel{false, 0, static_cast<uint8_t>(kMissingA + 3), "", "Refused"},
                    ValueLabel{false, 0, kMissingUnderscore, "", "Not asked"}};
    LabelSet sexes{"sexes", true, {}};
    sexes.labels = {ValueLabel{true, 0, kPresent, "m", "Male"}, ValueLabel{true, 0, kPresent, "f", "Female"}};
    d.label_sets = {agree, sexes};
    d.vars[kQ1].label_set = d.vars[kQ2].label_set = 0;
    d.vars[kQ1].source_type |= kVValueLabel;
    d.vars[kQ2].source_type |= kVValueLabel;
    d.vars[kSex].label_set = 1;

    const double extremes[] = {1e307, -1e307, 1.5e308, 1e-300, 9007199254740992.0, -0.0, 1.0 / 3.0, 0.1, 5e75};
    const double dates[] = {day_of(1582, 10, 15), day_of(1899, 12, 30), day_of(1960, 1, 1), day_of(1800, 2, 28),
                            day_of(2099, 12, 31), day_of(2000, 2, 29)};
    const char *const cities[] = {"Oslo", "Z\xC3\xBCrich", "\xE6\x9D\xB1\xE4\xBA\xAC", "S\xC3\xA3o Paulo",
                                  "\xF0\x9F\x98\x80 smile", "comma, \"quote\"\nand a line"};
    const char *const sexes_seen[] = {"m", "f", "x"};
    const int rows = 240;
    for (int r = 0; r < rows; ++r) {
        std::vector<Value> row(kColumns);
        row[kId] = num(r);
        switch (r % 10) {
            case 4: row[kScore] = miss(kSysMissing); break;
            case 5: row[kScore] = miss(static_cast<uint8_t>(kMissingA + (r / 10) % 26)); break;
            case 6: row[kScore] = miss(kMissingUnderscore); break;
            case 7: case 8: row[kScore] = num(extremes[(r / 10 * 2 + r % 10) % std::size(extremes)]); break;
            default: row[kScore] = num(r * 0.25 - 20); break;
        }
        row[kQ1] = r % 5 == 4 ? miss(static_cast<uint8_t>(kMissingA + 3)) : num(1 + r % 2);
        row[kQ2] = r % 9 == 0 ? miss(kMissingUnderscore) : num(2);
        row[kBadName] = num(-1.5 * r);
        row[kIf] = num(r * 125);
        row[kLongName] = num(r / 7.0);
        row[kGroesse] = num(1.5 + r);
        row[kRating] = r % 4 == 0 ? num(99) : r % 4 == 1 ? num(-5) : num(r);
        row[kBorn] = r % 13 == 0 ? miss(kSysMissing) : r % 5 == 0 ? num(dates[(r / 5) % std::size(dates)])
                                                                  : num(day_of(1960, 1, 1) + r * 37);
        // Whole seconds from 2020 on, one row in four with 250 ms, and some before 1960.
        double stamp = day_of(2020, 1, 1) + 0.5 + r * 61 / 86400.0;
        if (r % 4 == 1) stamp += 0.25 / 86400.0;
        if (r % 17 == 0) stamp = day_of(1955, 6, 1) + (8 * 3600 + 30 * 60 + r) / 86400.0;
        row[kStamp] = r % 11 == 0 ? miss(static_cast<uint8_t>(kMissingA + 1)) : num(stamp);
        row[kClock] = num((r * 7 % 86400 + (r % 3 == 0 ? 0.5 : 0.0)) / 86400.0);
        row[kCity] = r % 7 == 6 ? miss(kSysMissing) : text(cities[r % std::size(cities)]);
        row[kSex] = r % 8 == 7 ? text("") : text(sexes_seen[r % std::size(sexes_seen)]);
        if (r % 3 == 0) {
            // 199 ASCII bytes and a two-byte letter across byte 200, then a long tail.
            row[kNote] = text(std::string(199, 'n') + "\xC3\xA9" + std::string(2800 + r, static_cast<char>('a' + r % 26)));
        } else {
            row[kNote] = text(std::string(40 + r % 50, static_cast<char>('a' + r % 26)) + " \xE2\x82\xAC");
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

// ---- Reading and writing through the registry ----------------------------------------------------

// The settings and the collected messages of one driver call.
struct Side {
    text_test::Options options;
    text_test::Files files;
    EncodingCounters counters;
    std::vector<std::string> warnings;
    DriverContext ctx;
    explicit Side(const FormatHolds &f) {
        if (f.version != 0) options.set_code(77, f.version);
        if (*f.missing_text != '\0') options.set(27, f.missing_text).set(17, f.missing_text);
        if (f.iso_dates) options.set(12, "").set(13, "").set(14, "");
        options.set(7, 2);  // user-missing values are read as the values they are (declarations kept)
        options.set(63, 1);  // value-label sets and the labels of tagged missing values kept
        counters.substitutions_left = 1000000;
        ctx.options = &options;
        ctx.files = &files;
        ctx.counters = &counters;
        ctx.text_precision = 17;  // every double reads back exactly
        ctx.warn = [this](const std::string &w) { warnings.push_back(w); };
    }
};

const FormatEntry *driver_of(const FormatHolds &f, Status &st) {
    const FormatEntry *drv = find_format(f.code);
    if (drv == nullptr) st = Status::error(Error::kNotSupported, "no driver for code " + std::to_string(f.code));
    return drv;
}

Status write_table(const FormatHolds &f, const std::string &path, const Table &t, Side &side) {
    Status st;
    const FormatEntry *drv = driver_of(f, st);
    if (drv == nullptr) return st;
    std::unique_ptr<Writer> w = drv->make_writer();
    if (!(st = w->open(path, t.dict, side.ctx))) return st;
    const size_t n = t.dict.vars.size();
    RecordBatch b(n, 64);  // several batches, as the core hands them over
    std::vector<int> cols;
    for (size_t i = 0; i < n; ++i) cols.push_back(static_cast<int>(i));
    for (size_t at = 0; at < t.rows.size(); ++at) {
        const size_t r = b.add_row();
        for (size_t c = 0; c < n; ++c) {
            const Value &v = t.rows[at][c];
            if (v.missing != kPresent) b.set_missing(r, c, v.missing);
            else if (is_string_type(t.dict.vars[c].target_type)) b.set_string(r, c, v.text);
            else b.set_number(r, c, v.number);
        }
        if (b.full() || at + 1 == t.rows.size()) {
            if (!(st = w->write(b, cols, side.ctx))) return st;
            b.clear();
        }
    }
    st = w->finish(side.ctx);
    side.files.close_all();
    return st;
}

Status read_table(const FormatHolds &f, const std::string &path, Table &t, Side &side) {
    Status st;
    const FormatEntry *drv = driver_of(f, st);
    if (drv == nullptr) return st;
    std::unique_ptr<Reader> r = drv->open_reader(path, side.ctx, st);
    if (!r) return st;
    if (!(st = r->read_dictionary(t.dict, side.ctx))) return st;
    const size_t n = t.dict.vars.size();
    for (;;) {
        RecordBatch b(n, 100);
        const int64_t got = r->read(b, side.ctx, st);
        if (got < 0) return st ? Status::error(Error::kFailed, "a failed read without a message") : st;
        if (got == 0) return st;
        for (size_t row = 0; row < b.rows(); ++row) {
            std::vector<Value> values(n);
            for (size_t c = 0; c < n; ++c) {
                const Cell &cell = b.cell(row, c);
                values[c].missing = cell.missing;
                if (cell.missing != kPresent) continue;
                if (is_string_type(t.dict.vars[c].target_type)) values[c].text = std::string(b.string(cell));
                else values[c].number = cell.number;
            }
            t.rows.push_back(std::move(values));
        }
    }
}

// ---- What to expect ------------------------------------------------------------------------------

// What a writer could not keep, each of which it must report.
struct Losses {
    bool labels = false;        // variable or data set labels cut or dropped
    bool value_labels = false;  // value labels dropped
    bool missing = false;       // missing codes or user-missing declarations not held
    bool strings = false;       // strings cut
    bool seconds = false;       // fractions of a second not kept
    bool numbers = false;       // numbers beyond the format's range
    bool characters = false;    // characters the format's set lacks (counted, not warned)
    bool any() const { return labels || value_labels || missing || strings || seconds || numbers; }
};

std::string project_label(const std::string &s, const FormatHolds &f, size_t limit, Losses &loss) {
    if (s.empty()) return s;
    if (limit == 0) {
        loss.labels = true;
        return {};
    }
    bool cut = false, replaced = false;
    std::string out = project_text(s, f.charset, limit, &cut, &replaced);
    loss.labels |= cut;
    loss.characters |= replaced;
    return out;
}

// The sample as format f holds it (names aside: they are checked by the format's rules).
Table project(const FormatHolds &f, const Table &in, Losses &loss) {
    Table out = in;
    Dictionary &d = out.dict;
    d.label = project_label(d.label, f, f.file_label_bytes, loss);
    for (LabelSet &set : d.label_sets) {
        std::vector<ValueLabel> kept;
        for (ValueLabel vl : set.labels) {
            if (!value_label_fits(f, set, vl)) {
                loss.value_labels = true;
                continue;
            }
            bool replaced = false;
            vl.label = project_text(vl.label, f.charset, 0, nullptr, &replaced);
            loss.characters |= replaced;
            kept.push_back(vl);
        }
        set.labels = kept;
    }
    for (Variable &v : d.vars) {
        v.label = project_label(v.label, f, f.var_label_bytes, loss);
        if (!f.user_missing && !v.user_missing.empty()) {
            v.user_missing = UserMissing{};
            loss.missing = true;
        }
    }
    for (std::vector<Value> &row : out.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            Value &v = row[c];
            const int target = d.vars[c].target_type;
            if (is_string_type(target)) {
                if (v.missing != kPresent) v = text("");
                bool cut = false, replaced = false;
                v.text = project_text(v.text, f.charset, f.string_bytes, &cut, &replaced);
                loss.strings |= cut;
                loss.characters |= replaced;
                continue;
            }
            if (v.missing != kPresent) {
                const uint8_t kept = project_missing(f, v.missing);
                loss.missing |= kept != v.missing;
                v.missing = kept;
                continue;
            }
            if (!number_fits(f, v.number)) {
                v = f.tiny_to_zero && std::fabs(v.number) < f.smallest ? num(0.0) : miss(kSysMissing);
                loss.numbers = true;
                continue;
            }
            if (target == kTDateTime || target == kTTime) {
                const double steps = v.number * 86400.0 / f.seconds_step;
                if (std::fabs(steps - std::round(steps)) > 1e-2) {
                    loss.seconds = true;
                    v.number = std::round(steps) * f.seconds_step / 86400.0;
                }
            }
        }
    }
    return out;
}

// ---- Checks --------------------------------------------------------------------------------------

int kind_of(int target) { return target >= kTByte && target <= kTDouble ? kTDouble : target; }

std::vector<std::string> labels_shown(const Dictionary &d, const Variable &v) {
    std::vector<std::string> out;
    if (const LabelSet *ls = d.labels_of(v)) {
        for (const ValueLabel &vl : ls->labels) {
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", vl.number);
            out.push_back((vl.is_string || ls->is_string ? "'" + vl.string_value + "'"
                           : vl.missing != kPresent      ? "missing " + std::to_string(vl.missing)
                                                         : std::string(number)) +
                          " = " + vl.label);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string lower(std::string s) {
    for (char &ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// True when a warning holds one of the words (without regard to case).
bool mentions(const std::vector<std::string> &warnings, std::initializer_list<const char *> words) {
    for (const std::string &w : warnings)
        for (const char *word : words)
            if (lower(w).find(lower(word)) != std::string::npos) return true;
    return false;
}

// Checks what came back from format f against what it was given (`names_in`) and what it holds
// (`want`, date-times and times to `step` seconds), that the writer reported each loss and that
// the reader found nothing to complain about in what the writer wrote.
void check_stage(const FormatHolds &f, const std::vector<std::string> &names_in, const Table &want, double step,
                 const Losses &loss, const Table &got, const Side &writer, const Side &reader) {
    ASSERT_EQ(got.dict.vars.size(), want.dict.vars.size());
    ASSERT_EQ(got.rows.size(), want.rows.size());

    // Names: kept where the format holds them, else renamed to a name it holds, and said.
    bool renamed = false;
    std::set<std::string> seen;
    for (size_t c = 0; c < got.dict.vars.size(); ++c) {
        const std::string &name = got.dict.vars[c].name;
        EXPECT_TRUE(name_fits(f, name)) << name;
        EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
        // A format that stores names in upper case holds "id" as "ID": the same name, no rename.
        const std::string stored = name_stored(f, names_in[c]);
        if (name_fits(f, stored)) {
            EXPECT_EQ(name, stored);
        }
        if (name != stored) {
            renamed = true;
            EXPECT_TRUE(mentions(writer.warnings, {names_in[c].c_str()})) << "no warning renames " << names_in[c];
        }
    }

    EXPECT_EQ(got.dict.label, want.dict.label);
    for (size_t c = 0; c < want.dict.vars.size(); ++c) {
        const Variable &g = got.dict.vars[c], &w = want.dict.vars[c];
        SCOPED_TRACE("variable " + g.name);
        EXPECT_EQ(kind_of(g.target_type), kind_of(w.target_type));
        EXPECT_EQ(g.label, w.label);
        EXPECT_EQ(labels_shown(got.dict, g), labels_shown(want.dict, w));
        const UserMissing &gm = g.user_missing, &wm = w.user_missing;
        EXPECT_EQ(gm.n_values, wm.n_values);
        for (int k = 0; k < std::min(gm.n_values, wm.n_values); ++k) EXPECT_EQ(gm.values[k], wm.values[k]);
        EXPECT_EQ(gm.has_range, wm.has_range);
        if (gm.has_range && wm.has_range) {
            EXPECT_EQ(gm.low, wm.low);
            EXPECT_EQ(gm.high, wm.high);
        }
    }

    // Values: numbers exact, dates and times to the format's step, texts as the format holds them.
    int wrong = 0;
    for (size_t r = 0; r < want.rows.size() && wrong < 10; ++r) {
        for (size_t c = 0; c < want.dict.vars.size(); ++c) {
            const Value &g = got.rows[r][c], &w = want.rows[r][c];
            const int target = want.dict.vars[c].target_type;
            bool same;
            if (is_string_type(target)) {
                same = (g.missing == kPresent ? g.text : std::string()) == w.text;
            } else if (g.missing != kPresent || w.missing != kPresent) {
                same = g.missing == w.missing;
            } else if (target == kTDateTime || target == kTTime) {
                same = std::fabs(g.number - w.number) * 86400.0 <= step + 1e-6;
            } else {
                same = g.number == w.number;
            }
            if (!same) {
                ++wrong;
                ADD_FAILURE() << "record " << r << ", " << want.dict.vars[c].name << ": got "
                              << (g.missing ? "missing " + std::to_string(g.missing) : g.text) << " " << g.number
                              << ", want " << (w.missing ? "missing " + std::to_string(w.missing) : w.text) << " "
                              << w.number;
            }
        }
    }

    // Every loss reported: a warning for each kind, a count for characters.
    const std::vector<std::string> &said = writer.warnings;
    EXPECT_TRUE(!loss.labels || mentions(said, {"label"})) << "labels lost quietly; the writer said " << ::testing::PrintToString(said);
    EXPECT_TRUE(!loss.value_labels || mentions(said, {"value label"}))
        << "value labels lost quietly; the writer said " << ::testing::PrintToString(said);
    EXPECT_TRUE(!loss.missing || mentions(said, {"missing"})) << "missing values lost quietly";
    EXPECT_TRUE(!loss.strings || mentions(said, {"string", "cut", "truncat"})) << "strings cut quietly";
    EXPECT_TRUE(!loss.seconds || mentions(said, {"second"})) << "fractions of seconds lost quietly";
    EXPECT_TRUE(!loss.numbers || mentions(said, {"range", "large", "small"})) << "numbers lost quietly";
    EXPECT_TRUE(!loss.characters || writer.counters.output_total() > 0) << "characters replaced without a count";
    // A Stata release before 118 also says which release keeps the text it had to substitute.
    const bool stata_legacy = f.code == QXF_STATA && f.charset != Charset::kUtf8;
    EXPECT_TRUE(!loss.characters || !stata_legacy || mentions(said, {"release 118"})) << "no word of release 118";
    if (!loss.any() && !renamed) {
        for (const std::string &w : said)
            EXPECT_TRUE(loss.characters && stata_legacy && w.find("release 118") != std::string::npos)
                << "nothing was lost, yet: " << w;
    }
    EXPECT_TRUE(reader.warnings.empty()) << "reading: " << reader.warnings.front();
}

std::vector<std::string> names_of(const Dictionary &d) {
    std::vector<std::string> n;
    for (const Variable &v : d.vars) n.push_back(v.name);
    return n;
}

// A variable named after each word a format reserves gets a name the format holds, said in a
// warning, and no two variables end up with one name.
TEST(FormatNames, ReservedWordsAreRenamed) {
    for (const FormatHolds &f : kFormats) {
        if (f.reserved[0] == nullptr) continue;
        SCOPED_TRACE(f.tag);
        std::vector<std::string> words;
        for (const char *const *r = f.reserved; *r != nullptr; ++r) {
            words.push_back(*r);
            if (f.reserved_any_case) words.push_back(lower(*r));
        }
        if (f.reserved == kStataReserved) words.insert(words.end(), {"str1", "str244", "str2045", "str9x"});
        Table t;
        for (const std::string &w : words) t.dict.vars.push_back(var(w, kTDouble));
        t.rows.assign(2, std::vector<Value>(words.size(), num(1)));
        TempDir dir;
        const std::string path = dir.path(std::string("reserved.") + f.extension);
        Side write(f), read(f);
        Table got;
        Status st = write_table(f, path, t, write);
        ASSERT_TRUE(st) << st.message;
        st = read_table(f, path, got, read);
        ASSERT_TRUE(st) << st.message;
        ASSERT_EQ(got.dict.vars.size(), words.size());
        std::set<std::string> seen;
        for (size_t c = 0; c < words.size(); ++c) {
            const std::string &name = got.dict.vars[c].name;
            EXPECT_TRUE(name_fits(f, name)) << words[c] << " came back as " << name;
            EXPECT_TRUE(seen.insert(f.reserved_any_case ? lower(name) : name).second) << "twice: " << name;
        }
    }
}

class FormatPairs : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {};

TEST_P(FormatPairs, KeepWhatBothHoldAndReportTheRest) {
    const FormatHolds &a = kFormats[std::get<0>(GetParam())];
    const FormatHolds &b = kFormats[std::get<1>(GetParam())];
    TempDir dir;
    const Table original = sample();

    Losses loss_a;
    const Table want_a = project(a, original, loss_a);
    const std::string path_a = dir.path(std::string("first.") + a.extension);
    Side write_a(a), read_a(a);
    Table got_a;
    Status st = write_table(a, path_a, original, write_a);
    ASSERT_TRUE(st) << st.message;
    st = read_table(a, path_a, got_a, read_a);
    ASSERT_TRUE(st) << st.message;
    {
        SCOPED_TRACE(std::string("written as ") + a.tag);
        check_stage(a, names_of(original.dict), want_a, a.seconds_step, loss_a, got_a, write_a, read_a);
    }
    if (HasFatalFailure()) return;

    Losses loss_b;
    const Table want_b = project(b, want_a, loss_b);
    const std::string path_b = dir.path(std::string("second.") + b.extension);
    Side write_b(b), read_b(b);
    Table got_b;
    st = write_table(b, path_b, got_a, write_b);
    ASSERT_TRUE(st) << st.message;
    st = read_table(b, path_b, got_b, read_b);
    ASSERT_TRUE(st) << st.message;
    SCOPED_TRACE(std::string("written as ") + a.tag + ", then as " + b.tag);
    check_stage(b, names_of(got_a.dict), want_b, std::max(a.seconds_step, b.seconds_step), loss_b, got_b, write_b,
                read_b);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatPairs,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kFormats)),
                                            ::testing::Range<size_t>(0, std::size(kFormats))),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>> &info) {
                             return std::string(kFormats[std::get<0>(info.param)].tag) + "_to_" +
                                    kFormats[std::get<1>(info.param)].tag;
                         });

}  // namespace
