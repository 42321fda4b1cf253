// S-PLUS binary objects: our writer and reader against each other in both byte orders, R's
// read.S reading what we write, the byte order chosen through the engine, damaged objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/formats/splus/splus_internal.h"
#include "engine/options/option_ids.h"
#include "engine/qxcodes.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

// The shell gives 0 only if Rscript starts and the package loads, so one call covers a machine
// without R and an R without the package.
bool have_r_foreign() { return std::system("Rscript -e 'library(foreign)' >/dev/null 2>&1") == 0; }

// fill_row and the tests address these variables by position, so adding or moving one means
// changing both. label_set is an index into label_sets: 0 is "sexes" and 1 is "grades", the order
// in which they are pushed.
Dictionary sample_dictionary() {
    Dictionary d;
    d.vars.push_back(var("id", kTLong));
    d.vars.push_back(var("weight", kTDouble));
    d.vars.push_back(var("town", kTString, 20));
    d.vars.push_back(var("sex", kTByte));      // every value labelled: a factor
    d.vars.push_back(var("grade", kTDouble));  // one value without a label: stays a number
    d.vars.push_back(var("seen", kTDate));
    d.label_sets.push_back(LabelSet{"sexes", false, {{false, 1, 0, "", "male"}, {false, 2, 0, "", "female"}}});
    // fill_row gives grade the values 0, 1 and 2. Only 1 has a label here, so the column is
    // written as plain numbers and its label set is lost with a warning.
    d.label_sets.push_back(LabelSet{"grades", false, {{false, 1, 0, "", "low"}}});
    d.vars[3].label_set = 0;
    d.vars[4].label_set = 1;
    d.vars[1].label = "Weight in kg";
    return d;
}

// `row` is the place in the batch and `r` the number of the record in the file. The values depend
// on r alone, so a test can work out the expected cell of any record, however the records are
// split into batches.
void fill_row(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r * 1000 - 7));
    // Record 1 gets the plain missing value (1 % 8 is 1), record 5 an extended one (5 % 8 is 5).
    // The second kind is what brings up the writer's warning about extended missing values.
    if (r % 4 == 1) b.set_missing(row, 1, static_cast<uint8_t>(r % 8 == 1 ? int{kSysMissing} : kMissingA + 1));
    else b.set_number(row, 1, 60.5 + static_cast<double>(r) / 3.0);
    if (r % 5 == 3) b.set_missing(row, 2);
    else b.set_string(row, 2, r % 2 == 0 ? "Oslo" : "Troms\xC3\xB8 and a longer name");
    // Sex is missing in records 5, 11, 17 and so on; elsewhere even records get 1 (male) and odd
    // ones 2 (female), so both labels are in use.
    if (r % 6 == 5) b.set_missing(row, 3);
    else b.set_number(row, 3, 1 + r % 2);
    b.set_number(row, 4, static_cast<double>(r % 3));
    // The reader hands back 19000 + r, without the 25569: record 3 goes in as 44572 and comes out
    // as 19003.
    b.set_number(row, 5, 25569 + 19000 + r);  // days from 1 January 1970 onwards
}

ReadResult read_all(const std::string &path, Fixture &f) { return read_with(splus::open_sobject_reader, path, &f); }

// A data frame as S's data.dump lays it out (an object's name, mode and length a line each, then
// its values or parts), after a vector that is no data frame: integers, numbers, texts, a
// factor and logicals, with NA ("N") in each.
const char kDump[] =
    "scale\nnumeric\n2\n1.5\n2\n"
    "frame\nstructure\n4\n"
    ".Data\nlist\n5\n"
    "id\ninteger\n4\n-7\n993\nN\n40000\n"
    "weight\nnumeric\n4\n60.5\nN\n1e3\n-0.25\n"
    "town\ncharacter\n4\nOslo\nN\nTroms\xC3\xB8 by the sea\n\n"
    "sex\nstructure\n3\n.Data\ninteger\n4\n1\n2\nN\n2\n.Label\ncharacter\n2\nmale\nfemale\nclass\ncharacter\n1\nfactor\n"
    "ok\nlogical\n4\n1\n0\nN\n1\n"
    "names\ncharacter\n5\nid\nweight\ntown\nsex\nok\n"
    "row.names\ncharacter\n4\n1\n2\n3\n4\n"
    "class\ncharacter\n1\ndata.frame\n";

TEST(SPlus, RoundTripInBothByteOrders) {
    for (int order : {1, 2}) {
        SCOPED_TRACE(order);
        TempDir dir;
        Fixture f;
        // The order has to be in the context before write_rows runs: 1 puts the high byte first, 2
        // the low byte, as the check of bytes 8 to 11 shows.
        f.ctx.out_byte_order = order;
        const std::string path = dir.path("frame");
        ASSERT_EQ(write_rows(*splus::make_sobject_writer(), f, path, sample_dictionary(), 700, fill_row), "");
        EXPECT_TRUE(f.warned("1 variable or data set label(s) left out"));
        EXPECT_TRUE(f.warned("1 variable(s) lost their value labels"));
        EXPECT_TRUE(f.warned("1 date or time variable(s) written as numbers"));
        EXPECT_TRUE(f.warned("extended missing value(s)"));
        const std::string bytes = text_test::slurp(path);
        // substr throws when its start lies past the end of the string, so a file that is too
        // short has to stop the test here.
        ASSERT_GT(bytes.size(), 16u);
        // The explicit length 4 is needed because the literals hold NUL bytes; without it the
        // first string would be empty and the second one byte long.
        EXPECT_EQ(bytes.substr(8, 4), order == 1 ? std::string("\0\0\0\x15", 4) : std::string("\x15\0\0\0", 4));

        // This fixture leaves the factor option alone, so sex arrives as its codes with value
        // labels; the second read below asks for texts instead.
        Fixture numbers;
        ReadResult r = read_all(path, numbers);
        ASSERT_TRUE(r.status) << r.status.message;
        ASSERT_EQ(r.rows, 700);
        std::vector<std::string> names;
        for (const Variable &v : r.dict.vars) names.push_back(v.name);
        EXPECT_EQ(names, (std::vector<std::string>{"id", "weight", "town", "sex", "grade", "seen"}));
        EXPECT_EQ(r.dict.vars[0].target_type, kTLong);
        ASSERT_NE(r.dict.labels_of(r.dict.vars[3]), nullptr);
        EXPECT_EQ(r.dict.labels_of(r.dict.vars[3])->labels[1].label, "female");
        EXPECT_EQ(r.dict.labels_of(r.dict.vars[4]), nullptr);
        // The rows are picked for their gaps: 1 and 9 have a plain missing weight, 3 a missing
        // town, 5 an extended missing weight and a missing sex. Rows 0 and 699 are the first and
        // last records, with nothing missing.
        for (int64_t row : {0, 1, 3, 5, 9, 699}) {
            SCOPED_TRACE(row);
            EXPECT_EQ(r.cell(row, 0).number, static_cast<double>(row * 1000 - 7));
            // Row 5 was written with an extended missing value and still has to come back as the
            // plain one, since the object does not keep the difference.
            if (row % 4 == 1) EXPECT_EQ(r.cell(row, 1).missing, kSysMissing);
            else EXPECT_EQ(r.cell(row, 1).number, 60.5 + static_cast<double>(row) / 3.0);
            EXPECT_EQ(r.text(row, 2), row % 5 == 3 ? "" : row % 2 == 0 ? "Oslo" : "Troms\xC3\xB8 and a longer name");
            if (row % 6 == 5) EXPECT_EQ(r.cell(row, 3).missing, kSysMissing);
            else EXPECT_EQ(r.cell(row, 3).number, 1 + row % 2);
            EXPECT_EQ(r.cell(row, 4).number, static_cast<double>(row % 3));
            EXPECT_EQ(r.cell(row, 5).number, 19000.0 + row);
        }
        Fixture texts;
        // With factors as texts, code 1 of record 0 becomes "male" and code 2 of record 1
        // "female". The missing code of record 5 must stay missing and not turn into a text.
        texts.options.set_code(QXO_R_FACTORS_AS_STRINGS, 1);
        ReadResult s = read_all(path, texts);
        ASSERT_TRUE(s.status) << s.status.message;
        EXPECT_EQ(s.dict.vars[3].target_type, kTString);
        EXPECT_EQ(s.text(0, 3), "male");
        EXPECT_EQ(s.text(1, 3), "female");
        EXPECT_EQ(s.cell(5, 3).missing, kSysMissing);
        Status st;
        auto reader = splus::open_sobject_reader(path, numbers.ctx, st);
        ASSERT_TRUE(reader);
        Dictionary d;  // rewound after a batch, it reads from the first record again
        ASSERT_TRUE(reader->read_dictionary(d, numbers.ctx));
        // The batch is as wide as the dictionary just read and holds 100 of the 700 records, so
        // the reader stands in the middle of the data when it is rewound.
        RecordBatch b(d.vars.size(), 100);
        ASSERT_EQ(reader->read(b, numbers.ctx, st), 100);
        ASSERT_TRUE(reader->rewind(numbers.ctx));
        // The first batch began with -7 as well, so it is cleared before it is filled again. A
        // reader that had gone on from record 100 would give 99993 in the first cell.
        b.clear();
        ASSERT_EQ(reader->read(b, numbers.ctx, st), 100);
        EXPECT_EQ(b.cell(0, 0).number, -7.0);
    }
}

// R's read.S reads the objects we write in either byte order as the same data frame.
TEST(SPlus, RReadsOurObjects) {
    if (!have_r_foreign()) GTEST_SKIP() << "R's foreign package is not installed";
    TempDir dir;
    std::string args;
    for (int order : {1, 2}) {
        Fixture f;
        f.ctx.out_byte_order = order;
        // The expected output below holds the town's letter as the two UTF-8 bytes C3 B8, so the
        // objects are written in that character set.
        f.ctx.output_charset = "UTF-8";
        const std::string path = dir.path("frame" + std::to_string(order));
        ASSERT_EQ(write_rows(*splus::make_sobject_writer(), f, path, sample_dictionary(), 6, fill_row), "");
        // R takes the files in this order, which is why the expected output starts with the same
        // block twice.
        args += " " + path;
    }
    // The same run of R reads the text dump we read in TextDumpsAreRead.
    const std::string script = dir.file("check.R",
        "library(foreign)\n"
        "for (f in commandArgs(TRUE)) {\n"
        "  d <- read.S(f)\n"
        "  cat(class(d), nrow(d), names(d), '\\n')\n"
        "  cat(d$id, '|', d$weight, '|', d$town, '|', as.character(d$sex), '|', levels(d$sex), '|', d$grade, '|', d$seen, '\\n')\n"
        "}\n"
        "e <- new.env()\n"
        "invisible(data.restore('" + dir.file("frame.dump", kDump) + "', env = e))\n"
        "d <- e$frame\n"
        "cat(class(d), nrow(d), names(d), '|', d$id, '|', d$weight, '|', d$town, '|', as.character(d$sex), '|', d$ok, '\\n')\n");
    // R's cat prints seven significant digits, so record 2's weight of 60.5 + 2/3 shows as
    // 61.16667. The missing town of record 3 shows as nothing between two spaces, not as NA: the
    // object holds it as an empty text.
    const std::string one =
        "data.frame 6 id weight town sex grade seen \n"
        "-7 993 1993 2993 3993 4993 | 60.5 NA 61.16667 61.5 61.83333 NA |"
        " Oslo Troms\xC3\xB8 and a longer name Oslo  Oslo Troms\xC3\xB8 and a longer name |"
        " male female male female male NA | male female | 0 1 2 0 1 2 | 19000 19001 19002 19003 19004 19005 \n";
    EXPECT_EQ(run("Rscript " + script + args, dir),
              one + one +
                  "data.frame 4 id weight town sex ok | -7 993 NA 40000 | 60.5 NA 1000 -0.25 |"
                  " Oslo NA Troms\xC3\xB8 by the sea  | male female NA female | TRUE FALSE NA TRUE \n");
}

// A text dump: its first data frame read (the vector before it left out with a warning), NA as
// missing, factors as texts or as codes with value labels; a dump cut short or with a value that
// is no number fails with a message that says so.
TEST(SPlus, TextDumpsAreRead) {
    TempDir dir;
    const std::string path = dir.file("frame.dump", kDump);
    for (int factors_as_text : {1, 0}) {
        SCOPED_TRACE(factors_as_text);
        Fixture f;
        f.options.set(kOptRFactors, factors_as_text);
        f.ctx.input_charset = "UTF-8";
        const ReadResult r = read_all(path, f);
        ASSERT_TRUE(r.status) << r.status.message;
        EXPECT_TRUE(f.warned("1 other object(s) of the S-PLUS dump left out"));
        ASSERT_EQ(r.rows, 4);
        std::vector<std::string> names;
        for (const Variable &v : r.dict.vars) names.push_back(v.name);
        EXPECT_EQ(names, (std::vector<std::string>{"id", "weight", "town", "sex", "ok"}));
        EXPECT_EQ(r.dict.vars[0].target_type, kTLong);
        // The width counts bytes, not characters: "Troms" has 5, the next letter 2 and " by the
        // sea" 11, which makes 18.
        EXPECT_EQ(r.dict.vars[2].width, 18);
        EXPECT_EQ(r.dict.vars[4].target_type, kTByte);
        EXPECT_EQ(r.cell(0, 0).number, -7.0);
        EXPECT_EQ(r.cell(2, 0).missing, kSysMissing);
        EXPECT_EQ(r.cell(3, 0).number, 40000.0);
        EXPECT_EQ(r.cell(1, 1).missing, kSysMissing);
        EXPECT_EQ(r.cell(2, 1).number, 1000.0);
        EXPECT_EQ(r.text(2, 2), "Troms\xC3\xB8 by the sea");
        // A line with "N" is a missing text, while the empty line that ends the column is a real,
        // empty text; the next check holds the two apart.
        EXPECT_EQ(r.cell(1, 2).missing, kSysMissing);
        EXPECT_EQ(r.text(3, 2), "");
        EXPECT_EQ(r.cell(2, 3).missing, kSysMissing);
        if (factors_as_text) {
            EXPECT_EQ(r.text(1, 3), "female");
        } else {
            EXPECT_EQ(r.cell(1, 3).number, 2.0);
            // Of the five columns only the factor has labels. Its .Label part lists them in the
            // order of the codes, so labels[1] belongs to code 2.
            ASSERT_EQ(r.dict.label_sets.size(), 1u);
            EXPECT_EQ(r.dict.label_sets[0].labels[1].label, "female");
        }
        EXPECT_EQ(r.cell(1, 4).number, 0.0);
        EXPECT_EQ(r.cell(2, 4).missing, kSysMissing);
    }
    const std::string dump = kDump;
    struct Case {
        std::string text;
        const char *message;
    };
    // The first "frame" in the dump is the object's own name; the one in "data.frame" comes later.
    // Everything before it is the complete "scale" vector, so the third case fails in the frame
    // and not earlier.
    const size_t frame = dump.find("frame");
    const std::vector<Case> bad = {
        {dump.substr(0, dump.find("1e3")), "cut short"},              // inside a column
        {dump.substr(0, dump.find("names\ncharacter")), "cut short"},  // before the frame's last parts
        {dump.substr(0, frame) + "frame\nstructure\nfour\n", "no number"},
        {std::string(dump).replace(dump.find("1e3"), 3, "1e3x"), "no number"},
        {std::string(dump).replace(dump.find("40000"), 5, "4.5"), "no number"},  // an integer column
        {"scale\nnumeric\n2\n1.5\n2\n", "no data frame"},
    };
    for (const Case &c : bad) {
        // The texts share their beginning, so the trace shows the last 40 characters, where most
        // of them differ.
        SCOPED_TRACE(c.text.substr(c.text.size() > 40 ? c.text.size() - 40 : 0));
        Fixture f;
        const ReadResult r = read_all(dir.file("bad.dump", c.text), f);
        ASSERT_FALSE(r.status);
        EXPECT_NE(r.status.message.find(c.message), std::string::npos) << r.status.message;
    }
}

TEST(SPlus, ByteOrderThroughTheEngine) {
    TempDir dir;
    const std::string in = dir.path("in.csv");
    api_test::write_file(in, "x,s\n1,ab\n2.5,cd\n");
    const std::string out = dir.path("frame");
    api_test::Env env;
    ASSERT_EQ(api_test::open_delimited(env.h, in), 2) << QX_GetErrorMsg(env.h);
    // The order is set before the output file is opened, and the bytes checked below are those the
    // round trip expects for order 1.
    QX_SetOutBtOrd(env.h, 1);
    ASSERT_EQ(QX_OpenOutFile(env.h, QXF_SPLUS, out.c_str()), 0) << QX_GetErrorMsg(env.h);
    // Ten records are asked for and the input has two; the call returns the number it moved.
    EXPECT_EQ(QX_TransferNRecords(env.h, 10), 2) << QX_GetErrorMsg(env.h);
    // The file is closed before it is looked at, so that everything written has reached the disk.
    ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
    EXPECT_EQ(text_test::slurp(out).substr(8, 4), std::string("\0\0\0\x15", 4));
    Fixture f;
    const ReadResult back = read_all(out, f);
    ASSERT_TRUE(back.status) << back.status.message;
    EXPECT_EQ(back.rows, 2);
    EXPECT_EQ(back.text(1, 1), "cd");
    EXPECT_EQ(back.cell(1, 0).number, 2.5);
}

TEST(SPlus, DamagedObjectsFailCleanly) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("good");
    ASSERT_EQ(write_rows(*splus::make_sobject_writer(), f, path, sample_dictionary(), 50, fill_row), "");
    const std::string good = text_test::slurp(path);
    // The cuts go from an empty file, through the first few bytes and the middle, to one that
    // lacks only its last 3 bytes, so a loss at the very end has to be noticed too.
    for (size_t cut : {size_t{0}, size_t{5}, size_t{20}, size_t{120}, good.size() / 2, good.size() - 3}) {
        SCOPED_TRACE(cut);
        Fixture g;
        ReadResult r = read_all(dir.file("cut", good.substr(0, cut)), g);
        ASSERT_FALSE(r.status);
        EXPECT_NE(r.status.message.find("cut"), std::string::npos) << r.status.message;
    }
    std::string vector = good;
    // Bytes 8 to 11 hold the number that the round trip finds to be 0x15. With the low byte first,
    // changing byte 8 alone gives the whole number a new value, as the other three are zero.
    vector[8] = splus::kDouble;  // the object is a vector of numbers, not a data frame
    EXPECT_NE(read_all(dir.file("vector", vector), f).status.message.find("no data frame"), std::string::npos);
    // Neither a text that is no dump nor a path without a file may give a data frame; only the
    // failure is checked here, not its wording.
    EXPECT_FALSE(read_all(dir.file("text", "hello world\n"), f).status);
    EXPECT_FALSE(read_all(dir.path("none"), f).status);
}

}  // namespace
