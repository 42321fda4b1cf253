// Reading an input record by record through the C interface, as the console program's loops, the
// compare and combine commands and the windowed program's data viewer do it.
#include <cmath>
#include <cstring>
#include <string>

#include "tests/engine/api/api_test_support.h"
#include "engine/options/option_ids.h"

using namespace api_test;

namespace {

// Dates as the reading patterns' defaults take them; missing values in the extended notation.
const char kRecords[] =
    "id,name,born,score,seen\n"
    "1,Ann,03/05/2020,5.5,03/05/2020 14:05\n"
    "2,,12/31/1999,.,01/01/2000 00:00\n"
    "3,Cid,02/29/2000,.a,\n"
    "4,Dee,,.z,12/31/1999 23:59\n"
    "5,\"Eve, Jr.\",01/01/1900,._,03/05/2020 09:07\n";

// What one record should give. NAN never compares equal, even to itself, so the test must ask
// std::isnan before comparing born or seen. When score_code is not 0, score_value is ignored.
struct Expected {
    int id;
    const char *name;  // nullptr: missing
    double born;       // NAN: missing
    int score_code;    // missing code of score; 0 with score_value
    double score_value;
    double seen;       // NAN: missing
};

// Copies one value as text into a buffer filled with 'x', so a missing terminator shows up as
// trailing x characters. A negative result comes back as text, for example -3 as "<-3>", and a
// failed comparison then prints the engine's code.
std::string text_of(int env, int var, size_t size = 256) {
    std::string buf(size, 'x');
    int r = QX_CopyVarDataStr(env, var, buf.data(), size);
    if (r < 0) return "<" + std::to_string(r) + ">";
    return buf.c_str();
}

}  // namespace

TEST(RecordsApi, ValuesTypesAndMissingCodesRecordByRecord) {
    TempDir dir;
    std::string in = dir.file("records.csv");
    write_file(in, kRecords);
    // This is set before the input is opened. The test then expects .a, .z and ._ to read as
    // distinct missing codes while score stays a number column.
    RecordChange missing(qxe::kOptReadMissingValue);
    missing.text("extended");
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 5) << QX_GetErrorMsg(env.h);
    const int id = var_index(env.h, "id"), name = var_index(env.h, "name"), born = var_index(env.h, "born"),
              score = var_index(env.h, "score"), seen = var_index(env.h, "seen");
    EXPECT_EQ(QX_GetVarType(env.h, name), QXV_STRING);
    // Record 4 has no born value and record 3 no seen value, so an empty field must not turn a
    // date or datetime column into text.
    EXPECT_EQ(QX_GetVarType(env.h, born), QXV_DATE);
    EXPECT_EQ(QX_GetVarType(env.h, score), QXV_NUMBER);
    EXPECT_EQ(QX_GetVarType(env.h, seen), QXV_DATETIME);

    // The month comes first: 03/05/2020 is 5 March, and 12/31/1999 could not be read the other way
    // round. The lower-case .a and .z of the file are expected as the codes of the upper-case
    // letters.
    const Expected rows[] = {
        {1, "Ann", day_value(2020, 3, 5), 0, 5.5, day_value(2020, 3, 5, 14, 5)},
        {2, nullptr, day_value(1999, 12, 31), QXM_SYSTEM, 0, day_value(2000, 1, 1)},
        {3, "Cid", day_value(2000, 2, 29), QXM_EXT('A'), 0, NAN},
        {4, "Dee", NAN, QXM_EXT('Z'), 0, day_value(1999, 12, 31, 23, 59)},
        {5, "Eve, Jr.", day_value(1900, 1, 1), QXM_EXT_UNDERSCORE, 0, day_value(2020, 3, 5, 9, 7)},
    };
    // This call puts the reader before the first record, and each QX_ReadRecord below then moves
    // to the next one, so rows must stay in file order.
    ASSERT_EQ(QX_InitReadOnly(env.h), 0) << QX_GetErrorMsg(env.h);
    for (const Expected &row : rows) {
        SCOPED_TRACE(row.id);
        ASSERT_EQ(QX_ReadRecord(env.h), 0) << QX_GetErrorMsg(env.h);
        const void *value = nullptr;
        int type = -5;
        ASSERT_EQ(QX_GetVarData(env.h, id, &value, &type), QXM_PRESENT);
        EXPECT_EQ(type, QXV_NUMBER);
        EXPECT_EQ(*static_cast<const double *>(value), row.id);

        int r = QX_GetVarData(env.h, name, &value, &type);
        EXPECT_EQ(type, QXV_STRING);
        ASSERT_NE(value, nullptr);
        // The missing code tells an absent string from a present one. The text alone cannot,
        // because it is empty here.
        if (row.name == nullptr) {
            EXPECT_EQ(r, QXM_SYSTEM);
            EXPECT_STREQ(static_cast<const char *>(value), "") << "a missing string still points to a text";
        } else {
            EXPECT_EQ(r, QXM_PRESENT);
            EXPECT_STREQ(static_cast<const char *>(value), row.name);
        }

        r = QX_GetVarData(env.h, born, &value, &type);
        EXPECT_EQ(type, QXV_DATE);
        if (std::isnan(row.born)) {
            EXPECT_EQ(r, QXM_SYSTEM);
        } else {
            EXPECT_EQ(r, QXM_PRESENT);
            // A whole day number is exact in a double, so it can be compared with ==. The time of
            // day in seen is a fraction such as 845/1440 for 14:05, which is not exact and needs
            // the tolerance below.
            EXPECT_EQ(*static_cast<const double *>(value), row.born);
        }

        r = QX_GetVarData(env.h, score, &value, &type);
        EXPECT_EQ(r, row.score_code);
        // QX_GetVarMissing must give the same code as QX_GetVarData for the current record, 0 when
        // a value is present.
        EXPECT_EQ(QX_GetVarMissing(env.h, score), row.score_code);
        if (row.score_code == 0) {
            EXPECT_EQ(*static_cast<const double *>(value), row.score_value);
        } else {
            EXPECT_TRUE(std::isnan(*static_cast<const double *>(value))) << "a missing number reads as NaN";
        }

        r = QX_GetVarData(env.h, seen, &value, &type);
        EXPECT_EQ(type, QXV_DATETIME);
        if (std::isnan(row.seen)) {
            EXPECT_EQ(r, QXM_SYSTEM);
        } else {
            EXPECT_EQ(r, QXM_PRESENT);
            // The values count days, so 1e-8 is 0.00000001 * 86400 = 0.000864 seconds.
            EXPECT_NEAR(*static_cast<const double *>(value), row.seen, 1e-8);  // within a millisecond
        }
    }
    EXPECT_EQ(QX_ReadRecord(env.h), QXR_END);
    EXPECT_EQ(QX_ReadRecord(env.h), QXR_END) << "the end stays the end";

    const void *value = nullptr;
    int type = 0;
    // An index past the last variable, a negative index and a valid index with no current record
    // all give -1, so the code alone does not say which of them happened.
    EXPECT_EQ(QX_GetVarData(env.h, 99, &value, &type), -1);
    EXPECT_EQ(QX_GetVarData(env.h, -1, &value, &type), -1);
    EXPECT_EQ(QX_GetVarData(env.h, id, &value, &type), -1) << "no current record after the end";
}

// Compare holds the values of one record side by side: each pointer stays valid until the next
// QX_ReadRecord, not only until the next QX_GetVarData.
TEST(RecordsApi, ValuePointersOfOneRecordStayValidTogether) {
    TempDir dir;
    std::string in = dir.file("pairs.csv");
    write_file(in, "a,b,x,y\nleft,right,1.5,2.5\n");
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 4);
    ASSERT_EQ(QX_InitReadOnly(env.h), 0);
    ASSERT_EQ(QX_ReadRecord(env.h), 0);
    const void *a = nullptr, *b = nullptr, *x = nullptr, *y = nullptr;
    int type = 0;
    // Text and number calls alternate, and nothing is compared until all four are done. If the
    // engine kept one shared buffer for texts, a would read "right" here, and one shared number
    // would make x read 2.5.
    ASSERT_EQ(QX_GetVarData(env.h, 0, &a, &type), 0);
    ASSERT_EQ(QX_GetVarData(env.h, 2, &x, &type), 0);
    ASSERT_EQ(QX_GetVarData(env.h, 1, &b, &type), 0);
    ASSERT_EQ(QX_GetVarData(env.h, 3, &y, &type), 0);
    EXPECT_STREQ(static_cast<const char *>(a), "left");
    EXPECT_STREQ(static_cast<const char *>(b), "right");
    EXPECT_EQ(*static_cast<const double *>(x), 1.5);
    EXPECT_EQ(*static_cast<const double *>(y), 2.5);
}

TEST(RecordsApi, ViewerCellsAsTextAndSelection) {
    TempDir dir;
    std::string in = dir.file("records.csv");
    write_file(in, kRecords);
    RecordChange missing(qxe::kOptReadMissingValue);
    missing.text("extended");
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 5);
    const int id = var_index(env.h, "id"), name = var_index(env.h, "name"), born = var_index(env.h, "born"),
              score = var_index(env.h, "score"), seen = var_index(env.h, "seen");
    // The selection is changed before QX_InitReadOnly. The variable keeps its index, and only its
    // missing code tells the viewer to leave the column out.
    ASSERT_EQ(QX_SetVarSelect(env.h, score, 0), 0);
    QX_UseGFormat(env.h, 1);
    ASSERT_EQ(QX_InitReadOnly(env.h), 0);
    ASSERT_EQ(QX_ReadRecord(env.h), 0);

    EXPECT_EQ(QX_GetVarMissing(env.h, id), QXM_PRESENT);
    EXPECT_EQ(QX_GetVarMissing(env.h, score), QXM_NOT_SELECTED) << "an unselected variable makes no column";
    // The five variables have indexes 0 to 4, so 5 is the first one outside. The result lies below
    // -1, unlike the plain -1 that QX_GetVarData gives for a bad index.
    EXPECT_LT(QX_GetVarMissing(env.h, 5), -1);
    EXPECT_LT(QX_GetVarMissing(env.h, -3), -1);

    EXPECT_EQ(text_of(env.h, id), "1");
    EXPECT_EQ(text_of(env.h, name), "Ann");
    // Dates and times come out in the writing patterns (records 12 and 14).
    EXPECT_EQ(text_of(env.h, born), "03/05/2020");
    // The input has no seconds, but the writing pattern does, so 14:05 comes out as 14:05:00.
    EXPECT_EQ(text_of(env.h, seen), "03/05/2020 14:05:00");
    EXPECT_LT(QX_CopyVarDataStr(env.h, name, nullptr, 10), 0);
    {
        // The braces limit the change to this one copy. The check of 01/01/1900 at the end of the
        // test relies on the usual pattern being back by then.
        RecordChange date_pattern(qxe::kOptWriteDateFormat);
        date_pattern.text("%d %B %Y");
        EXPECT_EQ(text_of(env.h, born), "5 March 2020") << "the pattern is read when the value is copied";
    }

    // The result is the length of the text; a text that does not fit is not cut.
    char buf[4] = {'x', 'x', 'x', 'x'};
    // The size counts the terminator: "Ann" needs 4 bytes and returns 3. With a size of 3 the same
    // text is refused.
    EXPECT_EQ(QX_CopyVarDataStr(env.h, name, buf, 4), 3);
    EXPECT_STREQ(buf, "Ann");
    // Refilling the buffer shows that the failing call writes the empty string itself; without it
    // the earlier "Ann" would still be there.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(QX_CopyVarDataStr(env.h, name, buf, 3), QXR_BUFFER_TOO_SMALL);
    EXPECT_STREQ(buf, "");
    EXPECT_STRNE(QX_GetErrorMsg(env.h), "");

    ASSERT_EQ(QX_ReadRecord(env.h), 0);  // 2: the name is missing
    EXPECT_EQ(QX_GetVarMissing(env.h, name), QXM_SYSTEM);
    EXPECT_EQ(text_of(env.h, name), "");
    ASSERT_EQ(QX_ReadRecord(env.h), 0);
    ASSERT_EQ(QX_ReadRecord(env.h), 0);
    ASSERT_EQ(QX_ReadRecord(env.h), 0);  // 5
    EXPECT_EQ(text_of(env.h, name), "Eve, Jr.");
    EXPECT_EQ(text_of(env.h, born), "01/01/1900");
}

// The main window saves the position before the viewer and restores it afterwards; the viewer
// restores and saves again before it reads its first rows a second time. Both restores must bring
// back the start, also after an optimiser pass (finished or stopped), and the transfer then still
// moves every record.
TEST(RecordsApi, SavedPositionAroundTheViewer) {
    TempDir dir;
    std::string in = dir.file("records.csv"), out = dir.file("out.csv");
    write_file(in, kRecords);
    RecordChange missing(qxe::kOptReadMissingValue);
    missing.text("extended");
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 5);
    const int id = var_index(env.h, "id");
    // Gives the id of the current record, or -1 when it has no value or there is no record. The
    // ids in the file are positive, so -1 cannot be mistaken for one.
    auto current_id = [&] {
        const void *v = nullptr;
        int type = 0;
        return QX_GetVarData(env.h, id, &v, &type) == 0 ? static_cast<int>(*static_cast<const double *>(v)) : -1;
    };
    enum Before { kNothing, kStoppedPass, kFinishedPass };
    // The rounds share one environment, and each ends with record 1 already read. In the later
    // rounds the save is still expected to hold the start, so even a stopped pass must leave the
    // reader there.
    for (Before before : {kNothing, kStoppedPass, kFinishedPass}) {
        SCOPED_TRACE(before);
        if (before != kNothing) {
            ASSERT_EQ(QX_OptimizeInitEx(env.h, QXF_DELIMITED, QXZ_USE_DOUBLES | QXZ_MANUAL), 0);
            if (before == kStoppedPass) {
                // Three of the five records are read, so the pass is left unfinished. In the other
                // branch, steps of 2 return 2, 2 and then 1, which ends the loop.
                EXPECT_EQ(QX_OptimizeDo(env.h, 3), 3);  // the user cancels
            } else {
                while (QX_OptimizeDo(env.h, 2) == 2) {
                }
            }
        }
        int saved = -1;
        ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_SUBSTITUTIONS_LEFT, &saved, nullptr, 0), 0);
        // The save must come before the viewer's own initialisation and reads, because the restore
        // has to undo all of them.
        ASSERT_EQ(QX_SavePosn(env.h), 0);

        ASSERT_EQ(QX_InitReadOnly(env.h), 0);
        ASSERT_EQ(QX_ParseWhere(env.h, "", 1), 0);
        ASSERT_EQ(QX_InitReadOnly(env.h), 0);
        for (int expect : {1, 2, 3}) {
            ASSERT_EQ(QX_ReadRecord(env.h), 0);
            EXPECT_EQ(current_id(), expect);
        }
        ASSERT_EQ(QX_RestorePosn(env.h), 0);
        // Saving again straight after the restore gives the last restore of the round the start to
        // go back to, although two more records are read in between.
        ASSERT_EQ(QX_SavePosn(env.h), 0);
        for (int expect : {1, 2}) {
            ASSERT_EQ(QX_ReadRecord(env.h), 0);
            EXPECT_EQ(current_id(), expect) << "the viewer's second read starts at the first record";
        }

        ASSERT_EQ(QX_RestorePosn(env.h), 0);
        QX_SetOption(env.h, QXO_RESTORE_SUBSTITUTIONS, saved, nullptr);
        QX_SetOption(env.h, QXO_VIEWER_DONE, 0, nullptr);
        // One record is read after the last restore on purpose: the transfer below must still move
        // all five, and not begin at record 2.
        ASSERT_EQ(QX_ReadRecord(env.h), 0);
        EXPECT_EQ(current_id(), 1);
    }
    ASSERT_EQ(QX_OpenOutFile(env.h, QXF_DELIMITED, out.c_str()), 0) << QX_GetErrorMsg(env.h);
    EXPECT_EQ(QX_TransferNRecords(env.h, 8), 5) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
    // A header line and five records.
    EXPECT_EQ(lines_of(read_file(out)).size(), 6u);
}

// A position saved deep into the file, past the first batch of records, comes back exactly, and
// the where expression applies after the restore as before it; an optimiser pass stopped before
// the reading does not disturb it.
TEST(RecordsApi, SavedPositionAcrossBatches) {
    TempDir dir;
    std::string in = dir.file("long.csv");
    std::string text = "n,half\n";
    // The column half is 1 for odd n, so under the where expression the k-th selected record has n
    // = 2k - 1. The numbers below follow from this: the 2500th is 4999 and the 3500th is 6999.
    for (int i = 1; i <= 10000; ++i) text += std::to_string(i) + "," + std::to_string(i % 2) + "\n";
    write_file(in, text);
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 2);
    auto current = [&] {
        const void *v = nullptr;
        int type = 0;
        return QX_GetVarData(env.h, 0, &v, &type) == 0 ? static_cast<int>(*static_cast<const double *>(v)) : -1;
    };
    ASSERT_EQ(QX_ParseWhere(env.h, "half = 1", 1), 0);
    ASSERT_EQ(QX_OptimizeInitEx(env.h, QXF_DELIMITED, QXZ_USE_DOUBLES | QXZ_MANUAL), 0);
    ASSERT_EQ(QX_OptimizeDo(env.h, 100), 100);  // stopped by the user
    ASSERT_EQ(QX_InitReadOnly(env.h), 0);
    for (int i = 0; i < 2500; ++i) ASSERT_EQ(QX_ReadRecord(env.h), 0);
    EXPECT_EQ(current(), 4999);
    ASSERT_EQ(QX_SavePosn(env.h), 0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(QX_ReadRecord(env.h), 0);
    EXPECT_EQ(current(), 6999);
    ASSERT_EQ(QX_RestorePosn(env.h), 0);
    ASSERT_EQ(QX_ReadRecord(env.h), 0);
    EXPECT_EQ(current(), 5001) << "the record after the one current at the save";
    // Record 5001 has already been read, so the count starts at 1. Of the 5000 odd records, 2500
    // came before the save, which leaves 2500.
    int left = 1;
    while (QX_ReadRecord(env.h) == 0) ++left;
    EXPECT_EQ(left, 2500);
}

TEST(RecordsApi, WhereSetBetweenTwoInitReadOnlyCallsApplies) {
    TempDir dir;
    std::string in = dir.file("records.csv");
    write_file(in, kRecords);
    RecordChange missing(qxe::kOptReadMissingValue);
    missing.text("extended");
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 5);
    // Joins the ids from the current position to the end into one text. This is unambiguous
    // because each id has one digit. A record read before the call is not included, so the tests
    // call QX_InitReadOnly first.
    auto read_ids = [&] {
        std::string ids;
        int r;
        while ((r = QX_ReadRecord(env.h)) == 0) {
            const void *v = nullptr;
            int type = 0;
            QX_GetVarData(env.h, 0, &v, &type);
            ids += std::to_string(static_cast<int>(*static_cast<const double *>(v)));
        }
        EXPECT_EQ(r, QXR_END) << QX_GetErrorMsg(env.h);
        return ids;
    };
    ASSERT_EQ(QX_InitReadOnly(env.h), 0);
    // Record 1 is consumed before the expression is set. It also matches the expression, so a
    // result of "45" would mean that the second QX_InitReadOnly did not start over.
    ASSERT_EQ(QX_ReadRecord(env.h), 0);
    // The word "where" may lead the expression or be left out, as in the calls below. Ids 4 and 5
    // match the first part and Ann's id 1 the second, which gives "145".
    ASSERT_EQ(QX_ParseWhere(env.h, "where id > 3 or name = \"Ann\"", 1), 0) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_InitReadOnly(env.h), 0);
    EXPECT_EQ(read_ids(), "145");
    // A checked expression (mode 0) changes nothing; an empty one selects every record again.
    ASSERT_EQ(QX_ParseWhere(env.h, "id = 2", 0), 0);
    ASSERT_EQ(QX_InitReadOnly(env.h), 0);
    EXPECT_EQ(read_ids(), "145");
    EXPECT_NE(QX_ParseWhere(env.h, "nosuch > 1", 1), 0);
    ASSERT_EQ(QX_InitReadOnly(env.h), 0);
    EXPECT_EQ(read_ids(), "145") << "a refused expression leaves the installed one";
    // An expression made only of blanks counts as empty.
    ASSERT_EQ(QX_ParseWhere(env.h, "  ", 1), 0);
    ASSERT_EQ(QX_InitReadOnly(env.h), 0);
    EXPECT_EQ(read_ids(), "12345");
}

TEST(RecordsApi, ReadingWithoutAnInput) {
    Env env;
    EXPECT_LT(QX_InitReadOnly(env.h), 0);
    EXPECT_LT(QX_ReadRecord(env.h), -1);
    EXPECT_LT(QX_GetVarMissing(env.h, 0), -1);
    // The buffer starts with "x" so that the empty text checked below must come from the failed
    // call. A caller that ignores the result still gets a terminated string.
    char buf[8] = "x";
    EXPECT_LT(QX_CopyVarDataStr(env.h, 0, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_LT(QX_RestorePosn(env.h), 0);
}

// Text inputs have no value labels; the calls say so and refuse indexes.
TEST(RecordsApi, ValueLabelCallsWithoutLabels) {
    TempDir dir;
    std::string in = dir.file("records.csv");
    write_file(in, "a,b\n1,x\n");
    Env env;
    EXPECT_EQ(QX_AreValueLabelsPresent(env.h), 0) << "no dictionary yet";
    ASSERT_EQ(open_delimited(env.h, in), 2);
    EXPECT_EQ(QX_AreValueLabelsPresent(env.h), 0);
    for (int var : {0, 1}) {
        EXPECT_EQ(QX_GetNValueLabels(env.h, var), 0);
        int value = 77;
        const char *label = "untouched";
        const char *text = "untouched";
        // With no labels, even index 0 is out of range. These calls take a label index but no
        // variable, and run here after the count call for each variable.
        for (int j : {0, 1, -1}) {
            EXPECT_LT(QX_GetValueLabel(env.h, j, &value, &label), 0) << j;
            EXPECT_LT(QX_GetValueLabelStr(env.h, j, &text, &label), 0) << j;
        }
    }
    // A count of 0 means a variable without labels, while a negative result means there is no such
    // variable. The input has columns 0 and 1, so 2 is the first index outside.
    EXPECT_LT(QX_GetNValueLabels(env.h, 2), 0);
    EXPECT_LT(QX_GetNValueLabels(env.h, -1), 0);
}
