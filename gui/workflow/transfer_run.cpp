/* transfer_run.cpp - one transfer. Everything that may ask the user something (the overwrite
 * question comes from inside the output's opening) runs on the GUI thread; the record loop runs
 * on a worker thread, so that the engine moves records at its own speed while the GUI thread
 * keeps the window live, shows whole percents (or pulses without a case count) and hears Stop.
 * The engine is called by one thread at a time: the GUI thread makes no engine call while the
 * worker runs. */
#include "gui/workflow/transfer_run.h"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/time.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/v1app.h"
#include "gui/tools/program_generation.h"
#include "gui/workflow/character_sets.h"
#include "gui/workflow/engine_environment.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/histories.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/input_spec.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_controls.h"
#include "gui/workflow/option_pages.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/output_spec.h"
#include "gui/workflow/read_dictionary.h"
#include "gui/workflow/transfer_button.h"
#include "gui/workflow/transfer_state.h"
#include "gui/workflow/variables_page.h"

// Runs one transfer from log header to closing summary. gt_run_transfer logs the two ends, refuses
// an output that is the input, sets the engine options, optimises types where needed, opens the
// output and hands the records to a worker thread. The worker and the GUI thread meet in
// record_loop, whose atomics carry progress out, and in is_cancel_requested, which carries the
// stop in. Runs that end after the output was opened close through finish_run; a failed
// optimisation or opening goes through fail_run. Both put the window and the shared flags back, so
// an early return after is_transfer_running is set needs the same care.
wxProgressDialog *p_transfer_progress = nullptr;
int i_last_run_end = 0;

namespace {

enum { RUN_FINISHED = 1, RUN_STOPPED = 2, RUN_FAILED = 3 };

/* The record loop's shared state: the worker writes the counts, the GUI thread reads them and
 * may hold the worker while it asks whether to stop. */
struct record_loop {
    int env = 0;
    // Cases asked of the engine per call. It is also the yardstick for the end of the data, since
    // run() takes a smaller count as the last batch.
    int batch = 8;
    // True when the engine can tell the number of cases; without it no percent is asked for and
    // the dialog pulses.
    bool known = false;
    std::atomic<int> cases{0};
    std::atomic<int> percent{0};
    // The engine's last return: a count of cases, or a negative code that gt_run_transfer turns
    // into a message after the join.
    std::atomic<int> last{0};
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable resume;
    // Guarded by mutex, unlike the atomics, because the condition variable waits on it.
    bool held = false;

    // Moves batches until the engine returns fewer cases than asked, an error or a cancel. With
    // batch 8 and 20 cases the calls give 8, 8 and 4, and the 4 ends the loop; with 16 cases a
    // third call gives 0. The hold and the cancel flag are looked at between batches, so a batch
    // already under way is completed first.
    void run()
    {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                resume.wait(lock, [this] { return !held; });
            }
            // Tested after the wait, so a cancel confirmed while the worker was held takes effect
            // before another batch is moved.
            if (is_cancel_requested)
                break;
            const int b = QX_TransferNRecords(env, batch);
            last = b;
            if (b < 0)
                break;
            // Added after the error test, so a negative code cannot lower the count.
            cases += b;
            // The percent is fetched here and not by the GUI thread, which must not call the
            // engine while this loop runs.
            if (known)
                percent = QX_GetPercentTransferred(env);
            if (b < batch)
                break;
        }
        // Set last, after the counts are stored; the GUI loop leaves on it and then joins the
        // thread.
        done = true;
    }

    // Raises or drops the pause. It does not wait for the worker to stop: it returns at once, and
    // the worker blocks when it next reaches the top of its loop.
    void hold(bool on)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = on;
        }
        resume.notify_all();
    }
};

// An option name that is not in the table reads as 0, the same as an option that is switched off.
int gui_value(const char *name)
{
    option_record *record = gui_option_by_name(name);
    return record != nullptr ? record->value : 0;
}

// A null pointer gives an empty string, so engine texts can be passed on without a test. Bytes
// that are not valid UTF-8 also come out empty.
wxString utf8(const char *text)
{
    return text != nullptr ? wxString::FromUTF8(text) : wxString();
}

wxString now_text()
{
    // A failed call empties the buffer, so the log line then has no time in it instead of a
    // half-written one.
    char buffer[100] = {};
    if (QX_FormatIDate(p_app->i_env_handle, -1000000.0, "%B %d, %Y at %h:%0M %p", buffer, sizeof buffer) != 0)
        buffer[0] = '\0';
    return wxString::FromUTF8(buffer);
}

/* The output is the input when both name the same file: the same device and inode (another
 * name or a link), or the same real path when the output does not exist yet. */
bool output_is_input(const wxString &in, const wxString &out)
{
    struct stat a, b;
    const wxScopedCharBuffer in_name = in.fn_str(), out_name = out.fn_str();
    // When both files exist, device and inode alone decide, which also catches hard links and
    // symbolic links.
    if (::stat(in_name.data(), &a) == 0 && ::stat(out_name.data(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    char *in_real = ::realpath(in_name.data(), nullptr);
    char *out_real = ::realpath(out_name.data(), nullptr);
    // realpath returns null for a path it cannot resolve, and a null on either side counts as
    // different files. The buffers it allocates belong to this function; free accepts the null
    // ones.
    const bool same = in_real != nullptr && out_real != nullptr && std::strcmp(in_real, out_real) == 0;
    std::free(in_real);
    std::free(out_real);
    return same;
}

/* The closing steps after the output was opened or the optimisation was stopped: files closed,
 * summary written, the window left waiting for Reset. end: how the record loop ended. */
int finish_run(Dravonel10 *p_mform, int end, long long started, long long ended)
{
    const int env = p_app->i_env_handle;
    gm_set_cursor(p_mform, 0);
    set_status_text(p_mform, L"Closing the output file...", 0);
    // A failed close makes the run a failed one, because the output may be incomplete. After an
    // earlier failure the close error is not shown, so the user gets one message and not two.
    if (QX_CloseFiles(env) != 0 && end != RUN_FAILED) {
        const wxString message = utf8(QX_GetErrorMsg(env));
        show_transfer_error(p_mform, L"%s", message.wc_str());
        end = RUN_FAILED;
    }
    QX_SetDictOption(env, QXD_RESET, 0, nullptr, 0);
    i_last_run_end = end;
    // Chosen while is_cancel_requested still holds the user's answer; the flag is cleared further
    // down, so this must stay above that. A failure outranks a cancel.
    const wchar_t *word = end == RUN_FAILED ? L"Failed" : is_cancel_requested ? L"Aborted" : L"Finished";
    // The times are milliseconds: a start of 1000 and an end of 13340 give 12.34 seconds. A run
    // stopped during optimisation passes 0 for both and shows 0.00.
    const double seconds = static_cast<double>(ended - started) / 1000.0;
    const std::wstring summary = format_log_text(
        L"%s... %s cases  and ", word, std::to_wstring(i_case_counter).c_str()) +
        format_log_text(L"%s variables were transferred (%s seconds)", std::to_wstring(i_n_selected_vars).c_str(),
                        wxString::Format(wxS("%.2f"), seconds).wc_str());
    log_transfer_message(p_mform, L"%s", summary.c_str());
    const std::wstring status = format_log_text(L"%s... %s cases were transferred", word,
                                                std::to_wstring(i_case_counter).c_str());
    set_status_text(p_mform, status.c_str(), 0);
    set_status_text(p_mform, L"", 2);
    // Input and output count as unchosen again, and i_transfer_done marks the road as finished.
    // These flags are set before gm_update_controls_state below, which works from them.
    i_out_specified = 0;
    i_out_format_chosen = 0;
    i_in_format_chosen = 0;
    i_input_open = 0;
    i_transfer_done = 1;
    is_transfer_running = 0;
    is_cancel_requested = 0;
    p_mform->m_p_b_exit->Enable();
    p_mform->m_p_b_go->SetLabel(_("&Transfer"));
    gm_enable_var_controls(p_mform, false);
    // A stopped run still left an output, so its name is remembered like that of a finished one; a
    // failed run leaves the list and the saved paths alone.
    if (end != RUN_FAILED) {
        gm_update_output_list(p_mform);
        gm_save_output_paths_on_exit(p_mform);
    }
    gm_update_controls_state(p_mform);
    gm_enable_input_controls(p_mform, false);
    return 0;
}

// Puts the window back after a failed optimisation or opening and resets the input. It shows no
// message of its own, so the error must be reported before the call. The fixed -1 lets callers
// return its result directly.
int fail_run(Dravonel10 *p_mform)
{
    set_status_text(p_mform, L"", 2);
    p_mform->m_p_b_exit->Enable();
    is_transfer_running = 0;
    gm_enable_input_controls(p_mform, false);
    gm_reset_input(p_mform);
    p_mform->m_p_b_go->SetLabel(_("&Transfer"));
    set_status_text(p_mform, L"", 1);
    i_last_run_end = RUN_FAILED;
    return -1;
}

/* Asks whether to stop; the worker is held meanwhile, so nothing moves while the user decides. */
void ask_cancel(record_loop &loop, const wxString &caption)
{
    // The order matters: the answer is stored before the hold is dropped, so the worker wakes to
    // find the cancel flag already set. On a No, Resume clears the dialog's cancelled state;
    // otherwise its next Update would report the cancel again.
    loop.hold(true);
    if (gm_message_box(_("Do you really want to cancel?"), caption, wxYES_NO | wxICON_QUESTION, nullptr) == wxYES)
        is_cancel_requested = 1;
    else if (p_transfer_progress != nullptr)
        p_transfer_progress->Resume();
    loop.hold(false);
}

} // namespace

const char *gm_output_charset_name()
{
    // Static so that the returned pointer outlives the call. The next call may overwrite the text,
    // so a caller that needs it longer must copy it.
    static std::string name;
    if (gui_value("use-def-out-enc") != 0)
        return "system";
    name = enc_code_by_region(gui_value("out-enc-gr-name"), gui_value("out-enc-lang-name"), CHARSET_OUTPUT)
               .utf8_str()
               .data();
    return name.empty() ? "system" : name.c_str();
}

// Sends the engine what the chosen output row and its option page say. It relies on
// i_out_format_row being a valid row and must run before the output is opened. Several settings
// apply to one format alone, hence the tests on the engine code; the row's flags tell apart rows
// that share a code.
void gt_set_output_options(Dravonel10 *p_mform)
{
    const int env = p_app->i_env_handle;
    const gui_format_entry &row = gui_format_table[i_out_format_row];
    const int code = row.engine_code;
    // The variant goes into the settings block before the block is handed to the engine on the
    // next line.
    gui_transfer_settings.field[1] = gm_output_format_variant();
    QX_SetTransferSettings(env, code, &gui_transfer_settings, QXPH_OUTPUT);
    QX_SetOption(env, QXO_OUT_CHARSET, 0, gm_output_charset_name());
    if (code == QXF_JMP)
        QX_SetOldVersion(env, (row.flags & FMT_JMP_V4) ? 0 : 1);
    gm_set_odbc_params(p_mform, 2);
    if (code == QXF_DBASE)
        QX_SetOldVersion(env, (row.flags & FMT_VARIANT) ? 1 : 0);
    QX_TxtWriteSchema(env, 0);
    if (code == QXF_SAS6 || ((code == QXF_SAS7 || code == QXF_SAS9) && gui_transfer_settings.field[0] == 0))
        QX_SetSasStyle(env, row.flags);
    else if (code == QXF_SPSS || code == QXF_SPLUS)
        QX_SetOutBtOrd(env, (row.flags & FMT_VARIANT) ? 1 : 2);
    else if (code == QXF_GAUSS)
        QX_SetGauss96(env, (row.flags & FMT_GAUSS96) ? 1 : 0);
    else if (code == QXF_DELIMITED)
        QX_TxtWritePrecision(env, 15);
    if (code == QXF_STATA) {
        // Indexed by the position in the option list, so the order here must match that list.
        // Position 2 gives 11, and a position outside 0 to 8 gives 13. A variant row adds the
        // QXO_STATA_SE bit to the number.
        static const int versions[] = {13, 12, 11, 10, 9, 8, 7, 6, 4};
        const int position = gui_option_table[GOR_STATA_OUT_VER].value;
        int v = position >= 0 && position < 9 ? versions[position] : 13;
        if (row.flags & FMT_VARIANT)
            v |= QXO_STATA_SE;
        QX_SetOption(env, QXO_OUT_VERSION, v, nullptr);
    }
    if (code == QXF_SPSS) {
        // Same scheme as for Stata: position 0 gives 18, position 6 gives 12, and a position out
        // of range falls back to 18.
        static const int versions[] = {18, 17, 16, 15, 14, 13, 12};
        const int position = gui_option_table[GOR_SPSS_OUT_VER].value;
        QX_SetOption(env, QXO_OUT_VERSION, position >= 0 && position < 7 ? versions[position] : 18, nullptr);
    }
    if (code == QXF_ACCESS)
        QX_SetOption(env, QXO_ACCESS_VERSION, (row.flags & FMT_VARIANT) ? 4 : 3, nullptr);
    /* The dates or row labels written are the ones the option page shows now. */
    if (code == QXF_RATS || code == QXF_GRETL)
        gm_take_output_variable_choices(p_mform);
}

void gt_set_rdata_frame_name(Dravonel10 *p_mform)
{
    if (gui_format_table[i_out_format_row].engine_code != QXF_RDATA)
        return;
    V1App *app = p_app;
    // An empty name or a lone asterisk means none was chosen, and the output's extension text
    // stands in for it.
    if (app->wxs_dataframe_name.empty() || app->wxs_dataframe_name == wxS("*"))
        app->wxs_dataframe_name = app->wxs_out_ext;
    std::string name(app->wxs_dataframe_name.utf8_str().data());
    // The terminating zero is counted in the size passed on, so a two-letter name is sent as 3
    // bytes.
    name.push_back('\0');
    if (QX_SetDictOption(app->i_env_handle, QXD_DATAFRAME_NAME, 0, name.data(), name.size()) != 0)
        show_error_plain(p_mform, L"Name of dataframe in the output RData file was not set.");
    // Cleared after use, so a name given for one transfer is not carried into the next.
    app->wxs_dataframe_name.clear();
}

// The order of the steps is fixed: options and optimisation come before the opening, the program
// text after it, and the worker starts when the GUI thread has made its last engine call before
// the loop. Input and output rows must have been chosen before the call.
int gt_run_transfer(Dravonel10 *p_mform)
{
    V1App *app = p_app;
    const int env = app->i_env_handle;
    const gui_format_entry &in_row = gui_format_table[i_in_format_row];
    const gui_format_entry &out_row = gui_format_table[i_out_format_row];
    i_last_run_end = 0;

    log_transfer_message(nullptr, std::wstring(82, L'*').c_str());
    log_message_always(nullptr, L"");
    log_transfer_message(nullptr, L"Transfer started at %s", now_text().wc_str());
    log_transfer_message(nullptr, L"Dravonel Version: %s", utf8(QX_GetDLLVersion()).wc_str());
    log_message_always(nullptr, L"");
    log_transfer_message(nullptr, L"Transferring from: %s", utf8(in_row.display_name).wc_str());
    // Sent ahead of the optimisation and again in gt_set_output_options, which reads the same
    // option values.
    QX_SetOption(env, QXO_OUT_CHARSET, 0, gm_output_charset_name());
    const wxString member_word_in = gm_member_word(i_in_format_row);
    if (in_row.engine_code == QXF_ODBC)
        log_transfer_message(nullptr, L"%s", (p_mform->m_p_ch_ispec->GetStringSelection() + wxS(" - ") + member_word_in +
                                              wxS(": ") + p_mform->m_p_ch_tabbox->GetStringSelection()).wc_str());
    else if (p_mform->m_p_ch_tabbox->IsShown())
        log_transfer_message(nullptr, L"File specification: %s", (app->wxs_in_spec + wxS(" - ") + member_word_in + wxS(": ") +
                                                                  p_mform->m_p_ch_tabbox->GetStringSelection()).wc_str());
    else
        log_transfer_message(nullptr, L"File specification: %s", app->wxs_in_spec.wc_str());
    log_message_always(nullptr, L"");
    const wxString version = p_mform->m_p_out_member_text->GetLabel();
    if (!version.empty())
        log_transfer_message(nullptr, L"Transferring to: %s - %s", utf8(out_row.display_name).wc_str(), version.wc_str());
    else
        log_transfer_message(nullptr, L"Transferring to: %s", utf8(out_row.display_name).wc_str());
    const wxString member_word_out = gm_member_word(i_out_format_row);
    if (out_row.engine_code == QXF_ODBC)
        log_transfer_message(nullptr, L"%s", (p_mform->m_p_ch_ospec->GetValue() + wxS(" - ") + member_word_out + wxS(": ") +
                                              p_mform->m_p_textctrl11->GetValue()).wc_str());
    else if (p_mform->m_p_textctrl11->IsShown())
        log_transfer_message(nullptr, L"File specification: %s", (app->wxs_out_spec + wxS(" - ") + member_word_out +
                                                                  wxS(": ") + p_mform->m_p_textctrl11->GetValue()).wc_str());
    else
        log_transfer_message(nullptr, L"File specification: %s", app->wxs_out_spec.wc_str());
    log_message_always(nullptr, L"");

    // ODBC specifications name a data source and not a file, so the comparison is skipped for
    // them. The refusal comes before is_transfer_running and the buttons are touched, which is why
    // a plain return is enough here.
    if (out_row.engine_code != QXF_ODBC && in_row.engine_code != QXF_ODBC &&
        output_is_input(app->wxs_in_spec, p_mform->m_p_ch_ospec->GetValue())) {
        show_error_no_window(p_mform, L"Input and Output file specifications are identical");
        return -1;
    }
    // The macros are expanded in the copy held by the application object; the text in the control
    // keeps them for the next transfer.
    app->wxs_gen_prog_file = p_mform->m_p_textctrl24 != nullptr ? p_mform->m_p_textctrl24->GetValue() : wxString();
    gm_expand_macros(app->wxs_in_spec, app->wxs_out_spec, &app->wxs_gen_prog_file);

    is_transfer_running = 1;
    p_mform->m_p_b_go->SetLabel(_("&Stop"));
    p_mform->m_p_b_exit->Disable();
    gm_set_worksheet_options(p_mform);
    gt_set_output_options(p_mform);

    // The engine's own demand for optimisation wins over everything else. Otherwise the format
    // must allow it, and then it is done either because the format is marked for it at each run,
    // or because the automatic setting is on, widths need not be preserved and the user has
    // neither optimised by hand nor changed types.
    int need = 0;
    QX_GetDatasetInfo(env, QXI_NEEDS_OPTIMIZE, &need, nullptr, 0);
    bool optimise = need != 0;
    if (!optimise && (out_row.flags & FMT_OPTIMISABLE)) {
        const bool auto_on = p_mform->m_p_checkbox_automatically_optimize != nullptr &&
                             p_mform->m_p_checkbox_automatically_optimize->GetValue();
        optimise = (out_row.flags & FMT_ALWAYS_OPTIMISED) ||
                   (auto_on && engine_option_value(QXOR_PRESERVE_WIDTHS) == 0 && !is_optimized_manually &&
                    !i_types_changed);
    }
    // Zeroed before the optimisation, because a pass stopped by the user goes straight to the
    // summary, which prints this counter.
    i_case_counter = 0;
    if (optimise) {
        if (gv_optimize_target_types(p_mform, 1) < 0)
            return fail_run(p_mform);
        if (is_cancel_requested) {
            /* The user stopped the pass: nothing is opened, the summary tells the cases so far. */
            return finish_run(p_mform, RUN_STOPPED, 0, 0);
        }
    }
    // Database outputs move one case per engine call, the others eight. The value 1 also serves
    // just below as the test for a database output.
    const int batch = out_row.engine_code == QXF_ODBC || out_row.engine_code == QXF_ACCESS ||
                              out_row.engine_code == QXF_ACCESS2007
                          ? 1
                          : 8;
    if (batch == 1)
        gm_set_data_source(p_mform->m_p_ch_ospec->GetValue(), 2);
    if (out_row.flags & FMT_MEMBERS) {
        QX_DBSetParm(env, QXS_OUTPUT, QXP_TABLE, p_mform->m_p_textctrl11->GetValue().utf8_str());
        log_internal(nullptr, L"Chosen output member - %s", p_mform->m_p_textctrl11->GetValue().wc_str());
    }
    set_status_text(p_mform, L"Transferring Data...", 0);
    // The worker tests this flag before its first batch, so a leftover 1 would end the run with no
    // cases moved.
    is_cancel_requested = 0;
    p_mform->m_p_b_dview->Disable();
    gm_file_menu_follow_buttons(p_mform);
    // Cleared after the decision above has used it: a manual optimisation stands for one transfer.
    is_optimized_manually = 0;
    // strtol yields 0 for an empty text or one that does not start with a number, and 0 or less
    // leaves the engine's seed alone. "12abc" gives 12.
    const long seed = p_mform->m_p_textctrl2 != nullptr ? std::strtol(p_mform->m_p_textctrl2->GetValue().utf8_str(), nullptr, 10) : 0;
    if (seed > 0)
        QX_SetOption(env, QXO_SEED, static_cast<int>(seed), nullptr);
    QX_ParseWhere(env, p_mform->m_p_observ_panel->m_p_where_text->GetValue().utf8_str(), 1);
    // This may put the overwrite question to the user, so it has to stay on the GUI thread and
    // ahead of the worker.
    const int r = QX_OpenOutFile(env, out_row.engine_code, app->wxs_out_spec.utf8_str());
    /* The command file of this transfer, kept for "Save Program" and the problem report also
     * when the output cannot be opened. */
    gm_generate_program(p_mform, app->wxs_gen_prog_file, 0);
    // A refused overwrite is no failure: the input stays open and the variable controls come back,
    // so the user can name another output and start again. Only the output has to be specified
    // anew.
    if (r == QXR_DECLINED || is_overwrite_declined) {
        log_transfer_message(nullptr, L"Transfer Cancelled");
        is_overwrite_declined = 0;
        p_mform->m_p_b_go->SetLabel(_("&Transfer"));
        p_mform->m_p_b_exit->Enable();
        gm_enable_var_controls(p_mform, true);
        i_out_specified = 0;
        is_transfer_running = 0;
        set_status_text(p_mform, L"", 0);
        i_last_run_end = RUN_STOPPED;
        gm_update_controls_state(p_mform);
        return 0;
    }
    if (r < 0) {
        // The error text is fetched before QX_CloseFiles is called, so that it belongs to the
        // failed opening.
        const wxString message = utf8(QX_GetErrorMsg(env));
        if (out_row.engine_code == QXF_ODBC || out_row.engine_code == QXF_ACCESS)
            show_transfer_error(p_mform, L"Error connecting to ODBC datasource -%s", message.wc_str());
        else if (!message.empty())
            show_transfer_error(p_mform, L"%s", message.wc_str());
        else
            show_transfer_error(p_mform, L"Error opening file: %s", p_mform->m_p_ch_ospec->GetValue().wc_str());
        i_out_specified = 0;
        QX_CloseFiles(env);
        return fail_run(p_mform);
    }
    {
        char name[100] = {};
        int side = QXS_OUTPUT;
        if (QX_GetDatasetInfo(env, QXI_CHARSET_NAME, &side, name, sizeof name) == 0 && name[0] != '\0') {
            // Upper-cased first so that the search for UTF ignores case: "utf-8" is shown as
            // UNICODE, other names as they are in capitals.
            const wxString text = wxString::FromUTF8(name).Upper();
            p_mform->m_p_out_encoding->SetLabel(text.Contains(wxS("UTF")) ? wxString(wxS("UNICODE")) : text);
        }
    }
    gt_set_rdata_frame_name(p_mform);
    if (p_mform->m_p_ch_generate_prog != nullptr && p_mform->m_p_ch_generate_prog->GetValue())
        gm_write_program_file(p_mform);

    // Lives on this stack frame while the worker uses it, so no path may leave the function
    // between the thread's start and the join.
    record_loop loop;
    loop.env = env;
    loop.batch = batch;
    loop.known = QX_GetNCases(env) >= 0;
    wxProgressDialog dialog(_("Transfer Status"), _("Please wait, transfer is in progress."), 100, p_mform,
                            wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_SMOOTH);
    p_transfer_progress = &dialog;
    // While the dialog is up, its Cancel button takes over the role of Stop.
    p_mform->m_p_b_go->Disable();
    gm_file_menu_follow_buttons(p_mform);
    if (loop.known)
        dialog.Update(1, wxEmptyString);
    else
        dialog.Pulse();
    const long long started = wxGetLocalTimeMillis().GetValue();
    std::thread worker(&record_loop::run, &loop);
    int shown_percent = 1;
    int shown_cases = -1;
    // Looks at the counts about every 50 ms. Update and Pulse are called on each round, even with
    // nothing new to show, because they let the window handle its events and report whether Cancel
    // was pressed.
    while (!loop.done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bool go_on = true;
        const int cases = loop.cases;
        if (loop.known) {
            const int p = loop.percent;
            if (p > shown_percent) {
                shown_percent = p;
                set_status_text(p_mform, format_log_text(L"Cases: %s", std::to_wstring(cases).c_str(), nullptr).c_str(), 0);
                // Held at 99 because the dialog hides itself on reaching its maximum of 100, and
                // the worker may still be busy then.
                go_on = dialog.Update(p < 100 ? p : 99);
            } else {
                go_on = dialog.Update(shown_percent < 100 ? shown_percent : 99);
            }
        } else {
            // Without a case count the status text changes in steps of 200: 1234 cases are shown
            // as 1200. The start value of -1 makes the first round write 0.
            const int rounded = cases - cases % 200;
            if (rounded != shown_cases) {
                shown_cases = rounded;
                set_status_text(p_mform, format_log_text(L"Cases: %s", std::to_wstring(rounded).c_str(), nullptr).c_str(), 0);
            }
            go_on = dialog.Pulse();
        }
        // After a cancel the dialog goes on returning false, so the flag keeps the question from
        // being asked twice. A loop that is already done is not asked about.
        if (!go_on && !is_cancel_requested && !loop.done)
            ask_cancel(loop, _("Transfer will be canceled"));
    }
    // From here on the GUI thread may call the engine again, and the counts are final.
    worker.join();
    const long long ended = wxGetLocalTimeMillis().GetValue();
    i_case_counter = loop.cases;
    // Cleared before the local dialog is destroyed, so the shared pointer does not outlive it.
    p_transfer_progress = nullptr;
    dialog.Hide();
    p_mform->m_p_b_go->Enable();
    gm_file_menu_follow_buttons(p_mform);
    // A cancel confirmed while the worker was completing its last batch still counts as stopped.
    // An engine error overrides either value below.
    int end = is_cancel_requested ? RUN_STOPPED : RUN_FINISHED;
    const int b = loop.last;
    if (b <= -2) {
        const wxString message = utf8(QX_GetErrorMsg(env));
        if (b == QXR_READ_ERROR)
            show_transfer_error(p_mform, L"Error Reading File %s", message.wc_str());
        else if (b == QXR_WRITE_ERROR)
            show_transfer_error(p_mform, L"Error Writing File %s", message.wc_str());
        else if (b == QXR_INTERNAL_ERROR)
            show_transfer_error(p_mform, L"Internal Error %s", message.wc_str());
        else
            show_transfer_error(p_mform, L"The transfer failed: %s", message.wc_str());
        end = RUN_FAILED;
    }
    return finish_run(p_mform, end, started, ended);
}
