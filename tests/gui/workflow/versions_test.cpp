/* versions_test.cpp - the About tab's version lines and "Copy Info" against what the system's
 * own tools say about the same components. */
#include <cstdio>
#include <string>

#include <wx/clipbrd.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/workflow/versions.h"
#include "tests/gui/support/gui_test.h"

namespace {

// Runs the command through the shell and returns its standard output without the line ends at the
// back. The exit status is not looked at: a missing tool or package gives an empty string, which
// the test must check for.
std::string command_output(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[256];
    // A line longer than the buffer comes in several pieces, and appending joins them again.
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

class VersionsTest : public ProgramTest {};

TEST_F(VersionsTest, AboutTabAndCopyInfoShowTheComponentsRealVersions)
{
    ASSERT_TRUE(start());
    const std::string odbc = command_output("pkg-config --modversion odbc");
    // The single quotes keep the shell from replacing ${Version}, which is meant for dpkg-query.
    std::string readstat = command_output("dpkg-query -W -f='${Version}' libreadstat1");
    // Cuts off the package revision after the last hyphen, so "1.1.9-1" would become "1.1.9".
    // Without a hyphen the text stays whole.
    readstat = readstat.substr(0, readstat.rfind('-'));
    // These numbers come from the wxWidgets headers the test was compiled with.
    const std::string toolkit = std::to_string(wxMAJOR_VERSION) + "." +
                                std::to_string(wxMINOR_VERSION) + "." +
                                std::to_string(wxRELEASE_NUMBER);
    // An empty version would be found in almost any text, so the test stops here if a tool gave
    // nothing.
    ASSERT_FALSE(odbc.empty());
    ASSERT_FALSE(readstat.empty());

    EXPECT_EQ(frame->m_p_ver_menu_system->GetLabel(), "12.0.164.0701");
    EXPECT_EQ(frame->m_p_ver_primary_library->GetLabel(), QX_GetDLLVersion());
    EXPECT_EQ(frame->m_p_ver_odbc_library->GetLabel(), QX_GetDLLVersion());
    EXPECT_EQ(frame->m_p_ver_odbc_mgr->GetLabel(), odbc);
    EXPECT_EQ(frame->m_p_ver_ms_data_access->GetLabel(), "Not Installed");
    EXPECT_NE(frame->m_p_ver_menu_system->GetToolTipText().utf8_string().find("wxWidgets " + toolkit),
              std::string::npos)
        << frame->m_p_ver_menu_system->GetToolTipText();
    EXPECT_EQ(frame->m_p_ver_primary_library->GetToolTipText(), "ReadStat " + readstat);

    gm_copy_version_info(frame);
    // The clipboard can only be read while open. GetData copies the text into the data object, so
    // it can be closed before the text is used.
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject data;
    ASSERT_TRUE(wxTheClipboard->GetData(data));
    wxTheClipboard->Close();
    const std::string copied = data.GetText().utf8_string();
    // The std::string around the first entries gives the list one element type. Each line is
    // searched with its line end, so a longer version that merely starts the same way does not
    // match.
    for (const std::string &line :
         {std::string("Menu System:\t12.0.164.0701\r\n"), std::string("Primary Library:") + QX_GetDLLVersion() + "\r\n",
          std::string("ODBC Library:\t") + QX_GetDLLVersion() + "\r\n",
          "ODBC Driver Mgr:\tunixODBC " + odbc + "\r\n", "ReadStat:\t" + readstat + "\r\n"})
        EXPECT_NE(copied.find(line), std::string::npos) << line << " not in:\n" << copied;
    EXPECT_NE(copied.find("Toolkit:\twxWidgets " + toolkit), std::string::npos) << copied;
    EXPECT_TRUE(prompts->boxes.empty()) << prompts->texts();
}

}
