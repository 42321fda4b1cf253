// Connections to ODBC data sources: the connection string from the database parameters, the
// dialect of the database, quoting, diagnostics without secrets, transactions, and the listing of
// tables and views.
#include <algorithm>
#include <cctype>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/core/connection_string.h"
#include "engine/formats/odbc/odbc_internal.h"
#include "engine/qxcodes.h"

namespace qxe::formats::odbc {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const std::string *param(const DatabaseParams &p, int code) {
    return p[code] && !p[code]->empty() ? &*p[code] : nullptr;
}

std::string wide_text(const SQLWCHAR *w, SQLLEN bytes) {
    if (bytes <= 0) return {};
    return utf16_to_utf8(w, static_cast<size_t>(bytes) / sizeof(SQLWCHAR));
}

}  // namespace

Connection::~Connection() { close(); }

void Connection::close() {
    if (dbc_ != SQL_NULL_HDBC) {
        if (in_transaction_) SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
        in_transaction_ = false;
        if (connected_) SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        dbc_ = SQL_NULL_HDBC;
    }
    connected_ = false;
    connect_string_.clear();
    if (env_ != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        env_ = SQL_NULL_HENV;
    }
}

std::string Connection::scrub(std::string text) const {
    if (!password_.empty()) {
        for (size_t at = text.find(password_); at != std::string::npos; at = text.find(password_, at + 4))
            text.replace(at, password_.size(), "****");
    }
    return text;
}

std::string Connection::diagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::string &what) const {
    std::string detail;
    for (SQLSMALLINT rec = 1; rec <= 5; ++rec) {
        SQLWCHAR state[6] = {0};
        SQLWCHAR text[1024];
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        SQLRETURN r = SQLGetDiagRecW(type, handle, rec, state, &native, text, 1024, &len);
        if (!SQL_SUCCEEDED(r)) break;
        std::string line = utf16_to_utf8(text, static_cast<size_t>(std::clamp<SQLSMALLINT>(len, 0, 1023)));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        if (!detail.empty()) detail += "; ";
        detail += utf16_to_utf8(state, 5) + " " + line;
    }
    return scrub(detail.empty() ? what : what + ": " + detail);
}

Status Connection::connect_with(const std::string &conn, std::string *completed) {
    const std::u16string w = utf8_to_utf16(conn);
#ifdef __SANITIZE_ADDRESS__
    // Drivers keep blocks of every connection they make (SQLite's, in a library it loads and
    // unloads, where no suppression can name it); the leak checker passes over what the driver
    // allocates while connecting. Nothing of ours is allocated in this call.
    __lsan::ScopedDisabler driver_allocations;
#endif
    std::vector<SQLWCHAR> out(completed != nullptr ? 4096 : 1, 0);
    SQLSMALLINT out_len = 0;
    SQLRETURN r = SQLDriverConnectW(dbc_, nullptr, reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(w.data())),
                                    static_cast<SQLSMALLINT>(w.size()), completed != nullptr ? out.data() : nullptr,
                                    static_cast<SQLSMALLINT>(out.size()), &out_len, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r))
        return Status::error(Error::kNoAccess, diagnostics(SQL_HANDLE_DBC, dbc_, "Cannot connect to " + source_));
    connected_ = true;
    if (completed != nullptr) {
        // A string longer than the room given comes back cut: the one connected with stands then.
        *completed = out_len > 0 && static_cast<size_t>(out_len) < out.size()
                         ? utf16_to_utf8(out.data(), static_cast<size_t>(out_len))
                         : conn;
    }
    return Status::ok();
}

Status Connection::open(DatabaseParams &p, bool for_reading) {
    close();
    if (!p.connstr_completed) p.connstr_given = p[QXP_CONNSTR];
    password_ = param(p, QXP_PASSWORD) != nullptr ? *param(p, QXP_PASSWORD) : "";
    std::string conn;
    if (const std::string *cs = param(p, QXP_CONNSTR)) {
        conn = *cs;
        const std::string *ds = param(p, QXP_DATASOURCE);
        source_ = p.connstr_completed && ds != nullptr ? "the ODBC data source " + *ds
                                                       : "the ODBC data source of the connection string";
    } else if (const std::string *ds = param(p, QXP_DATASOURCE)) {
        conn = connection_attribute("DSN", *ds);
        source_ = "the ODBC data source " + *ds;
    } else {
        return Status::error(Error::kBadSetting,
                             std::string("No ODBC data source was named: set the ") + (for_reading ? "dbr" : "dbw") +
                                 " datasource or connstr parameter");
    }
    auto add = [&conn](std::string_view key, std::string_view value) {
        if (!conn.empty() && conn.back() != ';') conn += ';';
        conn += connection_attribute(key, value);
    };
    if (const std::string *v = param(p, QXP_SERVER); v != nullptr && !has_connection_key(conn, "server")) add("SERVER", *v);
    if (const std::string *v = param(p, QXP_USER); v != nullptr && !has_connection_key(conn, "uid")) add("UID", *v);
    const bool password_added = !password_.empty() && !has_connection_key(conn, "pwd") && !has_connection_key(conn, "password");
    if (password_added) add("PWD", password_);

    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)))
        return Status::error(Error::kNotSupported, "The ODBC driver manager could not be started");
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_)))
        return Status::error(Error::kFailed, "The ODBC driver manager could not make a connection");
    std::string completed;
    Status st = connect_with(conn, &completed);
    if (!st) return st;
    // The full connection string goes back into the parameters, so that a command file written
    // from them connects again. A password taken from the password parameter is left out: it is
    // added at each connect from there.
    p[QXP_CONNSTR] = password_added ? without_password(completed) : completed;
    p.connstr_completed = true;

    SQLWCHAR buf[256] = {0};
    SQLSMALLINT len = 0;
    std::string dbms;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_DBMS_NAME, buf, sizeof buf, &len))) dbms = lower(wide_text(buf, len));
    dbms_ = dbms.find("postgres") != std::string::npos                                         ? Dbms::kPostgres
            : dbms.find("mysql") != std::string::npos || dbms.find("mariadb") != std::string::npos ? Dbms::kMariaDb
            : dbms.find("sqlite") != std::string::npos                                           ? Dbms::kSqlite
                                                                                                  : Dbms::kGeneric;
    quote_ = '"';
    len = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_IDENTIFIER_QUOTE_CHAR, buf, sizeof buf, &len))) {
        std::string q = wide_text(buf, len);
        if (q == "`" || q == "\"") quote_ = q[0];
    }

    // Both servers hold a whole result in the client unless asked for a cursor that streams: a
    // reading connection is made again with that asked for, so that memory stays bounded.
    if (for_reading && dbms_ == Dbms::kPostgres && !has_connection_key(conn, "usedeclarefetch")) {
        SQLDisconnect(dbc_);
        connected_ = false;
        conn += ";UseDeclareFetch=1;Fetch=4096";
        st = connect_with(conn);
    } else if (for_reading && dbms_ == Dbms::kMariaDb && !has_connection_key(conn, "no_cache")) {
        SQLDisconnect(dbc_);
        connected_ = false;
        conn += ";NO_CACHE=1";
        st = connect_with(conn);
    }
    if (!st) return st;
    connect_string_ = conn;
    if (const std::string *sql = param(p, QXP_EXEC_SQL)) {
        st = execute(*sql, "The SQL statement to execute first failed");
        if (!st) return st;
    }
    return Status::ok();
}

std::string Connection::quote(std::string_view name) const {
    std::string out(1, quote_);
    for (char c : name) {
        out += c;
        if (c == quote_) out += c;
    }
    out += quote_;
    return out;
}

std::string Connection::table_ref(std::string_view owner, std::string_view name) const {
    return owner.empty() ? quote(name) : quote(owner) + "." + quote(name);
}

Status Connection::execute(const std::string &sql, const std::string &what) {
    Statement stmt;
    Status st = stmt.open(*this);
    if (!st) return st;
    const std::u16string w = utf8_to_utf16(sql);
    SQLRETURN r = SQLExecDirectW(stmt.handle(), reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(w.data())),
                                 static_cast<SQLINTEGER>(w.size()));
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA)
        return Status::error(Error::kFailed, diagnostics(SQL_HANDLE_STMT, stmt.handle(), what));
    return Status::ok();
}

Status Connection::begin() {
    SQLRETURN r = SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    if (!SQL_SUCCEEDED(r))
        return Status::error(Error::kNotSupported,
                             diagnostics(SQL_HANDLE_DBC, dbc_, "The data source cannot write in a transaction"));
    in_transaction_ = true;
    return Status::ok();
}

Status Connection::end(bool commit) {
    if (!in_transaction_) return Status::ok();
    in_transaction_ = false;
    SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, dbc_, commit ? SQL_COMMIT : SQL_ROLLBACK);
    if (!SQL_SUCCEEDED(r))
        return Status::error(Error::kWrite, diagnostics(SQL_HANDLE_DBC, dbc_,
                                                        commit ? "The transaction could not be committed"
                                                               : "The transaction could not be rolled back"));
    return Status::ok();
}

Status Statement::open(Connection &conn) {
    reset();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, conn.handle(), &stmt_))) {
        stmt_ = SQL_NULL_HSTMT;
        return Status::error(Error::kFailed, conn.diagnostics(SQL_HANDLE_DBC, conn.handle(), "No statement could be made"));
    }
    return Status::ok();
}

void Statement::reset() {
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    stmt_ = SQL_NULL_HSTMT;
}

namespace {

// Runs SQLTables for a name (NULL for every table) and collects the rows.
Status tables_of(Connection &conn, const std::string *name, std::vector<Member> &out) {
    Statement stmt;
    Status st = stmt.open(conn);
    if (!st) return st;
    // The name is matched as a pattern unless the driver is told to take it as it is.
    if (name != nullptr) SQLSetStmtAttr(stmt.handle(), SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(SQL_FALSE), 0);
    std::u16string types = utf8_to_utf16("TABLE,VIEW");
    std::u16string wname;
    if (name != nullptr) {
        // Escape the pattern characters so that the name matches itself only.
        std::string escaped;
        SQLWCHAR esc[8] = {0};
        SQLSMALLINT len = 0;
        std::string escape = "\\";
        if (SQL_SUCCEEDED(SQLGetInfoW(conn.handle(), SQL_SEARCH_PATTERN_ESCAPE, esc, sizeof esc, &len)) && len > 0)
            escape = utf16_to_utf8(esc, static_cast<size_t>(len) / sizeof(SQLWCHAR));
        for (char c : *name) {
            if ((c == '_' || c == '%') && !escape.empty()) escaped += escape;
            escaped += c;
        }
        wname = utf8_to_utf16(escaped);
    }
    // MariaDB lists the tables of every database it serves (its system schemas too): only those
    // of the connection's own database are members.
    std::u16string catalog;
    if (conn.dbms() == Dbms::kMariaDb) {
        SQLWCHAR buf[256] = {0};
        SQLINTEGER len = 0;
        if (SQL_SUCCEEDED(SQLGetConnectAttrW(conn.handle(), SQL_ATTR_CURRENT_CATALOG, buf, sizeof buf - sizeof(SQLWCHAR), &len)))
            catalog = utf8_to_utf16(utf16_to_utf8(buf, static_cast<size_t>(std::max<SQLINTEGER>(0, len)) / sizeof(SQLWCHAR)));
    }
    SQLRETURN r = SQLTablesW(stmt.handle(),
                             catalog.empty() ? nullptr : reinterpret_cast<SQLWCHAR *>(catalog.data()),
                             static_cast<SQLSMALLINT>(catalog.size()), nullptr, 0,
                             name != nullptr ? reinterpret_cast<SQLWCHAR *>(wname.data()) : nullptr,
                             name != nullptr ? static_cast<SQLSMALLINT>(wname.size()) : 0,
                             reinterpret_cast<SQLWCHAR *>(types.data()), static_cast<SQLSMALLINT>(types.size()));
    if (!SQL_SUCCEEDED(r))
        return Status::error(Error::kRead, conn.diagnostics(SQL_HANDLE_STMT, stmt.handle(),
                                                            "The tables of " + conn.source() + " could not be listed"));
    auto text = [&](SQLUSMALLINT col) {
        std::string v;
        SQLWCHAR buf[512];
        for (;;) {
            SQLLEN ind = 0;
            SQLRETURN g = SQLGetData(stmt.handle(), col, SQL_C_WCHAR, buf, sizeof buf, &ind);
            if (!SQL_SUCCEEDED(g) || ind == SQL_NULL_DATA) break;
            size_t bytes = ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf) ? sizeof buf - sizeof(SQLWCHAR)
                                                                                         : static_cast<size_t>(ind);
            v += utf16_to_utf8(buf, bytes / sizeof(SQLWCHAR));
            if (g == SQL_SUCCESS) break;
        }
        return v;
    };
    for (;;) {
        r = SQLFetch(stmt.handle());
        if (r == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(r))
            return Status::error(Error::kRead, conn.diagnostics(SQL_HANDLE_STMT, stmt.handle(),
                                                                "The tables of " + conn.source() + " could not be listed"));
        Member m;
        m.owner = text(2);
        m.name = text(3);
        m.view = lower(text(4)).find("view") != std::string::npos;
        if (name == nullptr || m.name == *name) out.push_back(std::move(m));
    }
    return Status::ok();
}

}  // namespace

Status list_members(Connection &conn, std::vector<Member> &out) {
    out.clear();
    return tables_of(conn, nullptr, out);
}

Status table_exists(Connection &conn, const std::string &owner, const std::string &name, bool &exists) {
    std::vector<Member> found;
    Status st = tables_of(conn, &name, found);
    exists = std::any_of(found.begin(), found.end(),
                         [&](const Member &m) { return owner.empty() || m.owner == owner; });
    return st;
}

}  // namespace qxe::formats::odbc
