/* system_inventory.cpp - the error log's header and the machine lines of a problem report. The
 * machine facts come from the platform's inventory layer; the lines keep the form the support
 * side reads. */
#include "gui/tools/system_inventory.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/stattext.h>
#include <wx/thread.h>

#include "common/hex_text.h"
#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/versions.h"
#include "platform/system_inventory.h"

namespace {
// Writes facts about the program and the machine as log lines and collects hardware names into a
// caller's buffer. The header function takes its versions from the window's labels, adds time and
// system, and then logs a fixed list of environment variables. The domain line and the hardware
// query are separate entry points that read from the platform's inventory layer. Hardware values
// pass through squeeze_printable before they are joined with '|'. A fact that is not available
// gives an empty or "not found" text or an error line, and the report goes on.
wxString label_of(wxStaticText *line)
{
    return line != nullptr ? line->GetLabel() : wxString();
}

// Each name serves both as the variable to look up and as its label in the log; names absent on
// this platform are logged as not found.
const wchar_t *const environment_names[] = {
    L"APPDATA",     L"ALLUSERSPROFILE", L"HOMEDRIVE",   L"HOMEPATH",       L"PROCESSOR_IDENTIFIER",
    L"ProgramFiles", L"SESSIONNAME",    L"SystemDrive", L"SystemRoot",     L"SYSVER",
    L"USERPROFILE", L"USERNAME",        L"CLIENTNAME",  L"SSH_CONNECTION", L"USERDOMAIN",
    L"USERDNSDOMAIN"};
}

// The engine formats the date; if it reports an error or leaves the buffer empty, the wxWidgets
// clock supplies it in a similar form. Without an application object the engine is called with
// handle 0.
wxString report_now_text()
{
    char buffer[255] = "";
    const int env = p_app != nullptr ? p_app->i_env_handle : 0;
    if (QX_FormatIDate(env, -1000000.0, "%B %d, %Y at %h:%0M %p", buffer, sizeof buffer) != 0 ||
        buffer[0] == '\0')
        return wxDateTime::Now().Format(wxS("%B %d, %Y at %I:%M %p"));
    return wxString::FromUTF8(buffer);
}

// Works in place, since the write index never passes the read position. Blanks, control bytes and
// bytes above 0x7A drop out: "Intel(R) Core 7" becomes "Intel(R)Core7" and 13 is returned.
int squeeze_printable(char *text)
{
    if (text == nullptr)
        return 0;
    int kept = 0;
    for (const char *p = text; *p != '\0'; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x21 && c <= 0x7A)
            text[kept++] = static_cast<char>(c);
    }
    text[kept] = '\0';
    return kept;
}

void log_env_var(const wchar_t *name, const wchar_t *label)
{
    const char *value = std::getenv(wxString(name).utf8_str());
    // An unset variable and an empty one are logged alike.
    if (value == nullptr || value[0] == '\0')
        log_message(nullptr, L"ENV_VAR '%s': not found", label);
    else
        log_message(nullptr, L"ENV_VAR '%s': %s", label, wxString::FromUTF8(value).wc_str());
}

void log_environment_variables()
{
    for (const wchar_t *name : environment_names)
        log_env_var(name, name);
}

void report_write_error_log_header(Dravonel10 *p_mform)
{
    const wxString stars(wxS('*'), 64);
    log_message_always(p_mform, stars.wc_str());
    log_transfer_message(p_mform, L"Error log, created ", report_now_text().wc_str());
    // Pairs a caption with a pointer to a label member, so the loop below reads each label from
    // the given window. A label that was not created gives an empty text.
    struct Line {
        const wchar_t *caption;
        wxStaticText *Dravonel10::*value;
    };
    const Line lines[] = {{L"Primary Library: ", &Dravonel10::m_p_ver_primary_library},
                          {L"ODBC Library: ", &Dravonel10::m_p_ver_odbc_library},
                          {L"MS Data Access: ", &Dravonel10::m_p_ver_ms_data_access},
                          {L"MS Access Driver: ", &Dravonel10::m_p_ver_ms_access_driver},
                          {L"ODBC Driver Mgr: ", &Dravonel10::m_p_ver_odbc_mgr}};
    for (const Line &line : lines)
        log_message(p_mform, line.caption, label_of(p_mform->*line.value).wc_str());
    log_message(p_mform, L"Toolkit: ", toolkit_version_text().wc_str());
    log_message(p_mform, L"ReadStat: ", readstat_version_text().wc_str());
    if (p_app != nullptr)
        log_message(p_mform,
                    wxString::Format(wxS("OS: %d.%d - %%s"), p_app->i_os_major, p_app->i_os_minor).wc_str(),
                    p_app->wxOSDesc.wc_str());
    log_message(p_mform,
                wxString::Format(wxS("CPU- Num: %d"), inventory_processor_count() - 1).wc_str());
    log_message(p_mform, stars.wc_str());
    log_message(p_mform, L"*************  LIST OF ENVIROMENTAL VARIABLES  *****************");
    log_environment_variables();
    log_message(p_mform, stars.wc_str());
}

void log_domain_role_info()
{
    /* A machine in a domain is a member workstation (1), else a standalone one (0). */
    const std::string domain = inventory_domain();
    unsigned char guid[16];
    // Without the machine identifier neither of the two lines below is written, not even the
    // domain.
    if (!inventory_machine_guid(guid)) {
        log_internal(nullptr, L"-114ND1: 10066329");
        return;
    }
    const wxString dns = wxString::FromUTF8(domain.c_str());
    // The part before the first dot in capitals: "lab.example.org" gives "LAB". A name without a
    // dot is used whole.
    const wxString flat = dns.BeforeFirst('.').Upper();
    log_internal(nullptr,
                 wxString::Format(wxS("14ND: 0x%x::0x%x::%%s::%%s::"), domain.empty() ? 0 : 1, 0).wc_str(),
                 dns.wc_str(), (dns + wxS("::") + flat).wc_str());
    char tail[17];
    bytes_to_hex(guid + 8, tail, 8);
    // Joins the bytes with the highest first, so 12 34 56 78 prints as 12345678. The cast keeps
    // the shift by 24 out of the sign bit of an int.
    const unsigned long first = (static_cast<unsigned long>(guid[0]) << 24) | (guid[1] << 16) |
                                (guid[2] << 8) | guid[3];
    log_internal(nullptr, wxString::Format(wxS("14ND1: %08lX::%04X::%04X::%s"), first,
                                           (guid[4] << 8) | guid[5], (guid[6] << 8) | guid[7], tail)
                              .wc_str());
}

// Appends to what buffer already holds, so the caller must hand it over zero-terminated and may
// collect several classes in it. Values delivered before a failure are still appended.
void wmi_query_class(Dravonel10 *p_mform, const wchar_t *class_name, int *status, char *buffer)
{
    std::vector<inventory_value> values;
    const int code = inventory_query_class(std::string(wxString(class_name).utf8_str()), values);
    for (const inventory_value &value : values) {
        std::vector<char> text(value.value.begin(), value.value.end());
        text.push_back('\0');
        // A value with no printable byte is left out, so no '|' stands without text.
        if (squeeze_printable(text.data()) == 0)
            continue;
        const size_t used = std::strlen(buffer);
        // Counts the separator and keeps one byte for the terminator. With 4090 bytes used, a
        // value of 4 fits (4095) and one of 5 does not (4096); it is skipped whole, and a shorter
        // one may still follow.
        if (used + 1 + std::strlen(text.data()) < INVENTORY_BUFFER_SIZE) {
            buffer[used] = '|';
            std::strcpy(buffer + used + 1, text.data());
        }
    }
    if (code != 0)
        log_internal(p_mform, wxString::Format(wxS("---- error: %d ------"), code).wc_str());
    if (status != nullptr)
        *status = code;
}

void read_default_mail_account(wxString *out)
{
    *out = wxString::FromUTF8(inventory_mail_address().c_str());
}
