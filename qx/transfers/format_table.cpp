/* format_table.cpp - the format table of qx and its lookup by tag and by extension. */
#include "qx/transfers/format_table.h"

#include <cstring>
#include <string>

#include "qx/language/messages.h"
#include "common/path_helper.h"
#include "common/text_nocase.h"
#include "engine/qxcodes.h"

/* Extensions (';'-separated patterns, lower case), tag, description, engine code, flags.
 * The rows of SAS data files for a platform (QXF_SAS6, and the QXF_SAS7 rows with a platform
 * tag) carry the platform's style number in a field of its own: kept in the flags, the
 * numbers would read as FMT_TABLE and FMT_WORKSHEET. */
const format_entry format_table[FORMAT_TABLE_ROWS] = {
    {"wk*;wr*", "123", "1-2-3", QXF_123, FMT_WORKSHEET}, /* 0 */
    {"mdb", "access", "Access", QXF_ACCESS, FMT_TABLE | FMT_AUTO_OPTIMIZE}, /* 1 */
    {"accdb", "accdb", "Access 2007", QXF_ACCESS2007, FMT_TABLE | FMT_AUTO_OPTIMIZE}, /* 2 */
    {"txt;csv", "delim", "ASCII/Text File - Delimited", QXF_DELIMITED, 0}, /* 3 */
    {"qxs", "qxfixed", "ASCII/Text File - Fixed Format (QX Schema)", QXF_SCHEMA_FIXED, FMT_PROGRAM_DATA}, /* 4 */
    {"qxsd", "qxdelim", "ASCII/Text File - Delimited (QX Schema)", QXF_SCHEMA_DELIMITED, FMT_PROGRAM_DATA}, /* 5 */
    {"qxsdat", "qxs-dat", "ASCII/Text File - Fixed Format (QX Schema)", QXF_SCHEMA_DATA, FMT_PROGRAM_DATA | FMT_HIDDEN}, /* 6 */
    {"fix", "fixed-all", "ASCII/Text File - Fixed Format (All Schemas)", QXF_SCHEMA_FIXED_ALL, FMT_OUTPUT_ONLY | FMT_PROGRAM_DATA | FMT_HIDDEN}, /* 7 */
    {"dbf", "xbase", "dBASE", QXF_DBASE, FMT_PROGRAM_DATA | FMT_AUTO_OPTIMIZE}, /* 8 */
    {"xml", "ddi", "DDI XML + Delimited Data", QXF_DDI, 0}, /* 9 */
    {"dbf", "xbase", "FoxPro", QXF_FOXPRO, FMT_PROGRAM_DATA | FMT_AUTO_OPTIMIZE}, /* 10 */
    {"rec", "epi", "Epi Info", QXF_EPI_INFO, FMT_PROGRAM_DATA | FMT_AUTO_OPTIMIZE}, /* 11 */
    {"xls", "excel", "Excel", QXF_EXCEL97, FMT_WORKSHEET}, /* 12 */
    {"xls", "excel2", "Excel Version 2", QXF_EXCEL, FMT_WORKSHEET}, /* 13 */
    {"xlsx", "excelx", "Excel 2007", QXF_EXCEL2007, FMT_WORKSHEET}, /* 14 */
    {"wf1", "eviews", "EViews v6-8", QXF_EVIEWS, FMT_INPUT_ONLY | FMT_HIDDEN}, /* 15 */
    {"wf1", "eviews", "EViews v6", QXF_EVIEWS6, FMT_OUTPUT_ONLY | FMT_HIDDEN}, /* 16 */
    {"dat", "gauss", "Gauss", QXF_GAUSS, FMT_VARIANT}, /* 17 */
    {"dat", "gauss89", "Gauss - v89 (PC)", QXF_GAUSS, FMT_HIDDEN}, /* 18 */
    {"htm*", "html", "HTML Table", QXF_HTML, FMT_OUTPUT_ONLY}, /* 19 */
    {"jmp", "jmp", "JMP Version 6+ (Unicode)", QXF_JMP6, FMT_TABLE | FMT_OUTPUT_ONLY | FMT_AUTO_OPTIMIZE}, /* 20 */
    {"jmp", "jmp", "JMP Version 4+", QXF_JMP, FMT_TABLE | FMT_INPUT_ONLY | FMT_AUTO_OPTIMIZE}, /* 21 */
    {"jmp", "jmp3", "JMP Version 3", QXF_JMP, FMT_AUTO_OPTIMIZE}, /* 22 */
    {"jmp", "jmp4", "JMP Version 4/5", QXF_JMP, FMT_TABLE | FMT_OUTPUT_ONLY | FMT_AUTO_OPTIMIZE}, /* 23 */
    {"lpj", "lpj", "LIMDEP for Windows", QXF_LIMDEP, 0}, /* 24 */
    {"mat", "matlab7", "Matlab - 7 dataset (Unicode)", QXF_MATLAB7, FMT_OUTPUT_ONLY}, /* 25 */
    {"mat", "matlab", "Matlab Matrix", QXF_MATLAB, 0}, /* 26 */
    {"schema;sch", "mineset", "Mineset", QXF_MINESET, 0}, /* 27 */
    {"mtw", "minitab", "Minitab", QXF_MINITAB, 0}, /* 28 */
    {"lpj", "nlogit", "NLOGIT", QXF_LIMDEP, 0}, /* 29 */
    {"", "odbc", "ODBC Data Source", QXF_ODBC, FMT_NO_FILE | FMT_AUTO_OPTIMIZE}, /* 30 */
    {"dct;dict", "osiris", "OSIRIS", QXF_OSIRIS, FMT_INPUT_ONLY}, /* 31 */
    {"db", "paradox", "Paradox", QXF_PARADOX, FMT_AUTO_OPTIMIZE}, /* 32 */
    {"wq?;wb?", "quattro", "Quattro Pro", QXF_QUATTRO, FMT_WORKSHEET}, /* 33 */
    {"rdata", "r", "RData Workspace file - Version 2", QXF_RDATA, FMT_MEMBERS}, /* 34 */
    {"", "splus", "S-Plus", QXF_SPLUS, 0}, /* 35 */
    {"", "splus-hl", "S-Plus - HP,IBM & Sun Unix", QXF_SPLUS, FMT_VARIANT}, /* 36 */
    {"", "splus-lh", "S-Plus for Unix (Dec)", QXF_SPLUS, 0}, /* 37 */
    {"sd2", "sas2", "SAS Data File - Windows/OS2", QXF_SAS6, FMT_AUTO_OPTIMIZE, 1}, /* 38 */
    {"ssd01", "sas1", "SAS Data File- HP,IBM,SGI & SUN Unix", QXF_SAS6, FMT_AUTO_OPTIMIZE, 2}, /* 39 */
    {"ssd04", "sas4", "SAS Data File - Dec Unix", QXF_SAS6, FMT_AUTO_OPTIMIZE, 4}, /* 40 */
    {"sd7;sas7bdat", "sas", "SAS Data File- Versions 7-9", QXF_SAS7, FMT_INPUT_ONLY | FMT_AUTO_OPTIMIZE}, /* 41 */
    {"sd7;sas7bdat", "sas9", "SAS Data File - Version Nine", QXF_SAS9, FMT_OUTPUT_ONLY | FMT_AUTO_OPTIMIZE}, /* 42 */
    {"sd7;sas7bdat", "sas8", "SAS Data File - Versions 7-8", QXF_SAS7, FMT_OUTPUT_ONLY | FMT_AUTO_OPTIMIZE}, /* 43 */
    {"sd7;sas7bdat", "sas2", "SAS Data File - Version Six", QXF_SAS7, FMT_OUTPUT_ONLY | FMT_AUTO_OPTIMIZE}, /* 44 */
    {"ssd", "sas_dos", "SAS PC/DOS 6.04", QXF_SAS_DOS, FMT_INPUT_ONLY | FMT_AUTO_OPTIMIZE}, /* 45 */
    {"xpt;tpt", "sasx", "SAS Transport File (XPORT engine)", QXF_SAS_XPORT, FMT_AUTO_OPTIMIZE | FMT_MEMBERS}, /* 46 */
    {"qxc", "cport", "SAS Transport file (CPORT) Versions 7/8", QXF_SAS_CPORT, FMT_MEMBERS}, /* 47 */
    {"sas", "sas-dat", "SAS Program & Data File", QXF_SAS_PROGRAM_DATA, FMT_OUTPUT_ONLY | FMT_PROGRAM_DATA | FMT_AUTO_OPTIMIZE}, /* 48 */
    {"sav;zsav", "spss", "SPSS Data File", QXF_SPSS, FMT_AUTO_OPTIMIZE}, /* 49 */
    {"sav", "spss-hl", "SPSS Data File - HP,IBM, & Sun Unix", QXF_SPSS, FMT_VARIANT}, /* 50 */
    {"por", "spssp", "SPSS Portable File", QXF_SPSS_PORTABLE, 0}, /* 51 */
    {"sps", "spss-dat", "SPSS Program + ASCII Data", QXF_SPSS_PROGRAM_DATA, FMT_PROGRAM_DATA}, /* 52 */
    {"dta", "stata", "Stata", QXF_STATA, FMT_AUTO_OPTIMIZE}, /* 53 */
    {"dta", "stata/se", "Stata/SE", QXF_STATA, FMT_VARIANT | FMT_AUTO_OPTIMIZE}, /* 54 */
    {"do", "stata-dat", "Stata Program & Data File", QXF_STATA_PROGRAM_DATA, FMT_OUTPUT_ONLY | FMT_PROGRAM_DATA}, /* 55 */
    {"sta", "statistica", "Statistica Version 5/6", QXF_STATISTICA, 0}, /* 56 */
    {"sta", "statistica7", "Statistica Version 7+", QXF_STATISTICA7, 0}, /* 57 */
    {"syd;sys;syz;syzu", "systat", "Systat", QXF_SYSTAT, 0}, /* 58 */
    {"fix", "fixed", "Fixed Format ASCII File", QXF_FIXED, FMT_HIDDEN}, /* 59 */
    {"jnb", "sigmaplot", "SigmaPlot File", QXF_SIGMAPLOT, FMT_HIDDEN}, /* 60 */
    {"syb", "rSybase", "Sybase SQL Server", QXF_RSYBASE, FMT_NO_FILE | FMT_HIDDEN}, /* 61 */
    {"sql", "rMS-SQL", "Microsoft SQL Server", QXF_RMSSQL, FMT_NO_FILE | FMT_HIDDEN}, /* 62 */
    {"ora", "rOracle", "Oracle", QXF_RORACLE, FMT_NO_FILE | FMT_HIDDEN}, /* 63 */
    {"ifx", "rInformix", "Informix", QXF_RINFORMIX, FMT_NO_FILE | FMT_HIDDEN}, /* 64 */
    {"syb", "Sybase", "Sybase SQL Server", QXF_SYBASE, FMT_NO_FILE | FMT_HIDDEN}, /* 65 */
    {"sql", "sqlserv", "Microsoft SQL Server", QXF_SQLSERVER, FMT_NO_FILE | FMT_HIDDEN}, /* 66 */
    {"ora", "Oracle", "Oracle", QXF_ORACLE, FMT_NO_FILE | FMT_HIDDEN}, /* 67 */
    {"db2", "DB2", "DB2", QXF_DB2, FMT_NO_FILE | FMT_HIDDEN}, /* 68 */
    {"sas7bdat", "sas-win64", "SAS Data File- Versions 7/8", QXF_SAS7, FMT_AUTO_OPTIMIZE | FMT_HIDDEN, 5}, /* 69 */
    {"sas7bdat", "sas-sun64", "SAS Data File- Versions 7/8", QXF_SAS7, FMT_AUTO_OPTIMIZE | FMT_HIDDEN, 3}, /* 70 */
    {"sas7bdat", "sas-os2", "SAS Data File- Versions 7/8", QXF_SAS7, FMT_AUTO_OPTIMIZE | FMT_HIDDEN, 6}, /* 71 */
    {"sas7bdat", "sas-alpha_osf64", "SAS Data File- Versions 7/8", QXF_SAS7, FMT_AUTO_OPTIMIZE | FMT_HIDDEN, 7}, /* 72 */
    {"sas7bdat", "sas-alpha_vmsf64", "SAS Data File- Versions 7/8", QXF_SAS7, FMT_AUTO_OPTIMIZE | FMT_HIDDEN, 8}, /* 73 */
    {"sas7bdat", "sas-alpha_vms", "SAS Data File- Versions 7/8", QXF_SAS7, FMT_AUTO_OPTIMIZE | FMT_HIDDEN, 9}, /* 74 */
    {"xml", "sss", "Triple S", QXF_TRIPLE_S, FMT_AUTO_OPTIMIZE | FMT_MEMBERS}, /* 75 */
    {"xml", "xml", "XML Document", QXF_XML, FMT_HIDDEN}, /* 76 */
    {"rat", "rats", "RATS", QXF_RATS, FMT_HIDDEN}, /* 77 */
    {"inp", "mplus", "Mplus", QXF_MPLUS, FMT_OUTPUT_ONLY | FMT_HIDDEN}, /* 78 */
    {"ods", "od", "Open Document SS", QXF_ODS, FMT_WORKSHEET | FMT_HIDDEN}, /* 79 */
    {"gwb", "gwb", "GenStat Book", QXF_GENSTAT, FMT_AUTO_OPTIMIZE | FMT_HIDDEN | FMT_MEMBERS}, /* 80 */
    {"gwb", "gwb", "GenStat 15 Book compressed", QXF_GENSTAT15, FMT_OUTPUT_ONLY | FMT_HIDDEN}, /* 81 */
    {"gdt", "gdt", "gretl", QXF_GRETL, 0}, /* 82 */
    {nullptr, nullptr, nullptr, 0, 0}, /* 83: empty rows, never matched */
    {nullptr, nullptr, nullptr, 0, 0}, /* 84 */
    {nullptr, nullptr, nullptr, 0, 0}, /* 85 */
};

namespace {

const char ambiguous_xml_text[] =
    "\nThe extension, \"xml\", is ambiguous.\nPlease use the tags, \"ddi\", \"sss\" or \"xml\", "
    "for DDI, Triple-S or XML documents.\nFor example: copy ddi my.xml out.dta\n";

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
    const char *dot = path_extension_dot(word);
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
            if (p != ascii_lower(*e))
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
