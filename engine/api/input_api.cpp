// The input family, members and pages, and the dictionary calls of the C interface.
#include <cctype>
#include <cmath>

#include "common/text_nocase.h"
#include "engine/api/api_support.h"
#include "engine/core/environment_support.h"
#include "engine/core/value_convert.h"
#include "engine/core/variable_select.h"
#include "engine/qxengn32.h"

using namespace qxe;

extern "C" {

QX_API int QX_OpenInputFile(int env, int format_code, const char *path) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->open_input(format_code, path);
}

QX_API int QX_CloseFiles(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->clear_message();
    return e->close_files();
}

QX_API int QX_SetWksReadMode(int env, int mode) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->wks_read_mode = mode;
    return 0;
}

QX_API int QX_TxtDelimiter(int env, int delim) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->txt_delimiter = delim;
    return 0;
}

QX_API int QX_TxtReadVnames(int env, int mode) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->txt_read_vnames = mode;
    return 0;
}

QX_API int QX_TxtLookMaxLines(int env, int lines) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->txt_look_lines = lines;
    return 0;
}

QX_API int QX_FormatHasMembers(int env) {
    Environment *e = env_of(env);
    if (e == nullptr || !e->input_open()) return 0;
    return e->reader()->has_members() ? 1 : 0;
}

QX_API int QX_ReadMembers(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    if (!e->input_open()) return e->fail(Error::kNotReady, "No input file is open");
    return e->reader()->member_count();
}

QX_API int QX_GetMemberName(int env, int index, char *buf, size_t size) {
    Environment *e = env_of(env);
    if (e == nullptr || buf == nullptr || size == 0) return QXR_FAILED;
    buf[0] = '\0';
    if (!e->input_open()) return e->fail(Error::kNotReady, "No input file is open");
    if (index < 0 || index >= e->reader()->member_count())
        return e->fail(Error::kBadArgument, "Member index out of range");
    if (copy_out(e->reader()->member_name(index), buf, size) != 0)
        return e->fail(Error::kBadArgument, "Member name is longer than the buffer");
    return 0;
}

QX_API const char *QX_GetQualifiedTname(int env, const char *member_name) {
    Environment *e = env_of(env);
    if (e == nullptr) return nullptr;
    if (!e->input_open() || member_name == nullptr) return "";
    Reader *r = e->reader();
    for (int i = 0; i < r->member_count(); ++i) {
        if (r->member_name(i) != member_name) continue;
        const std::string owner = r->member_owner(i);
        return owner.empty() ? "" : hand_out(e, owner + "." + member_name);
    }
    return "";
}

QX_API int QX_SetMember(int env, const char *name) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->clear_message();
    if (!e->input_open()) return e->fail(Error::kNotReady, "No input file is open");
    Status st = e->reader()->select_member(name != nullptr ? name : "");
    return st ? 0 : e->fail(Error::kFailed, st.message);
}

QX_API int QX_SetMemberAt(int env, int index) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->clear_message();
    if (!e->input_open()) return e->fail(Error::kNotReady, "No input file is open");
    Status st = e->reader()->select_member_at(index);
    return st ? 0 : e->fail(Error::kFailed, st.message);
}

QX_API int QX_SetFirstMember(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->clear_message();
    if (!e->input_open()) return e->fail(Error::kNotReady, "No input file is open");
    if (e->reader()->member_count() < 1) return e->fail(Error::kNotFound, "The input has no members");
    Status st = e->reader()->select_member(e->reader()->member_name(0));
    return st ? 0 : e->fail(Error::kFailed, st.message);
}

QX_API int QX_GetWksNPages(int env) {
    Environment *e = env_of(env);
    if (e == nullptr || !e->input_open()) return 0;
    return e->reader()->page_count();
}

QX_API int QX_GetWksPageName(int env, int index, char *buf, size_t size) {
    Environment *e = env_of(env);
    if (e == nullptr || buf == nullptr || size == 0) return QXR_FAILED;
    buf[0] = '\0';
    if (!e->input_open() || index < 0 || index >= e->reader()->page_count()) return QXR_FAILED;
    return copy_out(e->reader()->page_name(index), buf, size);
}

QX_API int QX_GetWksStartPage(int env) {
    Environment *e = env_of(env);
    if (e == nullptr || !e->input_open()) return 0;
    return e->reader()->start_page();
}

QX_API int QX_SetWksPage(int env, int index) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->clear_message();
    if (!e->input_open()) return e->fail(Error::kNotReady, "No input file is open");
    if (index < 0 || index >= e->reader()->page_count())
        return e->fail(Error::kBadArgument, "Worksheet Page Number is out of range");
    Status st = e->reader()->select_page(index);
    return st ? 0 : e->fail(Error::kFailed, st.message);
}

QX_API int QX_SetWksRangeWithName(int env, const char *range) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->clear_message();
    if (!e->input_open()) return e->fail(Error::kNotReady, "No input file is open");
    std::string r = range != nullptr ? range : "";
    if (r.empty() || equal_nocase(r, "autosense") || equal_nocase(r, "none")) r.clear();
    Status st = e->reader()->set_range(r);
    return st ? 0 : e->fail(Error::kFailed, st.message);
}

QX_API int QX_ReadDict(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    return e->read_dictionary();
}

QX_API int QX_SelectAllVars(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    for (auto &v : e->dict().vars) v.selected = true;
    return 0;
}

QX_API int QX_GetVarSelect(int env, int var) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    Variable *v = e->var(var);
    if (v == nullptr) return QXR_FAILED;
    return v->selected ? 1 : 0;
}

QX_API int QX_SetVarSelect(int env, int var, int selected) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    Variable *v = e->var(var);
    if (v == nullptr) return QXR_FAILED;
    v->selected = selected != 0;
    return 0;
}

QX_API int QX_DoVarSelect(int env, const char *text, int mode, int flag) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->clear_message();
    std::string report;
    int r = apply_variable_selection(e->dict(), text != nullptr ? text : "", mode, flag, report);
    e->set_report(report);
    return r;
}

QX_API const char *QX_GetVarName(int env, int var) {
    Environment *e = env_of(env);
    if (e == nullptr) return nullptr;
    Variable *v = e->var(var);
    return v == nullptr ? nullptr : v->name.c_str();
}

QX_API const char *QX_GetInputVarName(int env, int var) {
    Environment *e = env_of(env);
    if (e == nullptr) return nullptr;
    Variable *v = e->var(var);
    return v == nullptr ? nullptr : v->input_name.c_str();
}

QX_API const char *QX_GetVarLabel(int env, int var) {
    Environment *e = env_of(env);
    if (e == nullptr) return nullptr;
    Variable *v = e->var(var);
    return v == nullptr ? nullptr : v->label.c_str();
}

QX_API int QX_GetVarType(int env, int var) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    Variable *v = e->var(var);
    return v == nullptr ? QXR_FAILED : public_var_type(v->source_type);
}

QX_API int QX_GetVarPrintWidth(int env, int var) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    Variable *v = e->var(var);
    return v == nullptr ? QXR_FAILED : v->width;
}

QX_API int QX_GetVarNDec(int env, int var) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    Variable *v = e->var(var);
    return v == nullptr ? QXR_FAILED : v->decimals;
}

QX_API int QX_GetTType(int env, int var) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    Variable *v = e->var(var);
    return v == nullptr ? QXR_FAILED : v->target_type;
}

QX_API int QX_SetTType(int env, int var, int ttype) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    Variable *v = e->var(var);
    if (v == nullptr) return e->fail(Error::kBadArgument, "Variable index out of range");
    if (ttype < kTString || ttype > kTDateTime)
        return e->fail(Error::kTypeRefused, "Invalid target type " + std::to_string(ttype));
    if (!e->type_change_allowed(*v, ttype))
        return e->fail(Error::kTypeRefused, "Invalid type change for variable: " + v->name);
    e->force_type(*v, ttype);
    return 0;
}

QX_API int QX_AreValueLabelsPresent(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return 0;
    for (const auto &v : e->dict().vars) {
        const LabelSet *ls = e->dict().labels_of(v);
        if (ls != nullptr && !ls->labels.empty()) return 1;
    }
    return 0;
}

QX_API int QX_GetNValueLabels(int env, int var) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    Variable *v = e->var(var);
    if (v == nullptr) return QXR_FAILED;
    e->current_label_var = var;
    const LabelSet *ls = e->dict().labels_of(*v);
    return ls == nullptr ? 0 : static_cast<int>(ls->labels.size());
}

namespace {

const ValueLabel *current_label(Environment *e, int j) {
    Variable *v = e->var(e->current_label_var);
    if (v == nullptr) return nullptr;
    const LabelSet *ls = e->dict().labels_of(*v);
    if (ls == nullptr || j < 0 || static_cast<size_t>(j) >= ls->labels.size()) return nullptr;
    return &ls->labels[static_cast<size_t>(j)];
}

}  // namespace

QX_API int QX_GetValueLabel(int env, int j, int *value, const char **label) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    const ValueLabel *vl = current_label(e, j);
    if (vl == nullptr) return QXR_FAILED;
    if (value != nullptr) {
        double d = vl->is_string ? std::strtod(vl->string_value.c_str(), nullptr) : vl->number;
        *value = std::isfinite(d) && std::fabs(d) < 2147483647.0 ? static_cast<int>(d) : 0;
    }
    if (label != nullptr) *label = vl->label.c_str();
    return 0;
}

QX_API int QX_GetValueLabelStr(int env, int j, const char **value, const char **label) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    const ValueLabel *vl = current_label(e, j);
    if (vl == nullptr) return QXR_FAILED;
    if (value != nullptr) {
        if (vl->is_string) *value = vl->string_value.c_str();
        else if (vl->missing > 1 && vl->missing <= 27) *value = hand_out(e, std::string(".") + static_cast<char>('A' + vl->missing - 2));
        else *value = hand_out(e, format_number_text(vl->number, 15));
    }
    if (label != nullptr) *label = vl->label.c_str();
    return 0;
}

}  // extern "C"
