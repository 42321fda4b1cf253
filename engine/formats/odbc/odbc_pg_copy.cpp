// PostgreSQL's COPY through a libpq connection of our own, beside the ODBC connection to the same
// server: the connection's parameters taken from the ODBC connection string and its data source,
// the COPY protocol both ways, and the escapes of COPY's text format.
//
// The ODBC connection still describes the tables and answers every question about them; only the
// records travel here. The values never become SQL: a row of COPY data is data to the server.
#include <dlfcn.h>
#include <libpq-fe.h>
#include <odbcinst.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/connection_string.h"
#include "engine/formats/odbc/odbc_internal.h"

namespace qxe::formats::odbc {

namespace {

// The value of one "KEY=value" or "KEY={value}" attribute.
std::string attribute_value(std::string_view text) {
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) return {};
    std::string_view v = text.substr(eq + 1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    std::string out;
    if (!v.empty() && v.front() == '{') {
        for (size_t i = 1; i < v.size(); ++i) {
            if (v[i] == '}') {
                if (i + 1 < v.size() && v[i + 1] == '}') {
                    out += '}';
                    ++i;
                    continue;
                }
                break;
            }
            out += v[i];
        }
        return out;
    }
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return std::string(v);
}

// An entry of an ODBC data source (the user's odbc.ini, then the system's), read through
// unixODBC's installer library. That library is taken where the driver has loaded it already,
// else loaded here, never linked: a second copy of its configuration cache in every process
// that uses the engine would answer later look-ups of data sources from its own stale copy.
std::string source_entry(const std::string &dsn, const char *key) {
    using ProfileString = int (*)(LPCSTR, LPCSTR, LPCSTR, LPSTR, int, LPCSTR);
    static const ProfileString get = [] {
        void *lib = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NOLOAD);
        if (lib == nullptr) lib = dlopen("libodbcinst.so.2", RTLD_NOW);
        return lib != nullptr ? reinterpret_cast<ProfileString>(dlsym(lib, "SQLGetPrivateProfileString")) : nullptr;
    }();
    if (get == nullptr) return {};
    char buf[1024] = {0};
    const int n = get(dsn.c_str(), key, "", buf, sizeof buf, "odbc.ini");
    return n > 0 ? std::string(buf, strnlen(buf, sizeof buf)) : std::string();
}

// libpq's keywords and where the ODBC driver for PostgreSQL takes each from: the attributes of a
// connection string, the entry of a data source.
struct Keyword {
    const char *libpq;
    const char *attributes[3];
    const char *entry;
};
constexpr Keyword kKeywords[] = {
    {"host", {"server", "servername", nullptr}, "Servername"},
    {"port", {"port", nullptr, nullptr}, "Port"},
    {"dbname", {"database", nullptr, nullptr}, "Database"},
    {"user", {"uid", "username", nullptr}, "Username"},
    {"password", {"pwd", "password", nullptr}, "Password"},
    {"sslmode", {"sslmode", nullptr, nullptr}, "SSLmode"},
};

// libpq's texts end in a newline and may run over several lines: one line for a message.
std::string one_line(const char *text) {
    std::string out = text != nullptr ? text : "";
    for (char &c : out)
        if (c == '\n' || c == '\r') c = ' ';
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The ODBC session's schema search path, so that an unqualified table name means the same table
// on both connections (the statement run first may have set it).
std::string odbc_search_path(Connection &odbc) {
    Statement stmt;
    if (!stmt.open(odbc)) return {};
    const std::u16string sql = utf8_to_utf16("SELECT pg_catalog.current_setting('search_path')");
    if (!SQL_SUCCEEDED(SQLExecDirectW(stmt.handle(), reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(sql.data())),
                                      static_cast<SQLINTEGER>(sql.size()))) ||
        !SQL_SUCCEEDED(SQLFetch(stmt.handle())))
        return {};
    SQLWCHAR buf[1024];
    SQLLEN ind = 0;
    if (!SQL_SUCCEEDED(SQLGetData(stmt.handle(), 1, SQL_C_WCHAR, buf, sizeof buf, &ind)) || ind <= 0 ||
        ind >= static_cast<SQLLEN>(sizeof buf))
        return {};
    return utf16_to_utf8(buf, static_cast<size_t>(ind) / sizeof(SQLWCHAR));
}

}  // namespace

bool copy_road_disabled() {
    const char *v = std::getenv("QX_ODBC_NO_COPY");
    return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

std::string PgCopy::scrub(std::string text) const {
    if (!password_.empty())
        for (size_t at = text.find(password_); at != std::string::npos; at = text.find(password_, at + 4))
            text.replace(at, password_.size(), "****");
    return text;
}

void PgCopy::free_row() {
    if (row_ != nullptr) PQfreemem(row_);
    row_ = nullptr;
}

void PgCopy::close() {
    free_row();
    // A transaction not committed is rolled back by the server when the connection ends.
    if (pg_ != nullptr) PQfinish(pg_);
    pg_ = nullptr;
    copying_out_ = false;
}

bool PgCopy::open(Connection &odbc, std::string &why) {
    close();
    const std::string &conn = odbc.connect_string();
    const std::vector<ConnectionAttribute> attributes = connection_attributes(conn);
    std::string dsn;
    bool driver = false;
    for (const ConnectionAttribute &a : attributes) {
        if (a.key == "dsn" && dsn.empty()) dsn = attribute_value(a.text);
        driver = driver || a.key == "driver";
    }
    std::vector<std::string> keys, values;
    for (const Keyword &k : kKeywords) {
        std::string value;
        bool found = false;
        for (const ConnectionAttribute &a : attributes)
            for (const char *name : k.attributes)
                if (name != nullptr && a.key == name) {
                    value = attribute_value(a.text);
                    found = true;
                }
        if (!found && !dsn.empty() && !driver) value = source_entry(dsn, k.entry);
        if (value.empty()) continue;
        keys.emplace_back(k.libpq);
        values.push_back(std::move(value));
    }
    password_.clear();
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == "password") password_ = values[i];
    if (std::find(keys.begin(), keys.end(), "host") == keys.end()) {
        why = "the connection names no server";
        return false;
    }
    // The server's text forms of dates and numbers are the ones read here, whatever the server's
    // own settings; values given by the user's settings never become part of this text.
    keys.emplace_back("options");
    values.emplace_back("-c DateStyle=ISO,YMD -c extra_float_digits=3");
    keys.emplace_back("client_encoding");
    values.emplace_back("UTF8");
    keys_ = std::move(keys);
    values_ = std::move(values);
    search_path_ = odbc_search_path(odbc);
    return connect(why);
}

bool PgCopy::connect(std::string &why) {
    std::vector<const char *> k, v;
    for (size_t i = 0; i < keys_.size(); ++i) {
        k.push_back(keys_[i].c_str());
        v.push_back(values_[i].c_str());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    pg_ = PQconnectdbParams(k.data(), v.data(), 0);
    if (pg_ == nullptr || PQstatus(pg_) != CONNECTION_OK) {
        why = pg_ != nullptr ? scrub(one_line(PQerrorMessage(pg_))) : "libpq could not start";
        close();
        return false;
    }
    if (!search_path_.empty()) {
        const char *param[1] = {search_path_.c_str()};
        PGresult *res = PQexecParams(pg_, "SELECT pg_catalog.set_config('search_path', $1, false)", 1, nullptr, param,
                                     nullptr, nullptr, 0);
        const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK;
        PQclear(res);
        if (!ok) {
            why = "the schema search path could not be set: " + scrub(one_line(PQerrorMessage(pg_)));
            close();
            return false;
        }
    }
    return true;
}

Status PgCopy::failure(Error code, const std::string &what) const {
    const std::string detail = pg_ != nullptr ? one_line(PQerrorMessage(pg_)) : std::string();
    return Status::error(code, scrub(detail.empty() ? what : what + ": " + detail));
}

Status PgCopy::execute(const std::string &sql, const std::string &what) {
    PGresult *res = PQexec(pg_, sql.c_str());
    const ExecStatusType s = PQresultStatus(res);
    PQclear(res);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) return failure(Error::kFailed, what);
    return Status::ok();
}

Status PgCopy::copy_in(const std::string &sql, const std::string &what) {
    PGresult *res = PQexec(pg_, sql.c_str());
    const ExecStatusType s = PQresultStatus(res);
    PQclear(res);
    if (s != PGRES_COPY_IN) return failure(Error::kWrite, what);
    return Status::ok();
}

Status PgCopy::put(std::string &buffer, const std::string &what) {
    if (buffer.empty()) return Status::ok();
    if (PQputCopyData(pg_, buffer.data(), static_cast<int>(buffer.size())) != 1) return failure(Error::kWrite, what);
    buffer.clear();
    return Status::ok();
}

Status PgCopy::copy_in_end(const std::string &what) {
    if (PQputCopyEnd(pg_, nullptr) != 1) return failure(Error::kWrite, what);
    Status st = Status::ok();
    bool first = true;
    while (PGresult *res = PQgetResult(pg_)) {
        if (first && PQresultStatus(res) != PGRES_COMMAND_OK)
            st = Status::error(Error::kWrite, scrub(what + ": " + one_line(PQresultErrorMessage(res))));
        first = false;
        PQclear(res);
    }
    if (first) return failure(Error::kWrite, what);
    return st;
}

Status PgCopy::result_types(const std::string &sql, std::vector<unsigned> &types, const std::string &what) {
    types.clear();
    PGresult *res = PQexec(pg_, sql.c_str());
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        PQclear(res);
        return failure(Error::kRead, what);
    }
    for (int i = 0; i < PQnfields(res); ++i) types.push_back(PQftype(res, i));
    PQclear(res);
    return Status::ok();
}

Status PgCopy::copy_out(const std::string &sql, const std::string &what) {
    abandon_copy_out();
    if (pg_ == nullptr) return Status::error(Error::kRead, what + ": the connection to the server was lost");
    PGresult *res = PQexec(pg_, sql.c_str());
    const ExecStatusType s = PQresultStatus(res);
    PQclear(res);
    if (s != PGRES_COPY_OUT) return failure(Error::kRead, what);
    copying_out_ = true;
    return Status::ok();
}

int PgCopy::next_row(std::string_view &row, Status &st, const std::string &what) {
    free_row();
    if (!copying_out_) return 0;
    const int n = PQgetCopyData(pg_, &row_, 0);
    if (n > 0) {
        row = std::string_view(row_, static_cast<size_t>(n));
        if (!row.empty() && row.back() == '\n') row.remove_suffix(1);
        return 1;
    }
    copying_out_ = false;
    if (n == -2) {
        st = failure(Error::kRead, what);
        return -1;
    }
    // The end of the data: the command's own outcome follows.
    bool ok = true;
    std::string detail;
    while (PGresult *res = PQgetResult(pg_)) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            ok = false;
            if (detail.empty()) detail = one_line(PQresultErrorMessage(res));
        }
        PQclear(res);
    }
    if (ok) return 0;
    st = Status::error(Error::kRead, scrub(detail.empty() ? what : what + ": " + detail));
    return -1;
}

void PgCopy::abandon_copy_out() {
    free_row();
    if (!copying_out_ || pg_ == nullptr) return;
    copying_out_ = false;
    // The connection is made anew: the server ends a COPY whose client went away, where a
    // cancel request could arrive late and stop the next statement instead. A connection that
    // cannot be made again fails the next COPY.
    close();
    std::string why;
    connect(why);
}

bool open_copy_road(PgCopy &pg, Connection &odbc, bool wide, DriverContext &ctx) {
    if (odbc.dbms() != Dbms::kPostgres || copy_road_disabled()) return false;
    std::string why;
    if (!wide) why = "its texts go in the multibyte mode";
    else if (pg.open(odbc, why)) return true;
    if (ctx.verbose)
        ctx.verbose("PostgreSQL's COPY is not used for " + odbc.source() + " (" + why +
                    "): the records go through the ODBC driver");
    return false;
}

bool copy_field(std::string_view raw, std::string &scratch, std::string_view &value, bool &null) {
    null = false;
    if (raw.size() == 2 && raw[0] == '\\' && raw[1] == 'N') {
        null = true;
        value = {};
        return true;
    }
    if (raw.find('\\') == std::string_view::npos) {
        value = raw;
        return true;
    }
    scratch.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\') {
            scratch += c;
            continue;
        }
        if (++i >= raw.size()) return false;
        const char e = raw[i];
        switch (e) {
        case 'b': scratch += '\b'; break;
        case 'f': scratch += '\f'; break;
        case 'n': scratch += '\n'; break;
        case 'r': scratch += '\r'; break;
        case 't': scratch += '\t'; break;
        case 'v': scratch += '\v'; break;
        case 'x': {
            unsigned v = 0;
            int digits = 0;
            while (digits < 2 && i + 1 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1]))) {
                const char h = raw[++i];
                v = v * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                ++digits;
            }
            if (digits == 0) scratch += 'x';
            else scratch += static_cast<char>(v);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                unsigned v = static_cast<unsigned>(e - '0');
                for (int d = 0; d < 2 && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7'; ++d)
                    v = v * 8 + static_cast<unsigned>(raw[++i] - '0');
                scratch += static_cast<char>(v & 0xFF);
            } else {
                scratch += e;  // a backslash before any other character stands for that character
            }
            break;
        }
    }
    value = scratch;
    return true;
}

void append_copy_text(std::string &out, std::string_view text) {
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char *escape = c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
        if (escape == nullptr) continue;
        out.append(text.data() + from, i - from);
        out += escape;
        from = i + 1;
    }
    out.append(text.data() + from, text.size() - from);
}

void append_digits(std::string &out, uint64_t value, int width) {
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    while (n > 0) out += buf[--n];
}

bool append_integer_text(std::string &out, double number) {
    if (!std::isfinite(number) || std::fabs(number) > 9.2e18) return false;
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::llround(number));
    out.append(buf, end);
    return true;
}

bool append_copy_date(std::string &out, double day_value, bool with_time) {
    int64_t year = 0, micros = 0;
    unsigned month = 0, day = 0;
    if (!civil_parts(with_time ? day_value : std::floor(day_value), year, month, day, micros)) return false;
    // PostgreSQL's calendar starts in 4713 BC (year -4712 here, where 1 BC is year 0).
    if (year < -4712 || year > 9999) return false;
    append_digits(out, year > 0 ? year : 1 - year, 4);
    out += '-';
    append_digits(out, month, 2);
    out += '-';
    append_digits(out, day, 2);
    if (with_time) {
        const int64_t secs = micros / 1000000;
        out += ' ';
        append_digits(out, secs / 3600, 2);
        out += ':';
        append_digits(out, secs / 60 % 60, 2);
        out += ':';
        append_digits(out, secs % 60, 2);
        out += '.';
        append_digits(out, micros % 1000000, 6);
    }
    if (year <= 0) out += " BC";
    return true;
}

}  // namespace qxe::formats::odbc
