/* format_table.cpp - the format table of qx and its lookup by tag and by extension. */
#include "qx/transfers/format_table.h"

#include <cstring>
#include <string>

#include "qx/language/messages.h"
#include "common/text_nocase.h"

/* Extensions (';'-separated patterns, lower case), tag, description, engine code, flags.
 * The rows of SAS data files for a platform (code 20, and the code-38 rows with a platform tag)
 * carry the platform's style number 1-9 in the low four bits of their flags. */
const format_entry format_table[FORMAT_TABLE_ROWS] = {
    {"wk*;wr*", "123", "1-2-3", 0, 0x2}, /* 0 */
    {"mdb", "access", "Access", 23, 0x1001}, /* 1 */
    {"accdb", "accdb", "Access 2007", 58, 0x1001}, /* 2 */
    {"txt;csv", "delim", "ASCII/Text File - Delimited", 18, 0}, /* 3 */
    {"qxs", "qxfixed", "ASCII/Text File - Fixed Format (QX Schema)", 46, 0x800}, /* 4 */
    {"qxsd", "qxdelim", "ASCII/Text File - Delimited (QX Schema)", 55, 0x800}, /* 5 */
    {"qxsdat", "qxs-dat", "ASCII/Text File - Fixed Format (QX Schema)", 53, 0x2800}, /* 6 */
    {"fix", "fixed-all", "ASCII/Text File - Fixed Format (All Schemas)", 47, 0x2880}, /* 7 */
    {"dbf", "xbase", "dBASE", 6, 0x1800}, /* 8 */
    {"xml", "ddi", "DDI XML + Delimited Data", 66, 0}, /* 9 */
    {"dbf", "xbase", "FoxPro", 8, 0x1800}, /* 10 */
    {"rec", "epi", "Epi Info", 32, 0x1800}, /* 11 */
    {"xls", "excel", "Excel", 48, 0x2}, /* 12 */
    {"xls", "excel2", "Excel Version 2", 7, 0x2}, /* 13 */
    {"xlsx", "excelx", "Excel 2007", 54, 0x2}, /* 14 */
    {"wf1", "eviews", "EViews v6-8", 70, 0x2040}, /* 15 */
    {"wf1", "eviews", "EViews v6", 71, 0x2080}, /* 16 */
    {"dat", "gauss", "Gauss", 9, 0x400}, /* 17 */
    {"dat", "gauss89", "Gauss - v89 (PC)", 9, 0x2000}, /* 18 */
    {"htm*", "html", "HTML Table", 31, 0x80}, /* 19 */
    {"jmp", "jmp", "JMP Version 6+ (Unicode)", 60, 0x1081}, /* 20 */
    {"jmp", "jmp", "JMP Version 4+", 35, 0x1041}, /* 21 */
    {"jmp", "jmp3", "JMP Version 3", 35, 0x1000}, /* 22 */
    {"jmp", "jmp4", "JMP Version 4/5", 35, 0x1081}, /* 23 */
    {"lpj", "lpj", "LIMDEP for Windows", 33, 0}, /* 24 */
    {"mat", "matlab7", "Matlab - 7 dataset (Unicode)", 56, 0x80}, /* 25 */
    {"mat", "matlab", "Matlab Matrix", 29, 0}, /* 26 */
    {"schema;sch", "mineset", "Mineset", 34, 0}, /* 27 */
    {"mtw", "minitab", "Minitab", 37, 0}, /* 28 */
    {"lpj", "nlogit", "NLOGIT", 33, 0}, /* 29 */
    {"", "odbc", "ODBC Data Source", 24, 0x1200}, /* 30 */
    {"dct;dict", "osiris", "OSIRIS", 36, 0x40}, /* 31 */
    {"db", "paradox", "Paradox", 10, 0x1000}, /* 32 */
    {"wq?;wb?", "quattro", "Quattro Pro", 11, 0x2}, /* 33 */
    {"rdata", "r", "RData Workspace file - Version 2", 51, 0x4000}, /* 34 */
    {"", "splus", "S-Plus", 17, 0}, /* 35 */
    {"", "splus-hl", "S-Plus - HP,IBM & Sun Unix", 17, 0x400}, /* 36 */
    {"", "splus-lh", "S-Plus for Unix (Dec)", 17, 0}, /* 37 */
    {"sd2", "sas2", "SAS Data File - Windows/OS2", 20, 0x1001}, /* 38 */
    {"ssd01", "sas1", "SAS Data File- HP,IBM,SGI & SUN Unix", 20, 0x1002}, /* 39 */
    {"ssd04", "sas4", "SAS Data File - Dec Unix", 20, 0x1004}, /* 40 */
    {"sd7;sas7bdat", "sas", "SAS Data File- Versions 7-9", 38, 0x1040}, /* 41 */
    {"sd7;sas7bdat", "sas9", "SAS Data File - Version Nine", 62, 0x1080}, /* 42 */
    {"sd7;sas7bdat", "sas8", "SAS Data File - Versions 7-8", 38, 0x1080}, /* 43 */
    {"sd7;sas7bdat", "sas2", "SAS Data File - Version Six", 38, 0x1080}, /* 44 */
    {"ssd", "sas_dos", "SAS PC/DOS 6.04", 52, 0x1040}, /* 45 */
    {"xpt;tpt", "sasx", "SAS Transport File (XPORT engine)", 12, 0x5000}, /* 46 */
    {"qxc", "cport", "SAS Transport file (CPORT) Versions 7/8", 49, 0x4000}, /* 47 */
    {"sas", "sas-dat", "SAS Program & Data File", 40, 0x1880}, /* 48 */
    {"sav;zsav", "spss", "SPSS Data File", 22, 0x1000}, /* 49 */
    {"sav", "spss-hl", "SPSS Data File - HP,IBM, & Sun Unix", 22, 0x400}, /* 50 */
    {"por", "spssp", "SPSS Portable File", 13, 0}, /* 51 */
    {"sps", "spss-dat", "SPSS Program + ASCII Data", 39, 0x800}, /* 52 */
    {"dta", "stata", "Stata", 14, 0x1000}, /* 53 */
    {"dta", "stata/se", "Stata/SE", 14, 0x1400}, /* 54 */
    {"do", "stata-dat", "Stata Program & Data File", 41, 0x880}, /* 55 */
    {"sta", "statistica", "Statistica Version 5/6", 30, 0}, /* 56 */
    {"sta", "statistica7", "Statistica Version 7+", 61, 0}, /* 57 */
    {"syd;sys;syz;syzu", "systat", "Systat", 16, 0}, /* 58 */
    {"fix", "fixed", "Fixed Format ASCII File", 19, 0x2000}, /* 59 */
    {"jnb", "sigmaplot", "SigmaPlot File", 21, 0x2000}, /* 60 */
    {"syb", "rSybase", "Sybase SQL Server", 25, 0x2200}, /* 61 */
    {"sql", "rMS-SQL", "Microsoft SQL Server", 28, 0x2200}, /* 62 */
    {"ora", "rOracle", "Oracle", 26, 0x2200}, /* 63 */
    {"ifx", "rInformix", "Informix", 27, 0x2200}, /* 64 */
    {"syb", "Sybase", "Sybase SQL Server", 45, 0x2200}, /* 65 */
    {"sql", "sqlserv", "Microsoft SQL Server", 43, 0x2200}, /* 66 */
    {"ora", "Oracle", "Oracle", 42, 0x2200}, /* 67 */
    {"db2", "DB2", "DB2", 44, 0x2200}, /* 68 */
    {"sas7bdat", "sas-win64", "SAS Data File- Versions 7/8", 38, 0x3005}, /* 69 */
    {"sas7bdat", "sas-sun64", "SAS Data File- Versions 7/8", 38, 0x3003}, /* 70 */
    {"sas7bdat", "sas-os2", "SAS Data File- Versions 7/8", 38, 0x3006}, /* 71 */
    {"sas7bdat", "sas-alpha_osf64", "SAS Data File- Versions 7/8", 38, 0x3007}, /* 72 */
    {"sas7bdat", "sas-alpha_vmsf64", "SAS Data File- Versions 7/8", 38, 0x3008}, /* 73 */
    {"sas7bdat", "sas-alpha_vms", "SAS Data File- Versions 7/8", 38, 0x3009}, /* 74 */
    {"xml", "sss", "Triple S", 57, 0x5000}, /* 75 */
    {"xml", "xml", "XML Document", 59, 0x2000}, /* 76 */
    {"rat", "rats", "RATS", 63, 0x2000}, /* 77 */
    {"inp", "mplus", "Mplus", 64, 0x2080}, /* 78 */
    {"ods", "od", "Open Document SS", 65, 0x2002}, /* 79 */
    {"gwb", "gwb", "GenStat Book", 68, 0x7000}, /* 80 */
    {"gwb", "gwb", "GenStat 15 Book compressed", 69, 0x2080}, /* 81 */
    {nullptr, nullptr, nullptr, 0, 0}, /* 82: empty rows, never matched */
    {nullptr, nullptr, nullptr, 0, 0}, /* 83 */
    {nullptr, nullptr, nullptr, 0, 0}, /* 84 */
    {nullptr, nullptr, nullptr, 0, 0}, /* 85 */
};

namespace {

const char ambiguous_xml_text[] =
    "\nThe extension, \"xml\", is ambiguous.\nPlease use the tags, \"ddi\", \"sss\" or \"xml\", "
    "for DDI, Triple-S or XML documents.\nFor example: copy ddi my.xml out.dta\n";

unsigned char lower_ascii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool row_allowed(const format_entry &row, uint32_t mask)
{
    return (row.flags & mask) == 0;
}

/* The tag as a statement may write it: "[spss]" and "[spss" read as "spss". */
std::string bare_tag(const char *word)
{
    std::string tag = word;
    if (!tag.empty() && tag.front() == '[') {
        tag.erase(0, 1);
        if (!tag.empty() && tag.back() == ']')
            tag.pop_back();
    }
    return tag;
}

int find_by_tag(const char *tag, uint32_t mask)
{
    for (int i = 0; i < FORMAT_TABLE_ROWS; ++i) {
        const format_entry &row = format_table[i];
        if (row.tag == nullptr || row.tag[0] == '\0')
            continue;
        if (text_equal_nocase(row.tag, tag) && row_allowed(row, mask))
            return i;
    }
    return -1;
}

/* The extension of a file name: after the last '.' of the part after the last '/'. */
const char *extension_of(const char *word)
{
    const char *file = strrchr(word, '/');
    file = file != nullptr ? file + 1 : word;
    const char *dot = strrchr(file, '.');
    return dot != nullptr ? dot + 1 : "";
}

bool list_matches(const char *list, const char *extension)
{
    if (list == nullptr) /* a row without a list: the empty rows */
        return false;
    const char *pattern = list;
    for (;;) {
        const char *end = strchr(pattern, ';');
        size_t length = end != nullptr ? static_cast<size_t>(end - pattern) : strlen(pattern);
        if (format_pattern_matches(pattern, length, extension))
            return true;
        if (end == nullptr)
            return false;
        pattern = end + 1;
    }
}

int find_by_extension(const char *extension, uint32_t mask)
{
    for (int i = 0; i < FORMAT_TABLE_ROWS; ++i) {
        const format_entry &row = format_table[i];
        if (list_matches(row.extensions, extension) && row_allowed(row, mask))
            return i;
    }
    return -1;
}

/* 1 a row, 0 no row, -1 the ambiguous "xml"; *named is what a miss names. */
int lookup(const char *word, int mode, uint32_t mask, int *row, std::string *named)
{
    *row = -1;
    if (mode == FIND_BY_TAG) {
        *named = bare_tag(word);
        *row = find_by_tag(named->c_str(), mask);
        return *row >= 0 ? 1 : 0;
    }
    if (mode == FIND_BY_EXTENSION) {
        const char *extension = extension_of(word);
        *named = extension;
        if (text_equal_nocase(extension, "xml"))
            return -1;
        *row = find_by_extension(extension, mask);
        return *row >= 0 ? 1 : 0;
    }
    *named = word;
    return 0;
}

} // namespace

int format_pattern_matches(const char *pattern, size_t length, const char *extension)
{
    size_t i = 0;
    const unsigned char *e = reinterpret_cast<const unsigned char *>(extension);
    while (i < length) {
        const unsigned char p = static_cast<unsigned char>(pattern[i]);
        if (p == '*')
            return 1;
        if (*e == '\0')
            return 0;
        if (p == '?') {
            ++i;
        } else if (i + 2 < length && pattern[i + 1] == '-') {
            const unsigned char high = static_cast<unsigned char>(pattern[i + 2]);
            if (*e < p || *e > high)
                return 0;
            i += 3;
        } else {
            if (p != lower_ascii(*e))
                return 0;
            ++i;
        }
        ++e;
    }
    return *e == '\0' ? 1 : 0;
}

int find_format_quiet(const char *word, int mode, uint32_t mask)
{
    if (word == nullptr)
        return -1;
    int row;
    std::string named;
    return lookup(word, mode, mask, &row, &named) == 1 ? row : -1;
}

int find_format(const char *word, int mode, uint32_t mask)
{
    if (word == nullptr)
        word = "";
    int row;
    std::string named;
    int found = lookup(word, mode, mask, &row, &named);
    if (found == 1)
        return row;
    if (found < 0)
        qx_message(ambiguous_xml_text, nullptr, QX_MSG_ERROR);
    else
        qx_message("Invalid extension or file-tag: %s", named.c_str(), QX_MSG_ERROR);
    return -1;
}
