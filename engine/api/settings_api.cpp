// QX_SetOption, QX_SetDictOption and QX_GetDatasetInfo of the C interface.
#include <langinfo.h>

#include <cstdio>
#include <cstring>

#include "common/text_nocase.h"
#include "engine/api/api_support.h"
#include "engine/core/environment_support.h"
#include "engine/core/format_registry.h"
#include "engine/core/transcoder.h"
#include "engine/core/variable_select.h"
#include "engine/qxengn32.h"

using namespace qxe;

namespace {

const char *const kListedCharsets[] = {
    "UTF-8", "UTF-16LE", "UTF-16BE", "ISO-8859-1", "ISO-8859-2", "ISO-8859-5", "ISO-8859-7", "ISO-8859-9",
    "ISO-8859-15", "WINDOWS-1250", "WINDOWS-1251", "WINDOWS-1252", "WINDOWS-1253", "WINDOWS-1254",
    "WINDOWS-1255", "WINDOWS-1256", "WINDOWS-1257", "CP437", "CP850", "CP866", "KOI8-R", "KOI8-U", "MACINTOSH",
    "SHIFT_JIS", "EUC-JP", "GB18030", "GBK", "BIG5", "EUC-KR", "ASCII",
};

int list_encodings(Environment *e, const char *target) {
    std::string where = target != nullptr ? target : "console";
    std::string text = "Supported character sets:\n";
    for (const char *cs : kListedCharsets)
        if (Transcoder::supported(cs)) text += std::string("  ") + cs + "\n";
    if (equal_nocase(where, "console") || where.empty()) {
        e->post(text.c_str(), 0x10000000, true);  // asked for: shown whatever the filter
        return 0;
    }
    std::FILE *f = std::fopen(where.c_str(), "w");
    if (f == nullptr) return e->fail(Error::kBadArgument, "Cannot write the list of character sets to " + where);
    bool ok = std::fputs(text.c_str(), f) >= 0;
    if (std::fclose(f) != 0) ok = false;
    return ok ? 0 : e->fail(Error::kFailed, "Error writing " + where);
}

}  // namespace

extern "C" {

QX_API int QX_SetOption(int env, int code, int value, const char *text) {
    std::string error;
    if (env == 0) {
        int r = set_option_code(engine_codes(), code, value, text, error);
        return r;
    }
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->clear_message();
    switch (code) {
    case QXO_SEED:
        e->seed_for_next_where = value > 0 ? static_cast<uint64_t>(value) : 0;
        return 0;
    case QXO_SHEET_NAME: {
        if (!e->input_open()) return e->fail(Error::kNotReady, "No input file is open");
        std::string name = text != nullptr ? text : "";
        for (int i = 0; i < e->reader()->page_count(); ++i) {
            if (e->reader()->page_name(i) == name) {
                Status st = e->reader()->select_page(i);
                return st ? 0 : e->fail(Error::kFailed, st.message);
            }
        }
        return e->fail(Error::kNotFound, "Worksheet Page Name: " + name + " is invalid");
    }
    case QXO_RESTORE_SUBSTITUTIONS:
        e->counters.substitutions_left = value;
        return 0;
    case QXO_FORCE_TYPE:
        return e->change_type(value, text);
    case QXO_TYPE_CHANGED: {
        Variable *v = e->var(value);
        if (v == nullptr) return e->fail(Error::kBadArgument, "Variable index out of range");
        return v->type_forced ? 1 : 0;
    }
    case QXO_LIST_ENCODINGS:
        return list_encodings(e, text);
    case QXO_OUT_CHARSET:
        if (text != nullptr && *text != '\0' && !equal_nocase(text, "none") && !Transcoder::supported(text))
            return e->fail(Error::kBadArgument, std::string("Unsupported character set: ") + text);
        break;
    default:
        break;
    }
    int r = set_option_code(e->codes(), code, value, text, error);
    if (r != 0) e->set_message(error);
    return r;
}

QX_API int QX_SetDictOption(int env, int code, int value, char *text, size_t text_size) {
    (void)text_size;
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->clear_message();
    switch (code) {
    case QXD_CATALOG_COUNT:
    case QXD_CATALOG_NAME:
        return e->fail(Error::kNotFound, "The input has no catalogs");
    case QXD_DATAFRAME_NAME:
        e->data_frame_name = text != nullptr ? text : "";
        return 0;
    case QXD_QUICK_TYPES: {
        // Quick Type Changer numbering: 1 string ... 7 date, 8 date/time, 9 time.
        int t;
        if (value >= QXD_TYPE_STRING && value <= QXD_TYPE_DATE) t = value - 1;
        else if (value == QXD_TYPE_DATETIME) t = kTDateTime;
        else if (value == QXD_TYPE_TIME) t = kTTime;
        else return e->fail(Error::kBadArgument, "Invalid type code " + std::to_string(value));
        Dictionary copy = e->dict();
        std::string report;
        for (auto &v : copy.vars) v.selected = true;
        apply_variable_selection(copy, text != nullptr ? text : "", 1, 0, report);
        int changed = 0;
        for (size_t i = 0; i < copy.vars.size(); ++i) {
            if (copy.vars[i].selected) continue;  // listed
            Variable &v = e->dict().vars[i];
            bool from_string = (v.source_type & kVString) != 0;
            if (from_string != is_string_type(t) && !input_is_free_kind(e->input_code())) continue;
            v.target_type = t;
            v.type_forced = true;
            ++changed;
        }
        e->set_report(std::to_string(changed) + " variable type(s) changed");
        return changed;
    }
    case QXD_RESET:
        e->data_frame_name.clear();
        e->type_pass = 0;
        return 0;
    default:
        return e->fail(Error::kBadArgument, "Unknown dictionary option code " + std::to_string(code));
    }
}

QX_API int QX_GetDatasetInfo(int env, int code, int *inout, char *text, size_t text_size) {
    Environment *e = env_of(env);
    if (code == QXI_64BIT) return QXR_FAILED;  // not a Windows system
    if (code == QXI_SYSTEM_CODEPAGE) {
        const char *cs = nl_langinfo(CODESET);
        return copy_out(cs != nullptr ? cs : "UTF-8", text, text_size);
    }
    if (code == QXI_IN_CHARSET_SUPPORTED || code == QXI_OUT_CHARSET_SUPPORTED) {
        if (inout != nullptr) *inout = (text != nullptr && Transcoder::supported(text)) ? 1 : 0;
        return 0;
    }
    if (e == nullptr) return QXR_FAILED;
    const EncodingCounters &c = e->counters;
    int v = 0;
    switch (code) {
    case QXI_CHARSET_NAME: {
        int side = inout != nullptr ? *inout : QXS_INPUT;
        std::string name = side == QXS_OUTPUT ? output_charset_name(e->options()) : input_charset_name(e->options());
        if (side != QXS_OUTPUT && !e->dict().encoding.empty() && name.empty()) name = e->dict().encoding;
        return copy_out(Transcoder::canonical_name(name), text, text_size);
    }
    case QXI_R_OBJECT_KIND: {
        // Only formats whose members have kinds (R workspaces) answer.
        Reader *r = e->reader();
        const int kind = r != nullptr ? r->member_kind(text != nullptr ? text : "") : -1;
        if (kind < 0) return e->fail(Error::kNotFound, "The input has no member of that name and kind");
        v = kind;
        break;
    }
    case QXI_TABLE_OWNER:
        // Table owners belong to database inputs; no input read here has any.
        return copy_out("", text, text_size);
    case QXI_ENC_IN_TOTAL: v = c.input_total(); break;
    case QXI_ENC_IN_VAR_NAMES: v = c.input_names; break;
    case QXI_ENC_IN_VAR_LABELS: v = c.input_labels; break;
    case QXI_ENC_IN_VALUE_LABELS: v = c.input_value_labels; break;
    case QXI_ENC_IN_LABEL_VALUES: v = c.input_label_values; break;
    case QXI_ENC_IN_FORMATS: v = c.input_formats; break;
    case QXI_ENC_IN_INFORMATS: v = c.input_informats; break;
    case QXI_ENC_IN_DATA: v = c.input_data; break;
    case QXI_ENC_OUT_TOTAL: v = c.output_total(); break;
    case QXI_ENC_OUT_VAR_NAMES: v = c.output_names; break;
    case QXI_ENC_OUT_VAR_LABELS: v = c.output_labels; break;
    case QXI_ENC_OUT_VALUE_LABELS: v = c.output_value_labels; break;
    case QXI_ENC_OUT_LABEL_VALUES: v = c.output_label_values; break;
    case QXI_ENC_OUT_DATA: v = c.output_data; break;
    case QXI_NEEDS_OPTIMIZE: v = 0; break;  // no output format of this engine demands an optimisation pass
    case QXI_ENC_IN_GENERAL: v = c.input_general; break;
    case QXI_ENC_OUT_GENERAL: v = c.output_general; break;
    case QXI_SUBSTITUTIONS_LEFT: v = c.substitutions_left; break;
    case QXI_OPTION_VALUE: {
        int asked = inout != nullptr ? *inout : 0;
        v = e->codes().value(asked);
        break;
    }
    default:
        return e->fail(Error::kBadArgument, "Unknown dataset information code " + std::to_string(code));
    }
    if (inout != nullptr) *inout = v;
    return 0;
}

}  // extern "C"
