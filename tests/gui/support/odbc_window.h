/* odbc_window.h - a window test whose ODBC driver manager (unixODBC) reads configuration files of
 * the test's own: its drivers and data sources written, the variables that point the manager at
 * them set while the test runs, then the window started. */
#pragma once

#include <memory>
#include <string>

#include "tests/engine/formats/odbc/odbc_config_dir.h"
#include "tests/gui/support/gui_test.h"
#include "tests/gui/support/window_road.h"

class OdbcWindowTest : public WindowRoadTest {
protected:
    /* odbcinst.ini holds `drivers`, odbc.ini `sources`; the window is started and shown. Called
     * from SetUp under ASSERT_NO_FATAL_FAILURE. */
    void open_window(const std::string &drivers, const std::string &sources)
    {
        write_text_file(odbc_test::odbc_config_dir() + "/odbcinst.ini", drivers);
        write_text_file(odbc_test::odbc_config_dir() + "/odbc.ini", sources);
        sysini = std::make_unique<ScopedEnv>("ODBCSYSINI", odbc_test::odbc_config_dir().c_str());
        odbcini = std::make_unique<ScopedEnv>("ODBCINI", (odbc_test::odbc_config_dir() + "/odbc.ini").c_str());
        ASSERT_TRUE(start(true));
        PumpUntil([&] { return frame->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        WindowRoadTest::TearDown();
        odbcini.reset();
        sysini.reset();
    }

    std::unique_ptr<ScopedEnv> sysini, odbcini;
};
