/* qx32w_process_test.cpp - the real qx32w as a child process on the test's X display: it
 * starts and shows its main window, refuses a second copy, ends when its window is closed (the
 * close request a window manager sends, or the Exit button clicked) with its settings written
 * and restores them at the next start, and stops without "select.html". */
#include <map>
#include <string>

#include <wx/uiaction.h>
#include <wx/utils.h>

#include "tests/gui/support/gui_test.h"
#include "tests/gui/support/program_process.h"
#include "tests/gui/support/x11_windows.h"

namespace {

const char refusal[] = "You cannot run 2 or more copies of the Dravonel GUI simultaneously.";

class Qx32wProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = make_program_folder(folder.path());
        env = {{"HOME", home.path()},
               {"QX_MACHINE_SETTINGS", home.file("machine-settings.ini")},
               {"GSETTINGS_BACKEND", "memory"},
               {"QX_NOEH", "1"}};
    }

    /* The main window "Dravonel" once it is on the screen. */
    ScreenWindow wait_for_window(const std::string &title)
    {
        ScreenWindow window;
        PumpUntil([&] {
            window = find_screen_window(title);
            return window.id != 0;
        }, 30000);
        return window;
    }

    /* Presses keys in window: focus and pointer there first. */
    void press(const ScreenWindow &window, int key, int modifiers = 0)
    {
        focus_screen_window(window);
        wxMilliSleep(300);
        wxUIActionSimulator keys;
        keys.Char(key, modifiers);
    }

    /* Closes the main window as a window manager's close box does; the exit code. A request
     * sent while the window is still settling may be lost, so it is sent again while the program
     * runs. */
    int close_window(ProgramProcess &process)
    {
        for (int attempt = 0; attempt < 3; attempt++) {
            const ScreenWindow window = wait_for_window("Dravonel");
            if (window.id == 0)
                break;
            close_screen_window(window);
            const int code = process.wait(4000);
            if (code != -1000)
                return code;
        }
        return process.wait(1000);
    }

    /* Presses Exit by its mnemonic, Alt+X ("E&xit"), in the main window; the exit code. */
    int press_exit(ProgramProcess &process)
    {
        for (int attempt = 0; attempt < 3; attempt++) {
            const ScreenWindow window = wait_for_window("Dravonel");
            if (window.id == 0)
                break;
            press(window, 'x', wxMOD_ALT);
            const int code = process.wait(4000);
            if (code != -1000)
                return code;
        }
        return process.wait(1000);
    }

    std::string settings_file() const { return home.path() + "/.config/dravonel12/dravonel12"; }

    TempFolder folder, home;
    std::string program;
    std::map<std::string, std::string> env;
};

TEST_F(Qx32wProcess, StartsShowsItsWindowRefusesASecondCopyAndQuitsWithItsSettingsWritten)
{
    ProgramProcess first(program, env);
    const ScreenWindow window = wait_for_window("Dravonel");
    ASSERT_NE(window.id, 0u) << first.error_text();
    EXPECT_GT(window.width, 300);
    EXPECT_GT(window.height, 200);
    wxMilliSleep(500);
    EXPECT_TRUE(file_exists(save_screen_rect(window.x, window.y, window.width, window.height,
                                             "qx32w_main_window")));
    EXPECT_TRUE(file_exists(home.path() + "/.config/dravonel12"));
    /* The toolkit complains when a control is laid out below its least size. */
    EXPECT_EQ(first.error_text().find("Gtk-CRITICAL"), std::string::npos) << first.error_text();

    ProgramProcess second(program, env);
    ASSERT_TRUE(PumpUntil([&] { return second.error_text().find(refusal) != std::string::npos; },
                          15000))
        << second.error_text();
    const ScreenWindow box = wait_for_window("Error");
    ASSERT_NE(box.id, 0u);
    PumpUntil([] { return false; }, 800);
    save_screen_rect(box.x, box.y, box.width, box.height, "qx32w_second_copy_refused");
    press(box, WXK_RETURN);
    EXPECT_NE(second.wait(), 0);
    EXPECT_TRUE(first.running()) << "the first copy is unaffected";

    EXPECT_EQ(close_window(first), 0) << first.error_text();
    const std::string settings = read_text_file(settings_file());
    EXPECT_NE(settings.find("[Gen_Pref]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("log-level=0"), std::string::npos) << settings;
    EXPECT_NE(settings.find("[Options]"), std::string::npos) << settings;
}

TEST_F(Qx32wProcess, RestoresTheWindowSizeFontsAndLogLevelItWrote)
{
    {
        ProgramProcess run(program, env);
        ASSERT_NE(wait_for_window("Dravonel").id, 0u) << run.error_text();
        ASSERT_EQ(close_window(run), 0) << run.error_text();
    }
    std::string settings = read_text_file(settings_file());
    auto set = [&](const std::string &group, const std::string &key, const std::string &value) {
        const std::string header = "[" + group + "]\n";
        size_t at = settings.find(header);
        ASSERT_NE(at, std::string::npos) << group;
        const size_t line = settings.find(key + "=", at);
        if (line != std::string::npos && settings.find("\n[", at + 1) > line) {
            settings.replace(line, settings.find('\n', line) - line, key + "=" + value);
        } else {
            settings.insert(at + header.size(), key + "=" + value + "\n");
        }
    };
    set("Gen_Pref", "log-level", "2");
    set("Gen_Pref/MainWindow", "Width", "1100");
    set("Gen_Pref/MainWindow", "Height", "800");
    settings += "[Gen_Pref/FontG]\nPointSize=13\nFamily=74\nStyle=90\nWeight=92\nFaceName=DejaVu Sans\n";
    write_text_file(settings_file(), settings);

    ProgramProcess again(program, env);
    const ScreenWindow window = wait_for_window("Dravonel");
    ASSERT_NE(window.id, 0u) << again.error_text();
    EXPECT_EQ(window.width, 1100);
    EXPECT_EQ(window.height, 800);
    wxMilliSleep(500);
    save_screen_rect(window.x, window.y, window.width, window.height, "qx32w_restored_1100x800");
    ASSERT_EQ(press_exit(again), 0) << again.error_text();
    const std::string written = read_text_file(settings_file());
    EXPECT_NE(written.find("log-level=2"), std::string::npos) << written;
    EXPECT_NE(written.find("PointSize=13"), std::string::npos) << written;
    EXPECT_NE(written.find("Width=1100"), std::string::npos) << written;
}

TEST_F(Qx32wProcess, WithoutSelectHtmlTheStartStopsAfterItsErrorBox)
{
    ASSERT_EQ(std::remove((folder.path() + "/select.html").c_str()), 0);
    ProgramProcess run(program, env);
    const ScreenWindow box = wait_for_window("Dravonel12 Error");
    ASSERT_NE(box.id, 0u) << run.error_text();
    PumpUntil([] { return false; }, 800);
    save_screen_rect(box.x, box.y, box.width, box.height, "qx32w_select_html_missing");
    EXPECT_EQ(find_screen_window("Dravonel ").id, 0u);
    press(box, WXK_RETURN);
    EXPECT_NE(run.wait(), 0);
}

} // namespace
