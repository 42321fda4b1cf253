// Database parameters and the ODBC data-source listing of the C interface.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "api/api_support.h"
#include "qxengn32.h"

using namespace qxe;

namespace {

constexpr int kDbParamCount = 11;  // codes 0 (server) to 10 (exec-sql)

bool valid_side(int side) { return side == 1 || side == 2; }

// Removes PWD=...; from a connection string, so that it can be handed out.
std::string without_password(const std::string &conn) {
    std::string out;
    size_t i = 0;
    while (i < conn.size()) {
        size_t end = conn.find(';', i);
        if (end == std::string::npos) end = conn.size();
        std::string part = conn.substr(i, end - i);
        std::string key = part.substr(0, part.find('='));
        std::string lower;
        for (char c : key) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        while (!lower.empty() && lower.front() == ' ') lower.erase(lower.begin());
        if (lower != "pwd" && lower != "password" && !part.empty()) {
            if (!out.empty()) out += ';';
            out += part;
        }
        i = end + 1;
    }
    return out;
}

}  // namespace

extern "C" {

QX_API int QX_DBSetParm(int env, int side, int code, const char *value) {
    Environment *e = env_of(env);
    if (e == nullptr) return -1;
    e->clear_message();
    if (!valid_side(side)) return e->fail(-1, "Invalid database side " + std::to_string(side));
    if (code < 0 || code >= kDbParamCount) return e->fail(-1, "Invalid database parameter " + std::to_string(code));
    auto &slot = e->db_params[side - 1][code];
    if (value == nullptr) {
        slot.reset();
    } else {
        slot = std::string(value);
    }
    return 0;
}

QX_API const char *QX_DBGetParm(int env, int side, int code) {
    Environment *e = env_of(env);
    if (e == nullptr || !valid_side(side) || code < 0 || code >= kDbParamCount) return nullptr;
    const auto &slot = e->db_params[side - 1][code];
    if (!slot) return nullptr;
    if (code == 2) return nullptr;  // the password is never handed out
    if (code == 4) return hand_out(e, without_password(*slot));
    return slot->c_str();
}

QX_API int QX_DBReadSourcesEx(int env, int format_code, int side) {
    Environment *e = env_of(env);
    if (e == nullptr) return -1;
    e->clear_message();
    (void)side;
    if (format_code != 24) return e->fail(-1, "Only ODBC data sources can be listed");
    e->data_sources.clear();
    SQLHENV henv = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv)))
        return e->fail(-1, "The ODBC driver manager could not be started");
    SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR desc[1024];
    SQLSMALLINT name_len = 0, desc_len = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLRETURN r = SQLDataSources(henv, direction, name, sizeof name, &name_len, desc, sizeof desc, &desc_len);
        if (r == SQL_NO_DATA || !SQL_SUCCEEDED(r)) break;
        e->data_sources.emplace_back(reinterpret_cast<char *>(name), reinterpret_cast<char *>(desc));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
    if (e->data_sources.empty()) return e->fail(0, "No ODBC Datasources are defined");
    return static_cast<int>(e->data_sources.size());
}

QX_API int QX_DBGetSourceEx(int env, int index, char *name, size_t name_size, char *description,
                            size_t description_size, int side) {
    (void)side;
    Environment *e = env_of(env);
    if (e == nullptr) return -1;
    if (index < 0 || static_cast<size_t>(index) >= e->data_sources.size()) return -1;
    const auto &src = e->data_sources[static_cast<size_t>(index)];
    if (name != nullptr && name_size > 0) copy_out(src.first, name, name_size);
    if (description != nullptr && description_size > 0) copy_out(src.second, description, description_size);
    return 0;
}

}  // extern "C"
