/* gui_test.h - the harness of the GUI tests: pumping the toolkit without a main loop, finding
 * windows by name, answering message boxes, temporary folders and environment, screenshots, and
 * a fixture that starts the whole program in-process and shuts it down in order. */
#ifndef QX_TESTS_GUI_TEST_H
#define QX_TESTS_GUI_TEST_H

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/string.h>
#include <wx/window.h>

class Dravonel10;

/* Yields to the toolkit until pred holds or ms pass; false on time-out. */
bool PumpUntil(const std::function<bool()> &pred, int ms = 3000);
/* Runs pending events and idle handlers: deferred deletions happen here. */
void Flush();

/* The window called name under root (unselected notebook pages included), as T. */
template <class T>
T *Find(wxWindow *root, const wxString &name)
{
    T *found = dynamic_cast<T *>(root != nullptr ? root->FindWindow(name) : nullptr);
    EXPECT_NE(found, nullptr) << "no window named " << name;
    return found;
}

/* One message box as the program showed it. */
struct ShownBox {
    wxString text;
    wxString caption;
    long style;
};

/* Answers every box of the program while it lives and records it. Without one, a box fails
 * the test. */
class PromptRecorder {
public:
    explicit PromptRecorder(int answer = wxOK);
    ~PromptRecorder();
    std::vector<ShownBox> boxes;
    int answer;

private:
    std::function<int(const wxString &, const wxString &, long)> previous_;

public:
    /* The texts of all boxes, one line each. */
    std::string texts() const;
};

/* A private temporary folder, removed with its content. */
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/* Sets (or with nullptr unsets) an environment variable for the scope. */
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value);
    ~ScopedEnv();

private:
    std::string name_;
    bool had_;
    std::string old_;
};

void write_text_file(const std::string &path, const std::string &text);
std::string read_text_file(const std::string &path);
bool file_exists(const std::string &path);

/* Saves what the screen shows of window (shown, on screen) as output/<name>.png; the path. */
std::string save_screenshot(wxWindow *window, const std::string &name);
/* The same for a screen rectangle. */
std::string save_screen_rect(int x, int y, int width, int height, const std::string &name);

/* Counts toolkit asserts while fn runs (they are failures outside it). */
int CountWxAsserts(const std::function<void()> &fn);

/* The program started in-process as qx32w starts: HOME is a private folder, the machine
 * settings a file of it; a recorder answers the boxes. Tests may write settings files before
 * start() and look at the state after it. */
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /* Runs the start-up; false when it stopped (as qx32w would end). */
    bool start(bool show = false);
    /* Exit and the toolkit's deletion of the window, as the program ends. */
    void quit();

    std::string settings_folder() const;
    std::string settings_file() const;

    TempFolder home;
    std::unique_ptr<ScopedEnv> home_env, machine_env, xdg_env, appdata_env, opener_env;
    std::unique_ptr<PromptRecorder> prompts;
    Dravonel10 *frame = nullptr;
    bool started = false;
    bool stopped = false; /* the start-up ended early; the window it made is still there */
};

#endif
