// Reading a table, a view or the read side's SQL query of an ODBC data source.
//
// The result's columns are bound to arrays and fetched many rows at a time. A result with a
// column whose length the driver cannot bound (long texts) is fetched a row at a time with each
// value taken whole. A value that would not fit its bound buffer fails the read: it is never cut.
#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>
#include <future>
#include <vector>

#include "engine/formats/odbc/odbc_internal.h"
#include "engine/qxcodes.h"

namespace qxe::formats::odbc {

namespace {

constexpr size_t kFetchBytes = 4u << 20;      // bound buffers of one fetch
constexpr size_t kMaxFetchRows = 1024;
constexpr SQLULEN kLongColumnChars = 8000;     // longer (or unbounded) texts are taken whole
constexpr SQLULEN kLongBoundChars = 512;       // the part of such a text bound in a block fetch
constexpr size_t kArenaLimit = 8u << 20;

enum class Kind { kInteger, kNumber, kString, kDate, kTime, kTimestamp };

struct Column {
    Kind kind = Kind::kString;
    SQLSMALLINT c_type = SQL_C_WCHAR;
    size_t elem = 0;            // bytes of one bound value
    bool trim = false;          // fixed-length text: trailing blanks are padding
    bool long_text = false;     // bound with part of its length; a longer value is taken whole
    bool as_text = false;       // selected as the server's text of the value (PostgreSQL)
    size_t data_at = 0;         // where its values (elem * rows) and indicators start in a set
    size_t ind_at = 0;
};

class OdbcReader final : public Reader {
public:
    ~OdbcReader() override { settle(); }

    Status open(DatabaseParams &params, DriverContext &ctx) {
        params_ = &params;
        Status st = text_.open(params, ctx.options, true);
        if (!st) return st;
        st = conn_.open(params, true);
        if (!st) return st;
        return list_members(conn_, members_);
    }

    bool has_members() const override { return true; }
    int member_count() const override { return static_cast<int>(members_.size()); }
    std::string member_name(int i) const override { return valid(i) ? members_[static_cast<size_t>(i)].name : ""; }
    std::string member_owner(int i) const override { return valid(i) ? members_[static_cast<size_t>(i)].owner : ""; }
    bool member_is_view(int i) const override { return valid(i) && members_[static_cast<size_t>(i)].view; }
    Status select_member(const std::string &name) override {
        if (name.empty()) {
            chosen_ = nullptr;
            return Status::ok();
        }
        const Member *m = find(name);
        if (m == nullptr) return Status::error(Error::kNotFound, "There is no table " + name + " in " + conn_.source());
        chosen_ = m;
        return Status::ok();
    }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override;
    Status rewind(DriverContext &ctx) override;
    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override;

private:
    bool valid(int i) const { return i >= 0 && static_cast<size_t>(i) < members_.size(); }
    // A member by its name, or by owner.name.
    const Member *find(const std::string &name) const {
        for (const Member &m : members_)
            if (m.name == name) return &m;
        for (const Member &m : members_)
            if (!m.owner.empty() && m.owner + "." + m.name == name) return &m;
        return nullptr;
    }
    Status describe(Dictionary &dict);
    Status exact_sqlite_numbers(const Member &m, const Dictionary &dict);
    Status server_texts(const Member &m, const Dictionary &dict);
    // Whether the table's rows can come through COPY: every column of a type whose text the
    // parsers here read as the ODBC road reads its values.
    void plan_copy(const Member &m, const Dictionary &dict, DriverContext &ctx);
    int64_t read_copy(RecordBatch &batch, Status &error);
    bool store_copy(size_t i, std::string_view value, RecordBatch &batch, size_t out);
    // Runs the table's select again with the column list `list` (same columns, same order).
    Status select_columns(const Member &m, const std::string &list);
    Status fetch();
    // Fetches the next rows into buffer set `set` (on the thread that fetches ahead).
    SQLRETURN fetch_into(int set);
    // Waits for a fetch under way; the statement is then free.
    void settle() {
        if (ahead_.valid()) ahead_.wait();
    }
    Status convert_bound(size_t row, RecordBatch &batch, size_t out);
    Status convert_whole(RecordBatch &batch, size_t out);
    Status get_whole(size_t i, std::vector<char> &buf, bool &null);
    Status unreadable(size_t i);
    Status failed(const std::string &what) {
        return Status::error(Error::kRead, conn_.diagnostics(SQL_HANDLE_STMT, stmt_.handle(), what));
    }

    const DatabaseParams *params_ = nullptr;
    Connection conn_;
    TextMode text_;
    std::vector<Member> members_;
    const Member *chosen_ = nullptr;
    std::string what_;             // "table x" or "the SQL query", for messages
    Statement stmt_;
    std::vector<Column> cols_;
    bool whole_ = false;           // values taken one by one (long texts)
    size_t rowset_ = 1;
    // Two sets of bound buffers in one block, the second `set_bytes_` after the first: while the
    // rows of one set are converted, the driver fetches the next rows into the other.
    std::vector<SQLLEN> block_;    // SQLLEN units keep every buffer aligned
    size_t set_bytes_ = 0;
    SQLULEN bind_offset_ = 0;
    bool ahead_possible_ = false;
    int set_ = 0;                  // the set being converted
    std::future<SQLRETURN> ahead_; // the fetch into the other set
    SQLULEN fetched_sets_[2] = {0, 0};
    SQLULEN fetched_ = 0;          // rows of the last fetch
    size_t next_ = 0;              // next row of the last fetch to deliver
    bool ended_ = false;
    int64_t record_ = 0;           // records delivered, for messages
    std::vector<SQLUSMALLINT> row_status_[2];
    // The COPY road: a libpq connection beside the ODBC one, the COPY statement of the table,
    // whether it runs.
    PgCopy pg_;
    bool copy_ = false;
    bool copy_started_ = false;
    bool copy_tried_ = false;
    std::string copy_sql_;
    std::string copy_scratch_;
};

// The column's variable and the way its values are bound.
void plan_column(SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits, bool wide, Variable &v, Column &c, bool &whole) {
    c = Column{};
    switch (type) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
        c.kind = Kind::kInteger;
        c.c_type = SQL_C_SLONG;
        c.elem = sizeof(SQLINTEGER);
        v.source_type = kVNumber;
        v.target_type = type == SQL_INTEGER ? kTLong : type == SQL_SMALLINT ? kTInt : kTByte;
        v.width = type == SQL_INTEGER ? 11 : type == SQL_SMALLINT ? 6 : 4;
        return;
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        // Numbers travel as text, parsed here to the nearest double: exact for every double the
        // database holds, whatever precision its driver would use for a binary conversion.
        c.kind = Kind::kNumber;
        c.c_type = SQL_C_CHAR;
        c.elem = 64;
        v.source_type = kVNumber;
        v.target_type = type == SQL_REAL ? kTFloat : kTDouble;
        v.width = (type == SQL_DECIMAL || type == SQL_NUMERIC) && size > 0 && size < 40 ? static_cast<int>(size) + 2 : 17;
        v.decimals = (type == SQL_DECIMAL || type == SQL_NUMERIC) && digits > 0 ? digits : 0;
        return;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        c.kind = Kind::kDate;
        c.c_type = SQL_C_TYPE_DATE;
        c.elem = sizeof(SQL_DATE_STRUCT);
        v.source_type = kVDate;
        v.target_type = kTDate;
        v.width = 10;
        return;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        // As text: the time structure has no fraction of a second.
        c.kind = Kind::kTime;
        c.c_type = SQL_C_CHAR;
        c.elem = 40;
        v.source_type = kVTime;
        v.target_type = kTTime;
        v.width = 15;
        return;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        c.kind = Kind::kTimestamp;
        c.c_type = SQL_C_TYPE_TIMESTAMP;
        c.elem = sizeof(SQL_TIMESTAMP_STRUCT);
        v.source_type = kVDateTime;
        v.target_type = kTDateTime;
        v.width = 26;
        return;
    default:
        break;
    }
    // Everything else is text: character types, and binary ones as the driver's hexadecimal.
    c.kind = Kind::kString;
    c.c_type = wide ? SQL_C_WCHAR : SQL_C_CHAR;
    c.trim = type == SQL_CHAR || type == SQL_WCHAR;
    const bool long_type = type == SQL_LONGVARCHAR || type == SQL_WLONGVARCHAR || type == SQL_LONGVARBINARY;
    c.long_text = long_type || size == 0 || size > kLongColumnChars;
    if (c.long_text) whole = true;
    const SQLULEN chars = size == 0 || size > kLongColumnChars ? kLongColumnChars : size;
    // Room for surrogate pairs, and for the two hexadecimal digits of each byte of binary data;
    // session bytes take up to four bytes a character.
    c.elem = wide ? (2 * chars + 1) * sizeof(SQLWCHAR) : 4 * chars + 1;
    v.source_type = kVString;
    v.target_type = kTString;
    v.width = static_cast<int>(std::max<SQLULEN>(1, chars));
    // The declared length counts characters, a variable's width bytes: a longer value may come.
    v.width_from_data = true;
}

Status OdbcReader::describe(Dictionary &dict) {
    SQLSMALLINT n = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt_.handle(), &n))) return failed("The columns of " + what_ + " are unknown");
    if (n < 1) return Status::error(Error::kBadInput, "The SQL query returns no columns");
    cols_.assign(static_cast<size_t>(n), Column{});
    whole_ = false;
    for (SQLSMALLINT i = 1; i <= n; ++i) {
        SQLWCHAR name[512];
        SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(stmt_.handle(), static_cast<SQLUSMALLINT>(i), name, 512, &name_len, &type, &size,
                                           &digits, &nullable)))
            return failed("The columns of " + what_ + " are unknown");
        Variable v;
        v.input_name = utf16_to_utf8(name, static_cast<size_t>(std::clamp<SQLSMALLINT>(name_len, 0, 511)));
        if (v.input_name.empty()) v.input_name = "column" + std::to_string(i);
        v.name = v.input_name;
        Column &c = cols_[static_cast<size_t>(i - 1)];
        plan_column(type, size, digits, text_.wide(), v, c, whole_);
        // PostgreSQL's driver drops the era of a date before year 1 (44 BC comes as the year 44)
        // and scans every date and timestamp into its structure: a table's dates and timestamps
        // without a time zone are selected as their text and read here (see server_texts).
        if (conn_.dbms() == Dbms::kPostgres && (c.kind == Kind::kDate || c.kind == Kind::kTimestamp)) {
            SQLWCHAR tname[64] = {0};
            SQLSMALLINT tlen = 0;
            if (SQL_SUCCEEDED(SQLColAttributeW(stmt_.handle(), static_cast<SQLUSMALLINT>(i), SQL_DESC_TYPE_NAME, tname,
                                               sizeof tname - sizeof(SQLWCHAR), &tlen, nullptr))) {
                const std::string tn = utf16_to_utf8(tname, static_cast<size_t>(std::clamp<SQLSMALLINT>(tlen, 0, 126)) / sizeof(SQLWCHAR));
                static const char *const kPlain[] = {"date", "timestamp", "timestamp without time zone"};
                if (std::find(std::begin(kPlain), std::end(kPlain), tn) != std::end(kPlain)) {
                    c.as_text = true;
                    if (c.c_type != SQL_C_CHAR) {
                        c.c_type = SQL_C_CHAR;
                        c.elem = 48;
                    }
                }
            }
        }
        // SQLite keeps texts of any length whatever a column declares: its texts are taken whole.
        if (conn_.dbms() == Dbms::kSqlite && cols_[static_cast<size_t>(i - 1)].kind == Kind::kString) whole_ = true;
        dict.vars.push_back(std::move(v));
    }
    // Long texts are bound with part of their length where the driver can position a row of a
    // block and hand out a value of it whole: a longer value is then taken on its own.
    bool long_bound = false;
    if (whole_ && conn_.dbms() != Dbms::kSqlite) {
        SQLUINTEGER getdata = 0;
        if (SQL_SUCCEEDED(SQLGetInfo(conn_.handle(), SQL_GETDATA_EXTENSIONS, &getdata, sizeof getdata, nullptr)) &&
            (getdata & SQL_GD_BLOCK) != 0 && (getdata & SQL_GD_BOUND) != 0) {
            whole_ = false;
            for (Column &c : cols_)
                if (c.long_text) {
                    c.elem = text_.wide() ? (2 * kLongBoundChars + 1) * sizeof(SQLWCHAR) : 4 * kLongBoundChars + 1;
                    long_bound = true;
                }
        }
    }
    size_t row_bytes = 0;
    for (const Column &c : cols_) row_bytes += c.elem + sizeof(SQLLEN);
    rowset_ = whole_ ? 1 : std::clamp<size_t>(kFetchBytes / std::max<size_t>(1, row_bytes), 1, kMaxFetchRows);
    for (auto &status : row_status_) status.assign(rowset_, SQL_ROW_SUCCESS);
    SQLSetStmtAttr(stmt_.handle(), SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt_.handle(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowset_), 0)))
        rowset_ = 1;  // a driver without block fetches: a row at a time
    set_ = 0;
    SQLSetStmtAttr(stmt_.handle(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched_sets_[0], 0);
    SQLSetStmtAttr(stmt_.handle(), SQL_ATTR_ROW_STATUS_PTR, row_status_[0].data(), 0);
    if (whole_) return Status::ok();
    auto round = [](size_t n) { return (n + sizeof(SQLLEN) - 1) / sizeof(SQLLEN) * sizeof(SQLLEN); };
    size_t at = 0;
    for (Column &c : cols_) {
        c.data_at = at;
        at += round(c.elem * rowset_);
        c.ind_at = at;
        at += rowset_ * sizeof(SQLLEN);
    }
    set_bytes_ = at;
    block_.assign(2 * set_bytes_ / sizeof(SQLLEN), 0);
    char *base = reinterpret_cast<char *>(block_.data());
    for (size_t i = 0; i < cols_.size(); ++i) {
        Column &c = cols_[i];
        if (!SQL_SUCCEEDED(SQLBindCol(stmt_.handle(), static_cast<SQLUSMALLINT>(i + 1), c.c_type, base + c.data_at,
                                      static_cast<SQLLEN>(c.elem), reinterpret_cast<SQLLEN *>(base + c.ind_at))))
            return failed("The column " + dict.vars[i].name + " of " + what_ + " cannot be read");
    }
    // The second set is reached through the bind offset; a driver without it fetches in turn, and
    // so do results whose long texts may need their row positioned.
    bind_offset_ = 0;
    ahead_possible_ =
        rowset_ > 1 && !long_bound && SQL_SUCCEEDED(SQLSetStmtAttr(stmt_.handle(), SQL_ATTR_ROW_BIND_OFFSET_PTR, &bind_offset_, 0));
    return Status::ok();
}

Status OdbcReader::read_dictionary(Dictionary &dict, DriverContext &ctx) {
    dict.clear();
    pg_.abandon_copy_out();
    copy_ = copy_started_ = false;
    settle();
    ahead_ = {};
    stmt_.reset();
    std::string sql;
    const auto &p = *params_;
    const Member *m = chosen_;
    if (m == nullptr && !(p[QXP_SQL] && !p[QXP_SQL]->empty()) && p[QXP_TABLE] && !p[QXP_TABLE]->empty()) {
        m = find(*p[QXP_TABLE]);
        if (m == nullptr)
            return Status::error(Error::kNotFound, "There is no table " + *p[QXP_TABLE] + " in " + conn_.source());
    }
    if (m == nullptr && p[QXP_SQL] && !p[QXP_SQL]->empty()) {
        sql = *p[QXP_SQL];  // the user's own query, run as written
        what_ = "the SQL query";
        dict.name = "query";
    } else {
        if (m == nullptr && members_.empty()) return Status::error(Error::kNotFound, conn_.source() + " holds no tables");
        if (m == nullptr) m = &members_.front();
        sql = "SELECT * FROM " + conn_.table_ref(m->owner, m->name);
        what_ = (m->view ? "view " : "table ") + m->name;
        dict.name = m->name;
    }
    // A table or view: its records through COPY where they can come that way (the libpq
    // connection is made at the first such read).
    if (m != nullptr && !copy_tried_) {
        copy_tried_ = true;
        open_copy_road(pg_, conn_, text_.wide(), ctx);
    }
    Status st = stmt_.open(conn_);
    if (!st) return st;
    const std::u16string w = utf8_to_utf16(sql);
    if (!SQL_SUCCEEDED(SQLPrepareW(stmt_.handle(), reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(w.data())),
                                   static_cast<SQLINTEGER>(w.size()))))
        return failed("Cannot read " + what_);
    if (!SQL_SUCCEEDED(SQLExecute(stmt_.handle()))) return failed("Cannot read " + what_);
    st = describe(dict);
    if (!st) return st;
    if (m != nullptr && pg_.active()) plan_copy(*m, dict, ctx);
    if (copy_) {
        // The ODBC statement described the columns; the rows come through COPY.
        SQLCloseCursor(stmt_.handle());
    } else if (m != nullptr && conn_.dbms() == Dbms::kSqlite) {
        st = exact_sqlite_numbers(*m, dict);
        if (!st) return st;
    }
    if (!copy_ && m != nullptr && conn_.dbms() == Dbms::kPostgres) {
        st = server_texts(*m, dict);
        if (!st) return st;
    }
    next_ = fetched_ = 0;
    ended_ = false;
    record_ = 0;
    return Status::ok();
}

// SQLite's driver hands out its numbers with 15 digits, which loses the last bits of most
// doubles: a table's number columns are read again as texts of 20 digits, which always give
// the same double back. The columns keep the binding planned from the table's own types.
Status OdbcReader::exact_sqlite_numbers(const Member &m, const Dictionary &dict) {
    bool any = false;
    std::string list;
    for (size_t i = 0; i < cols_.size(); ++i) {
        const std::string q = conn_.quote(dict.vars[i].input_name);
        if (!list.empty()) list += ", ";
        if (cols_[i].kind == Kind::kNumber) {
            list += "CASE WHEN typeof(" + q + ") = 'real' THEN printf('%!.20g', " + q + ") ELSE " + q + " END";
            any = true;
        } else {
            list += q;
        }
    }
    if (!any) return Status::ok();
    return select_columns(m, list);
}

Status OdbcReader::select_columns(const Member &m, const std::string &list) {
    SQLCloseCursor(stmt_.handle());
    const std::u16string w = utf8_to_utf16("SELECT " + list + " FROM " + conn_.table_ref(m.owner, m.name));
    if (!SQL_SUCCEEDED(SQLPrepareW(stmt_.handle(), reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(w.data())),
                                   static_cast<SQLINTEGER>(w.size()))) ||
        !SQL_SUCCEEDED(SQLExecute(stmt_.handle())))
        return failed("Cannot read " + what_);
    return Status::ok();
}

// A PostgreSQL table's dates and timestamps selected as their text: the same
// characters the server sends for the columns themselves, which the driver then hands out without
// converting them. The columns keep the binding planned above.
Status OdbcReader::server_texts(const Member &m, const Dictionary &dict) {
    bool any = false;
    std::string list;
    for (size_t i = 0; i < cols_.size(); ++i) {
        const std::string q = conn_.quote(dict.vars[i].input_name);
        if (!list.empty()) list += ", ";
        list += cols_[i].as_text ? "CAST(" + q + " AS text)" : q;
        any = any || cols_[i].as_text;
    }
    if (!any) return Status::ok();
    return select_columns(m, list);
}

Status OdbcReader::rewind(DriverContext &ctx) {
    (void)ctx;
    if (stmt_.handle() == SQL_NULL_HSTMT) return Status::error(Error::kNotReady, "No dictionary has been read");
    if (copy_) {
        // The COPY starts again at the next read.
        pg_.abandon_copy_out();
        copy_started_ = false;
        ended_ = false;
        record_ = 0;
        return Status::ok();
    }
    if (record_ == 0 && next_ == 0 && fetched_ == 0 && !ended_ && !ahead_.valid()) return Status::ok();
    settle();
    ahead_ = {};
    SQLCloseCursor(stmt_.handle());
    if (!SQL_SUCCEEDED(SQLExecute(stmt_.handle()))) return failed("Cannot read " + what_ + " again");
    next_ = fetched_ = 0;
    ended_ = false;
    record_ = 0;
    return Status::ok();
}

SQLRETURN OdbcReader::fetch_into(int set) {
    bind_offset_ = static_cast<SQLULEN>(set) * set_bytes_;
    SQLSetStmtAttr(stmt_.handle(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched_sets_[set], 0);
    SQLSetStmtAttr(stmt_.handle(), SQL_ATTR_ROW_STATUS_PTR, row_status_[set].data(), 0);
    fetched_sets_[set] = 0;
    return SQLFetch(stmt_.handle());
}

Status OdbcReader::fetch() {
    fetched_ = 0;
    next_ = 0;
    SQLRETURN r;
    if (ahead_.valid()) {
        r = ahead_.get();
        set_ = 1 - set_;
    } else if (ahead_possible_ && !whole_) {
        r = fetch_into(set_);
    } else {
        fetched_sets_[set_] = 0;
        r = SQLFetch(stmt_.handle());
    }
    if (r == SQL_NO_DATA) {
        ended_ = true;
        return Status::ok();
    }
    if (!SQL_SUCCEEDED(r))
        return failed("Reading " + what_ + " failed after record " + std::to_string(record_));
    fetched_ = rowset_ == 1 ? 1 : fetched_sets_[set_];
    // The next rows come into the other set while these are converted.
    if (ahead_possible_ && !whole_) ahead_ = std::async(std::launch::async, [this, next = 1 - set_] { return fetch_into(next); });
    return Status::ok();
}

namespace {

bool parse_number(std::string_view text, double &out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string trimmed(std::string s, bool trim) {
    if (trim)
        while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The year of a driver's date structure: PostgreSQL's driver gives the years of timestamps
// before year 1 as negative numbers without a year 0 (1 BC is -1), where the calendar here
// counts 1 BC as year 0.
int civil_year(SQLSMALLINT year) { return year < 0 ? year + 1 : year; }

double timestamp_value(const SQL_TIMESTAMP_STRUCT &t) {
    return day_value_of(civil_year(t.year), t.month, t.day) +
           ((t.hour * 3600.0 + t.minute * 60.0 + t.second) * 1e6 + std::round(t.fraction / 1000.0)) / 86400e6;
}

}  // namespace

// One value of a column, from its bytes; false when the value is not of the column's kind.
static bool store(const Column &c, const char *p, SQLLEN len, TextMode &text, RecordBatch &batch, size_t out,
                  size_t col) {
    switch (c.kind) {
    case Kind::kInteger: {
        SQLINTEGER v;
        std::memcpy(&v, p, sizeof v);
        batch.set_number(out, col, v);
        return true;
    }
    case Kind::kNumber: {
        double v = 0;
        if (!parse_number(std::string_view(p, static_cast<size_t>(len)), v)) return false;
        batch.set_number(out, col, v);
        return true;
    }
    case Kind::kDate: {
        if (c.c_type == SQL_C_CHAR) {
            double v = 0;
            if (!date_text_value(std::string_view(p, static_cast<size_t>(len)), v)) return false;
            batch.set_number(out, col, v);
            return true;
        }
        SQL_DATE_STRUCT d;
        std::memcpy(&d, p, sizeof d);
        batch.set_number(out, col, day_value_of(civil_year(d.year), d.month, d.day));
        return true;
    }
    case Kind::kTime: {
        double f = 0;
        if (!time_fraction_of(std::string_view(p, static_cast<size_t>(len)), f)) return false;
        batch.set_number(out, col, f);
        return true;
    }
    case Kind::kTimestamp: {
        if (c.c_type == SQL_C_CHAR) {
            double v = 0;
            if (!timestamp_text_value(std::string_view(p, static_cast<size_t>(len)), v)) return false;
            batch.set_number(out, col, v);
            return true;
        }
        SQL_TIMESTAMP_STRUCT t;
        std::memcpy(&t, p, sizeof t);
        batch.set_number(out, col, timestamp_value(t));
        return true;
    }
    case Kind::kString: {
        if (c.c_type == SQL_C_CHAR) {
            std::string utf8;
            if (!text.to_utf8(std::string_view(p, static_cast<size_t>(len)), utf8)) return false;
            batch.set_string(out, col, trimmed(std::move(utf8), c.trim));
            return true;
        }
        batch.set_string(out, col,
                         trimmed(utf16_to_utf8(reinterpret_cast<const SQLWCHAR *>(p),
                                               static_cast<size_t>(len) / sizeof(SQLWCHAR)),
                                 c.trim));
        return true;
    }
    }
    return false;
}

Status OdbcReader::convert_bound(size_t row, RecordBatch &batch, size_t out) {
    const char *base = reinterpret_cast<const char *>(block_.data()) + static_cast<size_t>(set_) * set_bytes_;
    for (size_t i = 0; i < cols_.size(); ++i) {
        const Column &c = cols_[i];
        const SQLLEN ind = reinterpret_cast<const SQLLEN *>(base + c.ind_at)[row];
        if (ind == SQL_NULL_DATA) continue;  // the row starts out missing
        const size_t room = c.elem - (c.c_type == SQL_C_WCHAR ? sizeof(SQLWCHAR) : c.c_type == SQL_C_CHAR ? 1 : 0);
        const bool fixed = c.c_type != SQL_C_WCHAR && c.c_type != SQL_C_CHAR;
        if (!fixed && (ind == SQL_NO_TOTAL || ind < 0 || static_cast<size_t>(ind) > room)) {
            if (c.long_text) {
                // A long text bound with a part of its length: the row is positioned and the value
                // taken whole.
                std::vector<char> buf;
                bool null = false;
                if (!SQL_SUCCEEDED(SQLSetPos(stmt_.handle(), static_cast<SQLSETPOSIROW>(row + 1), SQL_POSITION,
                                             SQL_LOCK_NO_CHANGE)))
                    return failed("Reading column " + std::to_string(i + 1) + " of " + what_ + " failed in record " +
                                  std::to_string(record_ + 1));
                Status st = get_whole(i, buf, null);
                if (!st) return st;
                if (!null && !store(c, buf.data(), static_cast<SQLLEN>(buf.size()), text_, batch, out, i))
                    return unreadable(i);
                continue;
            }
            return Status::error(Error::kRead, "The value of column " + std::to_string(i + 1) + " in record " +
                                                   std::to_string(record_ + 1) + " of " + what_ +
                                                   " is longer than the length its driver declares");
        }
        const char *p = base + c.data_at + row * c.elem;
        if (!store(c, p, fixed ? static_cast<SQLLEN>(c.elem) : ind, text_, batch, out, i)) return unreadable(i);
    }
    return Status::ok();
}

// One value of the current row taken whole with SQLGetData, in pieces for long texts.
Status OdbcReader::get_whole(size_t i, std::vector<char> &buf, bool &null) {
    const Column &c = cols_[i];
    const SQLUSMALLINT col = static_cast<SQLUSMALLINT>(i + 1);
    buf.clear();
    null = false;
    const bool text = c.c_type == SQL_C_WCHAR || c.c_type == SQL_C_CHAR;
    const size_t term = c.c_type == SQL_C_WCHAR ? sizeof(SQLWCHAR) : c.c_type == SQL_C_CHAR ? 1 : 0;
    const size_t chunk = text ? 16384 : c.elem;
    for (;;) {
        const size_t at = buf.size();
        buf.resize(at + chunk);
        SQLLEN ind = 0;
        SQLRETURN r = SQLGetData(stmt_.handle(), col, c.c_type, buf.data() + at, static_cast<SQLLEN>(chunk), &ind);
        if (r == SQL_NO_DATA) {
            buf.resize(at);
            break;
        }
        if (!SQL_SUCCEEDED(r))
            return failed("Reading column " + std::to_string(i + 1) + " of " + what_ + " failed in record " +
                          std::to_string(record_ + 1));
        if (ind == SQL_NULL_DATA) {
            null = true;
            break;
        }
        if (!text) {
            buf.resize(at + c.elem);
            break;
        }
        // SQL_SUCCESS_WITH_INFO with a full buffer: more of the value follows.
        if (r == SQL_SUCCESS || (ind != SQL_NO_TOTAL && static_cast<size_t>(ind) <= chunk - term)) {
            buf.resize(at + static_cast<size_t>(ind));
            break;
        }
        buf.resize(at + chunk - term);
    }
    return Status::ok();
}

Status OdbcReader::unreadable(size_t i) {
    const Column &c = cols_[i];
    return Status::error(Error::kRead, "The value of column " + std::to_string(i + 1) + " in record " +
                                           std::to_string(record_ + 1) + " of " + what_ + " cannot be read" +
                                           (c.c_type == SQL_C_CHAR && c.kind == Kind::kString
                                                ? " in the session encoding " + text_.encoding()
                                                : std::string()));
}

Status OdbcReader::convert_whole(RecordBatch &batch, size_t out) {
    std::vector<char> buf;
    for (size_t i = 0; i < cols_.size(); ++i) {
        bool null = false;
        Status st = get_whole(i, buf, null);
        if (!st) return st;
        if (null) continue;
        if (!store(cols_[i], buf.data(), static_cast<SQLLEN>(buf.size()), text_, batch, out, i)) return unreadable(i);
    }
    return Status::ok();
}

namespace {

// Whether PostgreSQL's text of a column type is read by the parsers here as the ODBC road reads
// that column: the numbers and texts the driver hands out as the server's text, the dates and
// timestamps the road selects as their text, times as text.
bool copy_fits(const Column &c, unsigned type) {
    switch (c.kind) {
    case Kind::kInteger: return type == kPgInt2 || type == kPgInt4;
    case Kind::kNumber: return type == kPgInt8 || type == kPgFloat4 || type == kPgFloat8 || type == kPgNumeric;
    case Kind::kDate: return c.as_text && type == kPgDate;
    case Kind::kTimestamp: return c.as_text && type == kPgTimestamp;
    case Kind::kTime: return type == kPgTime;
    case Kind::kString: return type == kPgText || type == kPgVarchar || type == kPgBpchar;
    }
    return false;
}

}  // namespace

void OdbcReader::plan_copy(const Member &m, const Dictionary &dict, DriverContext &ctx) {
    std::string list;
    for (size_t i = 0; i < cols_.size(); ++i) list += (i > 0 ? ", " : "") + conn_.quote(dict.vars[i].input_name);
    const std::string from = " FROM " + conn_.table_ref(m.owner, m.name);
    std::vector<unsigned> types;
    Status st = pg_.result_types("SELECT " + list + from + " LIMIT 0", types, "the columns could not be described");
    std::string why;
    if (!st) why = st.message;
    else if (types.size() != cols_.size()) why = "its columns differ from those the ODBC driver describes";
    for (size_t i = 0; why.empty() && i < cols_.size(); ++i)
        if (!copy_fits(cols_[i], types[i])) why = "the type of column " + dict.vars[i].name + " is read through the driver";
    if (!why.empty()) {
        if (ctx.verbose)
            ctx.verbose("PostgreSQL's COPY is not used for " + what_ + " (" + why + "): the records go through the ODBC driver");
        return;
    }
    copy_sql_ = "COPY (SELECT " + list + from + ") TO STDOUT";
    copy_ = true;
    if (ctx.verbose) ctx.verbose("The records of " + what_ + " come through PostgreSQL's COPY");
}

bool OdbcReader::store_copy(size_t i, std::string_view value, RecordBatch &batch, size_t out) {
    const Column &c = cols_[i];
    double v = 0;
    switch (c.kind) {
    case Kind::kInteger: {
        long long n = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (ec != std::errc() || end != value.data() + value.size()) return false;
        v = static_cast<double>(n);
        break;
    }
    case Kind::kNumber:
        if (!parse_number(value, v)) return false;
        break;
    case Kind::kDate:
        if (!date_text_value(value, v)) return false;
        break;
    case Kind::kTimestamp:
        if (!timestamp_text_value(value, v)) return false;
        break;
    case Kind::kTime:
        if (!time_fraction_of(value, v)) return false;
        break;
    case Kind::kString:
        batch.set_string(out, i, trimmed(std::string(value), c.trim));
        return true;
    }
    batch.set_number(out, i, v);
    return true;
}

int64_t OdbcReader::read_copy(RecordBatch &batch, Status &error) {
    if (!copy_started_) {
        Status st = pg_.copy_out(copy_sql_, "Cannot read " + what_);
        if (!st) {
            error = st;
            return kReadFailed;
        }
        copy_started_ = true;
        ended_ = false;
        record_ = 0;
    }
    int64_t added = 0;
    const std::string failure = "Reading " + what_ + " failed";
    while (!ended_ && !batch.full() && batch.arena_bytes() < kArenaLimit) {
        std::string_view row;
        Status st;
        const int got = pg_.next_row(row, st, failure);
        if (got < 0) {
            error = Status::error(st.code, st.message + " (after record " + std::to_string(record_) + ")");
            return kReadFailed;
        }
        if (got == 0) {
            ended_ = true;
            break;
        }
        const size_t out = batch.add_row();
        size_t at = 0;
        for (size_t i = 0; i < cols_.size(); ++i) {
            const size_t tab = row.find('\t', at);
            if ((tab == std::string_view::npos) != (i + 1 == cols_.size())) {
                error = Status::error(Error::kRead, "Record " + std::to_string(record_ + 1) + " of " + what_ + " cannot be read");
                return kReadFailed;
            }
            const std::string_view raw = row.substr(at, tab == std::string_view::npos ? row.size() - at : tab - at);
            at = tab + 1;
            std::string_view value;
            bool null = false;
            if (!copy_field(raw, copy_scratch_, value, null) || (!null && !store_copy(i, value, batch, out))) {
                error = unreadable(i);
                return kReadFailed;
            }
        }
        ++record_;
        ++added;
    }
    return added;
}

int64_t OdbcReader::read(RecordBatch &batch, DriverContext &ctx, Status &error) {
    (void)ctx;
    if (stmt_.handle() == SQL_NULL_HSTMT) {
        error = Status::error(Error::kNotReady, "No dictionary has been read");
        return kReadFailed;
    }
    if (copy_) return read_copy(batch, error);
    int64_t added = 0;
    while (!batch.full() && batch.arena_bytes() < kArenaLimit) {
        if (next_ >= fetched_) {
            if (ended_) break;
            Status st = fetch();
            if (!st) {
                error = st;
                return kReadFailed;
            }
            if (ended_) break;
            if (whole_) {
                size_t out = batch.add_row();
                st = convert_whole(batch, out);
                if (!st) {
                    error = st;
                    return kReadFailed;
                }
                next_ = fetched_;
                ++record_;
                ++added;
                continue;
            }
        }
        const size_t row = next_++;
        if (row_status_[set_][row] == SQL_ROW_ERROR) {
            error = Status::error(Error::kRead, "Record " + std::to_string(record_ + 1) + " of " + what_ + " cannot be read");
            return kReadFailed;
        }
        if (row_status_[set_][row] == SQL_ROW_NOROW) continue;
        size_t out = batch.add_row();
        Status st = convert_bound(row, batch, out);
        if (!st) {
            error = st;
            return kReadFailed;
        }
        ++record_;
        ++added;
    }
    return added;
}

}  // namespace

std::unique_ptr<Reader> open_reader(DriverContext &ctx, Status &st) {
    if (ctx.db_read == nullptr) {
        st = Status::error(Error::kInternal, "No database parameters are available");
        return nullptr;
    }
    auto r = std::make_unique<OdbcReader>();
    st = r->open(*ctx.db_read, ctx);
    if (!st) return nullptr;
    return r;
}

}  // namespace qxe::formats::odbc
