/* problem_report_test.cpp - the problem report from the form to the server: a local FTP server
 * (pyftpdlib, started and stopped here) receives it; refusals, a full disk, a silent server and
 * a missing folder each end with the failure message and leave the archive in place; no
 * password reaches the archive. */
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/progdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/log_targets.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/v1app.h"
#include "gui/tools/problem_report.h"
#include "gui/tools/report_archive.h"
#include "gui/tools/report_form.h"
#include "tests/gui/support/gui_test.h"

namespace {

const char secret[] = "Sekr3t!9";

/* The local FTP server of report_ftp_server.py, stopped with the object. */
class LocalFtpServer {
public:
    LocalFtpServer(const std::string &mode, const std::string &root) : root_(root)
    {
        const std::string script = std::string(QX_RESOURCES_DIR) + "/../tests/gui/tools/report_ftp_server.py";
        const std::string port_file = root + "/.port";
        pid_ = fork();
        if (pid_ == 0) {
            execl("/usr/bin/python3", "python3", script.c_str(), mode.c_str(), root.c_str(), port_file.c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        PumpUntil([&] { return file_exists(port_file); }, 20000);
        port_ = file_exists(port_file) ? std::stoi(read_text_file(port_file)) : 0;
    }
    ~LocalFtpServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }

private:
    std::string root_;
    pid_t pid_ = -1;
    int port_ = 0;
};

/* Fills the form and sends it. */
class FillReportForm : public wxExpectModalBase<QX_Error_Viewer, FillReportForm> {
public:
    FillReportForm(bool scramble, bool delete_after) : scramble_(scramble), delete_(delete_after) {}

protected:
    int OnInvoked(QX_Error_Viewer *form) const override
    {
        form->m_p_tctrl_message->SetValue(wxS("The transfer stops at row 12"));
        form->m_p_tctrl_last_first_name->SetValue(wxS("Ann O'Neil (test)"));
        form->m_p_tctrl_send_file->SetValue(wxS("ann@example.org"));
        form->m_p_chk_encrypt_file->SetValue(scramble_);
        form->m_p_checkbox->SetValue(delete_);
        return 0;
    }

private:
    bool scramble_, delete_;
};

/* Presses "Cancel Transfer". */
class CancelReportForm : public wxExpectModalBase<QX_Error_Viewer, CancelReportForm> {
protected:
    int OnInvoked(QX_Error_Viewer *) const override { return 1; }
};

std::vector<std::string> files_in(const std::string &folder, const std::string &prefix)
{
    std::vector<std::string> found;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir))
            if (std::string(entry->d_name).rfind(prefix, 0) == 0)
                found.push_back(folder + "/" + entry->d_name);
        closedir(dir);
    }
    return found;
}

/* The upload's progress dialog while it is shown. */
wxWindow *upload_progress()
{
    for (wxWindow *window : wxTopLevelWindows)
        if (dynamic_cast<wxGenericProgressDialog *>(window) != nullptr && window->IsShown() &&
            window->GetLabel() == "FTP Transfer Status")
            return window;
    return nullptr;
}

void press_cancel(wxWindow *dialog)
{
    wxWindow *cancel = dialog->FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);
    wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
    press.SetEventObject(cancel);
    cancel->ProcessWindowEvent(press);
}

/* A port on 127.0.0.1 on which nothing listens. */
int closed_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

class ProblemReportTest : public ProgramTest {
protected:
    void configure_server(int port)
    {
        write_text_file(home.file("machine-settings.ini"),
                        "[SOFTWARE\\Orlenby\\Dravonel12]\nReportServer = 127.0.0.1\nReportPort = " +
                            std::to_string(port) + "\nReportFolder = incoming/support/v12\nReportTimeout = 2\n");
    }
    void plant_secrets()
    {
        p_app->m_p_config->Write(wxS("/ODBC/last-connect"), wxString("DSN=sales;UID=ann;PWD=") + secret + ";");
        p_app->m_p_config->Write(wxS("/ODBC/odbc-password"), wxString(secret));
        p_app->m_p_config->Flush();
        log_internal(frame, (wxString("Connecting with DSN=sales;Password={") + secret + "}").wc_str());
    }
    std::vector<std::string> archives() { return files_in(settings_folder(), "Ann_O_Neil__test_"); }
    std::string internal_log() { return p_app->m_p_qx_LogBuffer->GetBuffer().utf8_string(); }
};

TEST_F(ProblemReportTest, UploadArrivesEqualToTheArchiveAndHoldsNoPassword)
{
    TempFolder server_root;
    LocalFtpServer server("accept", server_root.path());
    ASSERT_NE(server.port(), 0);
    configure_server(server.port());
    ASSERT_TRUE(start());
    plant_secrets();
    wxTEST_DIALOG(gm_send_error_report(frame), FillReportForm(false, false));

    ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
    EXPECT_NE(prompts->boxes[0].text.Find("Data have been uploaded to Dravonel ftp site sucessfully."), wxNOT_FOUND)
        << prompts->texts();
    const std::vector<std::string> local = archives();
    ASSERT_EQ(local.size(), 1u);
    const std::string name = local[0].substr(local[0].rfind('/') + 1);
    EXPECT_EQ(name.find_first_not_of("0123456789", std::string("Ann_O_Neil__test_").size()), std::string::npos)
        << name;
    const std::string uploaded = server_root.file("incoming/support/v12/" + name);
    ASSERT_TRUE(file_exists(uploaded));
    EXPECT_EQ(read_text_file(uploaded), read_text_file(local[0]));
    EXPECT_TRUE(frame->m_p_b_send_report->IsEnabled());

    /* An independent reader of the ZIP lists the entries in their order. */
    FILE *pipe = popen(("/usr/bin/python3 -c \"import zipfile,sys; print(' '.join(zipfile.ZipFile(sys.argv[1])"
                        ".namelist()))\" '" + local[0] + "'").c_str(), "r");
    char names[256] = "";
    ASSERT_NE(fgets(names, sizeof names, pipe), nullptr);
    pclose(pipe);
    EXPECT_STREQ(names, "part4_v1 part5_v1 part6_v1\n");

    wxFileInputStream file(wxString::FromUTF8(local[0].c_str()));
    wxZipInputStream zip(file);
    std::string everything;
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
        report_part_record part;
        std::string error;
        ASSERT_EQ(report_read_part(zip, part, &error), 0) << entry->GetName() << ": " << error;
        everything += part.data;
        if (entry->GetName() == "part4_v1") {
            EXPECT_EQ(part.name, "user_msg.txt");
            EXPECT_EQ(part.data, "User Name:\tAnn O'Neil (test)\nUser Email:\tann@example.org\n"
                                 "****** User Message:****** \nThe transfer stops at row 12\n");
        }
        if (entry->GetName() == "part5_v1")
            EXPECT_NE(part.data.find("PWD=*****;"), std::string::npos) << part.data;
        if (entry->GetName() == "part6_v1")
            EXPECT_NE(part.data.find("CPU- Num: "), std::string::npos);
    }
    EXPECT_EQ(everything.find(secret), std::string::npos);
    EXPECT_EQ(read_text_file(local[0]).find(secret), std::string::npos);
    /* The password is still in the user's own settings: only the report leaves it out. */
    EXPECT_NE(read_text_file(settings_file()).find(secret), std::string::npos);
}

TEST_F(ProblemReportTest, FailedUploadsSayWhyAndKeepTheArchive)
{
    ASSERT_TRUE(start());
    struct Case {
        const char *mode;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"refuse-login", "Ftp connection was not established."},
        {"no-folder", "The remote server returned the following status message:\n550"},
        {"full-disk", "The remote server returned the following status message:\n4"},
        {"silent", "The remote server returned the following error codes:\n3:-3"},
    };
    for (const Case &c : cases) {
        TempFolder server_root;
        LocalFtpServer server(c.mode, server_root.path());
        ASSERT_NE(server.port(), 0) << c.mode;
        configure_server(server.port());
        for (const std::string &old : archives())
            std::remove(old.c_str());
        prompts->boxes.clear();
        wxTEST_DIALOG(gm_send_error_report(frame), FillReportForm(true, true));
        EXPECT_NE(prompts->texts().find(c.message), std::string::npos) << c.mode << ":\n" << prompts->texts();
        EXPECT_NE(prompts->texts().find("Data have not been uploaded to Dravonel ftp site"), std::string::npos)
            << c.mode << ":\n" << prompts->texts();
        const std::vector<std::string> kept = archives();
        ASSERT_EQ(kept.size(), 1u) << c.mode;
        EXPECT_NE(internal_log().find("Compressed archive is stored in " + kept[0]), std::string::npos) << c.mode;
        wxFileInputStream file(wxString::FromUTF8(kept[0].c_str()));
        wxZipInputStream zip(file);
        std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()};
        ASSERT_NE(entry, nullptr) << c.mode;
        report_part_record part;
        EXPECT_EQ(report_read_part(zip, part, nullptr), 0) << c.mode;
        EXPECT_TRUE(frame->m_p_b_send_report->IsEnabled());
    }
}

/* Runs action at the upload's yields while its progress dialog is up (a timer of 2 ms). */
class WhileUploading {
public:
    explicit WhileUploading(std::function<void(wxWindow *)> action)
    {
        timer_.Bind(wxEVT_TIMER, [action](wxTimerEvent &) {
            if (wxWindow *dialog = upload_progress())
                action(dialog);
        });
        timer_.Start(2);
    }
    ~WhileUploading() { timer_.Stop(); }

private:
    wxTimer timer_;
};

/* Cancel in the progress dialog asks first: "No" goes on with the upload, "Yes" ends it without
 * an outcome box. */
TEST_F(ProblemReportTest, UploadCancelAskedAndAnsweredBothWays)
{
    TempFolder server_root;
    LocalFtpServer server("accept", server_root.path());
    ASSERT_NE(server.port(), 0);
    configure_server(server.port());
    ASSERT_TRUE(start());
    report_server settings;
    ASSERT_TRUE(report_server_settings(&settings));
    const size_t size = 2 * 1024 * 1024;
    const std::string archive = home.file("report_archive");
    write_text_file(archive, std::string(size, 'r'));

    /* The first press is answered "No"; once that question was asked, the second "Yes". */
    int presses = 0;
    bool cancelled = false;
    {
        WhileUploading press([&](wxWindow *dialog) {
            if (presses < 2 && prompts->boxes.size() == static_cast<size_t>(presses)) {
                prompts->answer = presses == 0 ? wxNO : wxYES;
                press_cancel(dialog);
                presses++;
            }
        });
        report_upload(frame, settings, wxString::FromUTF8(archive.c_str()), &cancelled);
    }
    EXPECT_TRUE(cancelled);
    ASSERT_EQ(prompts->boxes.size(), 2u) << prompts->texts();
    for (const ShownBox &box : prompts->boxes) {
        EXPECT_EQ(box.text, "Do you really want to cancel the transfer of the report?");
        EXPECT_EQ(box.caption, "FTP Transfer will be canceled");
    }
    /* The block after the "No" went (the first press comes before any block or after some);
     * not all of them. */
    const std::string log = internal_log();
    const size_t at = log.find(" bytes were transmitted.");
    ASSERT_NE(at, std::string::npos) << log;
    const size_t digits = log.find_last_not_of("0123456789", at - 1) + 1;
    const long sent = std::stol(log.substr(digits, at - digits));
    EXPECT_GE(sent, 1024);
    EXPECT_LT(sent, static_cast<long>(size));
    EXPECT_TRUE(file_exists(archive));
}

/* An archive that comes up short while it is read: the full-block and the last-block codes, each
 * with the message that tells where the archive is. */
TEST_F(ProblemReportTest, ArchiveReadShortGivesItsCodeAndWhereTheArchiveIs)
{
    TempFolder server_root;
    LocalFtpServer server("accept", server_root.path());
    ASSERT_NE(server.port(), 0);
    configure_server(server.port());
    ASSERT_TRUE(start());
    report_server settings;
    ASSERT_TRUE(report_server_settings(&settings));
    const off_t size = 1024 * 1024 + 476;
    struct Case {
        off_t left; /* bytes left once the upload runs */
        int result;
    };
    /* Nothing left: the next full block is short. 100 bytes less: only the last block is. */
    for (const Case &c : {Case{0, -892}, Case{size - 100, -893}}) {
        const std::string archive = home.file("report_" + std::to_string(c.result));
        write_text_file(archive, std::string(static_cast<size_t>(size), 'a'));
        prompts->boxes.clear();
        bool cut = false, cancelled = false;
        int result = 0;
        {
            WhileUploading shorten([&](wxWindow *) {
                if (!cut)
                    cut = truncate(archive.c_str(), c.left) == 0;
            });
            result = report_upload(frame, settings, wxString::FromUTF8(archive.c_str()), &cancelled);
        }
        ASSERT_TRUE(cut);
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
        const std::string text = prompts->boxes[0].text.utf8_string();
        EXPECT_EQ(text.rfind("Data have not been uploaded to Dravonel ftp site, error code " +
                                 std::to_string(c.result) + ".",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find(archive), std::string::npos) << text;
        EXPECT_NE(internal_log().find("File transfer has failed since the report log stored in the file " + archive +
                                      " cannot be read"),
                  std::string::npos);
    }
}

/* A server that cannot be reached: the question first; "No" ends the report before anything is
 * made, "Yes" makes the archive and keeps it, and nothing is sent. */
TEST_F(ProblemReportTest, UnreachableServerAsksBeforeTheForm)
{
    configure_server(closed_port());
    ASSERT_TRUE(start());
    prompts->answer = wxNO;
    gm_send_error_report(frame);
    ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
    EXPECT_TRUE(prompts->boxes[0].text.StartsWith("Connection with Dravonel ftp sever for uploading error log was"))
        << prompts->texts();
    EXPECT_TRUE(archives().empty());
    EXPECT_TRUE(frame->m_p_b_send_report->IsEnabled());
    EXPECT_NE(internal_log().find("FTP connection was not set"), std::string::npos);

    prompts->boxes.clear();
    prompts->answer = wxYES;
    wxTEST_DIALOG(gm_send_error_report(frame), FillReportForm(true, true));
    ASSERT_EQ(prompts->boxes.size(), 1u) << "the question, no outcome: " << prompts->texts();
    const std::vector<std::string> kept = archives();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(internal_log().find("Compressed archive is stored in " + kept[0]), std::string::npos);
    EXPECT_EQ(internal_log().find("Transmission of the report was started"), std::string::npos);
}

/* Also: the command file of the last transfer, written by the command-file writer into a
 * temporary file, is packed exactly as generated and the temporary file is gone. */
TEST_F(ProblemReportTest, WithoutAServerTheArchiveIsSavedAndTheUserToldWhere)
{
    ASSERT_TRUE(start());
    const wxString fragments[] = {"// generated\n", "//ENCODING UTF-8\n", "\r\ncopy  in.csv delim out.csv \r\n",
                                  "quit\r\n\r\n"};
    for (const wxString &fragment : fragments)
        frame->m_gen_prog_lines.Add(fragment);
    wxTEST_DIALOG(gm_send_error_report(frame), FillReportForm(true, true));
    const std::vector<std::string> kept = archives();
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
    EXPECT_NE(prompts->boxes[0].text.Find(wxString::FromUTF8(kept[0].c_str())), wxNOT_FOUND) << prompts->texts();

    wxFileInputStream file(wxString::FromUTF8(kept[0].c_str()));
    wxZipInputStream zip(file);
    std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()};
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetName(), "part2_v1");
    report_part_record part;
    ASSERT_EQ(report_read_part(zip, part, nullptr), 0);
    EXPECT_EQ(part.data, "// generated\n//ENCODING UTF-8\n\r\ncopy  in.csv delim out.csv \r\nquit\r\n\r\n");
    EXPECT_EQ(frame->i_gen_prog_mode, 1);
    EXPECT_FALSE(file_exists(frame->wxs_gen_prog_name.utf8_string())) << frame->wxs_gen_prog_name;
    EXPECT_NE(internal_log().find("Writing command file " + frame->wxs_gen_prog_name.utf8_string()), std::string::npos);
}

TEST_F(ProblemReportTest, CancelledFormMakesNoArchive)
{
    ASSERT_TRUE(start());
    wxTEST_DIALOG(gm_send_error_report(frame), CancelReportForm());
    EXPECT_TRUE(files_in(settings_folder(), "").size() > 0);
    EXPECT_TRUE(archives().empty());
    EXPECT_TRUE(prompts->boxes.empty()) << prompts->texts();
    EXPECT_TRUE(frame->m_p_b_send_report->IsEnabled());
    EXPECT_TRUE(frame->m_p_b_clear_log->IsEnabled());
}

/* The checks of "Send Report", in their order. */
TEST_F(ProblemReportTest, FormChecksDescriptionNamesAndAddress)
{
    ASSERT_TRUE(start());
    struct Case {
        const char *message, *names, *address;
        int answer;
        const char *box; /* "" none */
        int result;      /* -1: stays open */
    };
    const std::vector<Case> cases = {
        {"", "Ann", "a@b.c", wxYES, "Please provide the detailed description", -1},
        {" ", "   ", "a@b.c", wxYES, "Field \"Your first and last names\" cannot be an empty string", -1},
        {"x", "Ann", "a@bc", wxYES, "Field \"Your email address\" is invalid.", -1},
        {"x", "Ann", "ab.c", wxNO, "Field \"Your email address\" is invalid.", 0},
        {"x", "Ann", "a@b.c  ", wxYES, "", 0},
    };
    for (const Case &c : cases) {
        QX_Error_Viewer form(frame, ID_QX_ERRORVIEWER, wxS("report"), wxDefaultPosition, wxSize(400, -1),
                             wxDEFAULT_DIALOG_STYLE);
        form.m_p_tctrl_message->SetValue(c.message);
        form.m_p_tctrl_last_first_name->SetValue(c.names);
        form.m_p_tctrl_send_file->SetValue(c.address);
        form.SetReturnCode(-1);
        prompts->boxes.clear();
        prompts->answer = c.answer;
        gm_validate_report_form(&form);
        EXPECT_EQ(form.GetReturnCode(), c.result) << c.message << "|" << c.names << "|" << c.address;
        if (c.box[0] == '\0') {
            EXPECT_TRUE(prompts->boxes.empty()) << prompts->texts();
        } else {
            ASSERT_EQ(prompts->boxes.size(), 1u) << c.address;
            EXPECT_NE(prompts->boxes[0].text.Find(c.box), wxNOT_FOUND) << prompts->boxes[0].text;
        }
    }
    prompts->answer = wxOK;
}

TEST(ReportSecrets, PasswordValuesAreHidden)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DSN=a;UID=u;PWD=abc;X=1", "DSN=a;UID=u;PWD=*****;X=1"},
        {"odbc-password = two words", "odbc-password = *****"},
        {"Password={a;b}c", "Password=*****c"},
        {"pwd=", "pwd="},
        {"UID=pwd;PWD=x", "UID=pwd;PWD=*****"},
        {"nothing here: 1=2", "nothing here: 1=2"},
        {"DbParmKey = 0x1 2 3", "DbParmKey = *****"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(report_hide_secrets(in), out) << in;
}

}
