/* help_and_messages_test.cpp - the message box's wrapping and the help book opened through the
 * opener layer. */
#include <memory>
#include <set>
#include <vector>

#include <wx/menu.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/help_and_messages.h"
#include "tests/gui/support/gui_test.h"

namespace {

// Checks the wrapping of message box texts and the ways the help is opened. Most window tests name
// an opener in QX_OPENER, start the program and send a menu event. The usual opener is a small
// script that writes its arguments to a file; it runs as a process of its own, so the tests pump
// events until the file has content. One test reads the help book as a zip archive to see that the
// topics have pages.
TEST(WrapMessageText, BreaksAtTheFirstBlankAfterEverySixtyCharacters)
{
    EXPECT_EQ(wrap_message_text(wxString('a', 59)), wxString('a', 59));
    // Without a blank there is no place to break, so even a long text stays whole.
    EXPECT_EQ(wrap_message_text(wxString('a', 200)), wxString('a', 200));
    wxString text(wxS('x'), 130);
    // The blank at 58 comes before sixty characters have passed and stays. The one at 63 is the
    // first after them, and 125 is the first after the next sixty. A break replaces its blank, so
    // the length does not change.
    text[58] = ' ';
    text[63] = ' ';
    text[125] = ' ';
    wxString expected = text;
    expected[63] = '\n';
    expected[125] = '\n';
    EXPECT_EQ(wrap_message_text(text), expected);
    EXPECT_EQ(wrap_message_text("one\ntwo"), "one two");
}

class HelpTest : public ProgramTest {
protected:
    /* An opener that writes its arguments, one a line, into a file. */
    std::string stub_opener()
    {
        const std::string script = home.file("opener.sh");
        // "$@" in quotes keeps an argument with blanks on one line.
        write_text_file(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" +
                                    home.file("opened") + "'\n");
        // The script must be executable to be started as a program.
        chmod(script.c_str(), 0700);
        return script;
    }
    void send_menu(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    }
};

TEST_F(HelpTest, HelpMenuOpensTheHelpBookWithTheOpener)
{
    const std::string opener = stub_opener();
    ScopedEnv use(("QX_OPENER"), opener.c_str());
    ASSERT_TRUE(start());
    send_menu(ID_MENU_HELP);
    ASSERT_TRUE(PumpUntil([&] { return file_exists(home.file("opened")); }));
    // The shell creates the file before the loop writes to it, so its existence alone does not
    // mean that the arguments are there.
    PumpUntil([&] { return !read_text_file(home.file("opened")).empty(); });
    EXPECT_EQ(read_text_file(home.file("opened")), std::string(help_book_path().utf8_str()) + "\n");
    EXPECT_TRUE(prompts->boxes.empty()) << prompts->texts();
}

TEST_F(HelpTest, WebSiteIsTheMachineSettingElseTheHelpBook)
{
    const std::string opener = stub_opener();
    ScopedEnv use(("QX_OPENER"), opener.c_str());
    // Written before start(), with a setting that must win over the help book.
    write_text_file(home.file("machine-settings.ini"),
                    "[SOFTWARE\\Orlenby\\Dravonel12]\nWebSite = https://example.org/dravonel\n");
    ASSERT_TRUE(start());
    send_menu(ID_MENU_WEB_SITE);
    ASSERT_TRUE(PumpUntil([&] { return !read_text_file(home.file("opened")).empty(); }));
    EXPECT_EQ(read_text_file(home.file("opened")), "https://example.org/dravonel\n");
}

TEST_F(HelpTest, AnOpenerThatCannotStartIsReported)
{
    ScopedEnv use("QX_OPENER", "/nonexistent/opener");
    ASSERT_TRUE(start());
    send_menu(ID_MENU_HELP);
    // Nothing is pumped first: the failed start is reported while the menu event is handled.
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].text, "Cannot display the help file: " + help_book_path());
}

TEST_F(HelpTest, EveryTopicOfTheWindowIsAPageOfTheHelpBook)
{
    ASSERT_TRUE(start(true));
    std::set<wxString> entries;
    wxFFileInputStream file(help_book_path());
    ASSERT_TRUE(file.IsOk());
    wxZipInputStream zip(file);
    // GetNextEntry hands over a new entry that the caller must delete, and null after the last
    // one.
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()})
        entries.insert(entry->GetName());
    EXPECT_TRUE(entries.count("qx.hhp") && entries.count("qx.hhc") && entries.count("qx.hhk"));
    std::vector<int> topics = {11, 17, 36, 45, 73, 74, 10400};
    // Pages 0 to 21 have the topics 50 to 71, so page 21 needs hs71.html.
    for (int page = 0; page <= 21; page++)
        topics.push_back(50 + page);
    for (int topic : topics)
        EXPECT_TRUE(entries.count(wxString::Format("hs%d.html", topic))) << topic;
    gm_show_help_topic(74);
    Flush();
    EXPECT_TRUE(prompts->boxes.empty()) << prompts->texts();
}

} // namespace
