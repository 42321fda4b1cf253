/* option_bindings.cpp - validators over int and string fields, and the binding table. The
 * toolkit's generic validator binds a check box to bool only, and asserts on a choice index out
 * of range; these do neither. */
#include "gui/workflow/option_bindings.h"

#include <cstring>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/validate.h>

#include "engine/qxengn32.h"
#include "engine/qxoptions.h"
#include "gui/workflow/option_tables.h"

namespace {

class IntCheckValidator : public wxValidator {
public:
    explicit IntCheckValidator(int32_t *value) : value_(value) {}
    wxObject *Clone() const override { return new IntCheckValidator(value_); }
    bool Validate(wxWindow *) override { return true; }
    bool TransferToWindow() override
    {
        if (wxCheckBox *box = dynamic_cast<wxCheckBox *>(GetWindow()))
            box->SetValue(*value_ != 0);
        return true;
    }
    bool TransferFromWindow() override
    {
        if (wxCheckBox *box = dynamic_cast<wxCheckBox *>(GetWindow()))
            *value_ = box->GetValue() ? 1 : 0;
        return true;
    }

private:
    int32_t *value_;
};

class IntNumberValidator : public wxValidator {
public:
    explicit IntNumberValidator(int32_t *value) : value_(value) {}
    wxObject *Clone() const override { return new IntNumberValidator(value_); }
    bool Validate(wxWindow *) override { return true; }
    bool TransferToWindow() override
    {
        if (wxChoice *choice = dynamic_cast<wxChoice *>(GetWindow())) {
            const int count = static_cast<int>(choice->GetCount());
            if (count > 0)
                choice->SetSelection(*value_ >= 0 && *value_ < count ? *value_ : wxNOT_FOUND);
        } else if (wxSpinCtrl *spin = dynamic_cast<wxSpinCtrl *>(GetWindow())) {
            spin->SetValue(*value_);
        }
        return true;
    }
    bool TransferFromWindow() override
    {
        if (wxChoice *choice = dynamic_cast<wxChoice *>(GetWindow())) {
            const int selection = choice->GetSelection();
            if (selection != wxNOT_FOUND)
                *value_ = selection;
        } else if (wxSpinCtrl *spin = dynamic_cast<wxSpinCtrl *>(GetWindow())) {
            *value_ = spin->GetValue();
        }
        return true;
    }

private:
    int32_t *value_;
};

class TextValidator : public wxValidator {
public:
    explicit TextValidator(wxString *text) : text_(text) {}
    wxObject *Clone() const override { return new TextValidator(text_); }
    bool Validate(wxWindow *) override { return true; }
    bool TransferToWindow() override
    {
        wxWindow *window = GetWindow();
        if (wxComboBox *combo = dynamic_cast<wxComboBox *>(window))
            combo->ChangeValue(*text_);
        else if (wxTextCtrl *text = dynamic_cast<wxTextCtrl *>(window))
            text->ChangeValue(*text_);
        else if (wxChoice *choice = dynamic_cast<wxChoice *>(window)) {
            const int at = choice->FindString(*text_, true);
            if (at != wxNOT_FOUND)
                choice->SetSelection(at);
        }
        return true;
    }
    bool TransferFromWindow() override
    {
        wxWindow *window = GetWindow();
        if (wxComboBox *combo = dynamic_cast<wxComboBox *>(window))
            *text_ = combo->GetValue();
        else if (wxTextCtrl *text = dynamic_cast<wxTextCtrl *>(window))
            *text_ = text->GetValue();
        else if (wxChoice *choice = dynamic_cast<wxChoice *>(window)) {
            if (choice->GetSelection() != wxNOT_FOUND)
                *text_ = choice->GetStringSelection();
        }
        return true;
    }

private:
    wxString *text_;
};

constexpr int GUI = -1;

} // namespace

const option_binding option_binding_table[] = {
    /* Transfer tab */
    {"ID_CH_ISPEC", GUI, "in-file", BIND_TEXT},
    {"ID_CH_TABBOX", GUI, "in-table", BIND_TEXT},
    {"ID_CH_CMB_ITYPE", GUI, "sel-input-fmt", BIND_TEXT},
    {"ID_CH_CMB_OTYPE", GUI, "sel-output-fmt", BIND_TEXT},
    /* General Options */
    {"ID_CHECKBOX3", GUI, "opt-overwrite", BIND_CHECK},
    {"ID_CHECKBOX5", QXOR_NEW_VAR_NAMES, nullptr, BIND_CHECK},
    {"ID_CHKB_PRESERVE_TAG_SETS", QXOR_PRESERVE_TAG_SETS, nullptr, BIND_CHECK},
    {"ID_CHECKBOX_AUTOMATICALLY_OPTIMIZE", QXOR_AUTO_OPTIMIZE, nullptr, BIND_CHECK},
    {"ID_CHECKBOX9", GUI, "opt-double", BIND_CHECK},
    {"ID_TEXTCTRL2", QXOR_SAMPLE_SEED, nullptr, BIND_TEXT},
    {"ID_CH_VAR_NAMING_RULES_CI", QXOR_NAME_CASE_CI, nullptr, BIND_NUMBER},
    {"ID_CH_VAR_NAMING_RULES_CS", QXOR_NAME_CASE_CS, nullptr, BIND_NUMBER},
    {"ID_CHECKBOX11", QXOR_PRESERVE_STR_WIDTH, nullptr, BIND_CHECK},
    {"ID_CHKB_PRESERVE_NUM_WIDTH", QXOR_PRESERVE_NUM_WIDTH, nullptr, BIND_CHECK},
    /* User-Missing Values */
    {"ID_CHCKB_MAP_MISS_TO_EXTENDED", QXOR_MAP_MISS_EXTENDED, nullptr, BIND_CHECK},
    {"ID_CHKB_MAP_USERMISS_TO_VAR_LABS", QXOR_MAP_MISS_LABELS, nullptr, BIND_CHECK},
    /* Date/Time Formats - Reading and Writing */
    {"ID_TEXTCTRL", QXOR_DATE_FORMAT_RD, nullptr, BIND_TEXT},
    {"ID_TEXTCTRL7", QXOR_TIME_FORMAT_RD, nullptr, BIND_TEXT},
    {"ID_TEXTCTRL8", QXOR_DATETIME_FORMAT_RD, nullptr, BIND_TEXT},
    {"ID_TEXTCTRL9", QXOR_SCAN_FORMAT_RD, nullptr, BIND_TEXT},
    {"ID_TEXTCTRL10", QXOR_CENTURY_CHANGEOVER, nullptr, BIND_TEXT},
    {"ID_TEXTCTRL4", QXOR_DATE_FORMAT_WR, nullptr, BIND_TEXT},
    {"ID_TEXTCTRL6", QXOR_TIME_FORMAT_WR, nullptr, BIND_TEXT},
    {"ID_TEXTCTRL5", QXOR_DATETIME_FORMAT_WR, nullptr, BIND_TEXT},
    /* Encoding Options */
    {"ID_CH_DEF_INPUT_ENC", GUI, "use-def-in-enc", BIND_CHECK},
    {"ID_CH_IN_REG", GUI, "in-enc-gr-name", BIND_NUMBER},
    {"ID_CH_IN_CH_SET", GUI, "in-enc-lang-name", BIND_NUMBER},
    {"ID_CH_DEF_OUTPUT_ENC", GUI, "use-def-out-enc", BIND_CHECK},
    {"ID_CH_OUT_REG", GUI, "out-enc-gr-name", BIND_NUMBER},
    {"ID_CH_OUT_CH_SET", GUI, "out-enc-lang-name", BIND_NUMBER},
    {"ID_CHECKBOX38", QXOR_SKIP_NAME_ENCODING, nullptr, BIND_CHECK},
    {"ID_TEXTCTR_OPT_SUBST_ON_ENC_ERROR", QXOR_SUBST_CHAR, nullptr, BIND_TEXT},
    {"ID_TEXTCTR_OPT_ENC_ERR_LIMIT", QXOR_SUBST_LIMIT, nullptr, BIND_TEXT},
    /* ODBC/Access Options */
    {"ID_CHECKBOX18", QXOR_ODBC_APPEND, nullptr, BIND_CHECK},
    {"ID_CHKB_PREF_VARCHAR_OEVR_CHAR", QXOR_PREFER_VARCHAR, nullptr, BIND_CHECK},
    {"ID_CHKB_ODBC_MISS_AS_NULL", QXOR_ODBC_NULL_MISSING, nullptr, BIND_CHECK},
    {"ID_CHKB_PREFER_DT_OVER_SMALLDT", QXOR_PREFER_DATETIME, nullptr, BIND_CHECK},
    {"ID_CHKB_SHOW_FULL_TABLE_NAME", GUI, "show-odbc-full-table-name", BIND_CHECK},
    {"ID_TEXTCTRL37", QXOR_ODBC_SCAN_ROWS, nullptr, BIND_TEXT},
    /* ASCII/Text File Read */
    {"ID_CH_OPT_AR_DELIM", QXOR_DELIMITER_RD, nullptr, BIND_NUMBER},
    {"ID_TCTRL_OPT_AR_DELIM", GUI, "ar-delim-other", BIND_TEXT},
    {"ID_CHOICE6", QXOR_VAR_NAMES_RD, nullptr, BIND_NUMBER},
    {"ID_CH_ASCII_TO_EXT_MISS", GUI, "use-extend-miss_asr", BIND_CHECK},
    {"ID_TEXTCTRL13", QXOR_QUOTE_CHAR_RD, nullptr, BIND_TEXT},
    {"ID_TEXTCTRL14", QXOR_MAX_LINES_RD, nullptr, BIND_TEXT},
    {"ID_TEXTCTRL15", QXOR_DECIMAL_POINT, nullptr, BIND_TEXT},
    {"ID_TEXTCTRL16", QXOR_THOUSANDS_SEP, nullptr, BIND_TEXT},
    {"ID_CHECKBOX1", QXOR_VAR_LABELS_RD, nullptr, BIND_CHECK},
    {"ID_TEXTCTRL36", QXOR_SKIP_LINES_RD, nullptr, BIND_TEXT},
    /* ASCII/Text File Write */
    {"ID_O_AW_DELIM", QXOR_DELIMITER_WR, nullptr, BIND_NUMBER},
    {"ID_TEXTCTRL17", GUI, "aw-delim-other", BIND_TEXT},
    {"ID_CHOICE9", QXOR_LINE_ENDINGS, nullptr, BIND_NUMBER},
    {"ID_WR_EXT_MISS", GUI, "use-extend-miss_asw", BIND_CHECK},
    {"ID_TEXTCTRL19", QXOR_QUOTE_CHAR_WR, nullptr, BIND_TEXT},
    {"ID_CHECKBOX12", QXOR_VAR_NAMES_WR, nullptr, BIND_CHECK},
    {"ID_CHECKBOX19", QXOR_NO_FULL_PATHS, nullptr, BIND_CHECK},
    {"ID_CHECKBOX20", GUI, "shorten-names-and-labels", BIND_CHECK},
    {"ID_CHECKBOX21", QXOR_PRESERVE_WIDTHS, nullptr, BIND_CHECK},
    /* SAS Value Labels - Reading and Writing */
    {"ID_CH_SAS_FORMATS", GUI, "read-sas-formats-from", BIND_NUMBER},
    {"ID_CH_USE__DEF_NAMES", GUI, "use-def-catalog-name", BIND_CHECK},
    {"ID_CH_WITHOUT_CAT", QXOR_IGNORE_FMT_MISSING, nullptr, BIND_CHECK},
    {"ID_CHECKBOX15", QXOR_IGNORE_FMT_ERRORS, nullptr, BIND_CHECK},
    {"ID_CH_OPT_WR_SAS_FMTS", QXOR_WRITE_PROC_FORMAT, nullptr, BIND_CHECK},
    {"ID_TEXTCTRL20", QXOR_PROC_FORMAT_FILE, nullptr, BIND_TEXT},
    /* Worksheets */
    {"ID_CH_OPT_WKS_RNG_MODE", GUI, "chkb-wks-data-range", BIND_NUMBER},
    {"ID_TEXTCTRL21", QXOR_WKS_RANGE, nullptr, BIND_TEXT},
    {"ID_CH_OPT_WKS_NAME_MODE", GUI, "excel-var-name-row", BIND_NUMBER},
    {"ID_TEXTCTRL22", QXOR_WKS_NAMES_ROW, nullptr, BIND_TEXT},
    {"ID_CHECKBOX17", QXOR_WKS_CONCAT_PAGES, nullptr, BIND_CHECK},
    {"ID_CHOICE13", QXOR_WKS_BLANK_ROWS, nullptr, BIND_NUMBER},
    {"ID_TEXTCTRL23", QXOR_WKS_MISSING_VALUE, nullptr, BIND_TEXT},
    {"ID_CHECKBOX6", QXOR_WKS_VAR_LABELS_RD, nullptr, BIND_CHECK},
    {"ID_CHKB_WKS_WR_VLABS_TO_SEC_ROW", QXOR_WKS_VAR_LABELS_WR, nullptr, BIND_CHECK},
    {"ID_CHKB_WKS_WR_VNAMES", QXOR_WKS_VAR_NAMES_WR, nullptr, BIND_CHECK},
    /* JMP, R and S-PLUS */
    {"ID_CHECKBOX22", QXOR_JMP_VALUE_LABELS, nullptr, BIND_CHECK},
    {"ID_CHECKBOX23", QXOR_JMP_CUSTOM_LABELS, nullptr, BIND_CHECK},
    {"ID_CHKB_R_MISSING_VALUES", QXOR_R_V1_MISSING, nullptr, BIND_CHECK},
    /* Output Options (1) */
    {"ID_CHOICE14", QXOR_SAS_DATA_REP, nullptr, BIND_CODE},
    {"ID_CHOICE15", GUI, "stata-out-ver", BIND_NUMBER},
    {"ID_CHOICE", GUI, "spss-out-ver", BIND_NUMBER},
    {"ID_TEXTCTRL_STATA_STRL", QXOR_STATA_STRL_LIMIT, nullptr, BIND_TEXT},
    {"ID_CHKB_STAT7_ADD_DESC_TO_VLABELS", QXOR_STA_VLABEL_DESC, nullptr, BIND_CHECK},
    {"ID_TEXTCTRL29", QXOR_DDI_AGENCY, nullptr, BIND_TEXT},
    {"ID_CHKB_MATLAB_DATIME_STRINGS", QXOR_MATLAB_DT_STRINGS, nullptr, BIND_CHECK},
    /* User Interface Options */
    {"ID_CH_ENABLE_VAL_BROWSE", GUI, "val-brows-enable", BIND_CHECK},
    {"ID_SPINCTRL1", GUI, "file-history_len", BIND_NUMBER},
    {"ID_CH_ADD_TIMESTAMP", GUI, "add-timestamp-to-log-messages", BIND_CHECK},
    {"ID_CHECKBOX28", GUI, "clear-log-automatically", BIND_CHECK},
    {"ID_CHKB_SHOW_ENC_NAMES", GUI, "show-enc_names-on-transfer-tab", BIND_CHECK},
    /* Data Viewer Options */
    {"ID_CHKB_SHOW_LONG_STRING_VIEWER", GUI, "show-long-string-viewer", BIND_CHECK},
    {"ID_CHECKBOX13", GUI, "hide-long-string-viewer-automatically", BIND_CHECK},
    {"ID_SPC_WIDTH", GUI, "long-string-viewer-width", BIND_NUMBER},
    {"ID_SPC_LEN", GUI, "long-string-viewer-len-limit", BIND_NUMBER},
    {"ID_CHECKBOX14", GUI, "autosize_column-labels", BIND_CHECK},
    {"ID_CHKB_SHOW_VAR_INFO_VIEWER", GUI, "show-var-info-viewer", BIND_CHECK},
    {"ID_CHECKBOX24", GUI, "hide-var-info-viewer-automatically", BIND_CHECK},
    /* Program Generation */
    {"ID_CH_GENERATE_PROG", GUI, "generated-prog", BIND_CHECK},
    {"ID_TEXTCTRL24", GUI, "prog-name", BIND_TEXT},
    {"ID_CHECKBOX25", GUI, "prog-file-ow", BIND_CHECK},
    {"ID_CHECKBOX26", GUI, "prog-outfile-ow", BIND_CHECK},
    {"ID_CHECKBOX27", GUI, "prog-quit", BIND_CHECK},
    /* Automatic Transfer Logging */
    {"ID_CHECKBOX2", GUI, "auto-log", BIND_CHECK},
    {"ID_TEXTCTRL1", GUI, "alog-name", BIND_TEXT},
    {"ID_CHOICE18", GUI, "alog-overwrite", BIND_NUMBER},
};

const int option_binding_count = static_cast<int>(sizeof option_binding_table / sizeof option_binding_table[0]);

option_record *gui_option_by_name(const char *name)
{
    for (int i = 0; i < GUI_OPTION_COUNT; i++)
        if (std::strcmp(gui_option_table[i].name, name) == 0)
            return &gui_option_table[i];
    return nullptr;
}

option_record *binding_record(const option_binding &binding)
{
    if (binding.engine_record >= 0)
        return QX_GetOptionDesc(binding.engine_record);
    return gui_option_by_name(binding.gui_name);
}

wxValidator *int_check_validator(int32_t *value)
{
    return new IntCheckValidator(value);
}

wxValidator *int_number_validator(int32_t *value)
{
    return new IntNumberValidator(value);
}

wxValidator *text_validator(wxString *text)
{
    return new TextValidator(text);
}

bool bind_control(wxWindow *control, const option_binding &binding)
{
    option_record *record = binding_record(binding);
    if (control == nullptr || record == nullptr)
        return false;
    switch (binding.kind) {
    case BIND_CHECK:
        if (dynamic_cast<wxCheckBox *>(control) == nullptr)
            return false;
        control->SetValidator(IntCheckValidator(&record->value));
        return true;
    case BIND_NUMBER:
        if (dynamic_cast<wxChoice *>(control) == nullptr && dynamic_cast<wxSpinCtrl *>(control) == nullptr)
            return false;
        control->SetValidator(IntNumberValidator(&record->value));
        return true;
    case BIND_CODE:
        return dynamic_cast<wxChoice *>(control) != nullptr;
    case BIND_TEXT:
        if (dynamic_cast<wxTextCtrl *>(control) == nullptr && dynamic_cast<wxChoice *>(control) == nullptr &&
            dynamic_cast<wxComboBox *>(control) == nullptr)
            return false;
        control->SetValidator(TextValidator(&gui_bound_text(*record)));
        return true;
    }
    return false;
}
