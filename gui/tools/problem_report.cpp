/* problem_report.cpp - assembling the problem report from the form, the files of the session
 * and the internal log, and uploading it by FTP. */
#include "gui/tools/problem_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/utils.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/log_targets.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/v1app.h"
#include "gui/tools/report_archive.h"
#include "gui/tools/program_generation.h"
#include "gui/tools/report_form.h"
#include "gui/tools/system_inventory.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/settings_store.h"
#include "platform/ftp_client.h"

namespace {

// Builds a problem report as a zip in the settings folder and, when a server is configured and
// answers, uploads it by FTP. gm_send_error_report drives the work: it finds the program file,
// checks the server, shows the form, packs the parts and hands the closed archive to
// report_upload. Text files are packed from filtered copies in a private folder, which must
// outlive the packing; the internal log is filtered in memory. The archive's path links the two
// halves: while it is empty, storing and sending are skipped. The archive is removed only after a
// confirmed upload with the delete box ticked.
const wchar_t not_uploaded[] = L"Data have not been uploaded to Dravonel ftp site";

// Matches parts of the key without regard to case, so "DBPwd" and "user_password" both count and
// "UID" does not. A harmless key that happens to contain one of these parts is hidden as well.
bool is_secret_key(const std::string &key)
{
    // The cast to unsigned char matters because tolower is undefined for negative values, which
    // bytes of a UTF-8 character have where char is signed.
    std::string lower;
    for (char c : key)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("pwd") != std::string::npos || lower.find("passw") != std::string::npos ||
           lower.find("secret") != std::string::npos || lower.find("parmkey") != std::string::npos;
}

// Decides how far to the left of the "=" or ":" a key reaches. As '/', '.' and '-' belong to a
// key, "/login/pwd" is tested as a whole, while a blank or a ';' ends it.
bool key_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/';
}

/* A private folder for the filtered copies of the parts; removed with them. */
class private_folder {
public:
    // mkdtemp replaces the six X in place and creates the folder for the owner alone. On failure
    // path_ stays empty, which is what ok() reports.
    private_folder()
    {
        std::string pattern = wxFileName::GetTempDir().utf8_string() + "/qxlXXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    // The files go first because rmdir removes only an empty folder. A name that was handed out
    // but never written just makes remove fail, and that result is ignored.
    ~private_folder()
    {
        for (const std::string &file : files_)
            std::remove(file.c_str());
        if (!path_.empty())
            rmdir(path_.c_str());
    }
    /* A new file name inside the folder. */
    std::string file(const std::string &name)
    {
        // The name is registered for removal before anything is written under it, so a copy that
        // breaks off halfway is removed too. Nothing is created here.
        files_.push_back(path_ + "/" + name);
        return files_.back();
    }
    // Without a folder the names from file() would start at the root, so the callers test this
    // before they write to one.
    bool ok() const { return !path_.empty(); }
    // Counts the names handed out so far. add_text_file puts it into the next name, which keeps
    // two parts with the same file name apart.
    size_t count() const { return files_.size(); }

private:
    std::string path_;
    std::vector<std::string> files_;
};

/* Copies a text file line by line with its secrets hidden; false when it cannot be done. */
bool filtered_copy(const wxString &source, const std::string &target)
{
    // Binary mode keeps the line ends of the source as they are.
    std::ifstream in(source.utf8_string(), std::ios::binary);
    if (!in)
        return false;
    // O_EXCL refuses a file or link that already has this name, and 0600 lets only the owner read
    // the copy. The stream below reopens the file just created, so these permissions stay.
    const int fd = open(target.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    ::close(fd);
    std::string line;
    while (std::getline(in, line)) {
        out << report_hide_secrets(line);
        // getline reaches the end of the file while reading only when the last line has no
        // newline. So "a\nb" is copied without a newline after b, and "a\n" keeps its own.
        if (!in.eof())
            out << '\n';
    }
    // The flush brings out write errors still hidden in the buffer, such as a full disk. An
    // earlier failed write also leaves the stream in a failed state, so this one test covers the
    // whole copy.
    return static_cast<bool>(out.flush());
}

/* A text part of a file: its secrets hidden in a private copy, packed under the file's name. */
void add_text_file(Dravonel10 *p_mform, private_folder &folder, const wxString &path, int scramble,
                   wxOutputStream &out, int checksum)
{
    const wxString name = wxFileName(path).GetFullName();
    /* The copy has a name of its own: the part's file may lie in the same folder, and two parts
     * may have the same name. */
    const std::string copy = folder.file("filtered" + std::to_string(folder.count()) + "-" + name.utf8_string());
    if (!folder.ok() || !wxFileName::FileExists(path) || !filtered_copy(path, copy)) {
        report_add_file(p_mform, path, scramble, out, checksum); /* refused with its message */
        return;
    }
    // The part carries the original file's name, not the numbered name of the copy.
    report_add_file_as(p_mform, wxString::FromUTF8(copy.c_str()), name, scramble, out, checksum);
}

wxString machine_value(const wxString &name)
{
    // The value stays empty when the read stores nothing, and the callers take an empty text as
    // "not set".
    wxString value;
    gm_read_registry_data(wxS(QX_PRODUCT_KEY), name, &value);
    return value;
}

// With save false the "save log" button keeps its state. The buttons are tested for null before
// use.
void enable_log_buttons(Dravonel10 *p_mform, bool save, bool enable)
{
    if (save && p_mform->m_p_b_save_log != nullptr)
        p_mform->m_p_b_save_log->Enable(enable);
    if (p_mform->m_p_b_send_report != nullptr)
        p_mform->m_p_b_send_report->Enable(enable);
    if (p_mform->m_p_b_clear_log != nullptr)
        p_mform->m_p_b_clear_log->Enable(enable);
}

// Gives a 64-bit number as text, so that it can fill a %s of the log functions or be joined to a
// name.
wxString number(long long value)
{
    return wxString::Format(wxS("%lld"), value);
}
}

// Looks at each "=" or ":", finds the key on its left and, for a secret key, swaps the value on
// its right for five asterisks. In "UID=joe;PWD=abc;DSN=x" the "=" at 3 is passed over; the one at
// 11 has the key PWD, its value runs from 12 to 15, and the result is "UID=joe;PWD=*****;DSN=x".
// The fixed number of asterisks does not show the value's length.
std::string report_hide_secrets(const std::string &text)
{
    std::string out;
    // Everything before this position is already in out, as it was or as asterisks. The searches
    // to the left stop here, so a hidden value is never read as part of the next key.
    size_t copied = 0;
    for (size_t eq = text.find_first_of("=:"); eq != std::string::npos; eq = text.find_first_of("=:", eq + 1)) {
        size_t key_end = eq;
        // Skips the blanks between key and separator, so "password = x" is found like
        // "password=x".
        while (key_end > copied && (text[key_end - 1] == ' ' || text[key_end - 1] == '\t'))
            key_end--;
        size_t key_start = key_end;
        while (key_start > copied && key_char(text[key_start - 1]))
            key_start--;
        // Nothing is copied for a key that is not secret. Its text stays behind copied and goes
        // out with the next hidden value or with the last append.
        if (key_start == key_end || !is_secret_key(text.substr(key_start, key_end - key_start)))
            continue;
        size_t value = eq + 1;
        while (value < text.size() && (text[value] == ' ' || text[value] == '\t'))
            value++;
        size_t end;
        // A value in braces may contain ';', as in "PWD={a;b}", so it ends after the closing
        // brace. Without a closing brace it ends at the end of the line.
        if (value < text.size() && text[value] == '{') {
            end = text.find('}', value);
            end = end == std::string::npos ? text.find('\n', value) : end + 1;
        } else {
            // Blanks do not end a plain value: in "password = two words" both words are hidden.
            end = text.find_first_of(";\n", value);
        }
        if (end == std::string::npos)
            end = text.size();
        out.append(text, copied, value - copied);
        // An empty value, as in "PWD=;", gets no asterisks, so the report still shows that none
        // was set.
        if (end > value)
            out += "*****";
        copied = end;
        // The loop searches on from eq + 1, which is now end. Separators inside the hidden value
        // are skipped.
        eq = end > 0 ? end - 1 : 0;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

// Fills in the whole structure in either case; the result only tells whether a host is set. A bad
// port or timeout does not fail but falls back to its default.
bool report_server_settings(report_server *server)
{
    server->host = machine_value(wxS("ReportServer"));
    const wxString port = machine_value(wxS("ReportPort"));
    long value = 21;
    // Text that is no number and numbers outside 1 to 65535 give 21, so "70000" gives 21.
    server->port = !port.empty() && port.ToLong(&value) && value > 0 && value < 65536 ? static_cast<int>(value) : 21;
    server->folder = machine_value(wxS("ReportFolder"));
    if (server->folder.empty())
        server->folder = wxS("incoming//support//v12//");
    const wxString timeout = machine_value(wxS("ReportTimeout"));
    value = REPORT_TIMEOUT_SECONDS;
    // A value above 300 is not cut down to 300 but replaced by the default: "600" gives 30.
    server->timeout_seconds = !timeout.empty() && timeout.ToLong(&value) && value > 0 && value <= 300
                                  ? static_cast<int>(value)
                                  : REPORT_TIMEOUT_SECONDS;
    return !server->host.empty();
}

// Turns the user's name into a file name without blanks, dots or slashes, so it cannot lead into
// another folder. "Ann Lee " at 1700000000000 milliseconds gives "Ann_Lee807049216395".
wxString report_archive_name(const wxString &names)
{
    wxString name = names;
    name.Trim(true);
    const wxString replaced = wxS(" /\\.()*?!+-=%$#@^|><'\"");
    for (size_t i = 0; i < name.length(); i++)
        if (replaced.Find(name[i]) != wxNOT_FOUND)
            name[i] = '_';
    wxString ascii = name;
    bool changed = false;
    // Each character above 0x7F becomes one underscore, so the length stays the same and the name
    // is plain ASCII for the FTP server.
    for (size_t i = 0; i < ascii.length(); i++)
        if (static_cast<wxUniChar::value_type>(ascii[i].GetValue()) > 0x7F) {
            ascii[i] = '_';
            changed = true;
        }
    if (changed)
        log_internal(nullptr, L"Name of the archive contains non AsCII characters (%s) we convert it to 8859:%s\n",
                     name.wc_str(), ascii.wc_str());
    // The milliseconds are split into two signed 32-bit halves, written without their signs, low
    // half first. 1700000000000 has the high half 395 and the low half 3487918080, which is
    // -807049216 as a signed number. Both are widened to long long, so negating the smallest
    // 32-bit value cannot overflow.
    const long long now = wxGetLocalTimeMillis().GetValue();
    const long long low = static_cast<int32_t>(static_cast<uint32_t>(now & 0xFFFFFFFFu));
    const long long high = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(now) >> 32));
    return ascii + number(low < 0 ? -low : low) + number(high < 0 ? -high : high);
}

// Connects, logs in, selects binary mode and the folder, opens the archive, and sends it in
// blocks. Result codes: -3 no connection or login, -2 mode, folder or store refused, -4 archive
// not opened, -892 and -893 read errors, -894 and -895 write errors, -1 not confirmed at the end.
// A cancelled transfer can return 0, so the caller must test *cancelled too.
int report_upload(Dravonel10 *p_mform, const report_server &server, const wxString &archive, bool *cancelled)
{
    *cancelled = false;
    log_transfer_message(p_mform, L"Transmission of the report was started at ", report_now_text().wc_str());
    FtpClient ftp(server.timeout_seconds);
    int result = 0;
    const wxString name = wxFileName(archive).GetFullName();
    std::FILE *file = nullptr;
    if (!ftp.connect(server.host.utf8_string(), server.port) || !ftp.login("anonymous", "anonymous@")) {
        result = -3;
        show_error_no_window(p_mform, L"Ftp connection was not established.");
    } else {
        const wxString response = wxString::FromUTF8(ftp.last_response().c_str());
        log_internal(p_mform, L"ftp::Connect::%s", response.wc_str());
        // A zip needs binary mode; a transfer in text mode may change bytes that look like line
        // ends. If this fails, the change of folder is not tried.
        const bool binary = ftp.set_binary();
        log_internal(p_mform, L"ftp::SetBinary::%s", wxString::FromUTF8(ftp.last_response().c_str()).wc_str());
        const bool folder = binary && ftp.change_dir(server.folder.utf8_string());
        log_internal(p_mform, L"ftp::ChDir::%s", wxString::FromUTF8(ftp.last_response().c_str()).wc_str());
        if (!binary || !folder) {
            result = -2; /* an upload into another folder would not reach the support */
        } else if ((file = std::fopen(archive.utf8_str(), "rb")) == nullptr) {
            result = -4;
            show_error_no_window(p_mform, L"Temporary file was not found.");
        } else if (!ftp.begin_store(name.utf8_string()) &&
                   (ftp.error() != FTP_PROTO_ERROR || !ftp.begin_store("error_report"))) {
            log_internal(p_mform, L"ftp::SetPassive::%s", wxString::FromUTF8(ftp.last_response().c_str()).wc_str());
            result = -2;
        } else {
            log_internal(p_mform, L"ftp::SetPassive::%s", wxString::FromUTF8(ftp.last_response().c_str()).wc_str());
            // The size is measured before the loop and decides when it ends. The rewind is needed
            // because the file is read from its start.
            std::fseek(file, 0, SEEK_END);
            const long long size = std::ftell(file);
            std::rewind(file);
            log_message(p_mform, L"Size of compressed file (%s) to be sent: %s", archive.wc_str(),
                        number(size).wc_str());
            wxProgressDialog progress(_("FTP Transfer Status"), _("Please wait"), 100, p_mform,
                                      wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME |
                                          wxPD_REMAINING_TIME | wxPD_SMOOTH | wxPD_AUTO_HIDE);
            std::vector<char> block(1024);
            long long sent = 0;
            // The bar does not show the share sent. It runs up to 99 and starts again at 1, so it
            // never reaches its maximum of 100, where the dialog would close itself.
            int step = 0;
            while (sent < size) {
                // Update returns false once the user has pressed Cancel. If the user then decides
                // to go on, Resume must be called, or the dialog stays cancelled.
                if (!progress.Update(step)) {
                    if (gm_message_box(_("Do you really want to cancel the transfer of the report?"),
                                       _("FTP Transfer will be canceled"), wxYES_NO | wxICON_QUESTION,
                                       p_mform) == wxYES) {
                        *cancelled = true;
                        break;
                    }
                    progress.Resume();
                }
                wxYield();
                // An archive of 2500 bytes goes out as 1024, 1024 and 452 bytes. Asking for
                // exactly what is left makes a short read a real error rather than the normal end
                // of the file.
                const size_t want = static_cast<size_t>(std::min<long long>(1024, size - sent));
                const bool last = want < 1024;
                if (std::fread(block.data(), 1, want, file) != want) {
                    log_error(p_mform, L"File transfer has failed since the report log stored in the file %s cannot be read",
                              archive.wc_str());
                    // The code tells a failure in a short final block from one in a full block.
                    // With a size that divides by 1024 there is no short block, so -893 and -895
                    // do not occur.
                    result = last ? -893 : -892;
                    break;
                }
                if (!ftp.write(block.data(), want)) {
                    log_error(p_mform, L"File transfer has failed since the file could not be uploaded to the ftp server.");
                    result = last ? -895 : -894;
                    ftp.finish_store(); /* the server's reason, when it gave one */
                    break;
                }
                sent += static_cast<long long>(want);
                step = step >= 99 ? 1 : step + 1;
            }
            // The upload counts only when the server confirms the end of the store. A cancelled
            // transfer or a read error aborts the store instead; after a write error finish_store
            // has already been called, so neither is done again.
            if (result == 0 && !*cancelled) {
                if (!ftp.finish_store())
                    result = -1;
            } else if (result != -894 && result != -895) {
                ftp.abort_store();
            }
            log_message(p_mform, L"%s bytes were transmitted.", number(sent).wc_str());
        }
    }
    if (file != nullptr)
        std::fclose(file);
    log_transfer_message(p_mform, L"Transmission of the report ended at ", report_now_text().wc_str());
    // The user stopped the transfer knowingly, so no message about the outcome is shown.
    if (*cancelled) {
        ftp.close();
        return result;
    }
    if (result == 0) {
        show_info(p_mform, L"Data have been uploaded to Dravonel ftp site sucessfully.");
    } else if (ftp.error() != FTP_OK) {
        // The server's own words come first; the bare codes are shown only when it sent none.
        const wxString response = wxString::FromUTF8(ftp.last_response().c_str());
        if (!response.empty())
            show_error(p_mform, L"Data have not been uploaded to Dravonel ftp site. The remote server returned the "
                                L"following status message:\n%s",
                       response.wc_str());
        else
            show_error(p_mform,
                       wxString::Format(wxS("Data have not been uploaded to Dravonel ftp site. The remote server "
                                            "returned the following error codes:\n%d:%d"),
                                        static_cast<int>(ftp.error()), result)
                           .wc_str());
    } else if (result == -892 || result == -893) {
        // Two formats in a row: the first fills in the error code and turns "%%s" into "%s". The
        // text appended after it has its own "%s", and show_error_no_window then fills both, first
        // with the archive's path and then with the support address.
        const wxString text =
            wxString::Format(wxS("Data have not been uploaded to Dravonel ftp site, error code %d.\n\nThe most likely "
                                 "cause is that antivirus software running on your computer prevented Dravonel from "
                                 "sending the error log to our ftp\nserver. You can either modify the settings of your "
                                 "antivirus program to let it know that Dravonel is a trusted program or you can\nsend "
                                 "the error report manually as an email attachment. The file can be found in the "
                                 "following location:\n\n%%s\n\nIf you cannot find the aforementioned file then make "
                                 "sure that the option \"Delete the archive automatically after transfer\" is "
                                 "disabled.\n\nPlease open in your browser the following link:\n\n"),
                             result) +
            wxS("%s\n\nprovide a short description of the problem and attach the error report - we will contact you "
                "within next 48 hours.");
        show_error_no_window(p_mform, text.wc_str(), archive.wc_str(), support_address().wc_str());
    } else {
        show_error_no_window(p_mform, wxString::Format(wxS("%ls, error code %d"), not_uploaded, result).wc_str());
    }
    ftp.close();
    return result;
}

// Runs the whole report without an early return, so the buttons are enabled again and the form is
// destroyed on each way through. rc carries the decision: anything but 0, from the question about
// the connection or from the form, means that no archive is made.
void gm_send_error_report(Dravonel10 *p_mform)
{
    QX_Error_Viewer *form = new QX_Error_Viewer(
        p_mform, ID_QX_ERRORVIEWER, _("Enter a complete description of your problem or of the error"),
        wxDefaultPosition, wxSize(400, -1), wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTATIC_BORDER);
    enable_log_buttons(p_mform, false, false);
    wxString mail;
    read_default_mail_account(&mail);
    if (!mail.empty())
        form->m_p_tctrl_send_file->SetValue(mail);

    // Lives until the function ends, because the program file written below and the filtered
    // copies are read while the archive is packed.
    private_folder folder;
    wxString program_file;
    // A program file on disk is preferred. Otherwise the fragments kept in the window are written
    // out, and the box is then ticked and locked. With neither, the box is cleared and locked.
    if (!p_app->wxs_gen_prog_file.empty() && wxFileName::FileExists(p_app->wxs_gen_prog_file)) {
        form->m_p_chk_send_qxcmdprog->SetValue(true);
        form->m_p_chk_send_qxcmdprog->Enable(true);
        program_file = p_app->wxs_gen_prog_file;
    } else if (!p_mform->m_gen_prog_lines.IsEmpty() && folder.ok()) {
        form->m_p_chk_send_qxcmdprog->SetValue(true);
        form->m_p_chk_send_qxcmdprog->Enable(false);
        /* The command file of the last transfer, written by its own writer into the private
         * folder (no overwrite question in mode 1). */
        program_file = wxString::FromUTF8(folder.file("qxl.qxcmd").c_str());
        log_internal(p_mform, L"FTP log will be written in : %s", program_file.wc_str());
        p_mform->wxs_gen_prog_name = program_file;
        p_mform->i_gen_prog_mode = 1;
        gm_write_program_file(p_mform);
    } else {
        form->m_p_chk_send_qxcmdprog->SetValue(false);
        form->m_p_chk_send_qxcmdprog->Enable(false);
    }
    // The user's data is sent only on request: the box starts empty and can be ticked only when
    // the input file exists.
    form->m_p_chk_send_file->SetValue(false);
    form->m_p_chk_send_file->Enable(!p_app->wxs_in_spec.empty() && wxFileName::FileExists(p_app->wxs_in_spec));

    report_server server;
    const bool configured = report_server_settings(&server);
    bool reachable = false;
    int rc = 0;
    if (configured) {
        std::unique_ptr<wxBusyInfo> busy(
            new wxBusyInfo(_("Checking for connection with the server, please wait ..."), p_mform));
        std::string address;
        reachable = tcp_reachable(server.host.utf8_string(), server.port, server.timeout_seconds, &address);
        // The busy window must go before the question below appears.
        busy.reset();
        if (reachable) {
            log_internal(p_mform, L"FTP connection was set, %s", wxString::FromUTF8(address.c_str()).wc_str());
        } else {
            log_internal(p_mform, L"FTP connection was not set, %s", wxGetHostName().wc_str());
            if (gm_message_box(
                    _("Connection with Dravonel ftp sever for uploading error log was not set. Nethertheless, the log "
                      "can be prepared and sent later as an attachment in email. To do that, please disable the "
                      "option \"Delete the archive automatically after transfer\" and follow the procedure of the "
                      "log preparation as usual by filling out all necessary fields in the Error Report Form. When "
                      "you are ready to sumbit the error report, press the button \"Send Error Report\". After the "
                      "report was created, please search in the Log window for the line, started from \"Compressed "
                      "archive is stored in xxx\" where \"xxx\" is the full path to the error report, which can be "
                      "sent to us later. When you do not need this file anymore, you can delete it from your hard "
                      "disk. We recommend to keep the option \"Scramble info before sending\" enabled. Would you "
                      "like to continue and create the error report?"),
                    wxS("Dravonel"), wxYES_NO | wxICON_WARNING, p_mform) != wxYES)
                rc = -1;
        }
    }
    set_status_text(p_mform, L"", 0);
    if (rc == 0)
        rc = form->ShowModal();

    wxString archive;
    bool uploaded = false;
    if (rc == 0) {
        const int scramble = form->m_p_chk_encrypt_file->GetValue() ? 1 : 0;
        wxWindowDisabler disable_all;
        wxBusyInfo busy(_("Data are being prepared for upload, please wait ..."), p_mform);
        log_domain_role_info();
        char hardware[INVENTORY_BUFFER_SIZE] = "";
        int status = 0;
        // The three queries share one buffer, which is logged once after the loop.
        for (const wchar_t *name : {L"Win32_ComputerSystemProduct", L"Win32_VideoController", L"Win32_BIOS"})
            wmi_query_class(p_mform, name, &status, hardware);
        log_internal(p_mform, L"#%s", wxString::FromUTF8(hardware).wc_str());

        const wxString name = report_archive_name(form->m_p_tctrl_last_first_name->GetValue());
        archive = wxFileName(p_app->wxPathForSettings, name).GetFullPath();
        // O_EXCL makes sure that no existing file is overwritten, and 0600 keeps the report
        // readable by its owner only.
        const int fd = open(archive.utf8_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        std::FILE *stream = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
        if (stream == nullptr) {
            // When fdopen fails, the descriptor still belongs to this function and must be closed
            // here. Otherwise the stream has taken it over.
            if (fd >= 0)
                ::close(fd);
            show_error(p_mform, L"Temporary file %s was not created.", archive.wc_str());
            // The empty path makes the storing and sending below do nothing.
            archive.clear();
        } else {
            wxFFileOutputStream file(stream);
            wxZipOutputStream zip(file);
            report_write_error_log_header(p_mform);
            log_message(p_mform, L"Compression started at %s", report_now_text().wc_str());
            // Starts a new zip entry, which the next report_add call fills, so the two belong
            // together in this order. The number tells the kind of part, not its position: without
            // a log file, part3_v1 is simply absent.
            auto entry = [&](int index) {
                zip.PutNextEntry(wxString::Format(wxS("part%d_v1"), index), wxDateTime::Now());
            };
            if (form->m_p_chk_send_file->GetValue() && wxFileName::FileExists(p_app->wxs_in_spec)) {
                entry(0);
                report_add_file(p_mform, p_app->wxs_in_spec, scramble, zip, 0);
            }
            if (form->m_p_chk_send_qxcmdprog->GetValue() && !program_file.empty()) {
                // 1 marks a program file found on disk, 2 one written just now from the window's
                // fragments.
                entry(program_file == p_app->wxs_gen_prog_file ? 1 : 2);
                add_text_file(p_mform, folder, program_file, scramble, zip, 1);
            }
            if (!p_app->wxs_log_file.empty() && wxFileName::FileExists(p_app->wxs_log_file)) {
                entry(3);
                add_text_file(p_mform, folder, p_app->wxs_log_file, scramble, zip, 1);
            }
            entry(4);
            const wxString message = form->m_p_tctrl_message->GetValue();
            report_add_buffer(p_mform,
                              wxS("User Name:\t") + form->m_p_tctrl_last_first_name->GetValue() +
                                  wxS("\nUser Email:\t") + form->m_p_tctrl_send_file->GetValue() +
                                  wxS("\n****** User Message:****** \n") +
                                  (message.empty() ? wxString(wxS("user message is empty")) : message) + wxS("\n"),
                              scramble, zip, wxS("user_msg.txt"), 1);
            // Writes settings still held in memory to disk, so that the file packed below is up to
            // date.
            if (p_app->m_p_config != nullptr)
                p_app->m_p_config->Flush();
            if (!p_app->wxs_config_file.empty() && wxFileName::FileExists(p_app->wxs_config_file)) {
                log_message(p_mform, L"File with settings [%s]  was open.\n", p_app->wxs_config_file.wc_str());
                entry(5);
                add_text_file(p_mform, folder, p_app->wxs_config_file, scramble, zip, 1);
            } else {
                log_message(p_mform, L"File with settings [%s] was not found.\n", p_app->wxs_config_file.wc_str());
            }
            if (p_app->m_p_qx_LogBuffer != nullptr && !p_app->m_p_qx_LogBuffer->GetBuffer().empty()) {
                entry(6);
                const std::string log = p_app->m_p_qx_LogBuffer->GetBuffer().utf8_string();
                // The log is filtered as one text of many lines; that works because a plain value
                // ends at its newline.
                report_add_buffer(p_mform, wxString::FromUTF8(report_hide_secrets(log).c_str()), scramble, zip,
                                  p_app->wxs_log_file_name.empty() ? wxString(wxS("Dravonel12.log"))
                                                                   : p_app->wxs_log_file_name,
                                  1);
            }
            // The zip must be closed first: that writes its directory at the end of the file,
            // without which the archive cannot be read.
            const bool closed = zip.Close() && file.Close();
            if (!closed)
                show_error(p_mform, L"Archive was not created.");
            log_message(p_mform, L"Compression was stopped at ", report_now_text().wc_str());
        }
    }
    if (!archive.empty()) {
        if (!configured) {
            log_transfer_message(p_mform, L"Compressed archive is stored in %s", archive.wc_str());
            show_info(p_mform,
                      L"No server for problem reports is configured. The report was saved in %s; you can send it "
                      L"as an attachment in email.",
                      archive.wc_str());
        } else {
            // The path is logged here when the archive is to be kept, and after the upload when a
            // report marked for deletion did not arrive.
            if (!form->m_p_checkbox->GetValue())
                log_transfer_message(p_mform, L"Compressed archive is stored in %s", archive.wc_str());
            if (reachable) {
                wxWindowDisabler disable_all;
                wxBusyInfo busy(_("Data are being uploaded, please wait ..."), p_mform);
                bool cancelled = false;
                // Both tests are needed, since a cancelled upload may still have the result 0.
                uploaded = report_upload(p_mform, server, archive, &cancelled) == 0 && !cancelled;
            }
            /* A report that did not arrive is kept, whatever the delete box says. */
            if (!uploaded && form->m_p_checkbox->GetValue())
                log_transfer_message(p_mform, L"Compressed archive is stored in %s", archive.wc_str());
        }
        if (uploaded && form->m_p_checkbox->GetValue() && wxFileName::FileExists(archive))
            wxRemoveFile(archive);
    }
    enable_log_buttons(p_mform, true, true);
    form->Destroy();
}
