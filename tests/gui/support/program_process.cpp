/* program_process.cpp - a child qx32w with redirected streams. */
#include "tests/gui/support/program_process.h"

#include <wx/process.h>
#include <wx/stream.h>
#include <wx/utils.h>

#include "tests/gui/support/gui_test.h"

class ProgramProcess::Child : public wxProcess {
public:
    Child() { Redirect(); }
    void OnTerminate(int, int status) override
    {
        drain();
        exit_code = status;
        ended = true;
    }
    void drain()
    {
        char buffer[4096];
        for (wxInputStream *in : {GetErrorStream(), GetInputStream()}) {
            while (in != nullptr && in->CanRead()) {
                in->Read(buffer, sizeof buffer);
                if (in == GetErrorStream())
                    error.append(buffer, in->LastRead());
                if (in->LastRead() == 0)
                    break;
            }
        }
    }
    bool ended = false;
    int exit_code = -1;
    std::string error;
};

std::string make_program_folder(const std::string &folder)
{
    const std::string program = folder + "/qx32w";
    const std::string command = "cp '" QX32W_PATH "' '" + program + "' && cp '" QX_RESOURCES_DIR
                                "/select.html' '" QX_RESOURCES_DIR "/OpenSourceLicenses.txt' '" QX_HELP_BOOK
                                "' '" + folder + "/'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return program;
}

ProgramProcess::ProgramProcess(const std::string &program,
                               const std::map<std::string, std::string> &env)
    : child_(new Child), pid_(0)
{
    wxExecuteEnv environment;
    wxGetEnvMap(&environment.env);
    for (const auto &entry : env)
        environment.env[wxString::FromUTF8(entry.first)] = wxString::FromUTF8(entry.second);
    const wxString path = wxString::FromUTF8(program);
    const wxChar *argv[] = {path.wc_str(), nullptr};
    pid_ = wxExecute(argv, wxEXEC_ASYNC, child_, &environment);
    if (pid_ <= 0)
        ADD_FAILURE() << "could not start " << program;
}

ProgramProcess::~ProgramProcess()
{
    if (running()) {
        wxProcess::Kill(static_cast<int>(pid_), wxSIGKILL);
        PumpUntil([&] { return child_->ended; }, 5000);
    }
    if (child_->ended)
        delete child_;
    else
        child_->Detach();
}

bool ProgramProcess::running() const
{
    return pid_ > 0 && !child_->ended;
}

int ProgramProcess::wait(int ms)
{
    if (pid_ <= 0)
        return -1000;
    if (!PumpUntil([&] {
            child_->drain();
            return child_->ended;
        }, ms))
        return -1000;
    return child_->exit_code;
}

const std::string &ProgramProcess::error_text()
{
    child_->drain();
    return child_->error;
}
