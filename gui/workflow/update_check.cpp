/* update_check.cpp - whether a check for updates is due, and starting the updater. The updater
 * is the machine setting "Updater" (a name in the program folder, or an absolute path); it is
 * started through the opener layer with an argument vector, never through a shell. */
#include "gui/workflow/update_check.h"

#include <cmath>
#include <string>

#include <wx/choice.h>
#include <wx/datetime.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/settings_store.h"
#include "platform/opener.h"

namespace {

// Decides from the stored moment of the last check whether to launch the updater, and records the
// outcome. gm_check_for_updates settles which config to use, machine-wide or the user's own,
// compares days for a periodic check, writes the new moment and then starts the program.
// gm_update_interval_selected stores a new interval or queues an immediate check. Both share the
// option table, which holds the interval index and the Y or N result that is later written to the
// config. Due dates are compared as whole Julian day numbers, while the config keeps the moment
// with its fraction.
const wxColour label_ok(23, 0, 0);

// text is a format string: a %s in it is filled from a1, and an empty a1 is passed on as a null
// pointer. Text built at run time must therefore carry no stray percent sign.
void internal(Dravonel10 *p_mform, const wxString &text, const wxString &a1 = wxString())
{
    log_internal(p_mform, text.wc_str(), a1.empty() ? nullptr : a1.wc_str());
}

void colour_label(Dravonel10 *p_mform, bool ok)
{
    if (p_mform->m_p_last_check_label != nullptr)
        p_mform->m_p_last_check_label->SetForegroundColour(ok ? label_ok : *wxRED);
}

void show_day(Dravonel10 *p_mform, const wxString &text)
{
    if (p_mform->m_p_last_check_label != nullptr)
        p_mform->m_p_last_check_label->SetLabel(text);
}

// The selection in the control wins over the stored option; the option table answers when the
// control is absent or has nothing selected.
int interval_index(Dravonel10 *p_mform)
{
    if (p_mform->m_p_c_check_for_updates != nullptr &&
        p_mform->m_p_c_check_for_updates->GetSelection() >= 0)
        return p_mform->m_p_c_check_for_updates->GetSelection();
    return gui_option_table[GOR_CHECK_FOR_UPDATES].value;
}

// Returns a reference to the text bound to the option, so assigning to the result changes the
// option itself. The config gets the new value only when a caller writes it.
wxString &result_text()
{
    return gui_bound_text(gui_option_table[GOR_CHECK_FOR_UPDATES_RESULT]);
}

// "%f" keeps six decimals, the same precision to which update_julian_moment rounds, so nothing
// more is lost when a moment is written as text.
wxString number_text(double value)
{
    return wxString::Format(wxS("%f"), value);
}

/* The updater's path: a name relative to the program folder, an absolute path as it is. */
wxString updater_path(const wxString &name)
{
    if (name.StartsWith(wxS("/")))
        return name;
    return p_app->wxPathForExecutable + wxS("/") + name;
}

/* "The settings ... corrupted" for a missing registry value: the box only when the user asked
 * for the check; a periodic check only logs it. */
void settings_missing(Dravonel10 *p_mform, int asked, const wxString &failure, double last)
{
    const wchar_t *text = L"Dravonel settings stored in the registry were corrupted. Please "
                          L"reinstall the program.";
    if (asked)
        show_error_plain(p_mform, text);
    else
        log_message(p_mform, text);
    // failure becomes part of the format string, and the %s after it takes the day, so the tag
    // passed in must hold no percent sign.
    internal(p_mform, wxS("Checking for update - ") + failure + wxS(", last check: %s"),
             update_day_text(last));
    colour_label(p_mform, false);
    result_text() = wxS("N");
}
}

double update_julian_moment(time_t moment)
{
    // 86400 is the seconds in a day and 2440587.5 the Julian date of 1970-01-01 00:00 UTC. Moment
    // 43201, one second past noon that day, gives 2440588.0000116, rounded to 2440588.000012.
    const double day = static_cast<double>(moment) / 86400.0 + 2440587.5;
    return std::round(day * 1e6) / 1e6;
}

double update_day_number(time_t moment)
{
    // Moment 0 gives 2440587.5 and so day 2440588; noon UTC, 43200, is exactly 2440588 and stays
    // there, and one second later the number becomes 2440589.
    return std::ceil(update_julian_moment(moment));
}

wxString update_day_text(double day)
{
    // Rounding to the nearest second undoes the microday rounding, which is off by less than 0.05
    // s: 2440588.000012 gives 43201.04 and so 43201. Plain truncation could land one second early.
    const time_t moment = static_cast<time_t>(std::llround((day - 2440587.5) * 86400.0));
    return wxDateTime(moment).Format(wxS("%d-%b-%Y"));
}

int update_interval_days(int index)
{
    // Index 3 gives 30 days. An index outside 0 to 5 falls back to 7, the same default that the
    // periodic check uses when no interval is stored.
    static const int days[] = {0, 1, 7, 30, 90, 0};
    return index >= 0 && index < 6 ? days[index] : 7;
}

void gm_check_for_updates(Dravonel10 *p_mform, int forced)
{
    if (p_app == nullptr || p_mform == nullptr)
        return;
    // Keeps the caller's wish apart, because forced is raised to 1 below for a first check.
    // settings_missing needs the original value to choose between a box and a log line.
    const int asked = forced;
    const int flags = p_app->i_app_flags;
    wxFileConfig *cfg = (flags & APP_FLAG_GLOBAL_CONFIG_IN_USE) && p_app->m_p_global_config != nullptr
                            ? p_app->m_p_global_config
                            : p_app->m_p_config;
    if (cfg == nullptr)
        return;
    // The doubled %%s survives the first formatting as %s, and internal then fills it with the
    // config path. The interval message further down is built in the same two steps.
    internal(p_mform, wxString::Format(wxS("Check for updates: %s settings in use, [%%s],  0x%X"),
                                       cfg == p_app->m_p_global_config ? "global" : "local", flags),
             cfg->GetPath());

    // Without permission the stored day is still shown, but the function returns before anything
    // is written or started. A stored 0, also the default for a missing entry, means no check has
    // been made.
    if (!(flags & APP_FLAG_UPDATE_ALLOWED)) {
        log_internal(p_mform, L"Check for updates: global settings update - disabled");
        double stored = 0;
        cfg->Read(wxS("/Gen_Pref/update-last-check"), &stored, 0.0);
        if (stored == 0) {
            log_internal(p_mform, L"last_check_1 : undefined");
            show_day(p_mform, wxS("undefined"));
        } else {
            internal(p_mform, wxS("last_check_1 :") + number_text(std::ceil(stored)));
            show_day(p_mform, update_day_text(stored));
        }
        return;
    }

    bool warn_global = false;
    // The config is chosen again, now by whether it can be written. The last check and the
    // interval are then read from the same file that will receive the new ones, so a user who
    // cannot write the global file is judged by the local profile.
    if ((flags & APP_FLAG_GLOBAL_CONFIG_WRITABLE) && p_app->m_p_global_config != nullptr) {
        cfg = p_app->m_p_global_config;
        log_internal(p_mform, L"Check for updates: global settings will be updated");
    } else {
        cfg = p_app->m_p_config;
        log_internal(p_mform, L"Check for updates: local settings will be updated");
        warn_global = (flags & APP_FLAG_GLOBAL_CONFIG_IN_USE) != 0;
    }
    if (cfg == nullptr)
        return;

    /* The day numbers decide; the moments are what is stored and shown. */
    const double now = update_julian_moment(time(nullptr));
    // Taken from now and not from a second clock reading, so the day compared and the moment
    // stored cannot fall on different sides of noon UTC.
    const double today = std::ceil(now);
    internal(p_mform, wxS("Check for updates: today is %s"), update_day_text(now));
    // These defaults serve a forced check, which reads no stored day: the difference and interval
    // are then 0 and appear only in the log.
    double last = today, difference = 0, shown = now;
    long days = 0;
    if (forced == 0) {
        double stored = 0;
        cfg->Read(wxS("/Gen_Pref/update-last-check"), &stored, 0.0);
        shown = stored;
        last = std::ceil(stored);
        if (last != 0) {
            difference = today - last;
            days = cfg->ReadLong(wxS("/Gen_Pref/update-check-days"), 7);
            internal(p_mform,
                     wxString::Format(wxS("Check for updates (periodical), last check: %%s, interval: %ld"), days),
                     update_day_text(shown));
        } else {
            // No earlier check is recorded, so there is nothing to measure an interval from. The
            // check is made at once, as if forced.
            forced = 1;
            last = today;
            shown = now;
            internal(p_mform, wxS("Check for updates for the first time: ") + number_text(last));
        }
    }
    internal(p_mform, wxS("last_check_0 :") + number_text(last));

    // With an interval of 7 and a last day of 2460000, day 2460006 gives a difference of 6 and is
    // skipped, while 2460007 gives 7 and runs. A stored day later than today gives a negative
    // difference, which also skips. Choice index 5 turns periodic checks off whatever the days
    // say.
    const bool skipped = forced == 0 && (days > difference || interval_index(p_mform) == 5);
    if (skipped) {
        // No new result exists after a skip, so the label takes its colour from the result of the
        // previous attempt.
        colour_label(p_mform, result_text() == wxS("Y"));
        internal(p_mform, wxS("Check for update was skipped, last check: %s  - success"),
                 update_day_text(shown));
    } else {
        const wxString user = wxGetUserId();
        if (warn_global) {
            if (p_app->i_warn_cant_update_global_config == 1) {
                wxString question = wxString::Format(
                    wxS("The user \"%s\" is allowed to check for updates but the permissions on the file with "
                        "machine specific settings of Dravonel will not allow to update the file \"%s\". "
                        "Information about the check interval/the date of the last check for updates will be "
                        "stored in the user-specific profile instead. If you need to use the \"machine-wide\" "
                        "information about updates, please allow \"write\" access for the user \"%s\" for the "
                        "aforementioned file.\n Would you like to disable the warning?"),
                    user, p_app->wxs_global_config_file, user);
                if (gm_message_box(question, wxS("Dravonel"), wxYES_NO | wxICON_QUESTION, p_mform) == wxYES &&
                    p_app->m_p_config != nullptr) {
                    // The answer goes to the user's own config, since the global file is the one
                    // that cannot be written.
                    p_app->m_p_config->Write(wxS("/Gen_Pref/warn_cant_update_global_config"), 0L);
                    p_app->m_p_config->Flush();
                }
            } else {
                log_warning(p_mform,
                            L"While you (\"%s\") are allowed to check for updates, you cannot update the file "
                            L"with machine specific settings (\"%s\"), accessible to all users. Therefore, it "
                            L"makes the information about last update inaccurate. Normally it shouldn't "
                            L"happen, but since you have disabled the corresponding warning, this is your choice.",
                            user.wc_str(), p_app->wxs_global_config_file.wc_str());
            }
        }
        log_message(p_mform, L"Dravonel is checking for update ...");
        // From here the log and the label report this check instead of the stored one.
        last = today;
        shown = now;
        internal(p_mform, wxString::Format(wxS("Checking for update, i_is_now: %d, difference: %f, interval %ld"),
                                           forced, difference, days));
        /* The day is stored before the updater is looked for: a failed start still counts. */
        const int index = interval_index(p_mform);
        cfg->Write(wxS("/Gen_Pref/update-last-check"), number_text(now));
        cfg->Write(wxS("/Gen_Pref/update-check-days"), static_cast<long>(update_interval_days(index)));
        cfg->Write(wxS("/Gen_Pref/check-for-updates"), static_cast<long>(gui_option_table[GOR_CHECK_FOR_UPDATES].value));
        cfg->Flush();

        wxString updater, program;
        // A failed read and an empty value are treated alike. failure_0 in the log points to a
        // missing "Updater", failure_1 to a missing "Updater-Prog".
        if (gm_read_registry_data(wxS(QX_PRODUCT_KEY), wxS("Updater"), &updater) != 0 || updater.empty()) {
            settings_missing(p_mform, asked, wxS("failure_0"), shown);
        } else if (gm_read_registry_data(wxS(QX_PRODUCT_KEY), wxS("Updater-Prog"), &program) != 0 ||
                   program.empty()) {
            settings_missing(p_mform, asked, wxS("failure_1"), shown);
        } else {
            const wxString path = updater_path(updater);
            internal(p_mform, wxS("Full path to the updater: %s"), path);
            if (wxFileName::FileExists(path)) {
                log_message(p_mform, L"Connection to the server has been set. Retrieving information about "
                                     L"latest maintenance release...");
                const wxString address = wxString(wxS(QX_UPDATE_SERVER)) + wxS("/updates/") + program;
                // These named strings own the bytes that argv points to, so they must live until
                // start_detached returns. The null entry ends the vector.
                const std::string path8(path.utf8_str().data()), address8(address.utf8_str().data());
                const char *argv[] = {path8.c_str(), address8.c_str(), nullptr};
                const int started = start_detached(argv);
                internal(p_mform, wxS("last_check_3 :") + number_text(last));
                // Zero means that the program was started; "Y" therefore records the launch, not
                // whether an update was found or installed.
                if (started != 0) {
                    show_error_plain(p_mform, L"Error executing updater: %s\nPlease try again and the "
                                              L"problem still exists, reinstall Dravonel.", path.wc_str());
                    internal(p_mform, wxS("Checking for update - failure, last check: %s"), update_day_text(shown));
                    colour_label(p_mform, false);
                    result_text() = wxS("N");
                } else {
                    colour_label(p_mform, true);
                    result_text() = wxS("Y");
                    internal(p_mform, wxS("Checking for update - success, last check: %s"), update_day_text(shown));
                }
            }
        }
    }
    internal(p_mform, wxS("last_check_1 :") + number_text(last));
    show_day(p_mform, update_day_text(shown));
    // Written on the skipped path too, where it stores the unchanged earlier result.
    cfg->Write(wxS("/Gen_Pref/check-for-updates-result"), result_text());
    cfg->Flush();
}

void gm_update_interval_selected(Dravonel10 *p_mform)
{
    wxChoice *choice = p_mform->m_p_c_check_for_updates;
    if (choice == nullptr || p_app == nullptr)
        return;
    option_record &interval = gui_option_table[GOR_CHECK_FOR_UPDATES];
    const int selected = choice->GetSelection();
    log_internal(nullptr, wxString::Format(wxS("Request for checkign for updates:: current choice: %d, previous: %d"),
                                           selected, static_cast<int>(interval.value))
                              .wc_str());
    if (selected == 0) {
        // The old selection must be back before the queued check runs: interval_index reads the
        // control, and an index of 0 left there would store an interval of 0 days.
        if (interval.value >= 0 && interval.value < static_cast<int32_t>(choice->GetCount()))
            choice->SetSelection(interval.value);
        // The job captures the window pointer by value, so the window must still exist when the
        // job runs.
        p_mform->defer_job([p_mform] { gm_check_for_updates(p_mform, 1); });
        log_internal(nullptr, L"Request for checkign for updates - completed.");
        return;
    }
    if (selected < 0)
        return;
    interval.value = selected;
    const int flags = p_app->i_app_flags;
    // The global file takes the interval only when it is both in use and writable; otherwise the
    // user's own config does.
    wxFileConfig *cfg = (flags & APP_FLAG_GLOBAL_CONFIG_IN_USE) && (flags & APP_FLAG_GLOBAL_CONFIG_WRITABLE) &&
                                p_app->m_p_global_config != nullptr
                            ? p_app->m_p_global_config
                            : p_app->m_p_config;
    if (cfg == nullptr)
        return;
    cfg->Write(wxS("/Gen_Pref/check-for-updates"), static_cast<long>(selected));
    cfg->Write(wxS("/Gen_Pref/check-for-updates-result"), result_text());
    // The periodic check compares against these days, not the index, so both entries must be
    // written together. Index 4, for example, stores 90.
    cfg->Write(wxS("/Gen_Pref/update-check-days"), static_cast<long>(update_interval_days(selected)));
    cfg->Flush();
}
