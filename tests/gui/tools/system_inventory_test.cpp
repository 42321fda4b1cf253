/* system_inventory_test.cpp - the machine lines of a problem report, read from a made-up system
 * tree (/sys, /proc, /etc under QX_INVENTORY_ROOT). */
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "gui/shell/log_targets.h"
#include "gui/shell/v1app.h"
#include "gui/tools/system_inventory.h"
#include "tests/gui/support/gui_test.h"

namespace {

// Builds a small system tree in a temporary folder, points QX_INVENTORY_ROOT at it and checks what
// the inventory functions leave in the internal log and in the caller's buffer. The tree and the
// environment values are set before start(). The queries share one buffer but have a status slot
// each, and a query that finds nothing leaves the earlier text in place. The byte filter
// squeeze_printable is tested alone, without a window.
void make_file(const std::string &root, const std::string &path, const std::string &text)
{
    std::string folder = root;
    size_t from = 1;
    // Makes the parent folders one by one, starting after the leading slash. mkdir fails on a
    // folder that is already there and the result is ignored, so files can share parents.
    for (size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
        folder = root + path.substr(0, slash);
        mkdir(folder.c_str(), 0700);
    }
    write_text_file(root + path, text);
}

class InventoryTest : public ProgramTest {
protected:
    std::string internal_log() { return p_app->m_p_qx_LogBuffer->GetBuffer().utf8_string(); }
};

TEST_F(InventoryTest, HeaderDomainAndHardwareLinesFromTheSystemFiles)
{
    TempFolder root;
    make_file(root.path(), "/sys/class/dmi/id/sys_vendor", "Orchard Works  Ltd\n");
    make_file(root.path(), "/sys/class/dmi/id/product_name", "Model {7} \xC3\xA9 X|1\n");
    make_file(root.path(), "/proc/cpuinfo", "processor\t: 0\nmodel name\t: Some CPU\n\n");
    make_file(root.path(), "/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    /* No BIOS file, no display controller. */
    ScopedEnv use("QX_INVENTORY_ROOT", root.path().c_str());
    // The %s must come out unchanged in the log, which shows that the value is not used as a
    // format.
    ScopedEnv user("USERNAME", "ann%s");
    ScopedEnv none("SYSVER", nullptr);
    ASSERT_TRUE(start());

    report_write_error_log_header(frame);
    log_domain_role_info();
    char buffer[INVENTORY_BUFFER_SIZE] = "";
    int status[3];
    wmi_query_class(frame, L"Win32_ComputerSystemProduct", &status[0], buffer);
    wmi_query_class(frame, L"Win32_VideoController", &status[1], buffer);
    wmi_query_class(frame, L"Win32_BIOS", &status[2], buffer);
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], -2151);
    EXPECT_EQ(status[2], -2151);
    // Each value follows a bar and is squeezed first, so the bar inside "X|1" cannot pass for a
    // separator.
    EXPECT_STREQ(buffer, "|OrchardWorksLtd|Model7X1");

    const std::string log = internal_log();
    for (const char *line :
         {"Error log, created ", "CPU- Num: 0", "*************  LIST OF ENVIROMENTAL VARIABLES  *****************",
          "ENV_VAR 'USERNAME': ann%s", "ENV_VAR 'SYSVER': not found", "ODBC Driver Mgr: ", "ReadStat: ",
          "Toolkit: wxWidgets", "14ND: 0x", "14ND1: ", "---- error: -2151 ------"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    /* Sixteen environment lines, in their order. */
    size_t count = 0, at = 0;
    while ((at = log.find("ENV_VAR '", at)) != std::string::npos) {
        count++;
        // Steps past the match, or find() would return the same place forever.
        at++;
    }
    EXPECT_EQ(count, 16u);
    EXPECT_LT(log.find("ENV_VAR 'APPDATA'"), log.find("ENV_VAR 'USERDNSDOMAIN'"));
}

TEST(SqueezePrintable, KeepsOnlyBytesFromExclamationToLowerZ)
{
    char text[] = "a b\t{c}|d~\x7F\xC3\xA9!z";
    // The result is the new length: "abcd!z" has 6 bytes. The braces, the bar and the tilde lie
    // above 'z' and go.
    EXPECT_EQ(squeeze_printable(text), 6);
    EXPECT_STREQ(text, "abcd!z");
    char blanks[] = "   ";
    EXPECT_EQ(squeeze_printable(blanks), 0);
}

}
