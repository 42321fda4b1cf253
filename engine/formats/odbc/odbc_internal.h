// The ODBC family's private parts: connections through unixODBC, the dialect of the database at
// the other end, text and day-value conversions, and the reader and writer factories.
//
// Every SQL text this family builds quotes its identifiers for the database it talks to and binds
// every value as a parameter; a table or column name never becomes SQL. The one SQL text taken as
// it is comes from the user's own database parameters (the query and the statement run first).
#pragma once

#include <cstdint>
#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/driver.h"
#include "engine/core/transcoder.h"

struct pg_conn;  // libpq's connection

namespace qxe::formats::odbc {

// ---- text ---------------------------------------------------------------------------------------
// unixODBC's SQLWCHAR is UTF-16 in 2-byte units.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(const SQLWCHAR *text, size_t units);

// ---- day values (days since 30 December 1899, time of day as a fraction) -----------------------
double day_value_of(int year, int month, int day);
// Splits a day value into a date and a time rounded to the microsecond. False when out of range.
bool civil_of(double day_value, SQL_TIMESTAMP_STRUCT &out);
// The same split for any year (1 BC is year 0), the time as microseconds of the day.
bool civil_parts(double day_value, int64_t &year, unsigned &month, unsigned &day, int64_t &micros);
// "HH:MM:SS[.ffffff]" as a fraction of a day; false when the text is no time.
bool time_fraction_of(std::string_view text, double &fraction);
// "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS[.ffffff]" (years of more digits, and " BC" after the
// value, as PostgreSQL writes them in its ISO style) as day values; false for any other text.
bool date_text_value(std::string_view text, double &value);
bool timestamp_text_value(std::string_view text, double &value);
// A fraction of a day as "HH:MM:SS.ffffff" (times of 24 hours and more keep their hours).
std::string time_text_of(double fraction);

// ---- texts of one side: UTF-16 ("wide") or bytes of the session encoding ("multibyte") ------------
// The character mode and the session encoding come from the side's database parameters (9, 8),
// else from the ODBC option records of that side.
class TextMode {
public:
    Status open(const DatabaseParams &params, const OptionSource *options, bool reading);
    bool wide() const { return wide_; }
    const std::string &encoding() const { return encoding_; }
    // Session bytes to UTF-8 (reading) and UTF-8 to session bytes (writing); false when a
    // character has no place in the other set (nothing is substituted).
    bool to_utf8(std::string_view in, std::string &out) { return convert(to_utf8_, in, out); }
    bool from_utf8(std::string_view in, std::string &out) { return convert(from_utf8_, in, out); }

private:
    static bool convert(Transcoder &t, std::string_view in, std::string &out);
    bool wide_ = true;
    std::string encoding_;
    Transcoder to_utf8_, from_utf8_;
};

// ---- connections --------------------------------------------------------------------------------
enum class Dbms { kGeneric, kSqlite, kPostgres, kMariaDb };

// An ODBC connection opened from the database parameters of one side. Messages never hold the
// password nor the connection string; diagnostics from the driver are scrubbed of both.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Connects with the parameters of a side ("read" or "write" names it in messages). A reading
    // connection asks the servers that would otherwise hold a whole result in memory for a cursor
    // that streams.
    // The connection string the driver manager completes is written back into `params`.
    Status open(DatabaseParams &params, bool for_reading);
    void close();

    SQLHDBC handle() const { return dbc_; }
    Dbms dbms() const { return dbms_; }
    const std::string &source() const { return source_; }  // the data source as messages name it
    // The connection string connected with (it may hold the password: never shown).
    const std::string &connect_string() const { return connect_string_; }

    // The identifier in the database's quotes, inner quotes doubled.
    std::string quote(std::string_view name) const;
    // owner.name, each part quoted; the owner only when there is one.
    std::string table_ref(std::string_view owner, std::string_view name) const;

    // The driver's diagnostics of a handle as one line, after `what`, scrubbed of secrets.
    std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::string &what) const;
    // Removes the password from a text bound for the user.
    std::string scrub(std::string text) const;

    // Runs a statement that returns no data (the user's statement to execute first, DDL).
    Status execute(const std::string &sql, const std::string &what);
    // Transactions: auto-commit off for a write; commit or roll back.
    Status begin();
    Status end(bool commit);
    bool in_transaction() const { return in_transaction_; }

private:
    // Connects; `completed` receives the connection string the driver manager completed.
    Status connect_with(const std::string &conn, std::string *completed = nullptr);

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    bool in_transaction_ = false;
    Dbms dbms_ = Dbms::kGeneric;
    char quote_ = '"';
    std::string password_;
    std::string source_;
    std::string connect_string_;
};

// A statement handle that frees itself.
class Statement {
public:
    Statement() = default;
    ~Statement() { reset(); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Status open(Connection &conn);
    void reset();
    SQLHSTMT handle() const { return stmt_; }

private:
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// The tables and views of a connection.
struct Member {
    std::string owner;
    std::string name;
    bool view = false;
};
Status list_members(Connection &conn, std::vector<Member> &out);
// Whether a table of that name (and owner) exists; its owner is filled in when one was found.
Status table_exists(Connection &conn, const std::string &owner, const std::string &name, bool &exists);

// ---- PostgreSQL's COPY through a libpq connection of our own -------------------------------------
// The records of a PostgreSQL table go through COPY in its text format where the ODBC driver would
// take them value by value. The libpq connection is made with the parameters of the ODBC one; where
// it cannot be made, the ODBC road is taken. QX_ODBC_NO_COPY=1 in the environment always takes it.
bool copy_road_disabled();

// The column types of a COPY road's rows (PostgreSQL's type numbers).
enum PgType : unsigned {
    kPgInt8 = 20, kPgInt2 = 21, kPgInt4 = 23, kPgText = 25, kPgFloat4 = 700, kPgFloat8 = 701,
    kPgBpchar = 1042, kPgVarchar = 1043, kPgDate = 1082, kPgTime = 1083, kPgTimestamp = 1114, kPgNumeric = 1700
};

class PgCopy {
public:
    PgCopy() = default;
    ~PgCopy() { close(); }
    PgCopy(const PgCopy &) = delete;
    PgCopy &operator=(const PgCopy &) = delete;

    // Connects with the server, port, database, user, password and SSL mode of the ODBC
    // connection (its connection string, and the entries of its data source), and takes over the
    // ODBC session's schema search path. False, with the reason in `why` (no secret), when libpq
    // cannot connect that way.
    bool open(Connection &odbc, std::string &why);
    void close();
    bool active() const { return pg_ != nullptr; }

    // A statement without result rows; transactions.
    Status execute(const std::string &sql, const std::string &what);
    Status begin() { return execute("BEGIN", "The transaction could not be started"); }
    Status commit() { return execute("COMMIT", "The transaction could not be committed"); }

    // COPY ... FROM STDIN: started, fed (the buffer is sent and emptied), ended.
    Status copy_in(const std::string &sql, const std::string &what);
    Status put(std::string &buffer, const std::string &what);
    Status copy_in_end(const std::string &what);

    // The type of each column of a query's result (run with no rows).
    Status result_types(const std::string &sql, std::vector<unsigned> &types, const std::string &what);
    // COPY ... TO STDOUT: started, then a row at a time (without its newline): 1 a row, 0 the
    // end, -1 a failure in `st`. The row stays valid until the next call.
    Status copy_out(const std::string &sql, const std::string &what);
    int next_row(std::string_view &row, Status &st, const std::string &what);
    // Ends a COPY TO before its last row.
    void abandon_copy_out();

    // Removes the password from a text bound for the user.
    std::string scrub(std::string text) const;

private:
    Status failure(Error code, const std::string &what) const;
    void free_row();
    bool connect(std::string &why);

    pg_conn *pg_ = nullptr;
    char *row_ = nullptr;
    bool copying_out_ = false;
    std::string password_;
    // libpq's keywords and values (the password among them), and the schema search path.
    std::vector<std::string> keys_, values_;
    std::string search_path_;
};

// Connects `pg` beside `odbc` where the COPY road can be taken (PostgreSQL, texts in the wide mode,
// not switched off); says at the verbose level why not where it cannot.
bool open_copy_road(PgCopy &pg, Connection &odbc, bool wide, DriverContext &ctx);

// One field of a COPY text row: `raw` unescaped into `value` (pointing into `raw` or `scratch`);
// `null` for \N. False when an escape is cut short.
bool copy_field(std::string_view raw, std::string &scratch, std::string_view &value, bool &null);
// Appends a text escaped for a COPY text row.
// `value` in decimal digits, at least `width` of them (leading zeros).
void append_digits(std::string &out, uint64_t value, int width);
// A whole number's digits; false when `number` is not finite or outside a 64-bit integer.
bool append_integer_text(std::string &out, double number);
void append_copy_text(std::string &out, std::string_view text);
// A day value (with its time of day) as the ISO text PostgreSQL reads, years before year 1 with
// " BC"; false for a value outside the years 4713 BC to 9999.
bool append_copy_date(std::string &out, double day_value, bool with_time);

// ---- factories ------------------------------------------------------------------------------------
std::unique_ptr<Reader> open_reader(DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_writer();

}  // namespace qxe::formats::odbc
