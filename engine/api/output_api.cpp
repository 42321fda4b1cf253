// The output family, records, the user dictionary and the optimiser of the C interface.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/api/api_support.h"
#include "engine/core/environment_support.h"
#include "engine/core/text_dates.h"
#include "engine/core/text_numbers.h"
#include "engine/core/value_convert.h"
#include "engine/options/option_ids.h"
#include "engine/qxengn32.h"

using namespace qxe;

namespace {

// A number as its target type shows it: whole numbers (rounded as the writers round them) for
// the integer types, the 7 digits a float holds, and for a double its declared decimals, else 15
// significant digits, more where a double needs them to be shown exactly.
std::string target_format_text(double x, const Variable &v) {
    char text[kNumberTextSize];
    size_t n = 0;
    if (v.target_type == kTByte || v.target_type == kTInt || v.target_type == kTLong)
        n = format_number_digits(std::isfinite(x) ? std::round(x) : x, 17, text, sizeof text);
    else if (v.target_type == kTFloat)
        n = format_number_digits(x, 7, text, sizeof text);
    else if (v.decimals > 0)
        n = format_number_decimals(x, std::min(v.decimals, 30), text, sizeof text);
    if (n == 0) n = format_number_exact(x, 15, text, sizeof text);
    return std::string(text, n);
}

}  // namespace

extern "C" {

QX_API int QX_ParseWhere(int env, const char *expr, int mode) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->parse_where(expr, mode);
}

QX_API int QX_OpenOutFile(int env, int format_code, const char *path) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->open_output(format_code, path);
}

QX_API int QX_SetOldVersion(int env, int old) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->old_version = old;
    return 0;
}

QX_API int QX_SetSasStyle(int env, unsigned flags) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->sas_style = static_cast<int>(flags & 0xF);
    return 0;
}

QX_API int QX_SetOutBtOrd(int env, int order) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->out_byte_order = order;
    return 0;
}

QX_API int QX_SetGauss96(int env, int on) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->gauss96 = on;
    return 0;
}

QX_API int QX_TxtWritePrecision(int env, int digits) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    if (digits < 1 || digits > 17)
        return e->fail(Error::kBadArgument, "Invalid text precision " + std::to_string(digits));
    e->text_precision = digits;
    return 0;
}

QX_API int QX_TxtWriteSchema(int env, int on) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->write_schema = on;
    return 0;
}

QX_API int QX_GetNCases(int env) {
    Environment *e = env_of(env);
    if (e == nullptr || !e->input_open()) return QXR_FAILED;
    const int64_t n = e->case_count();
    return n > 2147483647 ? 2147483647 : static_cast<int>(n);
}

QX_API int QX_TransferNRecords(int env, int n) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_INTERNAL_ERROR;
    return e->transfer(n);
}

QX_API int QX_GetPercentTransferred(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->percent_done();
}

QX_API int QX_InitReadOnly(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->init_read_only();
}

QX_API int QX_ReadRecord(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_READ_ERROR;
    return e->read_record();
}

QX_API int QX_WriteRecord(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->write_current_record();
}

QX_API int QX_GetVarData(int env, int var, const void **value, int *type) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    Variable *v = e->var(var);
    if (v == nullptr || value == nullptr) return QXR_FAILED;
    if (type != nullptr) *type = public_var_type(v->source_type);
    if (!e->has_current()) return e->fail(Error::kNotReady, "No record has been read");
    const RecordBatch &b = e->input_batch();
    const Cell &c = b.cell(e->current_row(), static_cast<size_t>(var));
    const size_t nvars = e->dict().vars.size();
    if (e->value_slots.size() != nvars) e->value_slots.assign(nvars, std::string());
    if (e->number_slots.size() != nvars) e->number_slots.assign(nvars, 0.0);
    if (v->source_type & kVString) {
        std::string &slot = e->value_slots[static_cast<size_t>(var)];
        if (c.missing == kPresent) slot.assign(b.string(c));
        else slot.clear();
        *value = slot.c_str();
    } else {
        double &slot = e->number_slots[static_cast<size_t>(var)];
        slot = c.missing == kPresent ? c.number : std::nan("");
        *value = &slot;
    }
    return c.missing;
}

QX_API int QX_GetVarMissing(int env, int var) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_NO_VALUE;
    Variable *v = e->var(var);
    if (v == nullptr) return QXR_NO_VALUE;
    if (!v->selected) return QXM_NOT_SELECTED;
    if (!e->has_current()) return QXR_NO_VALUE;
    return e->input_batch().cell(e->current_row(), static_cast<size_t>(var)).missing;
}

QX_API int QX_CopyVarDataStr(int env, int var, char *buf, size_t size) {
    Environment *e = env_of(env);
    if (e == nullptr || buf == nullptr || size == 0) return QXR_FAILED;
    buf[0] = '\0';
    Variable *v = e->var(var);
    if (v == nullptr || !e->has_current()) return QXR_FAILED;
    const RecordBatch &b = e->input_batch();
    const Cell &c = b.cell(e->current_row(), static_cast<size_t>(var));
    if (c.missing != kPresent) return 0;
    std::string text;
    if (v->source_type & kVString) text.assign(b.string(c));
    else if (is_date_kind(v->target_type) || (v->source_type & (kVDate | kVTime | kVDateTime))) {
        // Dates and times in the writing patterns (records 12-14; none: ISO 8601).
        int kind = is_date_kind(v->target_type) ? v->target_type
                   : (v->source_type & kVDate)  ? kTDate
                   : (v->source_type & kVTime)  ? kTTime
                                                : kTDateTime;
        // Only the writing pattern of the kind is read for each value; the names of months and
        // days are the same for every call.
        static const TextDates dates;
        const int pattern_record = kind == kTTime       ? kOptWriteTimeFormat
                                   : kind == kTDateTime ? kOptWriteDatetimeFormat
                                                        : kOptWriteDateFormat;
        const std::string pattern = e->options().text(pattern_record);  // "" (none): ISO 8601
        char formatted[1024];
        if (dates.format(c.number, kind, pattern.c_str(), formatted, sizeof formatted) >= 0) text = formatted;
        else text = format_iso_day_value(c.number, kind);
    } else if (e->use_g_format != 0) {
        text = format_number_text(c.number, 15);
    } else {
        text = target_format_text(c.number, *v);
    }
    if (copy_out(text, buf, size) != 0)
        return e->fail(Error::kBufferTooSmall, "The value of variable " + v->name + " is longer than the buffer");
    return static_cast<int>(text.size());
}

QX_API int QX_UseGFormat(int env, int on) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->use_g_format = on;
    return 0;
}

QX_API int QX_SavePosn(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->save_position();
}

QX_API int QX_RestorePosn(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->restore_position();
}

QX_API int QX_SetVarData(int env, int var, const void *value) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->set_user_value(var, value);
}

QX_API int QX_SetVarMissing(int env, int var) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->set_user_missing(var, kSysMissing);
}

QX_API int QX_SetVarMissingExt(int env, int var, int code) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->set_user_missing(var, code);
}

QX_API int QX_InitUserDict(int env, int nvars) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->init_user_dict(nvars);
}

QX_API int QX_AddUserVar(int env, int index, const char *name, int vtype, int width, int ndec) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->add_user_var(index, name, vtype, width, ndec);
}

QX_API int QX_OptimizeInit(int env, unsigned flags) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->optimise_init(-1, flags, false);
}

QX_API int QX_OptimizeInitEx(int env, int out_format_code, unsigned flags) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->optimise_init(out_format_code, flags, !e->input_open());
}

QX_API int QX_OptimizeDo(int env, int ncases) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->optimise_do(ncases);
}

QX_API int QX_OptimizeRecord(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->optimise_record();
}

QX_API int QX_OptimizeClose(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->optimise_close();
}

}  // extern "C"
