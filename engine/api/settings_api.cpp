// QX_SetOption, QX_SetDictOption and QX_GetDatasetInfo of the C interface.
#include <cstdio>
#include <cstring>

#include "common/text_nocase.h"
#include "engine/api/api_support.h"
#include "engine/core/environment_support.h"
#include "engine/core/format_registry.h"
#include "engine/core/transcoder.h"
#include "engine/core/variable_select.h"
#include "engine/options/option_values.h"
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
        e->post(text.c_str(), QXN_INFO, true);  // asked for: shown whatever the filter
        return 0;
    }
    std::FILE *f = std::fopen(where.c_str(), "w");
    if (f == nullptr) return e->fail(Error::kBadArgument, "Cannot write the list of character sets to " + where);
    bool ok = std::fputs(text.c_str(), f) >= 0;
    if (std::fclose(f) != 0) ok = false;
    return ok ? 0 : e->fail(Error::kFailed, "Error writing " + where);
}

// The index of the member of the open input named `name` (as spelled, else without regard to
// case); a negative result with a message when there is none.
int member_index(Environment *e, const char *name) {
    if (!e->input_open() || !e->reader()->has_members())
        return e->fail(Error::kNotReady, "The input has no tables or members");
    const std::string wanted = name != nullptr ? name : "";
    if (wanted.empty()) return e->fail(Error::kBadArgument, "No table or member name was given");
    const Reader &r = *e->reader();
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < r.member_count(); ++i)
            if (pass == 0 ? r.member_name(i) == wanted : equal_nocase(r.member_name(i), wanted)) return i;
    return e->fail(Error::kNotFound, "The input has no table or member " + wanted);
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
    case QXD_QUICK_TYPES:
        return e->quick_type_change(value, text);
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
        // The set that "system" converts with (the plain C locale's ASCII reads as UTF-8).
        return copy_out(Transcoder::canonical_name("system"), text, text_size);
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
        const int side = inout != nullptr ? *inout : QXS_INPUT;
        if (side != QXS_INPUT && side != QXS_OUTPUT) return e->fail(Error::kBadArgument, "Invalid side " + std::to_string(side));
        // The input: the set the file declares or the reader reads it with, once the dictionary
        // is read; before that (or for a reader that does not say) the input's setting.
        std::string name;
        if (side == QXS_OUTPUT) name = output_charset_name(e->options());
        else if (e->input_open() && e->dictionary_read() && !e->dict().encoding.empty()) name = e->dict().encoding;
        else name = input_charset_name(e->options());
        return copy_out(Transcoder::canonical_name(name), text, text_size);
    }
    case QXI_DB_MEMBER_KIND: {
        const int index = member_index(e, text);
        if (index < 0) return index;
        v = e->reader()->member_is_view(index) ? QXI_KIND_VIEW : QXI_KIND_TABLE;
        break;
    }
    case QXI_TABLE_OWNER: {
        if (text != nullptr && text_size > 0) text[0] = '\0';
        if (!e->input_open()) return e->fail(Error::kNotReady, "No input file is open");
        if (!e->reader()->has_members()) return 0;  // no tables, no owners
        const int index = inout != nullptr ? *inout : -1;
        if (index < 0 || index >= e->reader()->member_count())
            return e->fail(Error::kBadArgument, "Table index out of range: " + std::to_string(index));
        if (copy_out(e->reader()->member_owner(index), text, text_size) != 0)
            return e->fail(Error::kBufferTooSmall, "The owner name is longer than the buffer");
        return 0;
    }
    case QXI_R_OBJECT_KIND: {
        // Only formats whose members have kinds (R workspaces) answer.
        Reader *r = e->reader();
        const int kind = r != nullptr ? r->member_kind(text != nullptr ? text : "") : -1;
        if (kind < 0) return e->fail(Error::kNotFound, "The input has no member of that name and kind");
        v = kind;
        break;
    }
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
    case QXI_OUTPUT_VERSION:
        // What the writer will use: the version asked for, else the format's default.
        v = stata_spss_version(e->options(), inout != nullptr ? *inout : 0);
        break;
    default:
        return e->fail(Error::kBadArgument, "Unknown dataset information code " + std::to_string(code));
    }
    if (inout != nullptr) *inout = v;
    return 0;
}

}  // extern "C"
