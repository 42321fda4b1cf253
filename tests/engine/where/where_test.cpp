// Where expressions: selection per row over a small data set with missing codes, strings and
// dates; error messages and positions; limits on hostile text; reproducible sampling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/record_batch.h"
#include "engine/where/where.h"
#include "engine/where/where_lexer.h"

namespace qxe::where {
namespace {

constexpr double kNone = -1e300;  // fixture marker: system missing

// Day values written out independently of the date literal parser.
constexpr double k20011231 = 37256, k19990101 = 36161, k20020101 = 37257, k20000229 = 36585, k19000301 = 61;
constexpr double kHalfPast12 = 45000.0 / 86400.0;  // 12:30:00

Variable var(const char *name, int target, int source = kVNumber) {
    Variable v;
    v.name = v.input_name = name;
    v.target_type = target;
    v.source_type = source;
    return v;
}

struct Fixture {
    Dictionary dict;
    RecordBatch batch;

    Fixture() {
        dict.vars = {var("age", kTDouble),     var("income", kTDouble), var("name", kTString, kVString),
                     var("my var", kTDouble),  var("_id", kTInt),       var("2ndvar", kTDouble),
                     var("birth", kTDate),     var("stamp", kTDateTime), var("clock", kTTime),
                     var("newname", kTDouble), var("code", kTDouble, kVString),
                     var("kind", kTByte),      var("KIND", kTByte)};
        dict.vars[9].input_name = "OLDNAME";
        batch.reset(dict.vars.size(), 8);
        // Numbers: kNone is ".", a value in 2..29 given through `missing` is that code.
        struct Row {
            double age;
            uint8_t age_m;
            double income;
            uint8_t income_m;
            const char *name;
            double myvar;
            uint8_t myvar_m;
            double id, second, birth, stamp, clock, newname;
            const char *code;  // nullptr: missing cell
        };
        const Row rows[] = {
            {25, 0, 1000, 0, "Smith", 1, 0, 1, 0, k20011231, k20011231 + kHalfPast12, kHalfPast12, 7, "A1"},
            {15, 0, kNone, 0, "smith", 0, kMissingA, 2, 5, k19990101, kNone, 8.0 / 24, kNone, "B2"},
            {0, kMissingA, 0, 0, "", 3, 0, 3, -1, kNone, k20020101, kNone, 7, nullptr},
            {40, 0, 0, kMissingUnderscore, "Jones", 0, kMissingZ, 4, 2, k20000229, k20000229 + 86399.0 / 86400,
             86399.0 / 86400, 8, "A1 "},
            {kNone, 0, 2500, 0, "   ", kNone, 0, 5, 0, 0, 0, 0, 9, ""},
            {20, 0, 500, 0, "Zed\"q", 0, 0, 6, 10, k19000301, k20011231 + 0.5, kHalfPast12, 1, "a1"},
        };
        for (const Row &r : rows) {
            const size_t row = batch.add_row();
            auto number = [&](size_t col, double v, uint8_t code = 0) {
                if (code) batch.set_missing(row, col, code);
                else if (v == kNone) batch.set_missing(row, col);
                else batch.set_number(row, col, v);
            };
            number(0, r.age, r.age_m);
            number(1, r.income, r.income_m);
            batch.set_string(row, 2, r.name);
            number(3, r.myvar, r.myvar_m);
            number(4, r.id);
            number(5, r.second);
            number(6, r.birth);
            number(7, r.stamp);
            number(8, r.clock);
            number(9, r.newname);
            if (r.code) batch.set_string(row, 10, r.code);
            else batch.set_missing(row, 10);
            number(11, 1);
            number(12, 2);
        }
    }

    // "1" or "0" per row, or the compile error.
    std::string run(const std::string &text, uint64_t seed = 1) const {
        const CompileResult c = compile(text, dict, seed);
        if (!c.ok) return c.error;
        Rng rng(c.program.seed);
        std::string out;
        for (size_t row = 0; row < batch.rows(); ++row) out += evaluate(c.program, batch, row, rng) ? '1' : '0';
        return out;
    }
};

TEST(Where, SelectsRows) {
    const Fixture f;
    const struct {
        const char *text;
        const char *pass;
    } cases[] = {
        // No selection.
        {"", "111111"}, {"   ", "111111"}, {"where", "111111"}, {"WHERE  ", "111111"},
        // Comparisons, the leading keyword, the spellings of the operators; missing is never ordered.
        {"Where age > 20", "100100"}, {"where(age>20)", "100100"}, {"AGE gt 20", "100100"},
        {"age >= 20", "100101"}, {"age ge 20", "100101"}, {"age < 20", "010000"}, {"age lt 20", "010000"},
        {"age <= 20", "010001"}, {"age le 20", "010001"},
        {"20 > age", "010000"}, {"20 <= age", "100101"}, {"25 = age", "100000"}, {"25 <> age", "010101"},
        {"age = 25", "100000"}, {"age == 25", "100000"}, {"age eq 25", "100000"},
        {"age <> 25", "010101"}, {"age != 25", "010101"}, {"age ^= 25", "010101"}, {"age NE 25", "010101"},
        {"not age = 25", "011111"},
        // Missing values: = tests the exact code, missing() any code.
        {"age = .", "000010"}, {". = age", "000010"}, {"age <> .", "111101"}, {"age = .A", "001000"},
        {"age = .a", "001000"}, {"(age) = (.A)", "001000"}, {"income = ._", "000100"}, {". = .", "111111"},
        {"missing(age)", "001010"}, {"not missing(age)", "110101"}, {"missing(.B)", "111111"},
        // A number as a condition: present and not 0.
        {"income", "100011"}, {"age > 5 and income", "100001"},
        // In-lists.
        {"age in (15, 40)", "010100"}, {"age in (15, .A)", "011000"}, {"income in (., ._)", "010100"},
        {"age not in (15, 40)", "100001"}, {"not (age in (15, 40))", "101011"}, {"age not in (.)", "111101"},
        {"'2ndvar' in (-1, +5)", "011000"}, {"age IN (25,25,25)", "100000"},
        // Arithmetic and precedence.
        {"age + 5 * 2 = 35", "100000"}, {"(age + 5) * 2 = 35", "000000"}, {"(age + 5) * 2 = 50", "000001"},
        {"age - 10 - 5 = 10", "100000"}, {"age / 5 / 5 = 1", "100000"}, {"-age < -20", "100100"},
        {"- -age = 25", "100000"}, {"-(age) = -25", "100000"}, {"1e3 = 1000 and 1.5E-1 = .15 and 5. = 5", "111111"},
        {"age * 2 = .", "001010"}, {"age + .A = .", "111111"}, {"-.A = .", "111111"}, {"1 / 0 = .", "111111"},
        {"income / '2ndvar' = .", "110110"}, {"1e308 * 10 = .", "111111"},
        {"age = 25 or age = 40 and income = 2500", "100000"}, {"not age > 20 and income", "000011"},
        {"! (age > 20)", "011011"}, {"age > 20 | income = 0", "101100"}, {"age > 20 & income > 0", "100000"},
        {"(age > 20) + (income > 0) = 2", "100000"}, {"(age > 20 and income > 0) = 0", "011111"},
        {"(age < 20 or income = 0) * 2 = 2", "011000"},
        // Strings: byte-wise, case and trailing blanks count; a missing cell compares false.
        {"name = \"Smith\"", "100000"}, {"name < \"a\"", "101111"}, {"name = \"\"", "001000"},
        {"name = \"Zed\"\"q\"", "000001"}, {"name in (\"Smith\", \"Jones\")", "100100"},
        {"missing(name)", "001010"}, {"code = \"A1\"", "100000"}, {"code > \"A\"", "110101"},
        {"code not in (\"A1\")", "010111"}, {"missing(code)", "001010"}, {"\"abc\" < \"abd\"", "111111"},
        {"\"\xC3\xA9\" > \"z\"", "111111"},
        // Names in quotes, input names, case.
        {"'my var' = 1", "100000"}, {"'my var' = .A", "010000"}, {"missing('my var')", "010110"},
        {"'_id' > 4", "000011"}, {"'2ndvar' = 5", "010000"}, {"newname = 7", "101000"},
        {"OLDNAME = 7", "101000"}, {"'oldname' = 7", "101000"}, {"KIND = 2", "111111"}, {"kind = 1", "111111"},
        {"Kind = 1", "111111"},
        // Dates, times and datetimes as day values.
        {"birth = d\"2001-12-31\"", "100000"}, {"birth < d\"2000-01-01\"", "010011"},
        {"birth = D\"2000-02-29\"", "000100"}, {"birth in (d\"1999-01-01\", d\"2001-12-31\")", "110000"},
        {"stamp >= dt\"2001-12-31 12:30:00\"", "101000"}, {"stamp < DT\"2000-03-01T00:00\"", "000110"},
        {"clock = t\"12:30\"", "100001"}, {"clock > t\"23:00:00\"", "000100"}, {"clock < T\"08:00:00.001\"", "010010"},
    };
    for (const auto &c : cases) EXPECT_EQ(f.run(c.text), c.pass) << c.text;
}

TEST(Where, ReportsErrorsWithPosition) {
    const Fixture f;
    const struct {
        std::string text;
        const char *error;
    } cases[] = {
        {"age >", "Syntax error at position 6: expected an expression"},
        {"(age > 5", "Syntax error at position 9: expected ')'"},
        {"where (age > 5", "Syntax error at position 15: expected ')'"},
        {"age > 5 5", "Syntax error at position 9: unexpected '5'"},
        {"age < 5 < 6", "Syntax error at position 9: unexpected '<'"},
        {"age > 20 = 1", "Syntax error at position 10: unexpected '='"},
        {"age > 1 where", "Syntax error at position 9: unexpected 'where'"},
        {"and", "Syntax error at position 1: expected an expression"},
        {"age = = 1", "Syntax error at position 7: expected an expression"},
        {"age in ()", "Syntax error at position 9: expected a constant"},
        {"age in (1 2)", "Syntax error at position 11: expected ',' or ')'"},
        {"age in 1", "Syntax error at position 8: expected '('"},
        {"age in (-age)", "Syntax error at position 10: expected a number"},
        {"agee > 1", "Unknown variable 'agee' at position 1"},
        {"where agee > 1", "Unknown variable 'agee' at position 7"},
        {"name = \"\xC3\xA9\" and agee > 1", "Unknown variable 'agee' at position 16"},
        {"foo(1)", "Unknown function 'foo' at position 1"},
        {"age = \"x\"", "Cannot compare a string with a number at position 5"},
        {"name > 5", "Cannot compare a string with a number at position 6"},
        {"name in (\"a\", 5)", "Cannot compare a string with a number at position 15"},
        {"age in (1, \"a\")", "Cannot compare a string with a number at position 12"},
        {"name = .", "Cannot compare a string with a number at position 6"},
        {"name + 1 > 0", "Cannot do arithmetic on a string at position 1"},
        {"-name = 1", "Cannot do arithmetic on a string at position 2"},
        {"name", "A string cannot be a condition at position 1"},
        {"age > 1 and name", "A string cannot be a condition at position 13"},
        {"not \"x\"", "A string cannot be a condition at position 5"},
        {"age > .", "A missing value can only be tested with = or <> at position 7"},
        {"name = \"abc", "Unterminated string at position 8"},
        {"'my var = 1", "Unterminated quoted name at position 1"},
        {"'' = 1", "Empty quoted name at position 1"},
        {"age > 1e999", "Number out of range at position 7"},
        {"age > 1" + std::string(400, '0'), "Number out of range at position 7"},
        {"age > 12abc", "Invalid number at position 7"},
        {"age > 1e", "Invalid number at position 7"},
        {"age > 1.2.3", "Invalid number at position 7"},
        {"age = .AB", "Invalid missing value at position 7"},
        {"birth = d\"2001-02-29\"", "Invalid date literal at position 9"},
        {"birth = d\"2001-12-31", "Unterminated date literal at position 9"},
        {"t\"25:00\" < clock", "Invalid date literal at position 1"},
        {"stamp = dt\"2001-12-31\"", "Invalid date literal at position 9"},
        {"age @ 5", "Unexpected character '@' at position 5"},
        {std::string("age = 1 or\0", 11), "Unexpected byte 0x00 at position 11"},
        {"uniform(1) < 0.5", "Function 'uniform' takes no arguments at position 9"},
        {"sample()", "Function 'sample' takes one argument at position 1"},
        {"sample(0.1, 2)", "Function 'sample' takes one argument at position 11"},
        {"missing(age, 1)", "Function 'missing' takes one argument at position 12"},
        {"sample(name)", "Function 'sample' needs a number at position 8"},
    };
    for (const auto &c : cases) {
        const CompileResult r = compile(c.text, f.dict);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_TRUE(r.program.empty()) << c.text;
    }
    const CompileResult r = compile("(age > 5", f.dict);
    EXPECT_EQ(r.error_position, 9u);
}

// Hostile text: deep nesting stops at a limit, long flat chains and huge tokens do not recurse
// or blow up the message.
TEST(Where, BoundsHostileText) {
    const Fixture f;
    EXPECT_EQ(f.run(std::string(100000, '(') + "1"), "Expression nested too deeply at position 101");
    EXPECT_EQ(f.run(std::string(100000, '-') + "1"), "Expression nested too deeply at position 101");
    std::string nots;
    for (int i = 0; i < 1000; ++i) nots += "not ";
    EXPECT_EQ(f.run(nots + "1"), "Expression nested too deeply at position 401");
    std::string calls;
    for (int i = 0; i < 200; ++i) calls += "missing(";
    EXPECT_EQ(f.run(calls), "Expression nested too deeply at position 801");

    // At the limit itself everything still compiles and runs.
    EXPECT_EQ(f.run(std::string(kMaxDepth, '(') + "age = 25" + std::string(kMaxDepth, ')')), "100000");

    std::string chain = "age";
    for (int i = 0; i < 100000; ++i) chain += " + age";
    EXPECT_EQ(f.run(chain + " > 2100000"), "100100");
    std::string ors = "age = 1";
    for (int i = 0; i < 100000; ++i) ors += " or age = 40";
    EXPECT_EQ(f.run(ors), "000100");

    const std::string long_name(1 << 20, 'x');
    const std::string error = f.run(long_name + " > 1");
    EXPECT_EQ(error.rfind("Unknown variable 'xxx", 0), 0u);
    EXPECT_LT(error.size(), 200u);
    EXPECT_EQ(f.run("name <> \"" + std::string(1 << 20, 'y') + "\""), "111111");
    EXPECT_EQ(f.run(std::string(1 << 20, ' ')), "111111");
}

TEST(Where, RejectsRowsThatDoNotFitTheProgram) {
    const Fixture f;
    const CompileResult c = compile("kind = 1", f.dict);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.program.variables, std::vector<uint32_t>{11});
    Rng rng(1);
    EXPECT_TRUE(evaluate(c.program, f.batch, 0, rng));
    EXPECT_FALSE(evaluate(c.program, f.batch, f.batch.rows(), rng));
    RecordBatch narrow(11, 1);  // no column 11
    narrow.add_row();
    EXPECT_FALSE(evaluate(c.program, narrow, 0, rng));
}

TEST(Where, DateLiteralsAreDayValues) {
    const struct {
        const char *body;
        int kind;
        double days;
    } cases[] = {
        {"1899-12-30", 0, 0},       {"2001-12-31", 0, 37256},     {"2000-02-29", 0, 36585},
        {"1900-03-01", 0, 61},      {"0001-01-01", 0, -693593},   {"9999-12-31", 0, 2958465},
        {"12:00", 1, 0.5},          {"06:00:00", 1, 0.25},        {"0:00:00.5", 1, 0.5 / 86400},
        {"2001-12-31 18:00", 2, 37256.75}, {"2001-12-31T06:00:00", 2, 37256.25},
    };
    for (const auto &c : cases) {
        double v = -1;
        EXPECT_TRUE(parse_date_literal(c.body, c.kind, v)) << c.body;
        EXPECT_DOUBLE_EQ(v, c.days) << c.body;
    }
    for (const char *bad : {"1900-02-29", "2001-13-01", "2001-00-10", "2001-1-32", "01-01-01", "2001/01/01",
                            "2001-01-01 ", ""}) {
        double v;
        EXPECT_FALSE(parse_date_literal(bad, 0, v)) << bad;
    }
    for (const char *bad : {"24:00", "12:60", "12:00:60", "12", "12:0", "12:00:00.", "-1:00"}) {
        double v;
        EXPECT_FALSE(parse_date_literal(bad, 1, v)) << bad;
    }
}

// The generator is pinned: the same seed gives the same numbers on every platform
// (reference values of splitmix64 seeding and xoshiro256**).
TEST(WhereSampling, GeneratorIsPinned) {
    Rng zero(0);
    EXPECT_EQ(zero.next(), 0x99ec5f36cb75f2b4ull);
    EXPECT_EQ(zero.next(), 0xbf6e1f784956452aull);
    EXPECT_EQ(zero.next(), 0x1a5f849d4933e6e0ull);
    uint64_t x = 0;
    EXPECT_EQ(Rng::splitmix64(x), 0xe220a8397b1dcdafull);
    Rng r(42);
    EXPECT_DOUBLE_EQ(r.uniform(), 0.08386297105988216);
    EXPECT_DOUBLE_EQ(r.uniform(), 0.3789802506626686);
    r.reseed(42);
    EXPECT_EQ(r.next(), 0x15780b2e0c2ec716ull);
}

struct Draws {
    Dictionary dict;
    RecordBatch batch;
    explicit Draws(size_t rows) : batch(1, rows) {
        dict.vars = {var("n", kTDouble)};
        for (size_t i = 0; i < rows; ++i) batch.set_number(batch.add_row(), 0, static_cast<double>(i));
    }
    std::vector<bool> run(const std::string &text, uint64_t seed) const {
        const CompileResult c = compile(text, dict, seed);
        EXPECT_TRUE(c.ok) << c.error;
        EXPECT_TRUE(c.program.uses_sampling);
        EXPECT_EQ(c.program.seed, seed);
        Rng rng(c.program.seed);
        std::vector<bool> out;
        for (size_t row = 0; row < batch.rows(); ++row) out.push_back(evaluate(c.program, batch, row, rng));
        return out;
    }
};

TEST(WhereSampling, SameSeedSameSelection) {
    const Draws d(1000);
    for (const char *text : {"sample(0.3)", "uniform() < 0.5", "n > 500 and sample(0.5)"}) {
        const auto a = d.run(text, 42);
        EXPECT_EQ(a, d.run(text, 42)) << text;
        EXPECT_NE(a, d.run(text, 43)) << text;
    }
}

TEST(WhereSampling, Proportions) {
    const Draws d(100000);
    auto share = [](const std::vector<bool> &v) {
        size_t n = 0;
        for (bool b : v) n += b;
        return static_cast<double>(n) / static_cast<double>(v.size());
    };
    EXPECT_NEAR(share(d.run("sample(0.3)", 7)), 0.3, 0.01);
    EXPECT_NEAR(share(d.run("uniform() < 0.25", 7)), 0.25, 0.01);
    EXPECT_EQ(share(d.run("uniform() >= 0 and uniform() < 1", 7)), 1.0);
    EXPECT_EQ(share(d.run("sample(0)", 7)), 0.0);
    EXPECT_EQ(share(d.run("sample(1)", 7)), 1.0);
    EXPECT_EQ(share(d.run("sample(.)", 7)), 0.0);
    // Half of the rows, then a third of those.
    EXPECT_NEAR(share(d.run("n < 50000 and sample(1/3)", 9)), 1.0 / 6, 0.01);
}

// and/or stop at the operand that decides, so a sampling call there draws nothing.
TEST(WhereSampling, DrawsOnlyWhenEvaluated) {
    const Draws d(1);
    const CompileResult c = compile("n > 0 and sample(0.5) or uniform() > 2", d.dict, 5);
    ASSERT_TRUE(c.ok);
    Rng used(5), fresh(5);
    EXPECT_FALSE(evaluate(c.program, d.batch, 0, used));  // n = 0: sample() skipped, uniform() drawn
    fresh.next();
    EXPECT_EQ(used.next(), fresh.next());
}

TEST(WhereSampling, SeedFromSetting) {
    EXPECT_EQ(seed_from_setting("12345"), 12345u);
    EXPECT_EQ(seed_from_setting(" 7 "), 7u);
    EXPECT_EQ(seed_from_setting("18446744073709551615"), 18446744073709551615ull);
    // Anything else comes from the clock: never 0, and different on each call.
    for (const char *text : {"AutoGenerate", "", "0", "-5", "12x", "1.5", "18446744073709551616"}) {
        const uint64_t a = seed_from_setting(text), b = seed_from_setting(text);
        EXPECT_NE(a, 0u) << text;
        EXPECT_NE(a, b) << text;
    }
}

}  // namespace
}  // namespace qxe::where
