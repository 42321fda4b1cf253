/* gui_test.cpp - the harness of the GUI tests. */
#include "tests/gui/support/gui_test.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/prompts.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/settings_store.h"
#include "tests/gui/support/x11_windows.h"

bool PumpUntil(const std::function<bool()> &pred, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxYield();
        wxMilliSleep(1);
    }
    return true;
}

void Flush()
{
    wxYield();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

PromptRecorder::PromptRecorder(int answer_) : answer(answer_)
{
    previous_ = set_prompt_hook([this](const wxString &text, const wxString &caption, long style) {
        boxes.push_back({text, caption, style});
        return answer;
    });
}

PromptRecorder::~PromptRecorder()
{
    set_prompt_hook(std::move(previous_));
}

std::string PromptRecorder::texts() const
{
    std::string all;
    for (const ShownBox &box : boxes)
        all += std::string(box.text.utf8_str()) + "\n";
    return all;
}

TempFolder::TempFolder()
{
    char pattern[] = "/tmp/qx-gui-test-XXXXXX";
    const char *made = mkdtemp(pattern);
    path_ = made != nullptr ? made : "";
}

TempFolder::~TempFolder()
{
    if (!path_.empty()) {
        const std::string command = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
        if (std::system(command.c_str()) != 0) {
        }
    }
}

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name)
{
    const char *old = std::getenv(name);
    had_ = old != nullptr;
    if (had_)
        old_ = old;
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

void write_text_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string read_text_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool file_exists(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::string save_screen_rect(int x, int y, int width, int height, const std::string &name)
{
    wxFileName::Mkdir(QX_GUI_TEST_OUTPUT, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const std::string path = std::string(QX_GUI_TEST_OUTPUT) + "/" + name + ".png";
    /* Read from the X server itself: the toolkit's screen context may hand back an image of
     * the screen from before the last redraw. */
    const std::string rgb = grab_screen_rgb(x, y, width, height);
    if (rgb.empty())
        return path + " (not taken)";
    wxImage image(width, height, reinterpret_cast<unsigned char *>(const_cast<char *>(rgb.data())),
                  true);
    image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    return path;
}

std::string save_screenshot(wxWindow *window, const std::string &name)
{
    PumpUntil([&] { return window->IsShownOnScreen(); });
    window->Refresh();
    window->Update();
    /* GTK draws on its frame clock, which only a running loop drives: run one briefly. */
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent &) { loop.Exit(0); });
    timer.StartOnce(500);
    loop.Run();
    Flush();
    const wxRect rect = window->GetScreenRect();
    return save_screen_rect(rect.x, rect.y, rect.width, rect.height, name);
}

namespace {
int *g_assert_counter = nullptr;
}

void count_or_fail_assert(const wxString &file, int line, const wxString &func,
                          const wxString &cond, const wxString &msg)
{
    if (g_assert_counter != nullptr) {
        ++*g_assert_counter;
        std::fprintf(stderr, "counted toolkit assert %s:%d %s: %s %s\n",
                     static_cast<const char *>(file.utf8_str()), line,
                     static_cast<const char *>(func.utf8_str()),
                     static_cast<const char *>(cond.utf8_str()),
                     static_cast<const char *>(msg.utf8_str()));
        return;
    }
    ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assert in " << func << ": " << cond << " "
                                         << msg;
}

int CountWxAsserts(const std::function<void()> &fn)
{
    int count = 0;
    g_assert_counter = &count;
    fn();
    g_assert_counter = nullptr;
    return count;
}

/* ---- the program in-process -------------------------------------------------------------- */

void ProgramTest::SetUp()
{
    home_env = std::make_unique<ScopedEnv>("HOME", home.path().c_str());
    machine_env = std::make_unique<ScopedEnv>("QX_MACHINE_SETTINGS",
                                              home.file("machine-settings.ini").c_str());
    xdg_env = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", nullptr);
    appdata_env = std::make_unique<ScopedEnv>("APPDATA", nullptr);
    opener_env = std::make_unique<ScopedEnv>("QX_OPENER", "/bin/true");
    prompts = std::make_unique<PromptRecorder>();
}

bool ProgramTest::start(bool show)
{
    V1App *app = p_app;
    started = true;
    const bool ok = app->acquire_single_instance() && [&] {
        app->m_p_utf16_conv = new wxCSConv(wxS("UTF-16LE"));
        gm_init_logs_and_config();
        app->open_global_config();
        gm_create_locale(1);
        return app->create_main_window();
    }();
    frame = app->m_p_main_window;
    if (!ok) {
        stopped = true;
        return false;
    }
    if (show) {
        app->finish_main_window();
        app->check_update_permission();
    } else {
        frame->i_startup_complete = 1;
    }
    return true;
}

void ProgramTest::quit()
{
    if (frame != nullptr && p_app->m_p_main_window == frame) {
        /* Exit on the Transfer tab, as the user ends the program. */
        wxWindow *exit_button = frame->FindWindow(wxS("Exit"));
        wxCommandEvent exit_event(wxEVT_BUTTON, ID_B_EXIT);
        exit_event.SetEventObject(exit_button);
        if (exit_button != nullptr)
            exit_button->ProcessWindowEvent(exit_event);
        PumpUntil([&] { return p_app->m_p_main_window == nullptr; });
    }
    frame = nullptr;
    p_app->release_process_objects();
    delete wxLog::SetActiveTarget(new wxLogStderr);
}

void ProgramTest::TearDown()
{
    if (started) {
        if (stopped && frame != nullptr) {
            /* The start stopped: the toolkit deletes the window that was made. */
            frame->Destroy();
            PumpUntil([&] { return p_app->m_p_main_window == nullptr; });
            frame = nullptr;
        }
        quit();
    }
    prompts.reset();
    opener_env.reset();
    appdata_env.reset();
    xdg_env.reset();
    machine_env.reset();
    home_env.reset();
}

std::string ProgramTest::settings_folder() const
{
    return home.path() + "/.config/dravonel12";
}

std::string ProgramTest::settings_file() const
{
    return settings_folder() + "/dravonel12";
}
