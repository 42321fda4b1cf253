/* shutdown_order_test.cpp - the shut-down in its order: the window's destructor shuts the
 * engine down and only then writes the option controls and both option tables to the settings
 * file; the engine's records stay valid for that and afterwards. */
#include <wx/fileconf.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "engine/qxengn32.h"

#include "gui/shell/dravonel10.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/option_tables.h"
#include "tests/gui/support/gui_test.h"

namespace {

class ShutdownOrderTest : public ProgramTest {};

TEST_F(ShutdownOrderTest, OptionRecordsWrittenAfterTheEngineShutdownReachTheFile)
{
    ASSERT_TRUE(start(true));
    /* The check for updates at start-up stores its interval; the exit must not write it. */
    p_app->m_p_config->DeleteEntry(wxS("/Gen_Pref/check-for-updates"));
    frame->m_p_rb_warns_errors->SetValue(true);
    option_record *formats = QX_GetOptionDesc(QXOR_SAS_FORMATS_FILE);
    ASSERT_NE(formats, nullptr);
    frame->m_p_textctrl_sas_fmt->ChangeValue("/data/formats.sas7bcat"); /* moved into record 4 by code */
    frame->m_p_textctrl24->SetValue("%opath%/run-%oname%.qxcmd"); /* the control bound to prog-name */

    quit();
    started = false;

    const std::string written = read_text_file(settings_file());
    EXPECT_NE(written.find("sas-formats-file=/data/formats.sas7bcat"), std::string::npos) << written;
    EXPECT_NE(written.find("prog-name=%opath%/run-%oname%.qxcmd"), std::string::npos);
    EXPECT_NE(written.find("log-level=1"), std::string::npos);
    EXPECT_NE(written.find("message-level=1"), std::string::npos);
    EXPECT_EQ(written.find("check-for-updates="), std::string::npos) << "never written";

    for (int i = 0; i < QX_OPTION_COUNT; i++) {
        const option_record *record = QX_GetOptionDesc(i);
        ASSERT_NE(record, nullptr) << i;
        EXPECT_EQ(record->setting, nullptr) << i << ": the program's texts were released";
        EXPECT_EQ(record->gui_binding, nullptr) << i;
        EXPECT_FALSE(record->flags & OPT_OWNED_TEXT) << i;
    }
    EXPECT_EQ(formats->text, nullptr) << "the program's own copy was released, not left dangling";
}

TEST_F(ShutdownOrderTest, ClosingTheWindowIsQuit)
{
    ASSERT_TRUE(start(true));
    frame->Close(true);
    ASSERT_TRUE(PumpUntil([&] { return p_app->m_p_main_window == nullptr; }));
    EXPECT_EQ(p_app->m_p_log_chain, nullptr);
    EXPECT_EQ(p_app->m_p_config, nullptr);
    EXPECT_TRUE(file_exists(settings_file()));
    frame = nullptr;
}

} // namespace
