/* update_check_test.cpp - when a check for updates is due, what it stores, and the updater it
 * starts: a stub program that records its arguments stands in for the updater. */
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/datetime.h>
#include <wx/fileconf.h>
#include <wx/stattext.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/update_check.h"
#include "tests/gui/support/gui_test.h"

namespace {

// Counts line ends, so a last line without one is not counted. The stub writes its line end last,
// so a counted call has all its arguments in the file.
size_t count_lines(const std::string &text)
{
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// Adds the stub updater and the settings that name it to the program fixture. The stub runs as a
// process of its own, so its file "calls" can only be relied on after waiting, while the stored
// day is read straight from the program's config.
class UpdateCheckTest : public ProgramTest {
protected:
    /* The updater: appends its arguments, one call a line, to "calls". */
    std::string stub_updater()
    {
        // The blanks in the name matter: a start that split the command at blanks would not find
        // the script. The shell's printf repeats its format for each argument, so one argument A
        // gives "1|A|", and echo then ends the line. The leading count shows whether the address
        // arrived in one piece.
        const std::string script = home.file("updater with blank");
        write_text_file(script, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> '" + home.file("calls") +
                                    "'\necho >> '" + home.file("calls") + "'\n");
        // Without the execute permission the script could not be started as a program.
        chmod(script.c_str(), 0700);
        return script;
    }
    // The program name goes into the file in double quotes, and the path of the stub without them.
    void configure_updater(const std::string &program)
    {
        write_text_file(home.file("machine-settings.ini"),
                        "[SOFTWARE\\Orlenby\\Dravonel12]\nUpdater = " + stub_updater() +
                            "\nUpdater-Prog = \"" + program + "\"\n");
    }
    std::string calls() { return read_text_file(home.file("calls")); }
    // Gives 0 when no check was ever stored, which no day number of today can equal.
    double stored_last() const
    {
        double value = 0;
        p_app->m_p_config->Read(wxS("/Gen_Pref/update-last-check"), &value, 0.0);
        return value;
    }
};

TEST_F(UpdateCheckTest, PeriodicChecksRunWhenDueAndStartTheUpdaterWithTheAddress)
{
    // A shell given this text would split it at the semicolon and run touch. The test ends by
    // looking for that file, and by comparing the text the stub received character for character.
    configure_updater("qx12; touch $HOME/pwned");
    ASSERT_TRUE(start());
    const double today = update_day_number(time(nullptr));
    wxFileConfig *config = p_app->m_p_config;
    // One row sets up the stored state before a periodic check and says whether the updater must
    // start.
    struct Case {
        const char *what;
        double last; /* days before today; -1: never checked */
        int index;   /* interval choice */
        long days;   /* stored interval */
        bool runs;
    };
    // A check is due when the days since the last one reach the interval: weekly with 6 days is
    // not due, with 7 it is. Two rows go beyond that. With no stored check it runs even under
    // "never", and "never" stays quiet after 400 days although its stored interval is 0, the same
    // as for "right now". So the choice must tell these two apart, not the days.
    const std::vector<Case> cases = {
        {"first start, weekly", -1, 2, 7, true},
        {"first start, never", -1, 5, 0, true},
        {"weekly, 6 days ago", 6, 2, 7, false},
        {"weekly, 7 days ago", 7, 2, 7, true},
        {"daily, 1 day ago", 1, 1, 1, true},
        {"daily, today", 0, 1, 1, false},
        {"right now as the interval", 0, 0, 0, true},
        {"every three months, 89 days ago", 89, 4, 90, false},
        {"never, 400 days ago", 400, 5, 0, false},
    };
    size_t expected_calls = 0;
    for (const Case &c : cases) {
        // The rows share one running program, so the day left by the row before must go, or a
        // "never checked" row would find it.
        config->DeleteEntry(wxS("/Gen_Pref/update-last-check"));
        if (c.last >= 0)
            config->Write(wxS("/Gen_Pref/update-last-check"), wxString::Format("%f", today - c.last));
        config->Write(wxS("/Gen_Pref/update-check-days"), c.days);
        // SetSelection sends no event, so the choice handler does not run and the days written
        // above stay as the row gives them.
        frame->m_p_c_check_for_updates->SetSelection(c.index);
        // The 0 marks the periodic check, which may decide that nothing is due; a 1 is a check the
        // user asked for.
        gm_check_for_updates(frame, 0);
        if (c.runs) {
            expected_calls++;
            // The stored value is a moment with a fraction of a day, while day numbers are rounded
            // up, so it is rounded up before the comparison.
            EXPECT_EQ(std::ceil(stored_last()), today) << c.what;
            EXPECT_EQ(config->ReadLong(wxS("/Gen_Pref/update-check-days"), -1), update_interval_days(c.index))
                << c.what;
            EXPECT_EQ(config->Read(wxS("/Gen_Pref/check-for-updates-result")), "Y") << c.what;
            EXPECT_EQ(frame->m_p_last_check_label->GetLabel(), wxDateTime::Now().Format("%d-%b-%Y")) << c.what;
        } else {
            // A check that is not due must leave the stored day alone, and the label shows that
            // earlier day instead of today. The days here are whole numbers, so they come back
            // exactly from the text written with "%f".
            EXPECT_EQ(stored_last(), today - c.last) << c.what;
            EXPECT_EQ(frame->m_p_last_check_label->GetLabel(), update_day_text(today - c.last)) << c.what;
        }
    }
    /* "Never" leaves the menu item working; then every expected call is there, no more. */
    frame->m_p_c_check_for_updates->SetSelection(5);
    // Sent to the frame as a real menu event, so the link from the menu id to its handler is
    // tested too.
    wxCommandEvent menu(wxEVT_MENU, ID_MENU_CHECK_UPDATES);
    frame->ProcessWindowEvent(menu);
    expected_calls++;
    // Five rows run and the menu adds one, so six lines must arrive. The updaters work in the
    // background, hence the wait of up to ten seconds.
    ASSERT_TRUE(PumpUntil([&] { return count_lines(calls()) >= expected_calls; }, 10000)) << calls();
    // The condition never holds, so events are pumped for the full 300 ms. The wait above stops at
    // the expected number, and a surplus call needs this time to show up.
    PumpUntil([] { return false; }, 300);
    const std::string line = "1|" + std::string(QX_UPDATE_SERVER) + "/updates/qx12; touch $HOME/pwned|\n";
    std::string expected;
    // All calls carry the same address, so the order in which the processes write does not matter.
    for (size_t i = 0; i < expected_calls; i++)
        expected += line;
    EXPECT_EQ(calls(), expected);
    EXPECT_FALSE(file_exists(home.file("pwned")));
    EXPECT_TRUE(prompts->boxes.empty()) << prompts->texts();
}

TEST_F(UpdateCheckTest, WithoutAnUpdaterTheUserIsToldAndTheDayStillCounts)
{
    // No updater is configured before the start, so both checks below fail to find one.
    ASSERT_TRUE(start());
    const double today = update_day_number(time(nullptr));
    /* Periodic: only logged, result "N", no box. */
    gm_check_for_updates(frame, 0);
    EXPECT_TRUE(prompts->boxes.empty()) << prompts->texts();
    // A failed check also stores its day, so the periodic check does not come up again before the
    // interval has passed.
    EXPECT_EQ(std::ceil(stored_last()), today);
    EXPECT_EQ(p_app->m_p_config->Read(wxS("/Gen_Pref/check-for-updates-result")), "N");
    /* Asked for: the box. */
    gm_check_for_updates(frame, 1);
    // One box in all: the periodic check before it added none.
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_NE(prompts->boxes[0].text.Find(
                  "Dravonel settings stored in the registry were corrupted. Please reinstall the program."),
              wxNOT_FOUND)
        << prompts->boxes[0].text;
    EXPECT_EQ(frame->m_p_last_check_label->GetForegroundColour(), *wxRED);
    EXPECT_EQ(gui_bound_text(gui_option_table[GOR_CHECK_FOR_UPDATES_RESULT]), "N");

    /* An updater that cannot be started: the Part's box, result "N". */
    write_text_file(home.file("machine-settings.ini"),
                    "[SOFTWARE\\Orlenby\\Dravonel12]\nUpdater = " + home.file("not-executable") +
                        "\nUpdater-Prog = qx12\n");
    // The file exists but is plain data and gets no execute permission, unlike the stub. The
    // settings are rewritten while the program runs, and the box must name the new path, so a
    // check reads them afresh.
    write_text_file(home.file("not-executable"), "data\n");
    prompts->boxes.clear();
    gm_check_for_updates(frame, 1);
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_NE(prompts->boxes[0].text.Find("Error executing updater: " + home.file("not-executable")),
              wxNOT_FOUND)
        << prompts->boxes[0].text;
    EXPECT_EQ(p_app->m_p_config->Read(wxS("/Gen_Pref/check-for-updates-result")), "N");
}

TEST_F(UpdateCheckTest, IntervalChoiceStoresItsDaysAndRightNowChecksOnce)
{
    configure_updater("qx12");
    ASSERT_TRUE(start());
    wxChoice *choice = frame->m_p_c_check_for_updates;
    // Plays a user's choice: SetSelection alone sends no event, so the event is built by hand with
    // the index the handler reads.
    auto select = [&](int index) {
        choice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, ID_C_CHECK_FOR_UPDATES);
        event.SetInt(index);
        event.SetEventObject(choice);
        choice->ProcessWindowEvent(event);
        Flush();
    };
    select(3);
    EXPECT_EQ(p_app->m_p_config->ReadLong(wxS("/Gen_Pref/update-check-days"), -1), 30);
    EXPECT_EQ(p_app->m_p_config->ReadLong(wxS("/Gen_Pref/check-for-updates"), -1), 3);
    // Picking an interval only stores it; no updater starts.
    EXPECT_FALSE(file_exists(home.file("calls")));
    select(0);
    // "Right now" is an action and not an interval: it starts one check, then the control and the
    // stored choice are back at 3, the interval picked before.
    EXPECT_EQ(choice->GetSelection(), 3);
    ASSERT_TRUE(PumpUntil([&] { return count_lines(calls()) == 1; }, 10000));
    EXPECT_EQ(calls(), "1|" + std::string(QX_UPDATE_SERVER) + "/updates/qx12|\n");
    EXPECT_EQ(p_app->m_p_config->ReadLong(wxS("/Gen_Pref/check-for-updates"), -1), 3);
}

/* The day number changes at 12:00 UTC, the date shown does not: a check in the morning and one
 * in the afternoon of the same day show that day, when just made and when read back. */
TEST_F(UpdateCheckTest, TheDayShownIsTheDayOfTheCheckEitherSideOfNoon)
{
    ScopedEnv utc("TZ", "UTC");
    // The C library takes up the changed TZ only after this call.
    tzset();
    const time_t morning = 946724400, afternoon = 946731600; /* 2000-01-01 11:00 and 13:00 UTC */
    // 11:00 is still day 2451545, while 13:00 rounds up to 2451546.
    EXPECT_NE(update_day_number(morning), update_day_number(afternoon));
    EXPECT_EQ(update_day_text(update_julian_moment(morning)), "01-Jan-2000");
    EXPECT_EQ(update_day_text(update_julian_moment(afternoon)), "01-Jan-2000");

    ASSERT_TRUE(start());
    // Whole-number division cuts the time down to midnight UTC, so adding hours gives an exact
    // time of day.
    const time_t midnight = time(nullptr) / 86400 * 86400;
    for (int hour : {11, 13}) {
        /* Read back: a weekly check made three days ago at that hour is not due yet. */
        const time_t then = midnight - 3 * 86400 + hour * 3600;
        // Depending on the hour of the test, the day numbers differ by 2 to 4, under the 7 of the
        // interval, so the label has to come from this stored moment. Six decimals of a day are
        // finer than a second, so the hour is not lost.
        p_app->m_p_config->Write(wxS("/Gen_Pref/update-last-check"), wxString::Format("%f", update_julian_moment(then)));
        p_app->m_p_config->Write(wxS("/Gen_Pref/update-check-days"), 7L);
        frame->m_p_c_check_for_updates->SetSelection(2);
        gm_check_for_updates(frame, 0);
        EXPECT_EQ(frame->m_p_last_check_label->GetLabel(), wxDateTime(then).Format("%d-%b-%Y")) << hour;
        EXPECT_EQ(std::ceil(stored_last()), update_day_number(then)) << hour;
    }
    /* Just made: today's date, and the day number that decides the next check. */
    gm_check_for_updates(frame, 1);
    EXPECT_EQ(frame->m_p_last_check_label->GetLabel(), wxDateTime::Now().Format("%d-%b-%Y"));
    EXPECT_EQ(std::ceil(stored_last()), update_day_number(time(nullptr)));
}

TEST(UpdateDays, JulianDayNumbersRoundUpAndChangeAtNoonUtc)
{
    /* 2000-01-01 12:00 UTC is Julian day 2451545.0. */
    const time_t noon = 946728000;
    // A day number covers the time from just after one noon up to and including the next: noon
    // itself is 2451545, a second later is 2451546, and a second after the noon before is already
    // 2451545.
    EXPECT_EQ(update_day_number(noon), 2451545.0);
    EXPECT_EQ(update_day_number(noon + 1), 2451546.0);
    EXPECT_EQ(update_day_number(noon - 1), 2451545.0);
    EXPECT_EQ(update_day_number(noon - 86400 + 1), 2451545.0);
}

}
