// Database parameters and the ODBC data-source listing of the C interface.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "engine/api/api_support.h"
#include "engine/core/connection_string.h"
#include "engine/qxengn32.h"

using namespace qxe;
using qxe::without_password;

namespace {

constexpr int kDbParamCount = QXP_EXEC_SQL + 1;  // codes QXP_SERVER (0) to QXP_EXEC_SQL

bool valid_side(int side) { return side == QXS_INPUT || side == QXS_OUTPUT; }

}  // namespace

extern "C" {

QX_API int QX_DBSetParm(int env, int side, int code, const char *value) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->clear_message();
    if (!valid_side(side)) return e->fail(Error::kBadArgument, "Invalid database side " + std::to_string(side));
    if (code < 0 || code >= kDbParamCount)
        return e->fail(Error::kBadArgument, "Invalid database parameter " + std::to_string(code));
    DatabaseParams &params = e->db_params[side - 1];
    // A connection string completed by a connect stands for its server, user and data source:
    // naming another brings back the user's own connection string.
    if (params.connstr_completed && (code == QXP_SERVER || code == QXP_USER || code == QXP_DATASOURCE))
        params[QXP_CONNSTR] = params.connstr_given;
    if (code == QXP_CONNSTR || code == QXP_SERVER || code == QXP_USER || code == QXP_DATASOURCE)
        params.connstr_completed = false;
    auto &slot = params[code];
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
    if (code == QXP_PASSWORD) return nullptr;  // never handed out
    if (code == QXP_CONNSTR) return hand_out(e, without_password(*slot));
    return slot->c_str();
}

QX_API int QX_DBReadSourcesEx(int env, int format_code, int side) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->clear_message();
    (void)side;
    if (format_code != QXF_ODBC) return e->fail(Error::kBadArgument, "Only ODBC data sources can be listed");
    e->data_sources.clear();
    SQLHENV henv = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv)))
        return e->fail(Error::kFailed, "The ODBC driver manager could not be started");
    SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // Room beyond SQL_MAX_DSN_LENGTH: the driver manager allows longer names, which must not be cut.
    SQLCHAR name[1024];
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
    if (e->data_sources.empty()) {
        e->set_message("No ODBC Datasources are defined");  // no error: the list is empty
        return 0;
    }
    return static_cast<int>(e->data_sources.size());
}

QX_API int QX_DBGetSourceEx(int env, int index, char *name, size_t name_size, char *description,
                            size_t description_size, int side) {
    (void)side;
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    if (index < 0 || static_cast<size_t>(index) >= e->data_sources.size()) return QXR_FAILED;
    const auto &src = e->data_sources[static_cast<size_t>(index)];
    int r = 0;
    if (name != nullptr && copy_out(src.first, name, name_size) != 0) r = QXR_BUFFER_TOO_SMALL;
    if (description != nullptr && copy_out(src.second, description, description_size) != 0)
        r = QXR_BUFFER_TOO_SMALL;
    return r;
}

}  // extern "C"
