// Writing a new table (or appending to one) in an ODBC data source.
//
// The whole output is one transaction: the table is created (an existing one dropped, after the
// question), the records are inserted through one prepared statement with arrays of bound
// parameters, and the transaction is committed when the output finishes. A failure, a lost
// connection or an output that is abandoned rolls it all back.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <vector>

#include <unistd.h>

#include "engine/formats/odbc/odbc_internal.h"
#include "engine/options/option_ids.h"
#include "engine/qxcodes.h"

namespace qxe::formats::odbc {

namespace {

constexpr size_t kParamRows = 1000;  // records sent with one execution
constexpr size_t kArrayRows = 10000; // records of one execution with array parameters
constexpr size_t kCopyBytes = 1u << 20; // COPY data sent at a time

// The column type of an output variable in the database's own words.
std::string column_type(Dbms dbms, const Variable &v, bool prefer_varchar) {
    switch (v.target_type) {
    case kTByte:
    case kTInt: return "SMALLINT";
    case kTLong: return "INTEGER";
    case kTFloat: return dbms == Dbms::kMariaDb ? "FLOAT" : "REAL";
    case kTDate: return "DATE";
    case kTTime: return dbms == Dbms::kMariaDb ? "TIME(6)" : "TIME";
    case kTDateTime: return dbms == Dbms::kMariaDb ? "DATETIME(6)" : "TIMESTAMP";
    case kTString: break;
    default: return dbms == Dbms::kMariaDb || dbms == Dbms::kSqlite ? "DOUBLE" : "DOUBLE PRECISION";
    }
    const int width = std::max(1, v.width);
    // A width measured from part of the data may be exceeded later: such texts get a type
    // without a length, as do texts longer than the database's sized types hold.
    const int sized_limit = dbms == Dbms::kMariaDb ? 255 : dbms == Dbms::kPostgres ? 10485760 : 8000;
    const char *charset = dbms == Dbms::kMariaDb ? " CHARACTER SET utf8mb4" : "";
    if (v.width_from_data || width > sized_limit) {
        switch (dbms) {
        case Dbms::kMariaDb: return std::string("LONGTEXT") + charset;
        case Dbms::kPostgres:
        case Dbms::kSqlite: return "TEXT";
        default: return "VARCHAR(" + std::to_string(width) + ")";
        }
    }
    return std::string(prefer_varchar ? "VARCHAR(" : "CHAR(") + std::to_string(width) + ")" + charset;
}

// Shortest text that reads back as the same double.
std::string number_text(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

struct Param {
    SQLSMALLINT c_type = SQL_C_CHAR;
    SQLSMALLINT sql_type = SQL_VARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    size_t elem = 0;
    bool text = false;                 // a string column: `encoded` holds the rows' bytes
    std::vector<std::string> encoded;
    std::vector<char> data;
    std::vector<SQLLEN> ind;
};

class OdbcWriter final : public Writer {
public:
    ~OdbcWriter() override {
        // An output that never finished is rolled back (the connection does so when it closes),
        // and a staging table is dropped.
        (void)settle();
        stmt_.reset();
        if (!staging_.empty() && conn_.handle() != SQL_NULL_HDBC) {
            (void)conn_.end(false);
            (void)conn_.execute("DROP TABLE IF EXISTS " + conn_.quote(staging_), "");
        }
        conn_.close();
    }

    Status open(const std::string &path, const Dictionary &dict, DriverContext &ctx) override;
    Status write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) override;
    Status finish(DriverContext &ctx) override;

private:
    Status fail(const std::string &what) {
        return Status::error(Error::kWrite, conn_.diagnostics(SQL_HANDLE_STMT, stmt_.handle(), what));
    }
    Status prepare_table(const Dictionary &dict, DriverContext &ctx);
    // DDL in the write's transaction, on the connection the records go through.
    Status run(const std::string &sql, const std::string &what) {
        return copy_ ? pg_.execute(sql, what) : conn_.execute(sql, what);
    }
    Status send_copy(const RecordBatch &batch, const std::vector<int> &columns);
    Status send(const RecordBatch &batch, const std::vector<int> &columns, size_t first, size_t rows);
    Status send_rows(size_t rows);
    Status prepare_insert(Statement &stmt, size_t rows);
    Status prepare_arrays();
    // Waits for the execution under way, if any, and gives its outcome.
    Status settle() { return pending_.valid() ? pending_.get() : Status::ok(); }
    Status send_arrays(const RecordBatch &batch, const std::vector<int> &columns, size_t first, size_t rows);
    Status bad_value(size_t var, size_t row, const std::string &why) const {
        return Status::error(Error::kBadValue, "The value of " + vars_[var].name + " in record " +
                                                   std::to_string(written_ + static_cast<int64_t>(row) + 1) + " " + why);
    }

    Connection conn_;
    TextMode text_;
    Statement stmt_;
    std::string table_;
    // Where a database commits table changes at once (MariaDB), a new table is built under a
    // staging name and put in place of the old one only when the records are committed.
    std::string staging_;
    bool replace_ = false;
    std::string target_;  // the table the records go into
    std::vector<Variable> vars_;
    std::vector<Param> params_;
    std::vector<SQLUSMALLINT> status_;
    SQLULEN processed_ = 0;
    bool null_strings_ = false;
    size_t rows_per_insert_ = 0;  // records of one multi-row INSERT; 0: parameter arrays
    // PostgreSQL: each column's values of many records as one array parameter.
    bool arrays_ = false;
    // Two sets of array texts: the records of one write are made ready while the server takes
    // those of the write before, executed on a thread of its own.
    std::string literal_;
    std::vector<std::u16string> array_text_[2];   // wide
    std::vector<std::string> array_bytes_[2];     // multibyte
    std::vector<SQLLEN> array_ind_[2];
    int slot_ = 0;
    std::future<Status> pending_;
    int64_t written_ = 0;
    // PostgreSQL's COPY on a libpq connection of our own: the rows in COPY's text format.
    PgCopy pg_;
    bool copy_ = false;
    bool copy_failed_ = false;  // a row was refused: nothing may be committed
    std::string copy_data_;
};

// The most columns a table of the database holds (SQLite as built by default); 0 where not known.
size_t column_limit(Dbms dbms) {
    switch (dbms) {
        case Dbms::kSqlite: return 2000;
        case Dbms::kPostgres: return 1600;
        case Dbms::kMariaDb: return 4096;
        default: return 0;
    }
}

Status OdbcWriter::prepare_table(const Dictionary &dict, DriverContext &ctx) {
    const bool append = ctx.options->value(kOptOdbcAppend) != 0;
    // Refused before an existing table is touched: a table the database then would not create
    // must not cost the old one.
    const size_t limit = column_limit(conn_.dbms());
    if (limit > 0 && dict.vars.size() > limit)
        return Status::error(Error::kBadArgument, "A table of this database holds at most " + std::to_string(limit) +
                                                      " columns; the output would have " +
                                                      std::to_string(dict.vars.size()) + " (select fewer with keep or drop)");
    bool exists = false;
    Status st = table_exists(conn_, "", table_, exists);
    if (!st) return st;
    target_ = table_;
    if (exists && append) return Status::ok();
    if (exists && (!ctx.ask || ctx.ask(QXQ_OUTPUT_EXISTS, table_, QXQ_WHAT_TABLE) == 0))
        return Status::error(Error::kDeclined, "The table " + table_ + " exists and was not replaced");
    if (conn_.dbms() == Dbms::kMariaDb) {
        static int serial = 0;
        staging_ = "qx_staging_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        target_ = staging_;
        replace_ = exists;
    } else if (exists) {
        st = run("DROP TABLE " + conn_.quote(table_), "The table " + table_ + " could not be replaced");
        if (!st) return st;
    }
    const bool prefer_varchar = ctx.options->value(kOptPreferVarchar) != 0;
    std::string sql = "CREATE TABLE " + conn_.quote(target_) + " (";
    for (size_t i = 0; i < dict.vars.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += conn_.quote(dict.vars[i].name) + " " + column_type(conn_.dbms(), dict.vars[i], prefer_varchar);
    }
    sql += ")";
    return run(sql, "The table " + table_ + " could not be created");
}

Status OdbcWriter::open(const std::string &path, const Dictionary &dict, DriverContext &ctx) {
    (void)path;
    if (ctx.db_write == nullptr) return Status::error(Error::kInternal, "No database parameters are available");
    DatabaseParams &p = *ctx.db_write;
    if (p[QXP_TABLE] && !p[QXP_TABLE]->empty()) table_ = *p[QXP_TABLE];
    else table_ = dict.name;
    if (table_.empty())
        return Status::error(Error::kBadSetting, "No output table was named: set the dbw table parameter");
    Status st = text_.open(p, ctx.options, false);
    if (!st) return st;
    st = conn_.open(p, false);
    if (!st) return st;
    copy_ = open_copy_road(pg_, conn_, text_.wide(), ctx);
    st = copy_ ? pg_.begin() : conn_.begin();
    if (!st) return st;
    st = prepare_table(dict, ctx);
    if (!st) return st;

    vars_ = dict.vars;
    null_strings_ = ctx.options->value(kOptOdbcNullMissing) != 0;
    if (copy_) {
        std::string sql = "COPY " + conn_.quote(target_) + " (";
        for (size_t i = 0; i < vars_.size(); ++i) sql += (i > 0 ? ", " : "") + conn_.quote(vars_[i].name);
        sql += ") FROM STDIN";
        st = pg_.copy_in(sql, "The records of table " + table_ + " cannot be inserted");
        if (!st) return st;
        if (ctx.verbose) ctx.verbose("The records of table " + table_ + " go through PostgreSQL's COPY");
        copy_data_.reserve(kCopyBytes + (64u << 10));
        return Status::ok();
    }
    if (conn_.dbms() == Dbms::kPostgres) {
        arrays_ = true;
        return prepare_arrays();
    }
    // The databases tried here take many rows in one INSERT (up to 2,000 markers: PostgreSQL's
    // driver loses its footing on a statement of 8,000); any other database gets arrays of
    // parameters for a one-row INSERT.
    rows_per_insert_ = conn_.dbms() == Dbms::kGeneric
                           ? 0
                           : std::clamp<size_t>(2000 / std::max<size_t>(1, vars_.size()), 1, kParamRows);
    st = prepare_insert(stmt_, rows_per_insert_ > 0 ? rows_per_insert_ : 1);
    if (!st) return st;

    params_.assign(vars_.size(), Param{});
    for (size_t i = 0; i < vars_.size(); ++i) {
        Param &pm = params_[i];
        switch (vars_[i].target_type) {
        case kTString:
            pm.text = true;
            pm.c_type = text_.wide() ? SQL_C_WCHAR : SQL_C_CHAR;
            pm.sql_type = text_.wide() ? SQL_WVARCHAR : SQL_VARCHAR;
            break;
        case kTByte:
        case kTInt:
        case kTLong:
            pm.c_type = SQL_C_SBIGINT;
            pm.sql_type = SQL_BIGINT;
            pm.elem = sizeof(SQLBIGINT);
            break;
        case kTDate:
            pm.c_type = SQL_C_TYPE_DATE;
            pm.sql_type = SQL_TYPE_DATE;
            pm.elem = sizeof(SQL_DATE_STRUCT);
            pm.size = 10;
            break;
        case kTTime:
            // As text: ODBC's time type has no fraction of a second, and MariaDB's driver refuses
            // one where the server's TIME(6) keeps it.
            pm.c_type = SQL_C_CHAR;
            pm.sql_type = conn_.dbms() == Dbms::kMariaDb ? SQL_VARCHAR : SQL_TYPE_TIME;
            pm.size = 15;
            pm.digits = 6;
            pm.elem = 24;
            break;
        case kTDateTime:
            pm.c_type = SQL_C_TYPE_TIMESTAMP;
            pm.sql_type = SQL_TYPE_TIMESTAMP;
            pm.elem = sizeof(SQL_TIMESTAMP_STRUCT);
            pm.size = 26;
            pm.digits = 6;
            if (conn_.dbms() == Dbms::kSqlite) {
                // SQLite's driver loses a millisecond of some timestamps it formats itself; the
                // text it is given is stored as it is, and read back to the microsecond.
                pm.c_type = SQL_C_CHAR;
                pm.sql_type = SQL_VARCHAR;
                pm.elem = 32;
            }
            break;
        default:
            // Numbers as their shortest exact text, which every server parses exactly; SQLite's
            // driver binds a double as it is, while its conversion of a text may round.
            pm.c_type = conn_.dbms() == Dbms::kSqlite ? SQL_C_DOUBLE : SQL_C_CHAR;
            pm.sql_type = SQL_DOUBLE;
            pm.size = 15;
            pm.elem = pm.c_type == SQL_C_DOUBLE ? sizeof(double) : 32;
            break;
        }
    }
    status_.assign(kParamRows, 0);
    SQLSetStmtAttr(stmt_.handle(), SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(stmt_.handle(), SQL_ATTR_PARAM_STATUS_PTR, status_.data(), 0);
    SQLSetStmtAttr(stmt_.handle(), SQL_ATTR_PARAMS_PROCESSED_PTR, &processed_, 0);
    return Status::ok();
}

Status OdbcWriter::send(const RecordBatch &batch, const std::vector<int> &columns, size_t first, size_t rows) {
    for (size_t i = 0; i < vars_.size(); ++i) {
        Param &pm = params_[i];
        const size_t col = static_cast<size_t>(columns[i]);
        if (pm.text) {
            // The texts in the driver's form; the element is as long as the longest of them.
            const size_t unit = text_.wide() ? sizeof(SQLWCHAR) : 1;
            size_t longest = unit;
            pm.encoded.resize(rows);
            for (size_t r = 0; r < rows; ++r) {
                const Cell &c = batch.cell(first + r, col);
                std::string &e = pm.encoded[r];
                e.clear();
                if (c.missing != kPresent) continue;
                if (text_.wide()) {
                    const std::u16string w = utf8_to_utf16(batch.string(c));
                    e.assign(reinterpret_cast<const char *>(w.data()), w.size() * sizeof(char16_t));
                } else if (!text_.from_utf8(batch.string(c), e)) {
                    return bad_value(i, r, "cannot be written in the session encoding " + text_.encoding());
                }
                longest = std::max(longest, e.size());
            }
            pm.elem = longest + unit;
            pm.size = std::max<SQLULEN>(longest / unit, static_cast<SQLULEN>(std::max(1, vars_[i].width)));
        }
        pm.data.assign(pm.elem * rows, 0);
        pm.ind.assign(rows, 0);
        for (size_t r = 0; r < rows; ++r) {
            const Cell &c = batch.cell(first + r, col);
            char *dst = pm.data.data() + r * pm.elem;
            if (c.missing != kPresent) {
                if (pm.text && !null_strings_) {
                    pm.ind[r] = 0;  // an empty text
                } else {
                    pm.ind[r] = SQL_NULL_DATA;
                }
                continue;
            }
            if (pm.text) {
                std::memcpy(dst, pm.encoded[r].data(), pm.encoded[r].size());
                pm.ind[r] = static_cast<SQLLEN>(pm.encoded[r].size());
                continue;
            }
            switch (pm.c_type) {
            case SQL_C_DOUBLE:
                std::memcpy(dst, &c.number, sizeof(double));
                pm.ind[r] = sizeof(double);
                break;
            case SQL_C_SBIGINT: {
                if (!std::isfinite(c.number) || std::fabs(c.number) > 9.2e18)
                    return Status::error(Error::kBadValue, "The value of " + vars_[i].name + " in record " +
                                                               std::to_string(written_ + r + 1) +
                                                               " does not fit an integer column");
                const SQLBIGINT v = std::llround(c.number);
                std::memcpy(dst, &v, sizeof v);
                pm.ind[r] = sizeof v;
                break;
            }
            case SQL_C_TYPE_DATE:
            case SQL_C_TYPE_TIMESTAMP: {
                SQL_TIMESTAMP_STRUCT t{};
                const double value = pm.c_type == SQL_C_TYPE_DATE ? std::floor(c.number) : c.number;
                if (!civil_of(value, t))
                    return Status::error(Error::kBadValue, "The date of " + vars_[i].name + " in record " +
                                                               std::to_string(written_ + r + 1) +
                                                               " is outside the years 1 to 9999");
                if (pm.c_type == SQL_C_TYPE_DATE) {
                    SQL_DATE_STRUCT d{t.year, t.month, t.day};
                    std::memcpy(dst, &d, sizeof d);
                    pm.ind[r] = sizeof d;
                } else {
                    std::memcpy(dst, &t, sizeof t);
                    pm.ind[r] = sizeof t;
                }
                break;
            }
            default: {
                std::string text = vars_[i].target_type == kTTime ? time_text_of(c.number) : number_text(c.number);
                if (vars_[i].target_type == kTDateTime) {
                    SQL_TIMESTAMP_STRUCT t{};
                    if (!civil_of(c.number, t))
                        return Status::error(Error::kBadValue, "The date of " + vars_[i].name + " in record " +
                                                                   std::to_string(written_ + r + 1) +
                                                                   " is outside the years 1 to 9999");
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u.%06u", t.year, t.month, t.day, t.hour,
                                  t.minute, t.second, static_cast<unsigned>(t.fraction / 1000));
                    text = buf;
                }
                if (text.empty() || text.size() >= pm.elem || !std::isfinite(c.number))
                    return Status::error(Error::kBadValue, "The value of " + vars_[i].name + " in record " +
                                                               std::to_string(written_ + r + 1) +
                                                               " cannot be stored in the database");
                std::memcpy(dst, text.data(), text.size());
                pm.ind[r] = static_cast<SQLLEN>(text.size());
                break;
            }
            }
        }
        if (rows_per_insert_ > 0) continue;  // bound value by value below
        if (!SQL_SUCCEEDED(SQLBindParameter(stmt_.handle(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, pm.c_type,
                                            pm.sql_type, pm.size, pm.digits, pm.data.data(),
                                            static_cast<SQLLEN>(pm.elem), pm.ind.data())))
            return fail("The column " + vars_[i].name + " of table " + table_ + " cannot be written");
    }
    if (rows_per_insert_ > 0) return send_rows(rows);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt_.handle(), SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0)))
        return fail("The records of table " + table_ + " cannot be inserted");
    processed_ = 0;
    SQLRETURN r = SQLExecute(stmt_.handle());
    if (!SQL_SUCCEEDED(r))
        return fail("Inserting records " + std::to_string(written_ + 1) + " to " + std::to_string(written_ + rows) +
                    " into table " + table_ + " failed");
    for (size_t i = 0; i < rows; ++i)
        if (status_[i] == SQL_PARAM_ERROR)
            return fail("Inserting record " + std::to_string(written_ + i + 1) + " into table " + table_ + " failed");
    written_ += static_cast<int64_t>(rows);
    return Status::ok();
}

// One INSERT with a row of markers for each record: one round trip for many records where a
// driver would otherwise send an array of parameters record by record.
Status OdbcWriter::send_rows(size_t rows) {
    Statement *stmt = &stmt_;
    Statement tail;
    if (rows != rows_per_insert_) {
        Status st = prepare_insert(tail, rows);
        if (!st) return st;
        stmt = &tail;
    }
    const size_t n = vars_.size();
    for (size_t r = 0; r < rows; ++r)
        for (size_t i = 0; i < n; ++i) {
            Param &pm = params_[i];
            if (!SQL_SUCCEEDED(SQLBindParameter(stmt->handle(), static_cast<SQLUSMALLINT>(r * n + i + 1), SQL_PARAM_INPUT,
                                                pm.c_type, pm.sql_type, pm.size, pm.digits, pm.data.data() + r * pm.elem,
                                                static_cast<SQLLEN>(pm.elem), &pm.ind[r])))
                return Status::error(Error::kWrite, conn_.diagnostics(SQL_HANDLE_STMT, stmt->handle(),
                                                                      "The column " + vars_[i].name + " of table " +
                                                                          table_ + " cannot be written"));
        }
    if (!SQL_SUCCEEDED(SQLExecute(stmt->handle())))
        return Status::error(Error::kWrite,
                             conn_.diagnostics(SQL_HANDLE_STMT, stmt->handle(),
                                               "Inserting records " + std::to_string(written_ + 1) + " to " +
                                                   std::to_string(written_ + static_cast<int64_t>(rows)) +
                                                   " into table " + table_ + " failed"));
    written_ += static_cast<int64_t>(rows);
    return Status::ok();
}

Status OdbcWriter::prepare_insert(Statement &stmt, size_t rows) {
    std::string sql = "INSERT INTO " + conn_.quote(target_) + " (";
    std::string marks = "(";
    for (size_t i = 0; i < vars_.size(); ++i) {
        sql += (i > 0 ? ", " : "") + conn_.quote(vars_[i].name);
        marks += i > 0 ? ", ?" : "?";
    }
    marks += ")";
    sql += ") VALUES ";
    sql.reserve(sql.size() + rows * (marks.size() + 2));
    for (size_t r = 0; r < rows; ++r) {
        if (r > 0) sql += ", ";
        sql += marks;
    }
    Status st = stmt.open(conn_);
    if (!st) return st;
    const std::u16string w = utf8_to_utf16(sql);
    if (!SQL_SUCCEEDED(SQLPrepareW(stmt.handle(), reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(w.data())),
                                   static_cast<SQLINTEGER>(w.size()))))
        return Status::error(Error::kWrite, conn_.diagnostics(SQL_HANDLE_STMT, stmt.handle(),
                                                              "The records of table " + table_ + " cannot be inserted"));
    return Status::ok();
}

namespace {

// The element type of a column's array parameter: what the server parses the texts as, before it
// assigns them to the table's columns.
const char *array_type(const Variable &v) {
    switch (v.target_type) {
    case kTByte:
    case kTInt:
    case kTLong: return "bigint";
    case kTFloat: return "real";
    case kTDate: return "date";
    case kTTime: return "time";
    case kTDateTime: return "timestamp";
    case kTString: return "text";
    default: return "double precision";
    }
}

}  // namespace

// PostgreSQL parses one array of many values far faster than as many bound markers: the records go
// in as INSERT ... SELECT from unnest() of one array parameter per column. The values are still
// parameters; only the table's and the columns' quoted names are part of the SQL text.
Status OdbcWriter::prepare_arrays() {
    std::string sql = "INSERT INTO " + conn_.quote(target_) + " (";
    std::string arrays;
    for (size_t i = 0; i < vars_.size(); ++i) {
        sql += (i > 0 ? ", " : "") + conn_.quote(vars_[i].name);
        arrays += std::string(i > 0 ? ", " : "") + "unnest(?::" + array_type(vars_[i]) + "[])";
    }
    // A set-returning call per column in the select list: the server walks the arrays side by side
    // as it goes. One unnest() of them all in the FROM clause, tried, took the server twice the
    // time (a function in the FROM clause stores its whole result before the insert reads it).
    sql += ") SELECT " + arrays;
    Status st = stmt_.open(conn_);
    if (!st) return st;
    const std::u16string w = utf8_to_utf16(sql);
    if (!SQL_SUCCEEDED(SQLPrepareW(stmt_.handle(), reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(w.data())),
                                   static_cast<SQLINTEGER>(w.size()))))
        return fail("The records of table " + table_ + " cannot be inserted");
    for (int k = 0; k < 2; ++k) {
        array_text_[k].assign(vars_.size(), std::u16string());
        array_bytes_[k].assign(vars_.size(), std::string());
        array_ind_[k].assign(vars_.size(), 0);
    }
    return Status::ok();
}

// One array literal per column: elements in double quotes with quotes and backslashes escaped, NULL
// for a missing value.
Status OdbcWriter::send_arrays(const RecordBatch &batch, const std::vector<int> &columns, size_t first,
                               size_t rows) {
    for (size_t i = 0; i < vars_.size(); ++i) {
        const size_t col = static_cast<size_t>(columns[i]);
        const int type = vars_[i].target_type;
        std::string &lit = literal_;
        lit.assign(1, '{');
        for (size_t r = 0; r < rows; ++r) {
            if (r > 0) lit += ',';
            const Cell &c = batch.cell(first + r, col);
            if (c.missing != kPresent) {
                lit += type == kTString && !null_strings_ ? "\"\"" : "NULL";
                continue;
            }
            switch (type) {
            case kTString:
                lit += '"';
                for (char ch : batch.string(c)) {
                    if (ch == '"' || ch == '\\') lit += '\\';
                    lit += ch;
                }
                lit += '"';
                break;
            case kTByte:
            case kTInt:
            case kTLong: {
                if (!append_integer_text(lit, c.number)) return bad_value(i, r, "does not fit an integer column");
                break;
            }
            case kTDate:
            case kTDateTime: {
                SQL_TIMESTAMP_STRUCT t{};
                if (!civil_of(type == kTDate ? std::floor(c.number) : c.number, t))
                    return Status::error(Error::kBadValue, "The date of " + vars_[i].name + " in record " +
                                                               std::to_string(written_ + static_cast<int64_t>(r) + 1) +
                                                               " is outside the years 1 to 9999");
                append_digits(lit, static_cast<unsigned>(t.year), 4);
                lit += '-';
                append_digits(lit, t.month, 2);
                lit += '-';
                append_digits(lit, t.day, 2);
                if (type == kTDate) break;
                lit += ' ';
                append_digits(lit, t.hour, 2);
                lit += ':';
                append_digits(lit, t.minute, 2);
                lit += ':';
                append_digits(lit, t.second, 2);
                lit += '.';
                append_digits(lit, static_cast<unsigned>(t.fraction / 1000), 6);
                break;
            }
            default: {
                const std::string text = type == kTTime ? time_text_of(c.number) : number_text(c.number);
                if (text.empty() || !std::isfinite(c.number)) return bad_value(i, r, "cannot be stored in the database");
                lit += text;
                break;
            }
            }
        }
        lit += '}';
        if (text_.wide() && type != kTString) {
            // Numbers, dates and times are ASCII, the same bytes in every character mode: they go
            // as they are, where a text would be turned to UTF-16 here and back by the driver.
            array_ind_[slot_][i] = static_cast<SQLLEN>(lit.size());
            array_bytes_[slot_][i].swap(lit);
        } else if (text_.wide()) {
            array_text_[slot_][i] = utf8_to_utf16(lit);
            array_ind_[slot_][i] = static_cast<SQLLEN>(array_text_[slot_][i].size() * sizeof(SQLWCHAR));
        } else {
            if (!text_.from_utf8(lit, array_bytes_[slot_][i]))
                return Status::error(Error::kBadValue, "A text of " + vars_[i].name + " in records " +
                                                           std::to_string(written_ + 1) + " to " +
                                                           std::to_string(written_ + static_cast<int64_t>(rows)) +
                                                           " cannot be written in the session encoding " +
                                                           text_.encoding());
            array_ind_[slot_][i] = static_cast<SQLLEN>(array_bytes_[slot_][i].size());
        }
    }
    // The statement is free once the execution before has ended.
    Status st = settle();
    if (!st) return st;
    for (size_t i = 0; i < vars_.size(); ++i) {
        const bool wide = text_.wide() && vars_[i].target_type == kTString;
        void *data = wide ? static_cast<void *>(array_text_[slot_][i].data()) : array_bytes_[slot_][i].data();
        const SQLULEN chars = wide ? array_text_[slot_][i].size() : array_bytes_[slot_][i].size();
        if (!SQL_SUCCEEDED(SQLBindParameter(stmt_.handle(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                            wide ? SQL_C_WCHAR : SQL_C_CHAR, wide ? SQL_WLONGVARCHAR : SQL_LONGVARCHAR,
                                            std::max<SQLULEN>(1, chars), 0, data, array_ind_[slot_][i],
                                            &array_ind_[slot_][i])))
            return fail("The column " + vars_[i].name + " of table " + table_ + " cannot be written");
    }
    const std::string what = "Inserting records " + std::to_string(written_ + 1) + " to " +
                             std::to_string(written_ + static_cast<int64_t>(rows)) + " into table " + table_ + " failed";
    pending_ = std::async(std::launch::async, [this, what] {
        return SQL_SUCCEEDED(SQLExecute(stmt_.handle())) ? Status::ok() : fail(what);
    });
    slot_ = 1 - slot_;
    written_ += static_cast<int64_t>(rows);
    return Status::ok();
}

// The records as rows of COPY's text format: fields between tabs, \N for NULL, texts escaped, and
// numbers, dates and times in the same texts as the arrays above (dates before year 1 too, with
// " BC"). The server parses each field once, as it reads it.
Status OdbcWriter::send_copy(const RecordBatch &batch, const std::vector<int> &columns) {
    const size_t rows = batch.rows();
    for (size_t r = 0; r < rows; ++r) {
        for (size_t i = 0; i < vars_.size(); ++i) {
            if (i > 0) copy_data_ += '\t';
            const Cell &c = batch.cell(r, static_cast<size_t>(columns[i]));
            const int type = vars_[i].target_type;
            if (c.missing != kPresent) {
                if (type != kTString || null_strings_) copy_data_ += "\\N";
                continue;
            }
            switch (type) {
            case kTString: append_copy_text(copy_data_, batch.string(c)); break;
            case kTByte:
            case kTInt:
            case kTLong: {
                if (!append_integer_text(copy_data_, c.number)) return bad_value(i, r, "does not fit an integer column");
                break;
            }
            case kTDate:
            case kTDateTime:
                if (!append_copy_date(copy_data_, c.number, type == kTDateTime))
                    return Status::error(Error::kBadValue, "The date of " + vars_[i].name + " in record " +
                                                               std::to_string(written_ + static_cast<int64_t>(r) + 1) +
                                                               " is outside the years 4713 BC to 9999");
                break;
            default: {
                const std::string text = type == kTTime ? time_text_of(c.number) : number_text(c.number);
                if (text.empty() || !std::isfinite(c.number)) return bad_value(i, r, "cannot be stored in the database");
                copy_data_ += text;
                break;
            }
            }
        }
        copy_data_ += '\n';
        if (copy_data_.size() >= kCopyBytes) {
            Status st = pg_.put(copy_data_, "Inserting records up to " + std::to_string(written_ + static_cast<int64_t>(r) + 1) +
                                                " into table " + table_ + " failed");
            if (!st) return st;
        }
    }
    written_ += static_cast<int64_t>(rows);
    return Status::ok();
}

Status OdbcWriter::write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) {
    (void)ctx;
    if (copy_) {
        if (copy_failed_) return Status::error(Error::kWrite, "The records of table " + table_ + " were refused before");
        Status st = send_copy(batch, columns);
        if (!st) copy_failed_ = true;
        return st;
    }
    const size_t chunk = arrays_ ? kArrayRows : rows_per_insert_ > 0 ? rows_per_insert_ : kParamRows;
    for (size_t first = 0; first < batch.rows(); first += chunk) {
        const size_t rows = std::min(chunk, batch.rows() - first);
        Status st = arrays_ ? send_arrays(batch, columns, first, rows) : send(batch, columns, first, rows);
        if (!st) return st;
    }
    return Status::ok();
}

Status OdbcWriter::finish(DriverContext &ctx) {
    (void)ctx;
    if (copy_) {
        // Anything refused or failed leaves the transaction open: closing the connection rolls
        // it back, and the table is as it was.
        const std::string what = "Inserting the records into table " + table_ + " failed";
        Status st = copy_failed_ ? Status::error(Error::kWrite, "The table " + table_ + " was not written: its records were refused")
                                 : pg_.put(copy_data_, what);
        if (st) st = pg_.copy_in_end(what);
        if (st) st = pg_.commit();
        copy_failed_ = copy_failed_ || !st;
        pg_.close();
        return st;
    }
    Status st = settle();
    if (!st) return st;
    stmt_.reset();
    st = conn_.end(true);
    if (!st || staging_.empty()) return st;
    // The staging table takes the old one's place in one step; the old one is dropped after.
    const std::string old = staging_ + "_old";
    st = conn_.execute(replace_ ? "RENAME TABLE " + conn_.quote(table_) + " TO " + conn_.quote(old) + ", " +
                                      conn_.quote(staging_) + " TO " + conn_.quote(table_)
                                : "RENAME TABLE " + conn_.quote(staging_) + " TO " + conn_.quote(table_),
                       "The table " + table_ + " could not be put in place");
    if (!st) return st;
    staging_.clear();
    if (replace_) return conn_.execute("DROP TABLE " + conn_.quote(old), "The old table " + table_ + " could not be dropped");
    return Status::ok();
}

}  // namespace

std::unique_ptr<Writer> make_writer() { return std::make_unique<OdbcWriter>(); }

}  // namespace qxe::formats::odbc
