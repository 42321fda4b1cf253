/* odbc_table_owner_test.cpp - the owner (schema) of the tables of a data source on the Transfer
 * tab: a PostgreSQL cluster of the test's own, reached through Debian's ODBC driver, whose tables
 * stand in three schemas. Driven as a user drives the window. */
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/odbc_panels.h"
#include "gui/shell/v1app.h"
#include "tests/engine/formats/odbc/db_server.h"
#include "tests/gui/support/gui_test.h"
#include "tests/gui/support/odbc_window.h"

namespace {

const char *kPostgresDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";
const char *kPassword = "own;Pw{3}";

class OdbcTableOwnerTest : public OdbcWindowTest {
protected:
    void SetUp() override
    {
        OdbcWindowTest::SetUp();
        if (!odbc_test::PostgresServer::available())
            GTEST_SKIP() << odbc_test::PostgresServer::kMissing;
        if (access(kPostgresDriver, R_OK) != 0)
            GTEST_SKIP() << "the PostgreSQL ODBC driver (odbc-postgresql) is not installed";
        server = std::make_unique<odbc_test::PostgresServer>();
        ASSERT_TRUE(server->start(kPassword)) << server->log();
        const std::string port = std::to_string(server->port());
        password = std::make_unique<ScopedEnv>("PGPASSWORD", kPassword);
        ASSERT_EQ(odbc_test::run_program({"/usr/bin/psql", "-h", "127.0.0.1", "-p", port, "-U", "qx", "-d", "postgres",
                                          "-v", "ON_ERROR_STOP=1", "-c",
                                          "CREATE SCHEMA hr; CREATE SCHEMA sales;"
                                          "CREATE TABLE hr.staff (id integer);"
                                          "CREATE TABLE public.people (id integer, name text);"
                                          "CREATE TABLE sales.orders (id integer, amount numeric(8,2));"
                                          "INSERT INTO sales.orders VALUES (1, 9.5), (2, -3.25);"}),
                  0)
            << server->log();
        ASSERT_NO_FATAL_FAILURE(open_window(std::string("[PostgreSQL Unicode]\nDriver = ") + kPostgresDriver + "\n",
                                            "[qxpg]\nDriver = PostgreSQL Unicode\nServername = 127.0.0.1\nPort = " + port +
                                                "\nDatabase = postgres\n"));
    }
    void TearDown() override
    {
        OdbcWindowTest::TearDown();
        password.reset();
        server.reset();
    }

    TempFolder work;
    std::unique_ptr<odbc_test::PostgresServer> server;
    std::unique_ptr<ScopedEnv> password;
};

/* Each table shows its own schema as its owner while the ODBC/Access page asks for owners, and
 * the label goes when the user no longer asks. */
TEST_F(OdbcTableOwnerTest, EachTableShowsItsOwnSchema)
{
    frame->m_p_odbc_read_panel->m_p_odbc_uid->ChangeValue("qx");
    frame->m_p_odbc_read_panel->m_p_odbc_pwd->ChangeValue(kPassword);
    check(frame->m_p_chkb_show_full_table_name, true);
    choose(frame->m_p_ch_cmb_itype, "ODBC Data Source");
    wxString entry;
    for (const wxString &item : frame->m_p_ch_ispec->GetStrings())
        if (item.StartsWith("qxpg - "))
            entry = item;
    ASSERT_FALSE(entry.empty()) << prompts->texts();
    choose(frame->m_p_ch_ispec, entry);
    wxChoice *tables = frame->m_p_ch_tabbox;
    ASSERT_TRUE(tables->IsShown()) << prompts->texts() << QX_GetErrorMsg(p_app->i_env_handle) << "\n" << server->log();
    const std::map<wxString, wxString> owners = {{"staff", "hr"}, {"people", "public"}, {"orders", "sales"}};
    for (const auto &[table, owner] : owners)
        ASSERT_NE(tables->FindString(table), wxNOT_FOUND) << table;
    wxStaticText *label = frame->m_p_static_owner;
    EXPECT_EQ(label->GetLabel(), "Owner: " + owners.at(tables->GetString(0)));
    EXPECT_TRUE(label->IsShown());

    const struct {
        const char *table;
        bool asked;
    } cases[] = {{"orders", true}, {"people", true}, {"staff", false}, {"orders", false}, {"staff", true}};
    for (const auto &c : cases) {
        check(frame->m_p_chkb_show_full_table_name, c.asked);
        choose(tables, c.table);
        EXPECT_EQ(label->GetLabel(), "Owner: " + owners.at(c.table)) << c.table;
        EXPECT_EQ(label->IsShown(), c.asked) << c.table;
        EXPECT_EQ(frame->m_p_in_member_label->GetLabel(), "Table:");
    }
    choose(tables, "orders");
    ASSERT_EQ(frame->m_p_ch_var_list->GetCount(), 2u) << prompts->texts();
    Flush();
    save_screenshot(frame, "odbc_table_owner");
}

} // namespace
